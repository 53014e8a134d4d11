// TNETNRCBODM: the listings of a package's and a contract's orders, the sums over a
// package's orders and a contract's open sells, and the constant code lists (kinds, kind
// groups, statuses, owner roles).
#include "orders/netnrc.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"
#include "clients/packet_layout.h"
#include "db/sql_text.h"
#include "orders/order_kinds.h"
#include "packet/packet_writer.h"
#include "settings/quoted_codes.h"

namespace zoras {
namespace {

// One entry of a constant code list: the code as a row stores it and the message that names it.
// The tables below are searched and listed in the order they are written.
struct TCode {
  std::string_view code;
  const TMessage& name;
};
// The group codes an order kind points to; KindGroupName reaches them through the kind's group,
// and "S" and "s" are separate groups.
const TCode kGroups[] = {{"O", msg::ecTextGrpOtvoritev},       {"N", msg::ecTextGrpNakupVP},
                         {"P", msg::ecTextGrpProdajaVP},       {"B", msg::ecTextGrpPrenosVP},
                         {"Y", msg::ecTextGrpZastavaVP},       {"T", msg::ecTextGrpPrevzemVP},
                         {"S", msg::ecTextGrpNakupTS},         {"s", msg::ecTextGrpProdajaTS},
                         {"I", msg::ecTextGrpPristopnaIzjava}, {"X", msg::ecTextGrpPrestop},
                         {"Q", msg::ecTextGrpPreklic},         {"C", msg::ecTextGrpSprememba},
                         {"3", msg::ecTextGrpPravice3}};
// Order statuses; the same letter can mean something else in kGroups ("P", "S", "C"), so each
// lookup must use its own table.
const TCode kStatuses[] = {{"0", msg::ecTextNrcNov},         {"V", msg::ecTextNrcVneseno},
                           {"Z", msg::ecTextNrcZavrnjeno},   {"P", msg::ecTextNrcPotrjeno},
                           {"B", msg::ecTextNrcPrevzeto},    {"D", msg::ecTextNrcDelno},
                           {"S", msg::ecTextNrcStornirano},  {"N", msg::ecTextNrcZapadlo},
                           {"R", msg::ecTextNrcRealizirano}, {"C", msg::ecTextNrcSpremenjeno}};
const TCode kOwnerRoles[] = {
    {"I", msg::ecTextDnsImetnik}, {"U", msg::ecTextDnsUpnik}, {"D", msg::ecTextDnsDruga}};

// Linear search that returns the message of the first entry whose code equals `code` exactly. An
// unknown code gives "". For example, CodeName(kStatuses, "R") gives the text of
// ecTextNrcRealizirano.
std::string CodeName(std::span<const TCode> codes, std::string_view code) {
  for (const TCode& c : codes) {
    if (c.code == code) return Msg(c.name);
  }
  return {};
}

// The columns a listing of orders may be ordered by.
constexpr std::string_view kOrderColumns[] = {
    "IdNetNrc", "IdNetPaket", "Vneseno",  "Transakcija", "Status",     "IdNrc", "StNrc",
    "Opomba",   "SfVP",       "Lot",      "LotMin",      "GlvTcj",     "Dan",   "Rok",
    "SfNrcTcj", "SfNrcTrm",   "SfNrcPgj", "Ptz",         "SfRcn",      "Avans", "StNrcInt",
    "IdNetRcn", "SfSnr",      "VrdNrc",   "IdPogPsr",    "IdNetNrcGen"};

// The WHERE clause is already open, so every line ListOrders and GetOrderSummary append after it
// must begin with AND or ORDER BY.
constexpr std::string_view kListSelect = "SELECT * FROM NETNRC\nWHERE IdNetPaket = :IDNETPAKET";
constexpr std::string_view kDefaultOrder = "IdNetPaket, Vneseno";
// Rows that tie on the caller's order come in key order, the same on every database.
constexpr std::string_view kKeyOrder = "IdNetNrc";
// The stem given to both CodeListParams and BindCodeList, so the parameter names in the SQL text
// match the ones that are bound.
constexpr std::string_view kListParams = "C";
constexpr std::string_view kPackageOrderIdsSql =
    "SELECT IdNetNrc FROM NETNRC WHERE IdNetPaket = :IDNETPAKET ORDER BY Vneseno, IdNetNrc";

// Counts the package's orders in every status, "0" and "C" included, unlike GetOrderSummary.
constexpr std::string_view kCountSql =
    "SELECT COUNT(*) AS Stevilo FROM NETNRC WHERE IdNetPaket = :IdNetPaket";
// The statuses a package's orders are read in (every status but "0" new and "C" changed).
constexpr std::string_view kCountedStatuses = "'V','Z','P','B','D','S','N','R'";

// The inner joins drop orders whose package or security row is missing. The outer joins keep
// orders without a code or money account, giving null names. DANOD is always bound, and the
// optional fragments below are added as separate lines after it.
constexpr std::string_view kContractOrdersSelect =
    "SELECT R.Vneseno, R.Transakcija, R.Status, R.IdNetNrc, R.IdNrc, S.Krt, R.Lot, R.Dan, R.Rok,"
    " R.SfSnr, S1.Nzv AS SfNrcTcjNzv,\n"
    "S2.Nzv AS SfNrcTrmNzv, S3.Nzv AS SfNrcPgjNzv, RCN.Rcn, R.Opomba, R.OpombaC, N.Usr\n"
    "FROM NETNRC R\n"
    "JOIN NETPAKET N ON N.IdNetPaket = R.IdNetPaket\n"
    "JOIN SFVP S ON R.SfVp = S.SfVp\n"
    "LEFT OUTER JOIN SIF S1 ON S1.SSF = 'NRCTCJ' AND S1.Sif = R.SfNrcTcj\n"
    "LEFT OUTER JOIN SIF S2 ON S2.SSF = 'NRCTRM' AND S2.Sif = R.SfNrcTrm\n"
    "LEFT OUTER JOIN SIF S3 ON S3.SSF = 'NRCPGJ' AND S3.Sif = R.SfNrcPgj\n"
    "LEFT OUTER JOIN RCN ON RCN.SfRcn = R.SfRcn\n"
    "WHERE N.IdPog = :IDPOG\n"
    "AND R.Dan >= :DANOD";
constexpr std::string_view kContractOrdersTo = "AND R.Dan <= :DANDO";
constexpr std::string_view kContractOrdersKind = "AND R.Transakcija = :TRANSAKCIJA";
constexpr std::string_view kContractOrdersBuySell = "AND R.Transakcija IN ('N', 'P')";
constexpr std::string_view kContractOrdersSecurity = "AND R.SfVp = :SFVP";
constexpr std::string_view kContractOrdersStatus = "AND R.Status = :STATUS";
// Ties on the entry time come in key order.
constexpr std::string_view kContractOrdersOrder = "ORDER BY R.Vneseno, R.IdNetNrc";

// Package sell orders not passed on and not revised; the closed ones (refused,
// cancelled, expired, executed, changed) no longer hold lots back.
constexpr std::string_view kOpenPackageSellsSql =
    "SELECT SUM(N.LOT) AS SUM_LOT FROM NETNRC N, NETPAKET NP\n"
    "WHERE N.IDNETPAKET = NP.IDNETPAKET AND (N.IDNRC IS NULL OR N.IDNRC = -1)\n"
    "AND N.TRANSAKCIJA = 'P' AND NP.IDPOG = :IDPOG AND N.SFSNR = 'O'\n"
    "AND N.STATUS NOT IN ('Z','S','N','R','C')\n"
    "AND N.SFVP = :SFVP AND (N.ROK >= :ADATE OR N.ROK IS NULL) AND N.DAN <= :ADATE";
// Back-office sell orders from NRC. GetOpenSellLots adds their sum to the package sum. Unlike the
// package statement, no status is excluded here.
constexpr std::string_view kOpenBackOfficeSellsSql =
    "SELECT SUM(LOT) AS SUM_LOT FROM NRC\n"
    "WHERE SFNRC = 'P' AND SFSNR = 'O' AND IDPOG = :IDPOG\n"
    "AND SFVP = :SFVP AND (ROK >= :ADATE OR ROK IS NULL) AND DAN <= :ADATE";

// The listing's codes: quoted one-character codes only, since the list comes from the
// caller.
std::vector<std::string> ParseCodes(std::string_view list) {
  std::vector<std::string> codes;
  // A malformed list is passed on through ThrowInternalError, with the parser's message prefixed
  // by what was being parsed.
  try {
    codes = ParseQuotedCodes(list);
  } catch (const EZoras& e) {
    ThrowInternalError("order status list: " + std::string(e.what()));
  }
  return codes;
}

// An empty sort gives "IdNetPaket, Vneseno, IdNetNrc". Otherwise the items must be columns of
// kOrderColumns, and the key column is always appended last so ties have a fixed order.
std::string OrderBy(std::string_view sort) {
  if (sort.empty()) return std::string(kDefaultOrder) + ", " + std::string(kKeyOrder);
  const std::vector<TOrderItem> items = ParseOrderList(sort, kOrderColumns);
  // The listing reads one table, named without an alias.
  for (const TOrderItem& item : items) {
    // A name with a dot would name a table alias, which this single-table query has none of.
    if (item.column.find('.') != std::string::npos) throw EZoras(Msg(msg::ecBadSortOrder, {sort}));
  }
  return OrderListText(items) + ", " + std::string(kKeyOrder);
}

// The index of the field `name` (letter case and surrounding blanks ignored); -1 for none.
int FieldIndex(const std::vector<TFieldDef>& fields, std::string_view name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (AsciiUpper(fields[i].name) == AsciiUpper(TrimBlanks(name))) return static_cast<int>(i);
  }
  return -1;
}

// The indexes of the ';'-separated fields of `order`, else of `key` alone. Throws EZoras
// "Neveljaven vrstni red: %s" for a name that is no field.
std::vector<int> SortFields(const std::vector<TFieldDef>& fields, std::string_view key,
                            std::string_view order) {
  std::vector<int> sort_fields;
  size_t start = 0;
  // Splits on ';'. For "GRP;NZV" the pieces are "GRP" (start moves to 4) and then "NZV" (start
  // moves to 8 > 7, so the loop stops). A trailing ';' or "a;;b" produces an empty piece, which
  // names no field and throws.
  while (!order.empty() && start <= order.size()) {
    const size_t end = std::min(order.find(';', start), order.size());
    const int i = FieldIndex(fields, order.substr(start, end - start));
    if (i < 0) throw EZoras(Msg(msg::ecBadSortOrder, {order}));
    sort_fields.push_back(i);
    start = end + 1;
  }
  // No order given: sort by the key alone. Every caller passes a key that is one of the fields.
  if (sort_fields.empty()) sort_fields.push_back(FieldIndex(fields, key));
  return sort_fields;
}

// A constant code list as a packet: the rows whose `key` field is one of the characters
// of `codes`, ordered by the ';'-separated `order` fields (else by `key`).
std::string ConstantList(const std::vector<TFieldDef>& fields,
                         const std::vector<std::vector<std::string>>& rows, std::string_view key,
                         std::string_view codes, std::string_view order) {
  const std::vector<int> sort_fields = SortFields(fields, key, order);
  const int key_index = FieldIndex(fields, key);
  std::vector<const std::vector<std::string>*> chosen;
  for (const auto& row : rows) {
    // The codes are single characters compared as they are: "S" and "s" differ.
    if (codes.find(row[key_index]) != std::string_view::npos) chosen.push_back(&row);
  }
  if (chosen.empty()) return {};
  // Compares the sort fields one after another as byte strings. The stable sort keeps the table's
  // written order for rows that tie on every sort field.
  std::stable_sort(chosen.begin(), chosen.end(), [&](const auto* a, const auto* b) {
    for (int i : sort_fields) {
      if ((*a)[i] != (*b)[i]) return (*a)[i] < (*b)[i];
    }
    return false;
  });
  // Every value is appended as text, in the order of `fields`, so each row must hold exactly one
  // string per field.
  TMemTable table;
  for (const TFieldDef& f : fields) table.AddField(f);
  table.Open();
  for (const auto* row : chosen) {
    std::vector<TValue> values;
    for (const std::string& v : *row) values.push_back(TValue::Text(v));
    table.AppendRow(values);
  }
  table.First();
  return DataSetToPacket(table, -1);
}

// A string field of `width` characters, used for the columns of the constant lists.
TFieldDef Text(std::string name, int width) {
  return {.name = std::move(name), .type = TFieldType::kString, .width = width};
}

}  // namespace

