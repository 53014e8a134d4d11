// The branch's client and look-up operations: the bank register search, securities for an
// order, the money accounts of a contract and a package, a client's details and
// classification, a contract's parties, notices and a caller's read-only query.
#pragma once

#include "services/frame.h"

namespace zoras {

void GetClientsWork(TOperationScope& scope);
void GetStocksWork(TOperationScope& scope);
void GetAccountsWork(TOperationScope& scope);
void GetOsbSifWork(TOperationScope& scope);
void SaveOsbSifWork(TOperationScope& scope);
void GetOsbDetailWork(TOperationScope& scope);
void SaveOsbDetailWork(TOperationScope& scope);
void SavePogDetailWork(TOperationScope& scope);
void GetObvestiloWork(TOperationScope& scope);
void GetSQLWork(TOperationScope& scope);

}  // namespace zoras
