#include "services/branch/order_entry.h"

namespace zoras {

void GetTransactionWork(TOperationScope& scope) { NotImplementedWork(scope); }

}  // namespace zoras
