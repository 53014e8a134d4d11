// Headquarters' decision on one order or one third-right entry of a package under review
// (the decision itself is the order module's: orders/acceptance.h).
#pragma once

#include "services/frame.h"

namespace zoras {

// ChangeTransactionStatus(AStatus, AXMLDPREQUEST): DecideTransaction on the call's
// connection. Runs in one transaction (TTransaction::kOne). Throws EZoras "INTERNAL ERROR
// !" for an unreadable request, and what DecideTransaction throws.
void ChangeTransactionStatusWork(TOperationScope& scope);

}  // namespace zoras
