// The authorised persons and money accounts `zorasctl demo` gives the demo packages, so
// that the package screens show some: every package names its client's current account;
// every second one also an authorised person (the next client), and every fourth one
// that person's account as well. The persons and accounts of closed packages were
// transferred to the contract when headquarters accepted them. Every figure follows from
// the package's place in the list, so two demo databases hold the same rows.
#pragma once

#include "db/database.h"

namespace zoras {

// Inserts the persons and accounts of the packages already in the database on the
// caller's connection and transaction, and moves the generators of their keys (and the
// counter of the contracts' persons) past them. Throws EDatabaseError when a row does not
// go in.
void InsertDemoPackageParties(TDbConnection& db);

}  // namespace zoras