// The kind's message name; "" for a kind FindOrderKind does not know.
std::string TNETNRCBODM::KindName(std::string_view kind) {
  const TOrderKind* k = FindOrderKind(kind);
  return k != nullptr ? Msg(k->name) : std::string();
}

// Two steps: kind to its group letter, then group letter to its name in kGroups. An unknown kind,
// or a group missing from kGroups, gives "".
std::string TNETNRCBODM::KindGroupName(std::string_view kind) {
  const TOrderKind* k = FindOrderKind(kind);
  return k != nullptr ? CodeName(kGroups, k->group) : std::string();
}

std::string TNETNRCBODM::StatusName(std::string_view status) { return CodeName(kStatuses, status); }

std::string TNETNRCBODM::OwnerRoleName(std::string_view role) {
  return CodeName(kOwnerRoles, role);
}

// One row per known kind: its code (SIF), its group (GRP) and its name (NZV). `codes` chooses
// kinds by SIF.
std::string TNETNRCBODM::ListTransactionKinds(std::string_view codes, std::string_view order) {
  std::vector<std::vector<std::string>> rows;
  for (const TOrderKind& k : OrderKinds()) {
    rows.push_back({std::string(k.code), std::string(k.group), Msg(k.name)});
  }
  return ConstantList({Text("SIF", 1), Text("GRP", 1), Text("NZV", 80)}, rows, "SIF", codes, order);
}

