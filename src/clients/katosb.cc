/*
 * Builds and runs the category look-ups of TKatOsbBODM by joining SQL fragments over KATOSB. Each
 * statement starts from the rows valid on a day, narrows them by client, contract and CFI prefix,
 * and orders them so that the first row is the one that counts. GetKatOsb and HasKatOsbAtLevel
 * share qKatOsb: each rewrites its text on every call and closes it before returning. HasKatOsb
 * uses qHasKatOsb, and AddKatOsb calls it before inserting through tblKATOSB, so a row is added
 * only beside an existing one.
 */
#include "clients/katosb.h"

#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "clients/text_width.h"
#include "packet/request.h"
#include "packet/text_packet.h"
#include "settings/identifiers.h"

namespace zoras {
namespace {

// A row is valid on :DAN when it began on or before that day and has no end or ends on or after
// it, so the end day itself still counts.
constexpr std::string_view kValidOnDay =
    " SELECT * FROM KATOSB \n"
    " WHERE DANOD <= :DAN AND (DANDO >= :DAN OR DANDO IS NULL) \n";
constexpr std::string_view kOfClient = " AND SFOSB = :SFOSB \n";
// A row with either SFPRO or SFPRI null never matches, whatever else it carries.
constexpr std::string_view kCounts = " AND SFPRO IS NOT NULL AND SFPRI IS NOT NULL \n";
constexpr std::string_view kGeneralContract = " AND IDPOG IS NULL \n";
// With a contract, both its own rows and the client's general rows qualify; the ORDER BY then
// decides between them.
constexpr std::string_view kContractOrGeneral = " AND (IDPOG = :IDPOG OR IDPOG IS NULL) \n";
constexpr std::string_view kOfContract = " AND IDPOG = :IDPOG \n";
constexpr std::string_view kWithoutCfi = " AND SFCFI IS NULL \n";
// The instrument's CFI code begins with the row's prefix. The code is bound, never
// written into the statement.
constexpr std::string_view kCfiPrefix =
    "AND (LEFT(:CFI, LENGTH(LTRIM(RTRIM(SfCFI)))) = LTRIM(RTRIM(SfCFI)) OR SFCFI IS NULL)\n";
// Used only at level 4: the row needs both a contract and a prefix; without a bound CFI code any
// prefixed row of the contract qualifies.
constexpr std::string_view kLevel4Rows = " AND IDPOG IS NOT NULL AND SFCFI IS NOT NULL \n";

// Rows without a contract or a CFI prefix sort after the rows with one on every database
// (as on the back office's first database); rows the order leaves equal are taken newest
// first: the latest DANOD, then the highest key.
constexpr std::string_view kNewestFirst = ", DANOD DESC, KATOSBID DESC";
constexpr std::string_view kOrderGeneral = " ORDER BY SFOSB ";
// LENGTH ... NULLS LAST puts prefixed rows first, the shorter prefix first; rows with prefixes "E"
// and "ES" and one without come as "E", "ES", then the row without.
constexpr std::string_view kOrderGeneralByCfi =
    " ORDER BY LENGTH(SfCfi) NULLS LAST, SFCFI NULLS LAST, SFOSB ";
constexpr std::string_view kOrderContractByCfi =
    " ORDER BY LENGTH(SfCfi) NULLS LAST, SFCFI NULLS LAST, IDPOG NULLS LAST, SFOSB ";
// The contract's own rows come before the general rows, whose IDPOG is null.
constexpr std::string_view kOrderContract = " ORDER BY IDPOG NULLS LAST, SFOSB ";
constexpr std::string_view kOrderAtLevel =
    " ORDER BY IDPOG NULLS LAST, LENGTH(SFCFI) NULLS LAST, SFCFI NULLS LAST ";

constexpr std::string_view kHasOfContractSql =
    "SELECT * FROM katosb WHERE IdPog = :IdPog AND SfOsb = :SfOsb";
constexpr std::string_view kHasSql = "SELECT * FROM katosb WHERE SfOsb = :SfOsb";

// The packet columns in this order; GetKatOsb reads each by name from the top row.
const std::vector<std::string> kCategoryFields = {"KatosbId", "SfOsb", "IdPog", "SfCfi",
                                                  "SfPro",    "SfPri", "DanOd", "DanDo"};

// Both 0 and -1 stand for the client's general category.
bool IsNoContract(int64_t id_pog) { return id_pog == 0 || id_pog == -1; }

std::string TextOf(const TSqlDataSet& data, std::string_view name) {
  const TFieldView field = data.FieldByName(name);
  return field.IsNull() ? std::string() : field.AsString();
}

}  // namespace

std::string TKatOsbBODM::GetKatOsb(int64_t id_pog, int64_t sf_osb, TDateTime day,
                                   std::string_view cfi) {
  // Only when all three are absent is the statement skipped; client 0 with contract 5 still runs
  // and matches rows whose SFOSB is 0.
  if (sf_osb == 0 && IsNoContract(id_pog) && cfi.empty()) return {};
  // An id below 1 restricts the rows to general ones, and :IDPOG is then not in the statement, so
  // it stays unbound.
  const bool by_contract = id_pog >= 1;
  const bool by_cfi = !cfi.empty();
  auto& sql = qKatOsb.SQL();
  sql.Clear();
  sql.Add(kValidOnDay);
  sql.Add(kOfClient);
  sql.Add(kCounts);
  sql.Add(by_contract ? kContractOrGeneral : kGeneralContract);
  sql.Add(by_cfi ? kCfiPrefix : kWithoutCfi);
  // With a contract and a CFI code this gives "... IDPOG NULLS LAST, SFOSB , DANOD DESC, KATOSBID
  // DESC".
  std::string order(by_contract ? (by_cfi ? kOrderContractByCfi : kOrderContract)
                                : (by_cfi ? kOrderGeneralByCfi : kOrderGeneral));
  sql.Add(order.append(kNewestFirst));
  // The time of day is dropped, so a row whose DANOD is today counts at any moment today.
  qKatOsb.ParamByName("DAN").AsDateTime(day.DatePart());
  qKatOsb.ParamByName("SFOSB").AsInteger(sf_osb);
  if (by_contract) qKatOsb.ParamByName("IDPOG").AsInteger(id_pog);
  // :CFI is bound only when kCfiPrefix was added, the one fragment that names it.
  if (by_cfi) qKatOsb.ParamByName("CFI").AsString(cfi);
  qKatOsb.Open();
  std::string packet;
  // Only the top-ranked row goes into the packet; the others are ignored.
  if (!qKatOsb.IsEmpty()) {
    TNameValueList values;
    for (const std::string& name : kCategoryFields) {
      values.Add(name, TextOf(qKatOsb, name));
    }
    packet = AppendTextRow(kCategoryFields, {}, values, "", "");
  }
  // Closed before returning so that the next call can rewrite the shared query.
  qKatOsb.Close();
  return packet;
}

bool TKatOsbBODM::HasKatOsb(int64_t sf_osb, int64_t id_pog) {
  // A client of 0 or below answers false without running a statement.
  if (sf_osb <= 0) return false;
  // Without a contract any row of the client matches, contract rows included.
  if (id_pog > 0) {
    qHasKatOsb.SQL().SetText(kHasOfContractSql);
    qHasKatOsb.ParamByName("IdPog").AsInteger(id_pog);
  } else {
    qHasKatOsb.SQL().SetText(kHasSql);
  }
  qHasKatOsb.ParamByName("SfOsb").AsInteger(sf_osb);
  qHasKatOsb.Open();
  const bool found = !qHasKatOsb.IsEmpty();
  qHasKatOsb.Close();
  return found;
}

int64_t TKatOsbBODM::AddKatOsb(const TNewKatOsb& category) {
  const int64_t sf_osb = category.sf_osb;
  const int64_t id_pog = category.id_pog;
  if (sf_osb == 0) return 0;
  // Only an existing categorisation gains a newer row; a client never categorised gets
  // none from here.
  const bool for_contract = !IsNoContract(id_pog);
  // For a contract a row of that contract must exist; otherwise any row of the client suffices.
  if (!HasKatOsb(sf_osb, for_contract ? id_pog : 0)) return 0;

  // The key comes from a TIDBODM made on this module's connection, before the row is started.
  const int64_t id = TBODM::CreateOnConnection<TIDBODM>(RequireConnection())->NextId("KATOSBID");
  TPendingRow pending(tblKATOSB, TPendingRow::TStart::kInsert);
  tblKATOSB.FieldByName("KATOSBID").SetInteger(id);
  tblKATOSB.FieldByName("SFOSB").SetInteger(sf_osb);
  // A general category leaves IDPOG null, which is what kGeneralContract matches.
  if (for_contract) tblKATOSB.FieldByName("IDPOG").SetInteger(id_pog);
  // A code left empty stays null, and kCounts then keeps the new row out of every look-up here.
  if (!category.sf_pri.empty()) tblKATOSB.FieldByName("SFPRI").SetString(category.sf_pri);
  if (!category.sf_pro.empty()) tblKATOSB.FieldByName("SFPRO").SetString(category.sf_pro);
  // The day alone: the new category applies from today's first moment.
  tblKATOSB.FieldByName("DANOD").SetDateTime(Now().DatePart());
  // Checked before Post, so an over-long code throws before the row is posted.
  CheckTextWidths(tblKATOSB.DataSet(), {"SFPRI", "SFPRO"});
  pending.Post();
  // Reading the row back also leaves tblKATOSB positioned on the new row.
  if (!tblKATOSB.FindByKey({TValue::Integer(id)}))
    ThrowInternalError("KATOSB " + std::to_string(id) + " not found");
  return id;
}

bool TKatOsbBODM::HasKatOsbAtLevel(int64_t sf_osb, int64_t id_pog, int level, TDateTime day,
                                   std::string_view cfi) {
  if (sf_osb == 0 || level < 1 || level > 4) return false;
  const bool by_cfi = !cfi.empty();
  // Only levels 2 and 4 put :IDPOG into the statement, so only they bind it.
  const bool by_contract = level == 2 || level == 4;
  auto& sql = qKatOsb.SQL();
  sql.Clear();
  sql.Add(kValidOnDay);
  sql.Add(kCounts);
  sql.Add(kOfClient);
  switch (level) {
    case 1:
      sql.Add(" AND IDPOG IS NULL AND SFCFI IS NULL \n");
      break;
    case 2:
      sql.Add(kOfContract);
      sql.Add(kWithoutCfi);
      break;
    case 3:
      // Level 3: rows for all contracts, with the CFI code's prefix (or none) when a code is
      // given, and without a prefix otherwise.
      sql.Add(by_cfi ? kCfiPrefix : kWithoutCfi);
      sql.Add(kGeneralContract);
      break;
    case 4:
      sql.Add(kOfContract);
      // Without a CFI code, level 4 relies on kLevel4Rows alone and accepts any prefixed row of
      // the contract.
      if (by_cfi) sql.Add(kCfiPrefix);
      sql.Add(kLevel4Rows);
      break;
  }
  sql.Add(std::string(kOrderAtLevel).append(kNewestFirst));
  qKatOsb.ParamByName("DAN").AsDateTime(day.DatePart());
  qKatOsb.ParamByName("SFOSB").AsInteger(sf_osb);
  if (by_contract) qKatOsb.ParamByName("IDPOG").AsInteger(id_pog);
  // Levels 1 and 2 never contain :CFI, so a CFI code given for them is not bound.
  const bool cfi_bound = by_cfi && (level == 3 || level == 4);
  if (cfi_bound) qKatOsb.ParamByName("CFI").AsString(cfi);
  qKatOsb.Open();
  bool applies = false;
  // With a CFI code the top row must carry a prefix, so levels 1 and 2 (rows without one) then
  // answer false. At level 3 a prefix row ranks before a row without one, so false comes only when
  // no prefix matches. Without a code any row counts.
  if (!qKatOsb.IsEmpty()) applies = !TextOf(qKatOsb, "SFCFI").empty() || !by_cfi;
  qKatOsb.Close();
  return applies;
}

}  // namespace zoras
