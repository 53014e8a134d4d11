/*
 * Builds data packets of money accounts. GetRcn finds one account by key in tblRCN and packs it
 * with every further column of RCN; GetPogRcns runs a query for a contract's current accounts and
 * packs them without those columns. AccountPacket sets out a fixed list of columns and three
 * lookup texts, copies each row, and fills in the bank's name through the persons module and the
 * kind's name from tblRCV. The persons module is moved onto this module's connection before any
 * lookup.
 */
#include "clients/rcn.h"

#include "clients/packet_layout.h"
#include "packet/packet_writer.h"

namespace zoras {
namespace {

// The contract's accounts of the kind INISET names as the current account's.
constexpr const char* kPogRcnsSql[] = {"SELECT R.* FROM RCN R, INISET I", "WHERE R.IdPog = :IDPOG",
                                       " AND R.SFRCV = I.Vrednost", " AND I.Kljuc = 'SfRcv_TRR'",
                                       "ORDER BY SfRcn"};

}  // namespace

bool TRCNBODM::LocateRcn(int64_t sf_rcn) { return tblRCN.FindByKey({TValue::Integer(sf_rcn)}); }

std::string TRCNBODM::AccountPacket(TSqlDataSet& rows, bool further) {
  // persons_ is a member module and gets no connection of its own. Binding it here, on first use
  // or after this module's connection changes, makes its lookups run on the same connection as
  // this module's statements.
  if (persons_.Connection() != Connection()) persons_.BindConnection(Connection());
  const std::vector<TFieldDef>& columns = rows.DataSet().FieldDefs();
  TPacketLayout layout;
  layout.AddColumns(columns, {"SfOsbBnk", "Mdl", "Skl", "Rcn", "SfRcn", "IdPog", "SfOsb", "SfOrg",
                              "SfRcv", "OsbIme", "SfVlt", "SfKnt"});
  layout.AddText("SfOsbBnkLKP", 120);
  layout.AddText("SfRcvLKP", 80);
  layout.AddText("SfRcnLKP", 80);
  if (further) layout.AddRemainingColumns(columns);

  TMemTable packet = layout.NewTable();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const TMemTable& source = rows.DataSet();
    layout.AppendRow(source, &packet);
    const TFieldView bank = source.FieldByName("SfOsbBnk");
    // When the bank key is null or has no OSB row, SfOsbBnkLKP keeps whatever AppendRow put there.
    if (!bank.IsNull() && persons_.LocateOsb(bank.AsInteger())) {
      SetFieldText(&packet, "SfOsbBnkLKP", FieldText(persons_.CurrentOsb(), "OsbNzvIme"));
    }
    const std::string kind = FieldText(source, "SfRcv");
    if (!kind.empty()) {
      // A blank kind skips the lookup. A kind with no RCV row leaves SfRcvLKP as it was.
      if (tblRCV.FindByKey({TValue::Text(kind)})) {
        SetFieldText(&packet, "SfRcvLKP", FieldText(tblRCV.DataSet(), "Nzv"));
      }
    }
    SetFieldText(&packet, "SfRcnLKP", "");
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

std::string TRCNBODM::GetRcn(int64_t sf_rcn) {
  if (!LocateRcn(sf_rcn)) return {};
  const std::string packet = AccountPacket(tblRCN, true);
  // AccountPacket walked tblRCN to its end. Moving back to the first row keeps the located account
  // readable through CurrentRcn.
  tblRCN.First();
  return packet;
}

std::string TRCNBODM::GetPogRcns(int64_t id_pog, bool locate_first) {
  // Closing first means that when locate_first is set and nothing is found, no account from an
  // earlier call stays current. This includes id_pog 0, no rows and a failed lookup.
  if (locate_first) tblRCN.Close();
  if (id_pog == 0) return {};
  qPogRcns.SQL().Clear();
  qPogRcns.SQL().AddAll(kPogRcnsSql);
  qPogRcns.ParamByName("IDPOG").AsInteger(id_pog);
  qPogRcns.Open();
  std::string packet;
  if (!qPogRcns.IsEmpty()) {
    qPogRcns.First();
    const int64_t first = qPogRcns.FieldByName("SfRcn").AsInteger();
    // Without locate_first the packet is always built. With it, a first key that cannot be located
    // leaves the result empty.
    if (!locate_first || LocateRcn(first)) packet = AccountPacket(qPogRcns, false);
  }
  qPogRcns.Close();
  return packet;
}

}  // namespace zoras
