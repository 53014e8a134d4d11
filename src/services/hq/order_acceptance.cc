/*
 * Passes the call's AStatus and parsed AXMLDPREQUEST to DecideTransaction, which makes
 * headquarters' decision on one order or entry.
 */
#include "services/hq/order_acceptance.h"

#include "orders/acceptance.h"
#include "packet/request.h"

namespace zoras {

void ChangeTransactionStatusWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  DecideTransaction(scope.Connection(), call.Str("AStatus"),
                    LoadRequest(call.Str("AXMLDPREQUEST")));
}

}  // namespace zoras
