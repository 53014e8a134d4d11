#include "security/sessions.h"

#include <array>
#include <cstddef>

#include "base/clock.h"
#include "base/machine.h"
#include "base/messages.h"
#include "base/secure_random.h"
#include "base/utf8.h"
#include "db/sql_text.h"
#include "security/activity.h"
#include "security/session_exceptions.h"
#include "security/users.h"

namespace zoras {
namespace {

constexpr std::string_view kProgramName = "ZORAS";
constexpr std::string_view kFindSession = "SELECT * FROM SES WHERE SID = :SID";
// Renews the session only while it is still valid and of the calling application, so a
// check racing with the expiry or with a login that takes the row over cannot revive it.
constexpr std::string_view kRenewSession =
    "UPDATE SES SET TID = :TID WHERE SID = :SID AND TID >= :EXPIRED AND SfApp = :SFAPP";
// The session with what the call context needs of its user and the user's groups, in
// one round trip: one row per membership, in the groups' order (IdGrp NULL when there is
// none, or for a membership of a group that no longer exists). Plain joins, each through
// a key or index: a derived table of the memberships would be built from all of them.
constexpr std::string_view kFindSessionUser =
    "SELECT S.SID, S.Usr, S.TID, S.SfApp, S.SfBtc, U.Usr AS UsrRow, U.Akt, U.SfOrg, U.LimSfDjv, "
    "GR.IdGrp, GR.LimSfDjv AS GrpLimSfDjv "
    "FROM SES S LEFT JOIN USR U ON U.Usr = S.Usr "
    "LEFT JOIN GRPUSR GU ON GU.Usr = U.Usr "
    "LEFT JOIN GRP GR ON GR.IdGrp = GU.IdGrp "
    "WHERE S.SID = :SID ORDER BY GR.IdGrp";
constexpr std::string_view kDeleteSession = "DELETE FROM SES WHERE SID = :SID";
constexpr std::string_view kUserSessions =
    "SELECT SID, TID FROM SES WHERE Usr = :USR ORDER BY Usr, SID";
// Takes an expired row only while it is still expired and still has the identifier read:
// of two logins that picked the same row, one changes it and the other changes nothing.
constexpr std::string_view kReuseSession =
    "UPDATE SES SET SID = :SID, Usr = :USR, TID = :TID, SfApp = :SFAPP, SfBtc = :SFBTC, "
    "CMP = :CMP WHERE SID = :OLDSID AND TID < :EXPIRED";
constexpr std::string_view kInsertSession =
    "INSERT INTO SES (SID, Usr, TID, SfApp, SfBtc, CMP) "
    "VALUES (:SID, :USR, :TID, :SFAPP, :SFBTC, :CMP)";

// Marks a session whose user must change the password before anything else (SES.SfBtc,
// otherwise empty).
constexpr std::string_view kPasswordDemand = "G";
constexpr std::string_view kEndPasswordDemand =
    "UPDATE SES SET SfBtc = '' WHERE Usr = :USR AND SfBtc = 'G'";
// USR.Akt of a user who may work.
constexpr std::string_view kActive = "D";

constexpr int64_t kMsPerMinute = 60 * 1000;
// See CheckSession in the header: how stale a stored session time may be before a check
// writes it again.
constexpr int64_t kRenewalStepMs = 1000;

[[noreturn]] void ThrowRelogin() { throw ESessionSecurityException(Msg(msg::ecSessionRelogin)); }

}  // namespace

std::string NewSessionId() {
  // The identifier is the only proof of a login, so its bits come from the system's
  // cryptographic generator: the outputs of a fast generator give away its state.
  std::array<std::byte, 16> guid;
  SecureRandomBytes(guid);
  guid[6] = (guid[6] & std::byte{0x0F}) | std::byte{0x40};  // version 4
  guid[8] = (guid[8] & std::byte{0x3F}) | std::byte{0x80};  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string id;
  id.reserve(2 * guid.size());
  for (const std::byte b : guid) {
    id += kHex[std::to_integer<unsigned>(b) >> 4];
    id += kHex[std::to_integer<unsigned>(b) & 0xF];
  }
  return id;
}

TSESBODM::TSESBODM(int timeout_minutes) : timeout_minutes_(timeout_minutes) {}

bool TSESBODM::IsValid(TDateTime tid) const {
  return Now().Ms() - tid.Ms() <= int64_t{timeout_minutes_} * kMsPerMinute;
}

TNameValueList TSESBODM::ReadSessionHeader(const std::optional<std::string>& cookie) {
  return cookie ? TNameValueList(*cookie) : TNameValueList();
}

void TSESBODM::FindValidSession(std::string_view sid) {
  qSES.SQL().SetText(kFindSession);
  qSES.ParamByName("SID").AsString(sid);
  qSES.Open();
  if (qSES.IsEmpty() || !IsValid(qSES.FieldByName("TID").AsDateTime())) ThrowRelogin();
}

void TSESBODM::FillUserContext(std::string_view user) {
  TDM& connection = RequireConnection();
  auto users = CreateOnConnection<TUSRBODM>(connection);
  if (!users->FindUser(user)) return;
  SetUserContext(users->Unit(), users->ActivityList());
}

void TSESBODM::SetUserContext(int64_t sf_org, std::string_view activities) {
  TCallContext& context = RequireConnection().CallContext();
  context.SfOrg = static_cast<int>(sf_org);
  context.SfDjvList = QuotedCharList(activities, ",");
}

std::string TSESBODM::OpenSession(std::string_view user, std::string_view password,
                                  std::string_view application) {
  TDM& connection = RequireConnection();
  TCallContext& context = connection.CallContext();
  context.Usr = std::string(user);
  context.SfApp = std::string(application);
  FillUserContext(user);

  // Runs in the caller's transaction: a valid login leaves its counter reset, its session
  // and its trail together or not at all, while a refused one keeps the attempt it counted
  // (the transaction commits an ERefusal's work).
  std::optional<std::string> demand;
  {
    auto users = CreateOnConnection<TUSRBODM>(connection);
    try {
      users->CheckLogin(user, password);
    } catch (const EPasswordExpiredException& e) {
      demand = e.what();
    }
  }
  const std::string sid = NewSessionId();
  StoreSession(user, sid, application, demand.has_value());
  context.SID = sid;
  auto trail = CreateOnConnection<TACTBODM>(connection);
  trail->RecordSessionEvent(kProgramName, "I");
  if (demand) throw EPasswordExpiredException(*demand, sid, std::string(user));
  return sid;
}

void TSESBODM::StoreSession(std::string_view user, std::string_view sid,
                            std::string_view application, bool password_demand) {
  TDbConnection& db = RequireConnection().dbZor();
  const TDateTime now = Now();
  const TDateTime expired = now.AddMs(-int64_t{timeout_minutes_} * kMsPerMinute);
  TSqlParams params;
  params.Set("SID", TValue::Text(std::string(sid)))
      .Set("USR", TValue::Text(CutUtf8(user, 20)))
      .Set("TID", TValue::DateTime(now))
      .Set("SFAPP", TValue::Text(std::string(application)))
      .Set("SFBTC", TValue::Text(password_demand ? std::string(kPasswordDemand) : ""))
      .Set("CMP", TValue::Text(ServerComputerName()));

  TSqlParams by_user;
  by_user.Set("USR", TValue::Text(CutUtf8(user, 20)));
  TMemTable rows = db.Query(kUserSessions, by_user);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (IsValid(rows.FieldByName("TID").AsDateTime())) continue;
    TSqlParams reuse = params;
    reuse.Set("OLDSID", rows.FieldByName("SID").Value()).Set("EXPIRED", TValue::DateTime(expired));
    if (db.Execute(kReuseSession, reuse) == 1) return;
  }
  db.Execute(kInsertSession, params);
}

