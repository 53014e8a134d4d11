#include "services/branch/client_operations.h"

namespace zoras {

void GetClientsWork(TOperationScope& scope) { NotImplementedWork(scope); }
void GetStocksWork(TOperationScope& scope) { NotImplementedWork(scope); }
void GetAccountsWork(TOperationScope& scope) { NotImplementedWork(scope); }
void GetOsbSifWork(TOperationScope& scope) { NotImplementedWork(scope); }
void SaveOsbSifWork(TOperationScope& scope) { NotImplementedWork(scope); }
void GetOsbDetailWork(TOperationScope& scope) { NotImplementedWork(scope); }
void SaveOsbDetailWork(TOperationScope& scope) { NotImplementedWork(scope); }
void SavePogDetailWork(TOperationScope& scope) { NotImplementedWork(scope); }
void GetObvestiloWork(TOperationScope& scope) { NotImplementedWork(scope); }
void GetSQLWork(TOperationScope& scope) { NotImplementedWork(scope); }

}  // namespace zoras
