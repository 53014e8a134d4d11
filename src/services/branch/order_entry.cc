#include "services/branch/order_entry.h"

namespace zoras {

void SaveTransactionWork(TOperationScope& scope) { NotImplementedWork(scope); }
void DeleteTransactionWork(TOperationScope& scope) { NotImplementedWork(scope); }
void StornoTransactionWork(TOperationScope& scope) { NotImplementedWork(scope); }
void GetTransactionRealizationWork(TOperationScope& scope) { NotImplementedWork(scope); }
void ChangeOrderStatusWork(TOperationScope& scope) { NotImplementedWork(scope); }
void DeleteOrderWork(TOperationScope& scope) { NotImplementedWork(scope); }

}  // namespace zoras
