// TTHIRDRIGHT: the entries of a package (NETPT), their packets, summary and statuses.
#include "orders/thirdright.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "clients/packet_layout.h"
#include "clients/text_width.h"
#include "db/sql_text.h"
#include "packet/packet_writer.h"
#include "packet/request.h"
#include "settings/quoted_codes.h"

namespace zoras {
namespace {

// Keeps the NETPT entries of a package: it saves an entry, sets its status, reads one entry or a
// package's list as a packet, summarises and confirms a package's entries, and deletes an entry
// with its child rows. SaveNetPt and SetNetPtStatus edit or insert through a TPendingRow on
// tblNETPT, and check text widths before Post. GetNetPt and GetPaketNetPts build a TPacketLayout
// from the open query's field definitions plus extra text columns, append each row and serialise
// the table. OpenPaketNetPts is shared by the list and the summary; it leaves qList open only when
// it returns true. Each reader sets its statement on qList or qFirstChild, opens it and closes it
// before returning.
constexpr std::string_view kEntrySql =
    "SELECT * FROM NETPT\n"
    "WHERE IDNETPT = :IDNETPT";
constexpr std::string_view kPaketEntriesSql =
    "SELECT * FROM NETPT\n"
    "WHERE IdNetPaket = :IDNETPAKET";
// The base name of the status parameters. CodeListParams and BindCodeList are given the same name,
// so the placeholders in the IN list match the values that are bound.
constexpr std::string_view kStatusParams = "STATUS";
// The first security and the first beneficiary of an entry, for its lookups.
constexpr std::string_view kFirstSecuritySql =
    "SELECT N.*, V.NZV FROM NETPTVP N, SFVP V\n"
    "WHERE N.IDNETPT = :IDNETPT AND N.SFVP = V.SFVP\n"
    "ORDER BY N.IDNETPTVP";
constexpr std::string_view kFirstBeneficiarySql =
    "SELECT * FROM NETPTUPR WHERE IDNETPT = :IDNETPT\n"
    "ORDER BY IDNETPTUPR";
// The statuses that a package summary counts: all but "0" (new) and "C" (changed).
constexpr std::string_view kCountedStatuses = "'V','Z','P','B','D','S','N','R'";
// Counted into summary.refused by GetThirdRightSummary.
constexpr std::string_view kRefused = "Z";
// The status that ConfirmPaketNetPts writes.
constexpr std::string_view kConfirmed = "P";
// The statuses a confirmation moves on: an entry registered or refused already stays.
const std::vector<std::string_view> kConfirmable = {"0", "V"};
// The list code in SIF under which TipUprLkp looks up the entitlement type.
constexpr std::string_view kEntitlementList = "TIPUPRPT";

// The entry columns of the packets, in their order.
const std::vector<std::string_view> kEntryColumns = ThirdRightColumns(
    "IDNETPT", {"IZBRIS", "VRD", "SFPRTEM", "IDNETPAKET", "STATUS"}, {"DANIZBRISA", "PRTEMOPOMBA"});
// The columns of the package list packet, and the only names that ParseOrderList accepts for a
// sort.
constexpr std::string_view kListColumns[] = {
    "IDNETPT", "SFDJV", "IDPOG",          "IDPOGDPT",         "DAN",
    "DANKNZ",  "SFPT",  "PREDMETZASTAVE", "NACINOBRACUNASTO", "SFSTO",
    "VELJADO", "VRD",   "IZBRIS",         "SFPRTEM",          "IDNETPAKET",
    "STATUS"};
// The calculated fields of the entry packet and their widths (0: the quantity, a float).
struct TLookup {
  std::string_view name;
  // The text width of the packet column; 0 makes a float (kR8) column instead.
  int width;
};
constexpr TLookup kLookups[] = {{"SFVPLkp", 80},      {"Lot", 0},        {"RCNLkp", 10},
                                {"ClanKDDLkp", 80},   {"NzvUprLkp", 80}, {"NslUprLkp", 80},
                                {"MtsUprLkp", 30},    {"SFPTLkp", 50},   {"PogNzv", 80},
                                {"PogKRTKDDLkp", 10}, {"DepoLkp", 80},   {"StoritevLkp", 80},
                                {"SfPrTemLkp", 20},   {"TipUprLkp", 80}};
// The texts of an entry whose widths are checked before it is written.
const std::vector<std::string> kEntryTexts = {"SFDJV",          "NACINOBRACUNASTO", "IZBRIS",
                                              "STATUS",         "SFPRTEM",          "PRTEMOPOMBA",
                                              "TIPUPRAVICENJA", "PREDDOSP"};

// Only the date part, so DANKNZ holds no time of day.
TDateTime Today() { return Now().DatePart(); }

// The stored code of the early-maturity text of the form.
std::string EarlyMaturity(std::string_view text) {
  // Any other text, including an already stored "D" or "N", gives an empty code.
  if (text == "da") return "D";
  if (text == "ne") return "N";
  return {};
}

// An empty optional leaves the field as it is: an inserted row keeps its initial value and an
// edited row keeps its stored value. A double is written with SetFloat and any other T with
// SetInteger.
template <class T>
void SetIfGiven(TMemTable& row, std::string_view name, const std::optional<T>& value) {
  if (!value) return;
  if constexpr (std::is_same_v<T, double>) {
    row.FieldByName(name).SetFloat(*value);
  } else {
    row.FieldByName(name).SetInteger(*value);
  }
}

}  // namespace

bool TTHIRDRIGHT::LocateNetPt(int64_t id_net_pt, TFilter::TLock lock) {
  return tblNETPT.FindByKey({TValue::Integer(id_net_pt)}, lock);
}

const TMemTable& TTHIRDRIGHT::CurrentNetPt() const { return tblNETPT.DataSet(); }

int64_t TTHIRDRIGHT::NewNetPtId() { return NextKey("NETPT", "IDNETPT"); }

// Edits the row when id_net_pt is stored and inserts it otherwise. A new key is drawn only for id
// 0; a nonzero id that is not found is inserted under that id. Returns the id used, for example 0
// gives the next NETPT key and a stored 42 gives 42.
int64_t TTHIRDRIGHT::SaveNetPt(const TNetPtSave& entry, int64_t id_net_pt) {
  const bool stored = LocateNetPt(id_net_pt);
  if (!stored && id_net_pt == 0) id_net_pt = NewNetPtId();
  TPendingRow pending(tblNETPT, stored ? TPendingRow::TStart::kEdit : TPendingRow::TStart::kInsert);
  TMemTable& row = pending.Row();
  row.FieldByName("IDNETPT").SetInteger(id_net_pt);
  row.FieldByName("IDNETPAKET").SetInteger(entry.id_net_paket);
  row.FieldByName("SFPT").SetInteger(entry.sfpt);
  row.FieldByName("IDPOG").SetInteger(entry.contract);
  row.FieldByName("IDPOGDPT").SetInteger(entry.depository_contract);
  row.FieldByName("SFDJV").SetString(entry.activity_kind);
  row.FieldByName("DAN").SetValue(TValue::Date(entry.date_from));
  // Every save, edit or insert, stamps DANKNZ with today.
  row.FieldByName("DANKNZ").SetValue(TValue::Date(Today()));
  row.FieldByName("NACINOBRACUNASTO").SetString(entry.charging_method);
  row.FieldByName("IZBRIS").SetString(entry.deletion);
  row.FieldByName("STATUS").SetString(entry.status);
  row.FieldByName("SFPRTEM").SetString(entry.legal_basis);
  // Without date_to an empty value is written, so an edit clears a stored VELJADO.
  row.FieldByName("VELJADO").SetValue(entry.date_to ? TValue::Date(*entry.date_to) : TValue());
  row.FieldByName("PRTEMOPOMBA").SetString(entry.legal_basis_note);
  row.FieldByName("TIPUPRAVICENJA").SetString(entry.entitlement_type);
  row.FieldByName("PREDDOSP").SetString(EarlyMaturity(entry.early_maturity));
  SetIfGiven(row, "GLAVNICA", entry.principal);
  SetIfGiven(row, "OBRESTI", entry.interest);
  SetIfGiven(row, "VRD", entry.value);
  SetIfGiven(row, "GLVTCJODK", entry.price);
  row.FieldByName("IDPOGTRP").SetInteger(entry.member_contract);
  SetIfGiven(row, "SFSTO", entry.service);
  // Checked while the row is still pending, before Post writes it.
  CheckTextWidths(row, kEntryTexts);
  pending.Post();
  return id_net_pt;
}

void TTHIRDRIGHT::SetNetPtStatus(int64_t id_net_pt, std::string_view status) {
  // A missing entry is an internal error, and nothing is written.
  if (!LocateNetPt(id_net_pt))
    ThrowInternalError("NETPT " + std::to_string(id_net_pt) + " not found");
  TPendingRow pending(tblNETPT, TPendingRow::TStart::kEdit);
  SetFieldValue(tblNETPT.DataSet(), "Status", TValue::Text(std::string(status)));
  CheckTextWidths(tblNETPT.DataSet(), {"STATUS"});
  pending.Post();
}

// Fills the lookup columns of the packet's current row, which GetNetPt has just appended, from the
// entry row of qList. Each lookup reads only the first child row or the located key.
void TTHIRDRIGHT::SetEntryLookups(const TMemTable& entry, TMemTable* packet) {
  // A look-up that finds nothing (or an empty text) leaves its field empty.
  const auto set_name = [&](std::string_view field, const std::string& name) {
    if (!name.empty()) SetFieldText(packet, field, name);
  };
  const TFieldView id = entry.FieldByName("IDNETPT");
  // The first security by IDNETPTVP gives the security name (NZV of SFVP) and its LOT quantity.
  qFirstChild.SQL().SetText(kFirstSecuritySql);
  qFirstChild.ParamByName("IDNETPT").AsValue(id.Value());
  qFirstChild.Open();
  if (!qFirstChild.IsEmpty()) {
    qFirstChild.First();
    set_name("SFVPLkp", FieldText(qFirstChild.DataSet(), "NZV"));
    // Lot is copied even when it is null; only the text names go through set_name.
    packet->FieldByName("Lot").SetValue(qFirstChild.FieldByName("LOT").Value());
  }
  qFirstChild.Close();

  // The same query object is reused for the first beneficiary, by IDNETPTUPR.
  qFirstChild.SQL().SetText(kFirstBeneficiarySql);
  qFirstChild.ParamByName("IDNETPT").AsValue(id.Value());
  qFirstChild.Open();
  if (!qFirstChild.IsEmpty()) {
    qFirstChild.First();
    set_name("NzvUprLkp", FieldText(qFirstChild.DataSet(), "NZV"));
    set_name("NslUprLkp", FieldText(qFirstChild.DataSet(), "NSL"));
    set_name("MtsUprLkp", FieldText(qFirstChild.DataSet(), "MTS"));
  }
  qFirstChild.Close();
  // A null key gives false without a search. Otherwise tblPOG is left positioned on the found
  // contract, so its fields must be read before the next call moves it.
  const auto contract = [&](std::string_view column) {
    const TFieldView key = entry.FieldByName(column);
    return !key.IsNull() && tblPOG.FindByKey({key.Value()});
  };
  if (contract("IDPOG")) {
    set_name("PogNzv", FieldText(tblPOG.DataSet(), "Nzv"));
    set_name("PogKRTKDDLkp", FieldText(tblPOG.DataSet(), "KrtKDD"));
  }
  if (contract("IDPOGDPT")) {
    // The depository contract fills RCNLkp from KrtKDD and DepoLkp from Nzv, the reverse of the
    // IDPOG pair above.
    set_name("RCNLkp", FieldText(tblPOG.DataSet(), "KrtKDD"));
    set_name("DepoLkp", FieldText(tblPOG.DataSet(), "Nzv"));
  }
  if (contract("IDPOGTRP")) set_name("ClanKDDLkp", FieldText(tblPOG.DataSet(), "Nzv"));

  const TFieldView sfpt = entry.FieldByName("SFPT");
  if (!sfpt.IsNull()) set_name("SFPTLkp", NameOf(tblSFPT, {sfpt.Value()}, true));
  const TFieldView sfsto = entry.FieldByName("SFSTO");
  if (!sfsto.IsNull()) set_name("StoritevLkp", NameOf(tblSFDOG, {sfsto.Value()}, false));
  const std::string legal_basis = FieldText(entry, "SFPRTEM");
  if (!legal_basis.empty()) {
    set_name("SfPrTemLkp", NameOf(tblSFPRTEM, {TValue::Text(legal_basis)}, true));
  }
  const std::string entitlement = FieldText(entry, "TIPUPRAVICENJA");
  if (!entitlement.empty()) {
    // SIF is searched by the list code together with the entitlement type.
    set_name(
        "TipUprLkp",
        NameOf(tblSIF, {TValue::Text(std::string(kEntitlementList)), TValue::Text(entitlement)},
               false));
  }
}

// Reads the one entry with id_net_pt into a packet with the kEntryColumns and kLookups columns. An
// unknown id gives a packet with no rows. When with_lookups is false, the lookup columns stay
// empty.
std::string TTHIRDRIGHT::GetNetPt(int64_t id_net_pt, bool with_lookups) {
  qList.SQL().SetText(kEntrySql);
  qList.ParamByName("IDNETPT").AsInteger(id_net_pt);
  qList.Open();
  const std::vector<TFieldDef>& columns = qList.DataSet().FieldDefs();
  TPacketLayout layout;
  for (std::string_view name : kEntryColumns) layout.AddColumn(columns, name);
  for (const TLookup& lookup : kLookups) {
    // Lot is the only width-0 lookup, so it becomes a float column.
    if (lookup.width == 0) {
      layout.AddComputed(std::string(lookup.name), TFieldType::kR8);
    } else {
      layout.AddText(std::string(lookup.name), lookup.width);
    }
  }
  TMemTable packet = layout.NewTable();
  for (qList.First(); !qList.Eof(); qList.Next()) {
    layout.AppendRow(qList.DataSet(), &packet);
    if (with_lookups) SetEntryLookups(qList.DataSet(), &packet);
  }
  qList.Close();
  // Rewinds the packet before it is serialised.
  packet.First();
  return DataSetToPacket(packet, -1);
}

// Opens qList on a package's entries. An empty status_list adds no status filter. A sort is parsed
// against kListColumns and IdNetPT is appended as a tie-break: for example, sort on DAN gives
// ORDER BY DAN's text followed by ", IdNetPT". Returns true with qList open when rows exist;
// otherwise it closes qList and returns false.
bool TTHIRDRIGHT::OpenPaketNetPts(int64_t id_net_paket, std::string_view status_list,
                                  std::string_view sort) {
  const std::vector<std::string> statuses = ParseQuotedCodes(status_list);
  std::string order = "ORDER BY IdNetPT";
  if (!sort.empty()) {
    order = "ORDER BY " + OrderListText(ParseOrderList(sort, kListColumns)) + ", IdNetPT";
  }
  qList.SQL().SetText(kPaketEntriesSql);
  if (!statuses.empty()) {
    // One placeholder per parsed status, for example three codes give three parameters.
    qList.SQL().Add("AND Status IN (" + CodeListParams(kStatusParams, statuses.size()) + ")");
  }
  qList.SQL().Add(order);
  qList.ParamByName("IDNETPAKET").AsInteger(id_net_paket);
  BindCodeList(qList, kStatusParams, statuses);
  qList.Open();
  if (!qList.IsEmpty()) return true;
  qList.Close();
  return false;
}

std::string TTHIRDRIGHT::GetPaketNetPts(int64_t id_net_paket, std::string_view status_list,
                                        std::string_view sort) {
  // Package id 0 returns an empty string without running a query, and so does a package with no
  // matching entries.
  if (id_net_paket == 0 || !OpenPaketNetPts(id_net_paket, status_list, sort)) return {};
  const std::vector<TFieldDef>& columns = qList.DataSet().FieldDefs();
  TPacketLayout layout;
  for (std::string_view name : kListColumns) layout.AddColumn(columns, name);
  layout.AddText("OpisGRP", 50);
  TMemTable table = layout.NewTable();
  for (qList.First(); !qList.Eof(); qList.Next()) {
    layout.AppendRow(qList.DataSet(), &table);
    const TFieldView sfpt = qList.FieldByName("SFPT");
    // OpisGRP holds the group text of SFPT, or empty text when SFPT is null.
    SetFieldText(&table, "OpisGRP", sfpt.IsNull() ? "" : GroupText(sfpt.AsInteger()));
  }
  qList.Close();
  table.First();
  return DataSetToPacket(table, -1);
}

// Counts the package's entries whose status is in kCountedStatuses, counts the refused ones among
// them, and joins a text per entry with commas. For example, groups A and B with the second being
// deleted give "A,B" followed by the deletion text, with count 2.
TThirdRightSummary TTHIRDRIGHT::GetThirdRightSummary(int64_t id_net_paket) {
  TThirdRightSummary summary;
  // With no counted entries the default summary is returned, so pop_back never runs on an empty
  // description.
  if (!OpenPaketNetPts(id_net_paket, kCountedStatuses, {})) return summary;
  for (qList.First(); !qList.Eof(); qList.Next()) {
    const TMemTable& entry = qList.DataSet();
    const TFieldView sfpt = entry.FieldByName("SFPT");
    if (!sfpt.IsNull()) summary.description += GroupText(sfpt.AsInteger());
    if (FieldText(entry, "IZBRIS") == "D") summary.description += Msg(msg::ecTextPtIzbris);
    summary.description += ",";
    if (FieldText(entry, "STATUS") == kRefused) ++summary.refused;
    ++summary.count;
  }
  qList.Close();
  // Drops the trailing comma; the loop ran at least once, because OpenPaketNetPts returned true.
  summary.description.pop_back();
  return summary;
}

void TTHIRDRIGHT::ConfirmPaketNetPts(int64_t id_net_paket) {
  // An unknown package changes nothing.
  if (!tblPaketNetPts.FindByKey({TValue::Integer(id_net_paket)})) return;
  for (tblPaketNetPts.First(); !tblPaketNetPts.Eof(); tblPaketNetPts.Next()) {
    const std::string status = FieldText(tblPaketNetPts.DataSet(), "STATUS");
    // Only "0" and "V" become "P"; every other status is skipped unchanged.
    if (std::find(kConfirmable.begin(), kConfirmable.end(), status) == kConfirmable.end()) {
      continue;
    }
    TPendingRow pending(tblPaketNetPts, TPendingRow::TStart::kEdit);
    pending.Row().FieldByName("STATUS").SetString(kConfirmed);
    pending.Post();
  }
}

void TTHIRDRIGHT::DeleteNetPt(int64_t id_net_pt) {
  // The entry and its children all share the IDNETPT key, so one key deletes the entry row and its
  // beneficiaries, role persons and securities.
  const std::vector<TValue> key = {TValue::Integer(id_net_pt)};
  DeleteFound(tblNETPT, key);
  DeleteFound(tblEntryUpr, key);
  DeleteFound(tblEntryUprDns, key);
  DeleteFound(tblEntryVp, key);
}

}  // namespace zoras
