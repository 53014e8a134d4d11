/*
 * Keeps the packages of orders in NETPAKET. It creates, copies and saves them from request
 * packets, takes a processing hold, refuses a package's counted orders and lists pages of packages
 * filtered by status, dates, client and contract kind. Writes go through a TPendingRow on
 * tblNETPAKET: fields are set, checks run, and an insert gets its key from the generator just
 * before Post. Edits act on the row FindPackage or RequirePackage has positioned, so the package
 * must be found first. Reads become packets through PackagePacket, whose display texts
 * CalcPackageFields fills from person, user, bank and code lookups.
 */
#include "orders/netpaket.h"

#include <span>
#include <tuple>
#include <vector>

#include "base/ascii.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "base/utf8.h"
#include "clients/packet_layout.h"
#include "clients/text_width.h"
#include "db/sql_text.h"
#include "orders/netnrc.h"
#include "packet/packet_writer.h"
#include "packet/request.h"
#include "packet/row_packets.h"
#include "packet/text_packet.h"
#include "settings/identifiers.h"
#include "settings/quoted_codes.h"

namespace zoras {
namespace {

// The application-server user of the client portal: its packages are sent as they are
// entered and keep the description the portal gave them.
constexpr std::string_view kPortalUser = "RAVORAVUV";
// The generator of the package keys.
constexpr std::string_view kKeyGenerator = "NETPAKET.IDNETPAKET";
// An IdPog of -1 marks a package that opens a new contract instead of naming one. SavePackage
// compares its text, while the listing condition and ContractAddress compare the number.
constexpr std::string_view kNewContract = "-1";

// The columns SavePackage copies from the request, in this order.
const std::vector<std::string> kSaveFields = {
    "IdNetPaket", "Usr",    "Vneseno",      "SfOsb",    "IdPog",  "SfRcn", "Opis",
    "SumNrc",     "Status", "Pooblascenec", "IdNetRcn", "UsrPrj", "SfDjv", "PogDMC",
    "PogTT",      "SPR",    "SfPri",        "SfPro",    "SfSgs",  "TxtNsl"};
// The columns a copy does not take from its source: a copy is a new entry of its own.
const std::vector<std::string> kNotCopied = {"IdNetPaket", "Vneseno", "Usr",       "SfOrg",  "Opis",
                                             "SumNrc",     "Krt",     "SumRefNrc", "UsrPrj", "Spr"};
// The text columns a save may fill, checked against their widths before anything is
// written (SQLite would store a longer text whole, PostgreSQL refuse it its own way).
const std::vector<std::string> kTexts = {"Usr",   "Opis",   "Status",       "Krt",    "SfDjv",
                                         "PogTT", "PogDMC", "POOBLASCENEC", "UsrPrj", "SfPro",
                                         "SfPri", "SfSgs",  "TxtNsl"};

// The package columns a listing may be ordered by.
constexpr std::string_view kSortColumns[] = {
    "IdNetPaket", "Usr",          "Vneseno",  "SfOrg",    "SfOsb", "IdPog",         "SfRcn",
    "Opis",       "SumNrc",       "Status",   "Krt",      "SfDjv", "PogTT",         "PogDMC",
    "SumRefNrc",  "POOBLASCENEC", "IdNetRcn", "UsrPrj",   "Spr",   "IdNetPaketGen", "SfPro",
    "SfPri",      "SfSgs",        "TxtNsl",   "SfOsbPoo", "SfBnt", "SfBntTT"};

// Shared by GetPackage and CopyPackage, both on qPaket.
constexpr std::string_view kGetPackageSql =
    "SELECT * FROM NETPAKET\nWHERE IDNETPAKET = :IDNETPAKET";

// The processing hold: taken only where nobody else holds the package, in one statement,
// so two users taking it at once cannot both succeed.
constexpr std::string_view kHoldPackageSql =
    "UPDATE NETPAKET SET UsrPrj = :USR\n"
    "WHERE IdNetPaket = :IDNETPAKET AND COALESCE(Status, '') <> 'Z'\n"
    "AND (UsrPrj IS NULL OR UsrPrj = '' OR UsrPrj = :USR)";

// The listing. Conditions and joins are added as the filters ask; every value is bound.
constexpr std::string_view kCountSelect = "SELECT COUNT(*) AS RECORDCOUNT";
// The pieces of the listing's statement, assembled in ListPackages. Every named parameter here is
// bound in its `prepare` lambda, so names here and there must match.
constexpr std::string_view kRowsSelect = "SELECT N.*";
constexpr std::string_view kListFrom = "FROM NETPAKET N";
constexpr std::string_view kJoinClient = " LEFT OUTER JOIN OSB O ON N.SfOsb = O.SfOSb";
constexpr std::string_view kJoinContract = " LEFT OUTER JOIN POG P ON N.IdPog = P.IdPog";
constexpr std::string_view kOfUnit = "N.SFORG = :SFORG";
constexpr std::string_view kSentFrom = "N.SPR >= :DANOD";
constexpr std::string_view kSentBefore = "N.SPR < :DANDO";
constexpr std::string_view kEnteredFrom = "N.VNESENO >= :DANOD";
constexpr std::string_view kEnteredBefore = "N.VNESENO < :DANDO";
// Prefix of the status parameters. CodeListParams makes one per status code, and BindCodeList
// binds them with the same prefix.
constexpr std::string_view kStatusParams = "ST";
constexpr std::string_view kOfClient = "O.KRTBNK = :KRTBNK";
constexpr std::string_view kNamePattern = "O.NZV LIKE :NZV";
// A package without contract always passes, one opening a contract is judged by its own
// kind, any other by its contract's.
constexpr std::string_view kKindOfPackage =
    "CASE WHEN N.IDPOG IS NULL THEN 'NULL' ELSE CASE N.IDPOG WHEN -1 THEN N.SFDJV ELSE P.SFDJV "
    "END END IN ('NULL', ";
// Prefix of the contract-kind parameters, used the same way as kStatusParams.
constexpr std::string_view kKindParams = "DJV";
// Rows that tie on the caller's order come in key order, so pages never overlap.
constexpr std::string_view kKeyOrder = "N.IDNETPAKET";

// The orders of the package that count (every status but "0" new and "C" changed), in
// the order they were entered.
constexpr std::string_view kCountedOrdersSql =
    "SELECT IdNetNrc, Transakcija, Status, SfSnr FROM NETNRC\n"
    "WHERE IdNetPaket = :IDNETPAKET\n"
    "AND Status IN ('V','Z','P','B','D','S','N','R')\n"
    "ORDER BY IdNetPaket, Vneseno, IdNetNrc";
// HasEnteredOrders only asks whether one such row exists.
constexpr std::string_view kEnteredOrderSql =
    "SELECT IdNetNrc FROM NETNRC\n"
    "WHERE IdNetPaket = :IDNETPAKET AND Status = 'V'";
// Ordered by IDNETPT, so the summary's text lists the rights in entry order.
constexpr std::string_view kCountedThirdRightsSql =
    "SELECT SFPT, IZBRIS, STATUS FROM NETPT\n"
    "WHERE IDNETPAKET = :IDNETPAKET\n"
    "AND STATUS IN ('V','Z','P','B','D','S','N','R')\n"
    "ORDER BY IDNETPT";
// The securities sold as first-privatisation sales in the package that no entered
// transfer from the registry account of the same package covers, with their codes.
constexpr std::string_view kUncoveredSalesSql =
    "SELECT DISTINCT NetNRC_P.Sfvp, SFVP.KRT FROM SFVP,\n"
    " (SELECT DISTINCT SfVp FROM NETNRC WHERE IdNetPaket = :IDNETPAKET AND Transakcija = 'P'"
    " AND Ptz = 'D') NetNRC_P\n"
    "WHERE SFVP.SfVp = NetNRC_P.SfVp\n"
    "AND NetNRC_P.SfVp NOT IN (SELECT SfVp FROM NETNRC WHERE Transakcija = '+'"
    " AND IdNetPaket = :IDNETPAKET AND Status = 'V' AND SfVp IS NOT NULL)\n"
    "ORDER BY SFVP.KRT, NetNRC_P.SfVp";

// Pairs a code with a reference to its message. Msg turns that message into text only when a name
// is asked for.
struct TCode {
  std::string_view code;
  const TMessage& name;
};
// StatusCodeList lists the statuses in this order.
const TCode kStatuses[] = {{"0", msg::ecTextPaketNov},
                           {"V", msg::ecTextPaketVneseno},
                           {"P", msg::ecTextPaketPoslano},
                           {"O", msg::ecTextPaketVObdelavi},
                           {"Z", msg::ecTextPaketObdelano}};
// The group text of each kind of third right.
const TCode kThirdRightGroups[] = {{"1", msg::ecTextPtZastavaFI}, {"2", msg::ecTextPtZastavaP},
                                   {"21", msg::ecTextPtZastavaP}, {"3", msg::ecTextPtUzitek},
                                   {"4", msg::ecTextPtPredkupna}, {"5", msg::ecTextPtPrepoved},
                                   {"22", msg::ecTextPtOdkupna}};

// The name of `code` in `codes` (letter case counts: "S" and "s" are different kinds);
// "" for a code that is not there.
std::string CodeName(std::span<const TCode> codes, std::string_view code) {
  // First match wins. "2" and "21" are separate codes that happen to share a text.
  for (const TCode& c : codes) {
    if (c.code == code) return Msg(c.name);
  }
  return {};
}

// Only "D" counts as yes. Empty, "d" or any other flag counts as no.
bool IsYes(std::string_view flag) { return flag == "D"; }

// The address on one line: each line feed becomes ", ", every other character stays.
std::string OneLine(std::string_view text) {
  // "a\nb" gives "a, b". A carriage return is kept as it is.
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += ", ";
    } else {
      out += c;
    }
  }
  return out;
}

