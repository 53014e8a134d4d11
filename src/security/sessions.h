// Sessions of the branch-office and headquarters services: rows of SES, so they survive
// a restart. A session is valid while no more than the session time-out (SIDTO minutes)
// has passed since its last call; a successful check renews it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/bodm.h"
#include "db/query.h"
#include "packet/text_packet.h"

namespace zoras {

// 32 upper-case hexadecimal digits of a new random (version 4) GUID, drawn from the
// system's cryptographic generator. Throws EInternalError when the generator fails.
std::string NewSessionId();

class TSESBODM : public TBODM {
 public:
  // `timeout_minutes` is SIDTO, read once at process start.
  explicit TSESBODM(int timeout_minutes);

  // Logs `user` in to `application` ("P" or "C") and returns the new session's
  // identifier, the call context filled. Runs in the caller's transaction (CheckLogin
  // locks the user's row), which must keep the work of an ERefusal. Throws what
  // TUSRBODM::CheckLogin throws (and then writes no session), except the password-change
  // demand: the session is written, marked to serve only the password change and the
  // logout (SfBtc "G"), and EPasswordExpiredException carries its SID and the user.
  std::string OpenSession(std::string_view user, std::string_view password,
                          std::string_view application);

  // Validates the session of `application` ("P" or "C"), renews it and fills the call
  // context (SID, Usr, SfApp, SfOrg, SfDjvList). The stored time is renewed only when it
  // is at least one second old, so a session may expire up to one second before the
  // time-out after its last call. Nothing is cached: every server over the database sees
  // a login or logout at once. Throws ESessionSecurityException
  // "Potrebna je ponovna prijava !" when there is no valid session of that identifier
  // opened for that application, or its user no longer exists or is no longer active
  // (Akt other than "D"; a lock-out by wrong passwords does not end open sessions, so
  // that a stranger's guesses cannot throw a user out); and, unless
  // `during_password_change`, EPasswordExpiredException "Geslo je potrebno zamenjati !"
  // with the SID and user while the session's password must still be changed.
  void CheckSession(std::string_view sid, std::string_view application,
                    bool during_password_change = false);

  // Lets every session of `user` serve every call again once the password is changed.
  // Throws the database's error.
  void EndPasswordDemand(std::string_view user);

  // Ends the session and records the logout, in the caller's transaction. Throws as
  // CheckSession.
  void CloseSession(std::string_view sid);

  // The name=value list of a session header's Cookie text (SID, USR); empty without one.
  static TNameValueList ReadSessionHeader(const std::optional<std::string>& cookie);

 private:
  // True when a session last active at `tid` is still valid now.
  bool IsValid(TDateTime tid) const;
  // Reads the row of `sid` and checks it is valid; throws the re-login fault otherwise.
  void FindValidSession(std::string_view sid);
  // Sets SfOrg and SfDjvList of the call context from the user, when the user exists.
  void FillUserContext(std::string_view user);
  // Sets SfOrg and SfDjvList of the call context from the user's unit and activity
  // letters (merged with the user's groups').
  void SetUserContext(int64_t sf_org, std::string_view activities);
  // Stores the new session: overwrites an expired row of the user when one can be
  // taken, else inserts a row.
  void StoreSession(std::string_view user, std::string_view sid, std::string_view application,
                    bool password_demand);

  const int timeout_minutes_;
  TFQuery qSES{this, "qSES"};
};

}  // namespace zoras
