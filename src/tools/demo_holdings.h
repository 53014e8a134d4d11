// The holdings history of `zorasctl demo`: what the back office's nightly valuation would
// have stored for the older balance source of the portal (VPSHST, with the closed days of
// ZDNHST), for the last business day of the previous month and the last business day
// before today. Each row is the depository valuation of its day, so both balance sources
// agree on those days.
#pragma once

#include "base/datetime.h"
#include "db/database.h"

namespace zoras {

// The days the history holds, oldest first.
TDateTime DemoHoldingsMonthEnd(TDateTime today);
TDateTime DemoHoldingsLastDay(TDateTime today);

// Inserts the history on the caller's connection and transaction, after the depository
// events (it loads the process's euro changeover from the demo's). Throws EDatabaseError when a row
// does not go in, and the valuation's errors.
void InsertDemoHoldingsHistory(TDbConnection& db, TDateTime today);

}  // namespace zoras
