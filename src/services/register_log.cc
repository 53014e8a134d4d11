/*
 * Opens the bank register on the given connection and sends each of its trace lines to the
 * register log, but only when register logging is enabled.
 */
#include "services/register_log.h"

#include <string_view>

#include "base/home.h"
#include "host/debug_log.h"

namespace zoras {

std::unique_ptr<TBKDadAruBodm> OpenBankRegister(TDM& connection) {
  auto bank_register = TBODM::CreateOnConnection<TBKDadAruBodm>(connection);
  bank_register->SetTrace([](std::string_view line) {
    if (RegisterImportLogEnabled()) AppendRegisterLogLine(HomeFolder(), line);
  });
  return bank_register;
}

}  // namespace zoras