// `codes` chooses groups by GRP. With an empty `order` the rows are sorted by GRP.
std::string TNETNRCBODM::ListTransactionGroups(std::string_view codes, std::string_view order) {
  std::vector<std::vector<std::string>> rows;
  for (const TCode& g : kGroups) rows.push_back({std::string(g.code), Msg(g.name)});
  return ConstantList({Text("GRP", 1), Text("NZV", 20)}, rows, "GRP", codes, order);
}

// Always sorted by SIF, so the rows come as D, I, U rather than in table order.
std::string TNETNRCBODM::ListOwnerRoles(std::string_view codes) {
  std::vector<std::vector<std::string>> rows;
  for (const TCode& r : kOwnerRoles) rows.push_back({std::string(r.code), Msg(r.name)});
  return ConstantList({Text("SIF", 1), Text("NZV", 20)}, rows, "SIF", codes, {});
}

std::string TNETNRCBODM::ListOrders(int64_t id_net_paket, std::string_view condition,
                                    std::string_view list, std::string_view sort) {
  // The list is parsed before the query is touched, so a bad list throws while qOrder is still
  // unchanged.
  const std::vector<std::string> codes = ParseCodes(list);
  const std::string order = OrderBy(sort);
  auto& sql = qOrder.SQL();
  sql.Clear();
  sql.Add(kListSelect);
  if (!condition.empty()) sql.Add(condition);
  if (!codes.empty()) {
    // With no condition the codes filter Status, as ListPackageOrders needs. With a condition they
    // filter Transakcija, as ListEnteredOrders needs, whose condition fixes the status.
    sql.Add(std::string(condition.empty() ? "AND Status" : "AND Transakcija") + " IN (" +
            CodeListParams(kListParams, codes.size()) + ")");
  }
  sql.Add("ORDER BY " + order);
  // Bound after the text is complete, since that text declares :IDNETPAKET and the list's
  // parameters.
  qOrder.ParamByName("IDNETPAKET").AsInteger(id_net_paket);
  if (!codes.empty()) BindCodeList(qOrder, kListParams, codes);
  qOrder.Open();
  // Listing layout. OrderPacket returns "" when the query finds no rows.
  std::string packet = OrderPacket(qOrder, true);
  qOrder.Close();
  return packet;
}