// The statuses of a listing's status list: quoted one-character codes only, since the
// list comes from the caller.
std::vector<std::string> ParseStatusList(std::string_view list) {
  // Parse errors are rethrown as internal errors that carry the offending list. Utf8Length counts
  // characters, not bytes, so a one-letter code with a multibyte letter passes.
  std::vector<std::string> codes;
  try {
    codes = ParseQuotedCodes(list);
  } catch (const EZoras& e) {
    ThrowInternalError("status list '" + std::string(list) + "': " + e.what());
  }
  for (const std::string& code : codes) {
    if (Utf8Length(code) != 1)
      ThrowInternalError("status code '" + code + "' is not one character");
  }
  return codes;
}

// The ORDER BY list of a listing: the caller's package columns, then the key.
std::string ListOrder(std::string_view sort) {
  // No sort given: rows come in key order only.
  if (sort.empty()) return std::string(kKeyOrder);
  const std::vector<TOrderItem> items = ParseOrderList(sort, kSortColumns);
  for (const TOrderItem& item : items) {
    // A qualified column may only use the package alias N or n. The client and contract tables are
    // joined only when the filters ask for them, so another alias could name a missing table.
    const size_t dot = item.column.find('.');
    if (dot != std::string::npos && item.column.substr(0, dot) != "N" &&
        item.column.substr(0, dot) != "n") {
      throw EZoras(Msg(msg::ecBadSortOrder, {sort}));
    }
  }
  return OrderListText(items) + ", " + std::string(kKeyOrder);
}

