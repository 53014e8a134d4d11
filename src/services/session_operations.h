// Login, Logout and ChangePassword: the same three operations on both session services.
#pragma once

#include "services/frame.h"

namespace zoras {

// Opens a session of the service's application and answers the one-row packet with SID
// and USR (the name as passed).
void LoginWork(TOperationScope& scope);
// Closes the checked session.
void LogoutWork(TOperationScope& scope);
// Changes the password of the session's user.
void ChangePasswordWork(TOperationScope& scope);

// Their rows, the same in both services' tables. The login and the password change keep
// the wrong password they counted when their rules refuse.
inline constexpr TOperation kLoginOperation{
    "Login", LoginWork, kNoSessionCheck, kNoLog, TTransaction::kKeepRefusals, "LogIn"};
inline constexpr TOperation kLogoutOperation{
    "Logout", LogoutWork, kSessionCheckDuringPasswordChange, kNoLog, TTransaction::kOne, "LogOut"};
inline constexpr TOperation kChangePasswordOperation{"ChangePassword", ChangePasswordWork,
                                                     kSessionCheckDuringPasswordChange,
                                                     kLogReceived, TTransaction::kKeepRefusals};

}  // namespace zoras
