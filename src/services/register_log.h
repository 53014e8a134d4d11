// The bank register as the branch operations open it: on the call's connection, with its
// trace going to the register's error log.
#pragma once

#include <memory>

#include "clients/bank_register.h"
#include "db/dm.h"

namespace zoras {

// A TBKDadAruBodm on the call's `connection` whose trace lines are appended to
// ZorAS_Log.txt in the server's home folder while the boot setting DEBUGLOG is exactly
// "1" (looked up at every line). Writing the log never fails the operation.
std::unique_ptr<TBKDadAruBodm> OpenBankRegister(TDM& connection);

}  // namespace zoras