// A display field that has nothing to show stays null, as it reads in every packet.
void SetDisplay(TMemTable* row, std::string_view name, std::string_view text) {
  // Meant for a freshly appended packet row, where leaving a field untouched keeps it null.
  if (!text.empty()) SetFieldText(row, name, text);
}

// Unlike SetDisplay, an empty text clears the field, so an edit can erase a stored value.
void SetText(TMemTable* row, std::string_view name, std::string_view text) {
  if (text.empty()) {
    row->FieldByName(name).Clear();
  } else {
    SetFieldText(row, name, text);
  }
}

}  // namespace

void TNETPaketBODM::ConnectOwned() {
  // The client, code and bank modules are rebound to this module's connection whenever they
  // differ, so their reads and writes run on it.
  for (TBODM* owned : std::initializer_list<TBODM*>{&clients_, &codes_, &banks_}) {
    if (owned->Connection() != Connection()) owned->BindConnection(Connection());
  }
}

std::string TNETPaketBODM::StatusName(std::string_view status) {
  return CodeName(kStatuses, status);
}

std::string TNETPaketBODM::StatusCodeList() {
  TMemTable list;
  // A two-column code list: a one-character code and its 20-character name.
  list.AddField({.name = "SIF", .type = TFieldType::kString, .width = 1});
  list.AddField({.name = "NZV", .type = TFieldType::kString, .width = 20});
  list.Open();
  for (const TCode& status : kStatuses) {
    list.AppendRow({TValue::Text(std::string(status.code)), TValue::Text(Msg(status.name))});
  }
  list.First();
  return DataSetToPacket(list, -1);
}

// On success, tblNETPAKET's current row is the package, and later edits and CurrentPackage act on
// it.
bool TNETPaketBODM::FindPackage(int64_t id) { return tblNETPAKET.FindByKey({TValue::Integer(id)}); }

const TMemTable& TNETPaketBODM::CurrentPackage() const { return tblNETPAKET.DataSet(); }

void TNETPaketBODM::RequirePackage(int64_t id) {
  if (!FindPackage(id)) ThrowInternalError("NETPAKET " + std::to_string(id) + " not found");
}

std::string TNETPaketBODM::GetPackage(int64_t id) {
  qPaket.SQL().SetText(kGetPackageSql);
  qPaket.ParamByName("IDNETPAKET").AsInteger(id);
  qPaket.Open();
  // `false` picks the single-package layout, with the contract address and authorised person.
  std::string packet = PackagePacket(qPaket, false);
  qPaket.Close();
  return packet;
}

void TNETPaketBODM::SetDefaults(TMemTable& row) {
  const TCallContext& session = RequireConnection().CallContext();
  const TDateTime now = Now();
  row.FieldByName("Vneseno").SetDateTime(now);
  SetText(&row, "Usr", session.Usr);
  row.FieldByName("SfOrg").SetInteger(session.SfOrg);
  row.FieldByName("Status").SetString("0");
  // Portal packages get today's date, without the time, as their sending day at entry.
  if (session.Usr == kPortalUser) row.FieldByName("Spr").SetDateTime(now.DatePart());
}

