// The orders `zorasctl demo` puts into the demo packages, so that the order screens show
// some: each package holds a buy and a sell order of the demo securities, every second
// one also a transfer from the registry account, in statuses that follow the package's
// (a new package's orders are new, an entered or sent one's entered, one in processing
// confirmed, a closed one's executed or refused). Buy and sell orders carry their unit's
// numbers, and each package its summary. Every figure follows from the package's place in
// the list, so two demo databases hold the same rows.
#pragma once

#include "base/datetime.h"
#include "db/database.h"

namespace zoras {

// Inserts the orders of the packages already in the database on the caller's connection
// and transaction, updates the packages' summaries and moves the generators of the order
// keys and numbers past them. Throws EDatabaseError when a row does not go in.
void InsertDemoOrders(TDbConnection& db, TDateTime today);

}  // namespace zoras
