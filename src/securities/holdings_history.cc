#include "securities/holdings_history.h"

#include <vector>

#include "packet/packet_writer.h"
#include "settings/quoted_codes.h"

namespace zoras {
namespace {

// clang-format off
constexpr const char* kLastValuationDateSql[] = {
    " SELECT MAX(V.DAN) AS DAN ",
    " FROM VPSHST V, ",
    "( SELECT SFDJV, MAX(DAN) AS DAN ",
    "FROM ZDNHST ",
    "WHERE VRDOK = 'D' ",
    "AND DAN <= :DAN ",
    "GROUP BY SFDJV ",
    ") Z ",
    " WHERE V.DAN = Z.DAN ",
    " AND V.SFDJV = Z.SFDJV ",
    " AND V.IDPOG = :IDPOG ",
    " AND V.SFSVP = 'L' ",
};
// clang-format on

constexpr const char* kHoldingsSql[] = {
    "SELECT S.KRT, S.NZV, V.LOT, V.GLVTCJ, V.GLV, V.OBR, V.LOT1, V.LOT2, F.SFFIS, S1.KRT AS "
    "KRTENT, V.DAN, V.Zst ",
    "FROM VPSHST V, SFVP S, FIN F, SIF S1",
    "WHERE V.SFVP = S.SFVP",
    "AND V.DAN = :DAN",
    "AND V.IDPOG = :IDPOG",
    "AND V.SFSVP = 'L'",
    "AND S.SFGLVENT = S1.SIF",
    "AND S1.SSF = 'ENT'",
    "AND S.SFFIN = F.SFFIN",
};
constexpr const char* kHoldingsFiscal = "AND F.SFFIS IN (";
constexpr const char* kHoldingsOrder = "ORDER BY S.KRT";

// The packet's fields in the order the callers read them; the empty entries are the
// calculated values.
constexpr const char* kHoldingsFields[] = {"Krt",    "Nzv",  "Lot",  "GlvTcj", "Glv",
                                           "Obr",    "",     "",     "",       "SfFis",
                                           "KrtEnt", "Lot1", "Lot2", "Dan",    "Zst"};
constexpr const char* kCalculatedFields[] = {"GlvSIT", "ObrSIT", "VrdSIT"};

}  // namespace

TVPSHSTBODM::TVPSHSTBODM() = default;

TDateTime TVPSHSTBODM::GetLastValuationDate(int64_t id_pog, TDateTime date) {
  qLastValuationDate.Close();
  qLastValuationDate.SQL().Clear();
  qLastValuationDate.SQL().AddAll(kLastValuationDateSql);
  qLastValuationDate.ParamByName("DAN").AsDate(date.DatePart());
  qLastValuationDate.ParamByName("IDPOG").AsInteger(id_pog);
  qLastValuationDate.Open();
  // MAX over no rows is one null row: the zero date.
  return qLastValuationDate.FieldByName("DAN").AsDateTime();
}

std::string TVPSHSTBODM::GetHoldings(int64_t id_pog, std::string_view fiscal, TDateTime day) {
  const std::vector<std::string> codes = ParseQuotedCodes(fiscal);
  qHoldings.Close();
  qHoldings.SQL().Clear();
  qHoldings.SQL().AddAll(kHoldingsSql);
  if (!codes.empty())
    qHoldings.SQL().Add(kHoldingsFiscal + CodeListParams("FIS", codes.size()) + ")");
  qHoldings.SQL().Add(kHoldingsOrder);
  qHoldings.ParamByName("DAN").AsDate(day.DatePart());
  qHoldings.ParamByName("IDPOG").AsInteger(id_pog);
  BindCodeList(qHoldings, "FIS", codes);
  qHoldings.Open();

  // The calculated values sit between the stored ones, so the packet is built from a
  // table of its own in the callers' field order.
  const TMemTable& rows = qHoldings.DataSet();
  TMemTable packet;
  std::vector<int> source;
  size_t calculated = 0;
  for (const char* name : kHoldingsFields) {
    TFieldDef def;
    if (*name == '\0') {
      def.name = kCalculatedFields[calculated++];
      def.type = TFieldType::kR8;
      source.push_back(-1);
    } else {
      const int index = rows.FindField(name);
      def = rows.FieldDef(index);
      def.name = name;
      // The day is carried as a date and time, as the callers read it.
      if (def.type == TFieldType::kDate) def.type = TFieldType::kDateTime;
      source.push_back(index);
    }
    packet.AddField(std::move(def));
  }
  packet.Open();
  for (qHoldings.First(); !qHoldings.Eof(); qHoldings.Next()) {
    const double lot = qHoldings.FieldByName("LOT").AsFloat();
    const double glv_sit = lot * qHoldings.FieldByName("GLV").AsFloat();
    const double obr_sit = lot * qHoldings.FieldByName("OBR").AsFloat();
    const double derived[] = {glv_sit, obr_sit, glv_sit + obr_sit};
    std::vector<TValue> values;
    calculated = 0;
    for (const int index : source) {
      values.push_back(index < 0 ? TValue::Float(derived[calculated++]) : rows.Value(index));
    }
    packet.AppendRow(std::move(values));
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

}  // namespace zoras