std::string TNETNRCBODM::ListPackageOrders(int64_t id_net_paket, std::string_view status_list,
                                           std::string_view sort) {
  // A zero package or an empty list returns "" without querying.
  if (id_net_paket == 0 || status_list.empty()) return {};
  // A list that parses to no codes also returns "". Passing it on would add no IN line and list
  // every status.
  if (ParseCodes(status_list).empty()) return {};
  return ListOrders(id_net_paket, {}, status_list, sort);
}

std::vector<int64_t> TNETNRCBODM::PackageOrderIds(int64_t id_net_paket) {
  // Shares qOrder with the listings. Each of them sets its own text and closes the query before
  // returning.
  qOrder.SQL().SetText(kPackageOrderIdsSql);
  qOrder.ParamByName("IDNETPAKET").AsInteger(id_net_paket);
  qOrder.Open();
  std::vector<int64_t> ids;
  for (qOrder.First(); !qOrder.Eof(); qOrder.Next()) {
    ids.push_back(qOrder.FieldByName("IdNetNrc").AsInteger());
  }
  qOrder.Close();
  return ids;
}

std::string TNETNRCBODM::ListEnteredOrders(int64_t id_net_paket, std::string_view kind_list,
                                           std::string_view sort) {
  // Only orders in status 'V'. `kind_list` narrows them by Transakcija.
  if (id_net_paket == 0) return {};
  return ListOrders(id_net_paket, "AND Status = 'V'", kind_list, sort);
}