int64_t TNETPaketBODM::PostNew(TPendingRow& pending) {
  // The key is set last, after defaults and any copied fields, so it overwrites whatever
  // IdNetPaket the row held.
  const int64_t id =
      TBODM::CreateOnConnection<TGENIDBODM>(RequireConnection())->NextGenId(kKeyGenerator);
  pending.Row().FieldByName("IdNetPaket").SetInteger(id);
  pending.Post();
  return id;
}

int64_t TNETPaketBODM::NewPackage() {
  TPendingRow pending(tblNETPAKET, TPendingRow::TStart::kInsert);
  SetDefaults(pending.Row());
  const int64_t id = PostNew(pending);
  // Repositions the table on the new row, so callers find the new package current.
  RequirePackage(id);
  return id;
}

int64_t TNETPaketBODM::SavePackage(std::string_view request_packet) {
  // An empty packet returns 0 without touching the database.
  return request_packet.empty() ? 0 : SavePackage(TRequest::Parse(request_packet));
}

int64_t TNETPaketBODM::SavePackage(const TRequest& request) {
  ConnectOwned();
  // A request without IdNetPaket asks for package 0, which RequirePackage refuses unless such a
  // package exists.
  const int64_t id = request.Has("IdNetPaket") ? request.IntegerOr("IdNetPaket", 0) : 0;
  RequirePackage(id);
  TPendingRow pending(tblNETPAKET, TPendingRow::TStart::kEdit);
  TMemTable& row = pending.Row();
  CopyRequestFields(row, request.Table(), kSaveFields, true);
  // A credit-rating group belongs to a market the package trades on.
  for (auto [market, group] : {std::pair{"PogDMC", "SfBnt"}, std::pair{"PogTT", "SfBntTT"}}) {
    if (IsYes(FieldText(row, market))) {
      CopyRequestField(row, group, request.Table(), group, true);
    } else {
      row.FieldByName(group).Clear();
    }
  }
  // Only the portal user's save may set the authorised person, and only with a non-empty value.
  // Otherwise SfOsbPoo stays as the row has it.
  if (FieldText(row, "Usr") == kPortalUser && request.Has("SfOsbPoo") &&
      !request.Text("SfOsbPoo").empty()) {
    CopyRequestField(row, "SfOsbPoo", request.Table(), "SfOsbPoo", true);
  }

  // The checks come first, so that a refused save writes nothing anywhere.
  if (request.Has("Status") && request.Text("Status") == "P" && row.FieldByName("Spr").IsNull()) {
    row.FieldByName("Spr").SetDateTime(Now().DatePart());
    const std::string security = UncoveredPrivatisationSale(id);
    if (!security.empty()) throw EZoras(Msg(msg::ecWarningPapirPrenosREG, {security}));
  }
  bool needs_number = false;
  // Worked example: kind "N" with neither PogDMC nor PogTT set is refused, while kind "X" has its
  // markets forced below.
  if (FieldText(row, "IdPog") == kNewContract) {
    const std::string kind = FieldText(row, "SfDjv");
    if (kind.empty()) throw EZoras(Msg(msg::ecWarningSfDjvNotSelected));
    if ((kind == "N" || kind == "U" || kind == "L") && FieldText(row, "PogDMC").empty() &&
        FieldText(row, "PogTT").empty()) {
      throw EZoras(Msg(msg::ecWarningTipRacunaNotSelected));
    }
    // A fund-marketing contract trades on foreign markets only.
    if (kind == "X") {
      row.FieldByName("PogDMC").Clear();
      row.FieldByName("PogTT").SetString("D");
    }
    // A new-contract package is numbered only when it has no number yet. The number is assigned
    // after every check, just before Post, so a refused save takes none.
    needs_number = FieldText(row, "Krt").empty();
  }
  // Status "Z" is refused while any order of the package is still at status "V".
  if (FieldText(row, "Status") == "Z" && HasEnteredOrders(id)) {
    throw EZoras(Msg(msg::ecWarningTransNisoObd));
  }
  CheckTextWidths(row, kTexts);

  // The client's consent goes to the client's record; the person module dates only a
  // first consent.
  const std::string sf_osb = FieldText(row, "SfOsb");
  const std::string sf_sgs = FieldText(row, "SfSgs");
  // Consent is saved only when both the client and the consent code are set. SgsTime is filled
  // only for consent "U" and sent empty otherwise.
  if (!sf_osb.empty() && !sf_sgs.empty()) {
    clients_.SaveOsb(
        RowRequest({{"SfOsb", sf_osb},
                    {"SfSgs", sf_sgs},
                    {"SgsTime", sf_sgs == "U" ? regional::FormatTimestamp(Now()) : ""}}));
  }
  // AssignPackageNumber needs the row still in edit state, so it must come before Post.
  if (needs_number) AssignPackageNumber();
  pending.Post();
  RequirePackage(id);
  return id;
}

