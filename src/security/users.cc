/*
 * Checks logins against the user's USR row, reads and writes passwords, counts failed attempts,
 * keeps names of unknown users in USRATH, merges activity letters and builds the user packet. The
 * tblUSR filter is the state the methods share: FindUser or LockUser positions it on one user, and
 * Unit, Broker, Person, RecordUser, CountFailedAttempt, StoredPassword and ActivityList then read
 * or change that row, so one of the two must have returned true first. CheckLogin runs its rules
 * in a fixed order on the locked row. ChangePassword stores the new password and then runs
 * CheckLogin with it.
 */
#include "security/users.h"

#include "base/clock.h"
#include "base/codepage.h"
#include "base/messages.h"
#include "base/regional.h"
#include "base/utf8.h"
#include "db/sql_text.h"
#include "db/transaction.h"
#include "packet/base64.h"
#include "packet/packet_writer.h"
#include "security/activity.h"
#include "security/rights.h"
#include "security/session_exceptions.h"
#include "settings/iniset.h"

namespace zoras {
namespace {

constexpr std::string_view kFindUser = "SELECT * FROM USR WHERE Usr = :USR";
constexpr std::string_view kFindFailedLogin = "SELECT * FROM USRATH WHERE UsrAth = :USRATH";
constexpr std::string_view kInsertFailedLogin =
    "INSERT INTO USRATH (UsrAth, DanVns) VALUES (:USRATH, :DANVNS)";
constexpr std::string_view kPersonName =
    "SELECT O.Nzv, O.Ime FROM USR U, OSB O WHERE U.Usr = :USR AND O.SfOsb = U.SfOsb";
// Ordering by IdGrp makes the merged letters come out in the same order on each call: each group's
// new letters are appended in key order.
constexpr std::string_view kGroupActivities =
    "SELECT G.LimSfDjv FROM GRPUSR U, GRP G WHERE U.Usr = :USR AND G.IdGrp = U.IdGrp "
    "ORDER BY U.IdGrp";
constexpr std::string_view kUnit = "SELECT Nzv, Mst, Fax, SfOsb FROM ORG WHERE SfOrg = :SFORG";

// The right a login to each application needs; none for the portal.
std::string_view LoginRight(std::string_view application) {
  // Any other application gets an empty right, and CheckLogin then skips the right check.
  if (application == "P") return "063";
  if (application == "C") return "061";
  return {};
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, "čas" is four
// bytes (C4 8D 63 73); 8D is a continuation byte, so the count is 3.
size_t CharCount(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string WithoutQuestionMark(std::string text) {
  if (!text.empty() && text.front() == '?') text.erase(0, 1);
  return text;
}

// The stored form of a password: Base64 of its Windows-1250 bytes, as the existing
// user administration writes it.
bool EncodePassword(std::string_view password, std::string* stored) {
  std::string bytes;
  // Returns false, leaving `stored` untouched, when the password has a character Windows-1250
  // cannot hold. ChangePassword reports this as ecPasswordCharacter.
  if (!Utf8ToWindows1250(password, &bytes)) return false;
  stored->clear();
  AppendBase64(*stored, bytes);
  return true;
}

}  // namespace

std::string UserPersonName(TDM& connection, std::string_view user) {
  TSqlParams params;
  params.Set("USR", TValue::Text(std::string(user)));
  TMemTable rows = connection.dbZor().Query(kPersonName, params);
  rows.First();
  // Only the first row is used.
  if (rows.IsEmpty()) return {};
  std::string name = rows.FieldByName("Nzv").AsString();
  const std::string first = rows.FieldByName("Ime").AsString();
  // The space is added only when both parts are present: "Novak" and "Ana" give "Novak Ana", while
  // an empty surname gives just "Ana".
  if (!first.empty()) name += (name.empty() ? "" : " ") + first;
  return name;
}

TUSRBODM::TUSRBODM() = default;

bool TUSRBODM::FindUser(std::string_view user) {
  return tblUSR.FindByKey({TValue::Text(std::string(user))});
}

bool TUSRBODM::LockUser(std::string_view user) {
  return tblUSR.FindByKey({TValue::Text(std::string(user))}, TFilter::TLock::kForUpdate);
}

// These read the current tblUSR row, so they mean something only after FindUser or LockUser
// returned true.
int64_t TUSRBODM::Unit() const { return tblUSR.FieldByName("SfOrg").AsInteger(); }

int64_t TUSRBODM::Broker() const { return tblUSR.FieldByName("SfBrk").AsInteger(); }

int64_t TUSRBODM::Person() const { return tblUSR.FieldByName("SfOsb").AsInteger(); }

void TUSRBODM::RecordUser(std::string_view kind) {
  auto trail = CreateOnConnection<TACTBODM>(RequireConnection());
  trail->RecordActivity(tblUSR, kind, "USR", "Usr");
}

void TUSRBODM::CountFailedAttempt() {
  // The savepoint confines a failed save to this increment, so the caller's transaction and its
  // refusal stay intact. Keep is reached only after Post succeeds.
  TSavepoint step(RequireConnection().dbZor(), "zoras_usr_count");
  try {
    TPendingRow pending(tblUSR, TPendingRow::TStart::kEdit);
    // For example, a count of 2 becomes 3, and the lock-out rule in CheckLogin (GslNap > 2) then
    // refuses the next login before any password is compared.
    pending.Row().FieldByName("GslNap").SetInteger(tblUSR.FieldByName("GslNap").AsInteger() + 1);
    pending.Post();
    step.Keep();
  } catch (const std::exception&) {
    // The refusal that follows is what the caller needs to see.
  }
}

std::string TUSRBODM::StoredPassword() {
  std::string bytes, text;
  // Gsl is decoded from Base64 and then from Windows-1250 to UTF-8. A failure at either step
  // throws EZoras with the decode message.
  if (!DecodeBase64(tblUSR.FieldByName("Gsl").AsString(), &bytes) ||
      !Windows1250ToUtf8(bytes, &text))
    throw EZoras(Msg(msg::ecErrorDecodePassword, {Msg(msg::ecInvalidBase64)}));
  return text;
}

int TUSRBODM::MinimumPasswordLength() {
  // The value is cached in the optional, so INI row 1 is read only on this object's first call.
  // Without that row the value is 0, which turns the length rule off.
  if (!min_password_length_) {
    auto ini = CreateOnConnection<TINIBODM>(RequireConnection());
    min_password_length_ =
        ini->FindIni(1) ? static_cast<int>(ini->IniField("MinGsl").AsInteger()) : 0;
  }
  return *min_password_length_;
}

int TUSRBODM::PasswordMaxAgeDays() {
  auto ini = CreateOnConnection<TINIBODM>(RequireConnection());
  return ini->FindIni(1) ? static_cast<int>(ini->IniField("SprGslDni").AsInteger()) : 0;
}

void TUSRBODM::RecordUnknownUser(std::string_view user) {
  TDM& connection = RequireConnection();
  TFQuery failed(this, "qUSRATH");
  failed.SQL().SetText(kFindFailedLogin);
  // USRATH holds names of at most 20 characters; longer ones are kept cut.
  const std::string name = CutUtf8(user, 20);
  failed.ParamByName("USRATH").AsString(name);
  failed.Open();
  // The insert runs under its own savepoint, so the duplicate error from a simultaneous insert
  // undoes only this step and not the caller's transaction.
  if (failed.IsEmpty()) {
    TSqlParams params;
    params.Set("USRATH", TValue::Text(name)).Set("DANVNS", TValue::DateTime(Now()));
    TSavepoint step(connection.dbZor(), "zoras_usrath");
    try {
      connection.dbZor().Execute(kInsertFailedLogin, params);
      step.Keep();
    } catch (const EDatabaseError&) {
      step.Undo();
      // Another request inserted the name at the same moment; its row is read below.
    }
    failed.Open();
  }
  // The row can still be missing when the insert failed and no other request wrote it. In that
  // case no trail entry is written.
  if (!failed.IsEmpty()) {
    auto trail = CreateOnConnection<TACTBODM>(connection);
    trail->RecordActivity(failed, "U", "USRATH", "UsrAth");
  }
}

void TUSRBODM::CheckLogin(std::string_view user, std::string_view password) {
  TDM& connection = RequireConnection();
  const std::string name(user);
  // 1. Known user. Its row stays locked to the end of the caller's transaction: the
  // wrong-password count below is read and written by one login at a time.
  if (!LockUser(user)) {
    RecordUnknownUser(user);
    throw ESessionSecurityException(Msg(msg::ecUserNoRights, {name}));
  }
  // 2. Active.
  if (tblUSR.FieldByName("Akt").AsString() != "D") {
    RecordUser("t");
    throw ESessionSecurityException(Msg(msg::ecUserInactive, {name}));
  }
  // 3. Entitled to the application.
  if (const std::string_view right = LoginRight(connection.CallContext().SfApp); !right.empty()) {
    auto rights = CreateOnConnection<TRGTBODM>(connection);
    rights->RequireRight(right);
  }
  // 4. Not locked.
  if (tblUSR.FieldByName("GslNap").AsInteger() > 2) {
    RecordUser("t");
    throw ESessionSecurityException(Msg(msg::ecUserLocked, {name}));
  }
  // Only the date part is kept, so the rules below work in whole days.
  const TDateTime today = Now().DatePart();
  // 5. Within the last allowed day.
  if (!tblUSR.FieldByName("DanGsl").IsNull()) {
    const TDateTime last_day = tblUSR.FieldByName("DanGsl").AsDateTime().DatePart();
    // A login on the last allowed day itself passes; the next day is refused and counted as a
    // failed attempt.
    if (today > last_day) {
      RecordUser("D");
      CountFailedAttempt();
      throw ESessionSecurityException(
          Msg(msg::ecLoginDateExceeded, {regional::FormatDate(last_day)}));
    }
  }
  // 6, 7. The right password.
  if (StoredPassword() != password) {
    RecordUser("T");
    CountFailedAttempt();
    throw ESessionSecurityException(Msg(msg::ecWrongPassword));
  }
  // 8. Whether it must be changed.
  std::string demand;
  const int min_length = MinimumPasswordLength();
  const int max_age = PasswordMaxAgeDays();
  // Only the first matching demand is used: a password equal to the user name, then one that is
  // too short, then one that is too old.
  if (password == tblUSR.FieldByName("Usr").AsString()) {
    demand = Msg(msg::ecFirstLoginPasswordChange);
  } else if (min_length > 0 && CharCount(password) < static_cast<size_t>(min_length)) {
    demand = Msg(msg::ecPasswordTooShort, {std::to_string(min_length)});
  } else if (max_age > 0) {
    const auto changed = tblUSR.FieldByName("DanSprGsl");
    // For example, with a maximum age of 90 days and a change on day D, a login on D+90 passes and
    // one on D+91 gets the demand. An empty DanSprGsl always gets the demand.
    if (changed.IsNull() || today > changed.AsDateTime().DatePart().AddDays(max_age)) {
      RecordUser("D");
      demand = Msg(msg::ecPasswordMustChange);
    }
  }
  // 9. A valid login.
  {
    // The counter is reset before any demand is thrown, so a correct but expired password still
    // clears the failed-attempt count.
    TPendingRow pending(tblUSR, TPendingRow::TStart::kEdit);
    pending.Row().FieldByName("GslNap").SetInteger(0);
    pending.Post();
  }
  // 10.
  if (!demand.empty()) {
    const TCallContext& context = connection.CallContext();
    throw EPasswordExpiredException(demand, context.SID, context.Usr);
  }
}

void TUSRBODM::ChangePassword(std::string_view new_password, std::string_view confirmation) {
  // The user is taken from the call context, not from a parameter.
  const std::string user = RequireConnection().CallContext().Usr;
  if (!LockUser(user)) throw ESessionSecurityException(Msg(msg::ecUserNoRights, {user}));
  // The rules are checked in this order: confirmation, unchanged password, too short, too long,
  // encodable. These exceptions carry no SID or user.
  if (new_password != confirmation)
    throw EPasswordExpiredException(Msg(msg::ecPasswordConfirmDiffers), "", "");
  if (StoredPassword() == new_password)
    throw EPasswordExpiredException(Msg(msg::ecPasswordUnchanged), "", "");
  const int min_length = MinimumPasswordLength();
  if (min_length > 0 && CharCount(new_password) < static_cast<size_t>(min_length))
    throw EPasswordExpiredException(Msg(msg::ecPasswordTooShort, {std::to_string(min_length)}), "",
                                    "");
  // Longer passwords do not fit USR.Gsl; storing a cut one would lock the user out.
  if (CharCount(new_password) > static_cast<size_t>(kMaxPasswordLength))
    throw EPasswordExpiredException(
        Msg(msg::ecPasswordTooLong, {std::to_string(kMaxPasswordLength)}), "", "");
  std::string stored;
  if (!EncodePassword(new_password, &stored))
    throw EPasswordExpiredException(Msg(msg::ecPasswordCharacter), "", "");
  {
    TPendingRow pending(tblUSR, TPendingRow::TStart::kEdit);
    pending.Row().FieldByName("Gsl").SetString(stored);
    // Setting DanSprGsl to today restarts the age rule, so the CheckLogin call below cannot demand
    // a change because of age.
    pending.Row().FieldByName("DanSprGsl").SetValue(TValue::Date(Now()));
    pending.Post();
  }
  // CheckLogin locks the row again and applies every rule to the new password. A new password
  // equal to the user name is therefore stored and then answered with the first-login demand.
  CheckLogin(user, new_password);
}

// An empty own list gives an empty result (no limit). An empty group list returns the own letters
// alone, dropping letters merged from earlier groups. For example, own "AB" with groups "BC" and
// "D" gives "ABCD", while groups "BC" and "" give "AB".
std::string MergeActivityLetters(std::string_view own_list,
                                 const std::vector<std::string>& group_lists) {
  const std::string own = WithoutQuestionMark(std::string(own_list));
  if (own.empty()) return {};
  std::string merged = own;
  for (const std::string& group_list : group_lists) {
    const std::string letters = WithoutQuestionMark(group_list);
    if (letters.empty()) return own;
    for (char c : letters)
      if (merged.find(c) == std::string::npos) merged += c;
  }
  return merged;
}

std::string MergeActivityList(TDM& connection, std::string_view user, std::string_view own_list) {
  // This returns before the query, so users with no limit of their own cost no database read.
  if (WithoutQuestionMark(std::string(own_list)).empty()) return {};
  TSqlParams params;
  params.Set("USR", TValue::Text(std::string(user)));
  TMemTable groups = connection.dbZor().Query(kGroupActivities, params);
  std::vector<std::string> group_lists;
  for (groups.First(); !groups.Eof(); groups.Next())
    group_lists.push_back(groups.FieldByName("LimSfDjv").AsString());
  return MergeActivityLetters(own_list, group_lists);
}

std::string TUSRBODM::ActivityList() {
  // Both values come from the current tblUSR row.
  return MergeActivityList(RequireConnection(), tblUSR.FieldByName("Usr").AsString(),
                           tblUSR.FieldByName("LimSfDjv").AsString());
}

std::string TUSRBODM::UserPacket(std::string_view user) {
  TFQuery packet(this, "qUSRPacket");
  packet.SQL().SetText(kFindUser);
  packet.ParamByName("USR").AsString(user);
  // These calculated fields are filled for each row by OnCalcFields below.
  packet.DeclareField(TFieldDecl::Calculated("UsrLKP", TFieldType::kString, 121));
  packet.DeclareField(TFieldDecl::Calculated("SfOrgLkp", TFieldType::kString, 80));
  packet.DeclareField(TFieldDecl::Calculated("OrgMstLkp", TFieldType::kString, 40));
  packet.DeclareField(TFieldDecl::Calculated("OrgFaxLkp", TFieldType::kString, 20));
  packet.DeclareField(TFieldDecl::Calculated("SfOsbOrg", TFieldType::kI4, 0));
  TDM& connection = RequireConnection();
  // The connection is captured by reference; that works because the packet is opened and read
  // within this call.
  packet.OnCalcFields = [&connection](TSqlDataSet& row) {
    // The packet goes to whoever prints a document the user entered: the stored password
    // (Base64 of its text) is never part of it.
    row.FieldByName("Gsl").Clear();
    row.FieldByName("UsrLKP").SetString(
        UserPersonName(connection, row.FieldByName("Usr").AsString()));
    // Without SfOrg, the four unit fields stay unset.
    if (row.FieldByName("SfOrg").IsNull()) return;
    TSqlParams params;
    params.Set("SFORG", row.FieldByName("SfOrg").Value());
    TMemTable unit = connection.dbZor().Query(kUnit, params);
    unit.First();
    if (unit.IsEmpty()) return;
    row.FieldByName("SfOrgLkp").SetValue(unit.FieldByName("Nzv").Value());
    row.FieldByName("OrgMstLkp").SetValue(unit.FieldByName("Mst").Value());
    row.FieldByName("OrgFaxLkp").SetValue(unit.FieldByName("Fax").Value());
    row.FieldByName("SfOsbOrg").SetValue(unit.FieldByName("SfOsb").Value());
  };
  packet.Open();
  return PacketOrEmpty(packet);
}

}  // namespace zoras
