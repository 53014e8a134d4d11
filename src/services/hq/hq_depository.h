// Headquarters' depository screen: it has nothing to show from this server.
#pragma once

#include "services/frame.h"

namespace zoras {

// GetDepository(AXMLDPREQUEST, var AXMLMPDPResponse): accepts a readable request and
// answers nothing. Throws EZoras "INTERNAL ERROR !" for an unreadable one.
void HqGetDepositoryWork(TOperationScope& scope);

}  // namespace zoras
