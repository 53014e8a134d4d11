// The branch's order entry: the entry screen of one order, saving, deleting and revising
// orders, saving or sending the package, deleting it, and what the back office did with
// an order.
#pragma once

#include "services/frame.h"

namespace zoras {

void GetTransactionWork(TOperationScope& scope);
void SaveTransactionWork(TOperationScope& scope);
void DeleteTransactionWork(TOperationScope& scope);
void StornoTransactionWork(TOperationScope& scope);
void GetTransactionRealizationWork(TOperationScope& scope);
void ChangeOrderStatusWork(TOperationScope& scope);
void DeleteOrderWork(TOperationScope& scope);

}  // namespace zoras
