/*
 * Work bodies of the session operations. Each one reads its arguments from the scope's call and
 * hands the work to the session store or the user module.
 */
#include "services/session_operations.h"

#include "security/users.h"

namespace zoras {

void LoginWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const std::string& user = call.Str("AUsername");
  // The application comes from the service the operation runs under, so this one body opens
  // sessions for either service.
  const std::string sid =
      scope.Session().OpenSession(user, call.Str("APassword"), scope.Service().application);
  TNameValueList row;
  row.Add("SID", sid);
  row.Add("USR", user);
  call.SetResult(AppendTextRow({"SID", "USR"}, {}, row, "", ""));
}

void LogoutWork(TOperationScope& scope) {
  scope.Session().CloseSession(scope.Header().Value("SID"));
}

void ChangePasswordWork(TOperationScope& scope) {
  auto users = TBODM::CreateOnConnection<TUSRBODM>(scope.Connection());
  users->ChangePassword(scope.Call().Str("ANewPassword"), scope.Call().Str("AConfirmPassword"));
  // Changed (and accepted by the login rules): the user's sessions serve every call again.
  scope.Session().EndPasswordDemand(scope.Connection().CallContext().Usr);
}

}  // namespace zoras