std::string TNETNRCBODM::ListContractOrders(int64_t id_pog, std::string_view kind,
                                            std::string_view status, int64_t sf_vp,
                                            TDateTime date_from, TDateTime date_to) {
  auto& sql = qOrder.SQL();
  sql.Clear();
  sql.Add(kContractOrdersSelect);
  // A date_to no later than a default TDateTime leaves the range open at the top, so no DANDO line
  // is added.
  const bool to = date_to > TDateTime();
  if (to) sql.Add(kContractOrdersTo);
  // With no kind given, only buys ("N") and sells ("P") are listed. Otherwise only that one kind
  // is listed.
  sql.Add(kind.empty() ? kContractOrdersBuySell : kContractOrdersKind);
  // An sf_vp of 0 or less means any security.
  if (sf_vp > 0) sql.Add(kContractOrdersSecurity);
  if (!status.empty()) sql.Add(kContractOrdersStatus);
  sql.Add(kContractOrdersOrder);
  qOrder.ParamByName("IDPOG").AsInteger(id_pog);
  // The order date is a day: the bounds are compared as days.
  qOrder.ParamByName("DANOD").AsDate(date_from.DatePart());
  if (to) qOrder.ParamByName("DANDO").AsDate(date_to.DatePart());
  if (!kind.empty()) qOrder.ParamByName("TRANSAKCIJA").AsString(kind);
  if (sf_vp > 0) qOrder.ParamByName("SFVP").AsInteger(sf_vp);
  if (!status.empty()) qOrder.ParamByName("STATUS").AsString(status);
  qOrder.Open();
  std::string packet;
  // An empty result gives "" and skips the layout altogether.
  if (!qOrder.IsEmpty()) {
    const std::vector<TFieldDef>& columns = qOrder.DataSet().FieldDefs();
    TPacketLayout layout;
    // These names are the select's column names and aliases, in the select's order.
    layout.AddColumns(columns, {"Vneseno", "Transakcija", "Status", "IdNetNrc", "IdNrc", "Krt",
                                "Lot", "Dan", "Rok", "SfSnr", "SfNrcTcjNzv", "SfNrcTrmNzv",
                                "SfNrcPgjNzv", "Rcn", "Opomba", "OpombaC", "Usr"});
    TMemTable table = layout.NewTable();
    for (qOrder.First(); !qOrder.Eof(); qOrder.Next()) layout.AppendRow(qOrder.DataSet(), &table);
    table.First();
    packet = DataSetToPacket(table, -1);
  }
  qOrder.Close();
  return packet;
}

