// The notices `zorasctl demo` holds: the texts a branch shows a client beside an order
// (order execution policy, risks, costs, conflicts of interest, complaints) and on request
// by their key.
#pragma once

#include "db/database.h"

namespace zoras {

// Inserts the notices on the caller's connection and transaction. Throws EDatabaseError
// when a row does not go in.
void InsertDemoNotices(TDbConnection& db);

}  // namespace zoras
