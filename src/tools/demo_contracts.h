// The contracts `zorasctl demo` gives the demo clients: a trading contract for each
// (some of them closed), fund-marketing and asset-management contracts for some, the
// positions "N" and "R" of every contract that is not a fund-marketing one, the history
// of their trading members, and a current money account each (a savings account for
// some). Every figure follows from the client's place in the list, so two demo
// databases hold the same rows.
#pragma once

#include "base/datetime.h"
#include "db/database.h"

namespace zoras {

// Inserts the contracts of the clients already in the database (the persons with a
// client-register key) on the caller's connection and transaction, with the account
// kinds and the INISET key of the current account, and moves the ID counters IdPog,
// IdPos and SfRcn past its rows. Throws EDatabaseError when a row does not go in.
void InsertDemoContracts(TDbConnection& db, TDateTime today);

}  // namespace zoras
