/*
 * Loads the depository request only to refuse an unreadable one, then answers two empty texts.
 */
#include "services/hq/hq_depository.h"

#include <string>

namespace zoras {

void HqGetDepositoryWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  LoadRequest(call.Str("AXMLDPREQUEST"));
  call.Var("AXMLMPDPResponse") = std::string();
  call.SetResult(std::string());
}

}  // namespace zoras
