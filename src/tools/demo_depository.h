// The depository side of `zorasctl demo`: the entries that stand for money (EUR and USD,
// listed in EUROSFVP, the euro's named in EUROOBD), the accounting periods (one a year,
// keyed by the year), the event kinds and some fifteen months of depository events on the
// demo contracts: money paid in and out, purchases and sales with their executions,
// securities transferred in, coupons with their payments (the amortising bond's latest
// still open), a bond's redemption, pledges and reservations, and the carry-over of every
// balance into each new period. A closed contract handed all it held to the client's new
// contract on its closing day; one trading contract has no events at all. Every figure
// follows from a fixed seed per contract, so two demo databases of one day hold the same
// rows.
#pragma once

#include "base/datetime.h"
#include "db/database.h"

namespace zoras {

// Inserts the rows on the caller's connection and transaction, after the securities,
// prices, contracts and investor profile. Throws EDatabaseError when a row does not go in.
void InsertDemoDepository(TDbConnection& db, TDateTime today);

}  // namespace zoras
