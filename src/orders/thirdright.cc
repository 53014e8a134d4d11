// TTHIRDRIGHT: the code lists of the entry form and what the module's parts share.
#include "orders/thirdright.h"

#include "base/clock.h"
#include "base/messages.h"
#include "clients/packet_layout.h"
#include "settings/identifiers.h"

namespace zoras {
namespace {

constexpr std::string_view kSfPtSql =
    "SELECT * FROM SFPT\n"
    "WHERE AKT='D'\n"
    "ORDER BY NZV, SFPT";
constexpr std::string_view kLegalBasesSql =
    "SELECT NZV, SFPRTEM\n"
    "FROM SFPRTEM\n"
    "WHERE AKT = 'D'\n"
    "ORDER BY NZV, SFPRTEM";
constexpr std::string_view kEntitlementTypesSql =
    "SELECT NZV, SIF\n"
    "FROM SIF\n"
    "WHERE SSF = 'TIPUPRPT'\n"
    "ORDER BY NZV, SIF";
constexpr std::string_view kUprDnsKindsSql =
    "SELECT NZV, SIF FROM SIF WHERE SSF = 'UPRDNS' AND AKT = 'D'\n"
    "ORDER BY NZV, SIF";
// A contract has one row, so its columns need no DISTINCT.
constexpr std::string_view kDepoContractsSql =
    "SELECT POG.* FROM POG\n"
    "WHERE SFDJV = 'R'\n"
    "  AND (DANPRP IS NULL OR DANPRP >= :DAN)\n"
    "  AND (IdPogDepo IS NULL OR IdPogDepo = 0)\n"
    "ORDER BY NZV, IDPOG";
constexpr std::string_view kKddMembersSql =
    "SELECT NZV, IDPOG\n"
    "FROM POG\n"
    "WHERE SFDJV = 'A' AND (DanPrp IS NULL OR DanPrp >= :DAN)\n"
    "  AND (SfTrg = 8)\n"
    "ORDER BY NZV, IDPOG";
constexpr std::string_view kServicesSql =
    "SELECT NZV, SFDOG\n"
    "FROM SFDOG\n"
    "WHERE SFPDG = :SFPDG AND SFDJV = :SFDJV\n"
    " AND AKT = 'D'\n"
    "ORDER BY NZV, SFDOG";
// The securities of pledgeable instrument kinds that are not due yet.
constexpr std::string_view kPledgeableSecuritiesSql =
    "SELECT DISTINCT V.SFVP, V.KRT\n"
    "FROM SFVP V\n"
    "WHERE V.SFFIN IN (SELECT SFFIN FROM FIN WHERE SFFIS IN ('P','B'))\n"
    "AND (V.ZPDVP > :DAN OR V.ZPDVP IS NULL)\n"
    "ORDER BY V.KRT, V.SFVP";

struct TGroup {
  int64_t sfpt;
  const TMessage& text;
};
// Kinds 2 and 21 share one text, so summaries show them alike. A kind missing from this list gets
// empty text from GroupText.
const TGroup kGroups[] = {{1, msg::ecTextPtZastavaFI}, {2, msg::ecTextPtZastavaP},
                          {21, msg::ecTextPtZastavaP}, {3, msg::ecTextPtUzitek},
                          {4, msg::ecTextPtPredkupna}, {5, msg::ecTextPtPrepoved},
                          {22, msg::ecTextPtOdkupna}};

// Only the date part is kept, so with DANPRP >= :DAN a contract closed at any time today still
// counts as open.
TDateTime Today() { return Now().DatePart(); }

}  // namespace

std::vector<std::string_view> ThirdRightColumns(std::string_view key,
                                                std::initializer_list<std::string_view> middle,
                                                std::initializer_list<std::string_view> closing) {
  static constexpr std::string_view kSubject[] = {
      "SFDJV", "IDPOG",          "IDPOGDPT",         "DAN",   "DANKNZ",
      "SFPT",  "PREDMETZASTAVE", "NACINOBRACUNASTO", "SFSTO", "VELJADO"};
  static constexpr std::string_view kTerms[] = {"GLAVNICA", "OBRESTI",   "IDPOGTRP",
                                                "PREDDOSP", "GLVTCJODK", "TIPUPRAVICENJA"};
  // The key comes first, then the fixed and given blocks in order. For example, key "IDNETPT",
  // middle {"IZBRIS"} and closing {"STATUS"} give 1+10+1+6+1 = 19 columns. The vector holds views
  // only, so the characters behind middle and closing must outlive it.
  std::vector<std::string_view> columns{key};
  columns.insert(columns.end(), std::begin(kSubject), std::end(kSubject));
  columns.insert(columns.end(), middle);
  columns.insert(columns.end(), std::begin(kTerms), std::end(kTerms));
  columns.insert(columns.end(), closing);
  return columns;
}

std::string TTHIRDRIGHT::GroupText(int64_t sfpt) {
  for (const TGroup& g : kGroups) {
    if (g.sfpt == sfpt) return Msg(g.text);
  }
  // An empty text stands for "no group". For example, GroupText(6) returns it, because no row
  // holds 6.
  return {};
}

std::string TTHIRDRIGHT::CodeList(std::string_view sql) {
  qList.SQL().SetText(sql);
  // Only a statement that names :DAN gets today's date. The other lists have no parameter, and
  // GetServices binds its own two.
  if (sql.find(":DAN") != std::string_view::npos) qList.ParamByName("DAN").AsDate(Today());
  qList.Open();
  // The packet is built while the query is still open. Closing qList afterwards leaves it free for
  // the next list, since every list reuses it.
  std::string packet = PacketOrEmpty(qList);
  qList.Close();
  return packet;
}

std::string TTHIRDRIGHT::GetSfPt() { return CodeList(kSfPtSql); }
std::string TTHIRDRIGHT::GetLegalBases() { return CodeList(kLegalBasesSql); }
std::string TTHIRDRIGHT::GetEntitlementTypes() { return CodeList(kEntitlementTypesSql); }
std::string TTHIRDRIGHT::GetUprDnsKinds() { return CodeList(kUprDnsKindsSql); }
std::string TTHIRDRIGHT::GetDepoContracts() { return CodeList(kDepoContractsSql); }
std::string TTHIRDRIGHT::GetKddMembers() { return CodeList(kKddMembersSql); }
std::string TTHIRDRIGHT::GetPledgeableSecurities() { return CodeList(kPledgeableSecuritiesSql); }

// Same steps as CodeList, but with two string parameters bound by name, so the order of binding
// does not matter.
std::string TTHIRDRIGHT::GetServices(std::string_view sfdjv, std::string_view sfpdg) {
  qList.SQL().SetText(kServicesSql);
  qList.ParamByName("SFPDG").AsString(sfpdg);
  qList.ParamByName("SFDJV").AsString(sfdjv);
  qList.Open();
  std::string packet = PacketOrEmpty(qList);
  qList.Close();
  return packet;
}

std::string TTHIRDRIGHT::NameOf(TFilter& table, const std::vector<TValue>& key, bool active_only) {
  if (!table.FindByKey(key)) return {};
  // An inactive row yields the same empty name as a missing one, so the caller cannot tell the two
  // cases apart.
  if (active_only && FieldText(table.DataSet(), "AKT") != "D") return {};
  return FieldText(table.DataSet(), "NZV");
}

int64_t TTHIRDRIGHT::NextKey(std::string_view table, std::string_view column) {
  // A fresh ID component is created on the module's own connection on each call, so keys come from
  // the same connection as the rows written with them.
  return TBODM::CreateOnConnection<TIDBODM>(RequireConnection())->NextSequenceValue(table, column);
}

void TTHIRDRIGHT::DeleteFound(TFilter& table, const std::vector<TValue>& key) {
  if (!table.FindByKey(key)) return;
  // The loop goes back to First after each Delete, so no row is skipped while the found set
  // shrinks. It ends once the set is empty; a key that finds nothing returns before the loop.
  while (!table.IsEmpty()) {
    table.First();
    table.Delete();
  }
}

}  // namespace zoras
