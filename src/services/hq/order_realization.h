// What became of an order or a third-right entry that headquarters decided.
#pragma once

#include "services/frame.h"

namespace zoras {

// GetTransactionRealization(AXMLDPREQUEST, var AXMLMPDPRESPONSE): what became of the order
// IDNETNRC (packet NETNRC, and PSL, the back office's trades, for the traded kinds) or
// else of the third-right entry IDNETPT (NETPT with its lookups); with neither, empty.
// The result is "EDIT" when the order or entry is entered ("V") and the caller holds its
// package, else "BROWSE". Throws EZoras "INTERNAL ERROR !" for an unreadable request and
// a missing order, entry or package, "Field '%s' not found" for a request without the
// two fields, and the conversion message for an id that is no number.
void HqGetTransactionRealizationWork(TOperationScope& scope);

}  // namespace zoras