void TSESBODM::CheckSession(std::string_view sid, std::string_view application,
                            bool during_password_change) {
  if (sid.empty()) ThrowRelogin();  // no row has an empty key: no need to ask
  const TDateTime now = Now();
  qSES.SQL().SetText(kFindSessionUser);
  qSES.ParamByName("SID").AsString(sid);
  qSES.Open();
  if (qSES.IsEmpty()) ThrowRelogin();
  const TDateTime tid = qSES.FieldByName("TID").AsDateTime();
  if (!IsValid(tid)) ThrowRelogin();
  // A session serves only the application it was opened for: a branch login must not
  // reach the headquarters' operations, nor the other way round.
  if (qSES.FieldByName("SfApp").AsString() != application) ThrowRelogin();
  // A user deactivated (or removed) since the login is refused as an unknown session is.
  if (qSES.FieldByName("UsrRow").IsNull() || qSES.FieldByName("Akt").AsString() != kActive)
    ThrowRelogin();
  if (!during_password_change && qSES.FieldByName("SfBtc").AsString() == kPasswordDemand) {
    throw EPasswordExpiredException(Msg(msg::ecPasswordMustChange),
                                    qSES.FieldByName("SID").AsString(),
                                    qSES.FieldByName("Usr").AsString());
  }
  // The renewal is the one write of a checked call. Within a renewal step of the stored
  // time it is skipped, so a busy session costs one write a second, not one a call.
  if (now.Ms() - tid.Ms() >= kRenewalStepMs) {
    TSqlParams params;
    params.Set("TID", TValue::DateTime(now))
        .Set("SID", TValue::Text(std::string(sid)))
        .Set("EXPIRED", TValue::DateTime(now.AddMs(-int64_t{timeout_minutes_} * kMsPerMinute)))
        .Set("SFAPP", TValue::Text(std::string(application)));
    // No row: a logout or a login taking the expired row over came in between.
    if (RequireConnection().dbZor().Execute(kRenewSession, params) != 1) ThrowRelogin();
  }
  TDM& connection = RequireConnection();
  TCallContext& context = connection.CallContext();
  context.SID = qSES.FieldByName("SID").AsString();
  context.Usr = qSES.FieldByName("Usr").AsString();
  context.SfApp = qSES.FieldByName("SfApp").AsString();
  {
    const int64_t sf_org = qSES.FieldByName("SfOrg").AsInteger();
    const std::string own_list = qSES.FieldByName("LimSfDjv").AsString();
    std::vector<std::string> group_lists;
    for (; !qSES.Eof(); qSES.Next())
      if (!qSES.FieldByName("IdGrp").IsNull())
        group_lists.push_back(qSES.FieldByName("GrpLimSfDjv").AsString());
    SetUserContext(sf_org, MergeActivityLetters(own_list, group_lists));
  }
  qSES.Close();
}

void TSESBODM::EndPasswordDemand(std::string_view user) {
  TSqlParams params;
  params.Set("USR", TValue::Text(CutUtf8(user, 20)));
  RequireConnection().dbZor().Execute(kEndPasswordDemand, params);
}

void TSESBODM::CloseSession(std::string_view sid) {
  FindValidSession(sid);
  qSES.Close();
  TDM& connection = RequireConnection();
  TSqlParams params;
  params.Set("SID", TValue::Text(std::string(sid)));
  connection.dbZor().Execute(kDeleteSession, params);
  auto trail = CreateOnConnection<TACTBODM>(connection);
  trail->RecordSessionEvent(kProgramName, "O");
}

}  // namespace zoras