// Adds the open package sells and the open back-office sells for one contract and security on
// `date`. SUM over no rows is null and adds nothing. For example, 100 package lots and no
// back-office rows give 100.
double TNETNRCBODM::GetOpenSellLots(int64_t id_pog, int64_t sf_vp, TDateTime date) {
  double sum = 0;
  for (std::string_view statement : {kOpenPackageSellsSql, kOpenBackOfficeSellsSql}) {
    qLookup.SQL().SetText(statement);
    qLookup.ParamByName("IDPOG").AsInteger(id_pog);
    qLookup.ParamByName("SFVP").AsInteger(sf_vp);
    qLookup.ParamByName("ADATE").AsDate(date.DatePart());
    qLookup.Open();
    qLookup.First();
    const TFieldView lots = qLookup.FieldByName("SUM_LOT");
    // A null sum, meaning no matching rows, must not be read as a number.
    if (!lots.IsNull()) sum += lots.AsFloat();
    qLookup.Close();
  }
  return sum;
}

// Reads COUNT(*) from the single row the aggregate always returns.
int64_t TNETNRCBODM::CountPackageOrders(int64_t id_net_paket) {
  qLookup.SQL().SetText(kCountSql);
  qLookup.ParamByName("IdNetPaket").AsInteger(id_net_paket);
  qLookup.Open();
  qLookup.First();
  const int64_t count = qLookup.FieldByName("Stevilo").AsInteger();
  qLookup.Close();
  return count;
}

// Walks the package's read orders in the default listing order, collecting a comma-separated list
// of group names, a count, and the number refused or cancelled.
TOrderSummary TNETNRCBODM::GetOrderSummary(int64_t id_net_paket) {
  TOrderSummary summary;
  // Same base select and tie order as the listings, limited to the counted statuses.
  qLookup.SQL().SetText(std::string(kListSelect) + "\nAND Status IN (" +
                        std::string(kCountedStatuses) + ")\nORDER BY " + OrderBy({}));
  qLookup.ParamByName("IDNETPAKET").AsInteger(id_net_paket);
  qLookup.Open();
  for (qLookup.First(); !qLookup.Eof(); qLookup.Next()) {
    const std::string kind = FieldText(qLookup.DataSet(), "Transakcija");
    const std::string status = FieldText(qLookup.DataSet(), "Status");
    // A comma goes before every name except the first. Three orders of groups N, P and N give
    // their three names joined by two commas. An unknown kind adds an empty name but still takes
    // its comma.
    if (summary.count > 0) summary.description += ",";
    summary.description += KindGroupName(kind);
    ++summary.count;
    // Refused, or cancelled (in place, or by a cancellation entry).
    if (status == "Z" ||
        (status == "S" && (kind == "Q" || FieldText(qLookup.DataSet(), "SfSnr") == "S"))) {
      ++summary.refused;
    }
  }
  qLookup.Close();
  return summary;
}

}  // namespace zoras