// Names the first uncovered security in KRT then SfVp order. Returns "" when every such sale is
// covered.
std::string TNETPaketBODM::UncoveredPrivatisationSale(int64_t id) {
  qOrders.SQL().SetText(kUncoveredSalesSql);
  qOrders.ParamByName("IDNETPAKET").AsInteger(id);
  qOrders.Open();
  std::string security;
  if (!qOrders.IsEmpty()) {
    qOrders.First();
    const TFieldView krt = qOrders.FieldByName("KRT");
    // A security without a code is still named, by its key.
    security = krt.IsNull() || krt.AsString().empty() ? qOrders.FieldByName("SfVp").AsString()
                                                      : krt.AsString();
  }
  qOrders.Close();
  return security;
}

bool TNETPaketBODM::HasEnteredOrders(int64_t id) {
  qOrders.SQL().SetText(kEnteredOrderSql);
  qOrders.ParamByName("IDNETPAKET").AsInteger(id);
  // Fetches a page of at most one row from the start; one row is enough to answer.
  qOrders.OpenPage(1, 0);
  const bool found = !qOrders.IsEmpty();
  qOrders.Close();
  return found;
}

bool TNETPaketBODM::HoldPackage(const TRequest& request) {
  const int64_t id = request.Has("IdNetPaket") ? request.IntegerOr("IdNetPaket", 0) : 0;
  RequirePackage(id);
  const std::string& user = RequireConnection().CallContext().Usr;
  // A session without a user cannot take a hold.
  if (user.empty()) return false;
  qPaket.SQL().SetText(kHoldPackageSql);
  qPaket.ParamByName("IDNETPAKET").AsInteger(id);
  qPaket.ParamByName("USR").AsString(user);
  // Zero rows updated means the package is held by another user or has status "Z". The request is
  // then not saved.
  if (qPaket.ExecSQL() == 0) return false;
  SavePackage(request);
  return true;
}

void TNETPaketBODM::SetAuthorisedPerson(int64_t id, int64_t sf_osb_poo) {
  RequirePackage(id);
  TPendingRow pending(tblNETPAKET, TPendingRow::TStart::kEdit);
  TMemTable& row = pending.Row();
  auto person = row.FieldByName("SfOsbPoo");
  // 0 means no authorised person, and the field is cleared.
  if (sf_osb_poo == 0) {
    person.Clear();
  } else {
    person.SetInteger(sf_osb_poo);
  }
  pending.Post();
}

void TNETPaketBODM::DeletePackage(int64_t id) {
  // A package that is not found is ignored without error.
  if (FindPackage(id)) tblNETPAKET.Delete();
}

TPackageList TNETPaketBODM::ListPackages(std::string_view status_list, std::string_view krt_bnk,
                                         std::string_view name_prefix, int64_t page,
                                         TDateTime date_from, TDateTime date_to,
                                         std::string_view sort) {
  // Parsed first: a list or order the listing cannot take is refused before any statement.
  const std::vector<std::string> statuses = ParseStatusList(status_list);
  // No status asked for: nothing is listed, whatever the other filters say.
  if (statuses.empty()) return {};
  const std::string order = ListOrder(sort);
  const TCallContext& session = RequireConnection().CallContext();
  const std::vector<std::string> kinds = ParseQuotedCodes(session.SfDjvList);
  // A "P" session sees only its own unit's packages. A "C" session filters on the sending day Spr
  // instead of the entry time.
  const bool branch = session.SfApp == "P";
  const bool headquarters = session.SfApp == "C";
  // A default TDateTime means no bound, and any later value sets one.
  const bool from = date_from > TDateTime();
  const bool to = date_to > TDateTime();

  std::vector<std::string> conditions;
  if (branch) conditions.emplace_back(kOfUnit);
  if (from) conditions.emplace_back(headquarters ? kSentFrom : kEnteredFrom);
  if (to) conditions.emplace_back(headquarters ? kSentBefore : kEnteredBefore);
  // The status condition is always present, so the WHERE clause is never empty.
  conditions.push_back("N.STATUS IN (" + CodeListParams(kStatusParams, statuses.size()) + ")");
  if (!krt_bnk.empty()) conditions.emplace_back(kOfClient);
  if (!name_prefix.empty()) conditions.emplace_back(kNamePattern);
  if (!kinds.empty()) {
    conditions.push_back(std::string(kKindOfPackage) + CodeListParams(kKindParams, kinds.size()) +
                         ")");
  }
  std::string from_text(kListFrom);
  // The client table is joined only for the client filters, and the contract table only for the
  // kind filter.
  if (!krt_bnk.empty() || !name_prefix.empty()) from_text += kJoinClient;
  if (!kinds.empty()) from_text += kJoinContract;
  std::string where = "WHERE ";
  for (size_t i = 0; i < conditions.size(); ++i) {
    if (i > 0) where += " AND ";
    where += conditions[i];
  }

  // Both statements get the same FROM, WHERE and bindings, so the count matches the rows paged
  // over. Only qPaket is ordered.
  auto prepare = [&](TFQuery& query, std::string_view select) {
    auto& sql = query.SQL();
    sql.Clear();
    sql.Add(select);
    sql.Add(from_text);
    sql.Add(where);
    if (&query == &qPaket) sql.Add("ORDER BY " + order);
    if (branch) query.ParamByName("SFORG").AsInteger(session.SfOrg);
    // The sending day is a date, the entry a moment; each is compared as what it is.
    if (from) {
      if (headquarters) {
        query.ParamByName("DANOD").AsDate(date_from);
      } else {
        query.ParamByName("DANOD").AsDateTime(date_from);
      }
    }
    if (to) {
      if (headquarters) {
        // The upper bound is the next day, compared with "<". A `date_to` of day D includes all of
        // D.
        query.ParamByName("DANDO").AsDate(date_to.AddDays(1));
      } else {
        query.ParamByName("DANDO").AsDateTime(date_to.AddDays(1));
      }
    }
    BindCodeList(query, kStatusParams, statuses);
    if (!krt_bnk.empty()) query.ParamByName("KRTBNK").AsString(krt_bnk);
    // The name is matched as a prefix: "Nov" becomes "Nov%".
    if (!name_prefix.empty()) query.ParamByName("NZV").AsString(std::string(name_prefix) + "%");
    if (!kinds.empty()) BindCodeList(query, kKindParams, kinds);
  };

  prepare(qCount, kCountSelect);
  qCount.Open();
  const int64_t count = qCount.FieldByName("RECORDCOUNT").AsInteger();
  qCount.Close();
  if (count == 0) return {};

  TPackageList list;
  // Rounds up. A count one above a multiple of kPageSize adds a page for the last row.
  list.pages = (count + kPageSize - 1) / kPageSize;
  prepare(qPaket, kRowsSelect);
  // Pages 0 and 1 both give the first page. A page beyond the last returns an empty packet.
  qPaket.OpenPage(kPageSize, page > 1 ? (page - 1) * kPageSize : 0);
  list.packet = PackagePacket(qPaket, true);
  qPaket.Close();
  return list;
}

TNETPaketBODM::TSummary TNETPaketBODM::OrderSummary(int64_t id) {
  const TOrderSummary orders =
      TBODM::CreateOnConnection<TNETNRCBODM>(RequireConnection())->GetOrderSummary(id);
  return {orders.description, orders.count, orders.refused};
}

TNETPaketBODM::TSummary TNETPaketBODM::ThirdRightSummary(int64_t id) {
  TSummary summary;
  qOrders.SQL().SetText(kCountedThirdRightsSql);
  qOrders.ParamByName("IDNETPAKET").AsInteger(id);
  qOrders.Open();
  for (qOrders.First(); !qOrders.Eof(); qOrders.Next()) {
    // A comma goes before every name but the first. Codes "1" then "4", the second with IZBRIS
    // "D", give text1, ",", text4, then the deletion text.
    if (summary.count > 0) summary.description += ",";
    summary.description += CodeName(kThirdRightGroups, FieldText(qOrders.DataSet(), "SFPT"));
    if (FieldText(qOrders.DataSet(), "IZBRIS") == "D")
      summary.description += Msg(msg::ecTextPtIzbris);
    ++summary.count;
    // Status "Z" counts as refused, and each counted row adds one to `count`.
    if (FieldText(qOrders.DataSet(), "STATUS") == "Z") ++summary.refused;
  }
  qOrders.Close();
  return summary;
}

void TNETPaketBODM::UpdatePackageSummary(int64_t id, bool with_third_rights) {
  RequirePackage(id);
  TSummary summary = OrderSummary(id);
  if (with_third_rights) {
    const TSummary rights = ThirdRightSummary(id);
    // A comma joins the two parts only when both have text.
    if (!summary.description.empty() && !rights.description.empty()) summary.description += ",";
    summary.description += rights.description;
    summary.count += rights.count;
    summary.refused += rights.refused;
  }
  TPendingRow pending(tblNETPAKET, TPendingRow::TStart::kEdit);
  TMemTable& row = pending.Row();
  // A portal package with a description keeps it. The counts are written in every case.
  if (FieldText(row, "Usr") != kPortalUser || FieldText(row, "Opis").empty()) {
    SetText(&row, "Opis", summary.description);
  }
  row.FieldByName("SumNrc").SetInteger(summary.count);
  row.FieldByName("SumRefNrc").SetInteger(summary.refused);
  pending.Post();
}

void TNETPaketBODM::RefusePackageOrders(int64_t id, std::string_view note) {
  RequirePackage(id);
  qOrders.SQL().SetText(kCountedOrdersSql);
  qOrders.ParamByName("IDNETPAKET").AsInteger(id);
  qOrders.Open();
  std::vector<int64_t> orders;
  for (qOrders.First(); !qOrders.Eof(); qOrders.Next()) {
    orders.push_back(qOrders.FieldByName("IdNetNrc").AsInteger());
  }
  qOrders.Close();
  // A package without counted orders is an internal error, checked before the note.
  if (orders.empty())
    ThrowInternalError("NETPAKET " + std::to_string(id) + " has no orders to refuse");
  // A refusal needs its reason.
  if (IsBlankText(note)) throw EZoras(Msg(msg::ecErrorOpomba));
  for (int64_t order : orders) {
    if (!tblNETNRC.FindByKey({TValue::Integer(order)}))
      ThrowInternalError("NETNRC " + std::to_string(order) + " not found");
    TPendingRow pending(tblNETNRC, TPendingRow::TStart::kEdit);
    TMemTable& row = pending.Row();
    // Stored whole, so that the width check sees a note that is too long.
    row.FieldByName("OpombaC").SetString(note);
    row.FieldByName("Status").SetString("Z");
    CheckTextWidths(row, {"OpombaC"});
    pending.Post();
  }
}

int64_t TNETPaketBODM::CopyPackage(int64_t source_id) {
  qPaket.SQL().SetText(kGetPackageSql);
  qPaket.ParamByName("IDNETPAKET").AsInteger(source_id);
  qPaket.Open();
  if (qPaket.IsEmpty()) {
    qPaket.Close();
    ThrowInternalError("NETPAKET " + std::to_string(source_id) + " to copy not found");
  }
  qPaket.First();
  TPendingRow pending(tblNETPAKET, TPendingRow::TStart::kInsert);
  TMemTable& row = pending.Row();
  SetDefaults(row);
  // IdNetPaketGen below records the source, and the copy starts at status "V".
  CopyRequestFieldsExcept(row, qPaket.DataSet(), kNotCopied);
  qPaket.Close();
  row.FieldByName("Status").SetString("V");
  row.FieldByName("IdNetPaketGen").SetInteger(source_id);
  // Called while the insert is pending, since the number is written into tblNETPAKET's current
  // row.
  AssignPackageNumber();
  const int64_t id = PostNew(pending);
  RequirePackage(id);
  return id;
}

void TNETPaketBODM::AssignPackageNumber() {
  // The number goes into the current row, so only an insert or edit may take one.
  if (tblNETPAKET.State() == TFilter::TState::kBrowse)
    ThrowInternalError("package number asked for outside an insert or edit");
  const int sf_org = RequireConnection().CallContext().SfOrg;
  // A unit key outside the two-byte integer range, or a unit not found, leaves the package
  // unnumbered without error.
  if (!IntegerFits(TFieldType::kI2, sf_org) || !tblORG.FindByKey({TValue::Integer(sf_org)})) {
    return;
  }
  const std::string unit = FieldText(tblORG.DataSet(), "Krt");
  if (unit.empty()) return;
  const int64_t n = TBODM::CreateOnConnection<TGENIDBODM>(RequireConnection())
                        ->NextGenId("OE-" + unit + ".IDKRT");
  const std::string year = regional::FormatDateTimePattern("yyyy", Now());
  SetFieldText(&tblNETPAKET.DataSet(), "Krt", unit + "-" + year + "/" + std::to_string(n));
}

std::string TNETPaketBODM::PackagePacket(TSqlDataSet& rows, bool listing) {
  if (rows.IsEmpty()) return {};
  ConnectOwned();
  const std::vector<TFieldDef>& columns = rows.DataSet().FieldDefs();
  TPacketLayout layout;
  // The listing and single-package layouts differ. PogDMC and PogTT swap places, as do SfSgs and
  // SfPri. Only the single package has TxtNslLkp, SfOsbPoo and SfOsbPooLkp.
  layout.AddColumns(columns, {"IdNetPaket", "Usr", "Vneseno", "SfOrg", "SfOsb", "IdPog", "SfRcn",
                              "Opis", "SumNrc", "Status", "Krt"});
  layout.AddText("UsrNzvIme", 120);
  layout.AddText("OsbNzvIme", 120);
  if (listing) {
    layout.AddColumns(columns, {"SfDjv", "PogDMC", "PogTT", "SumRefNrc"});
  } else {
    layout.AddColumns(columns, {"SfDjv", "PogTT", "PogDMC", "SumRefNrc"});
  }
  layout.AddText("StatusLKP", 40);
  layout.AddColumns(columns, {"POOBLASCENEC", "IdNetRcn"});
  if (!listing) layout.AddText("TxtNslLkp", 254);
  layout.AddColumn(columns, "UsrPrj");
  // The listing has always spelled this field so.
  layout.AddText(listing ? "UsrPrjNzvIMe" : "UsrPrjNzvIme", 120);
  layout.AddText("PogDmcLKPOpis", 20);
  layout.AddText("PogTTLKPOpis", 20);
  if (listing) {
    layout.AddColumns(columns, {"Spr", "IdNetPaketGen", "SfPro", "SfPri", "SfSgs"});
  } else {
    layout.AddColumns(columns, {"Spr", "IdNetPaketGen", "SfPro", "SfSgs", "SfPri"});
  }
  layout.AddText("SfProLkp", 40);
  layout.AddText("SfPriLkp", 40);
  layout.AddColumn(columns, "TxtNsl");
  if (!listing) layout.AddColumn(columns, "SfOsbPoo");
  layout.AddColumns(columns, {"SfBnt", "SfBntTT"});
  layout.AddText("SfBntLkp", 20);
  layout.AddText("SfBntTTLkp", 20);
  if (!listing) layout.AddText("SfOsbPooLkp", 121);

  TMemTable packet = layout.NewTable();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    layout.AppendRow(rows.DataSet(), &packet);
    // Lookup texts are filled into each row right after it is appended.
    CalcPackageFields(&packet, listing);
  }
  packet.First();
  return DataSetToPacket(packet, -1);
}

void TNETPaketBODM::CalcPackageFields(TMemTable* row, bool listing) {
  SetDisplay(row, "UsrNzvIme", UserPersonName(FieldText(*row, "Usr")));
  SetDisplay(row, "OsbNzvIme", PersonName(row->FieldByName("SfOsb")));
  SetDisplay(row, "StatusLKP", StatusName(FieldText(*row, "Status")));
  SetDisplay(row, listing ? "UsrPrjNzvIMe" : "UsrPrjNzvIme",
             UserPersonName(FieldText(*row, "UsrPrj")));
  SetDisplay(row, "PogDmcLKPOpis",
             IsYes(FieldText(*row, "PogDMC")) ? Msg(msg::ecTextDomacTrg) : "");
  SetDisplay(row, "PogTTLKPOpis", IsYes(FieldText(*row, "PogTT")) ? Msg(msg::ecTextTujiTrgi) : "");
  for (auto [code, name, list] :
       {std::tuple{"SfPri", "SfPriLkp", "PRI"}, std::tuple{"SfPro", "SfProLkp", "PRO"}}) {
    const std::string value = FieldText(*row, code);
    // Nzv reads the code FindCode has just found, so the lookup must succeed first. An empty or
    // unknown code gives no name.
    SetDisplay(row, name, !value.empty() && codes_.FindCode(list, value) ? codes_.Nzv() : "");
  }
  SetDisplay(row, "SfBntLkp", BankName(row->FieldByName("SfBnt")));
  SetDisplay(row, "SfBntTTLkp", BankName(row->FieldByName("SfBntTT")));
  if (listing) return;
  SetDisplay(row, "TxtNslLkp", ContractAddress(*row));
  SetDisplay(row, "SfOsbPooLkp", PersonName(row->FieldByName("SfOsbPoo")));
}

std::string TNETPaketBODM::PersonName(const TFieldView& sf_osb) {
  if (sf_osb.IsNull()) return {};
  if (!tblOSB.FindByKey({TValue::Integer(sf_osb.AsInteger())})) return {};
  // Surname, a space, then first name. Both empty give " ".
  return FieldText(tblOSB.DataSet(), "Nzv") + " " + FieldText(tblOSB.DataSet(), "Ime");
}

std::string TNETPaketBODM::UserPersonName(std::string_view usr) {
  if (usr.empty()) return {};
  if (!tblUSR.FindByKey({TValue::Text(std::string(usr))})) return {};
  return PersonName(tblUSR.DataSet().FieldByName("SfOsb"));
}

std::string TNETPaketBODM::BankName(const TFieldView& sf_bnt) {
  // A null, zero or negative key names no bank.
  if (sf_bnt.IsNull() || sf_bnt.AsInteger() <= 0) return {};
  // A key beyond the column's range names no bank.
  if (!IntegerFits(TFieldType::kI2, sf_bnt.AsInteger()) || !banks_.FindBank(sf_bnt.AsInteger())) {
    return {};
  }
  const TFieldView nzv = banks_.BankField("Nzv");
  return nzv.IsNull() ? std::string() : nzv.AsString();
}

std::string TNETPaketBODM::ContractAddress(const TMemTable& row) {
  const TFieldView id_pog = row.FieldByName("IdPog");
  // A null or 0 IdPog has no address. -1 uses the package's own TxtNsl, and any other value the
  // contract's.
  if (id_pog.IsNull() || id_pog.AsInteger() == 0) return {};
  if (id_pog.AsInteger() == -1) return OneLine(FieldText(row, "TxtNsl"));
  if (!tblPOG.FindByKey({TValue::Integer(id_pog.AsInteger())})) return {};
  return OneLine(FieldText(tblPOG.DataSet(), "TxtNsl"));
}

}  // namespace zoras
