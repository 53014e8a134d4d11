// The order packages `zorasctl demo` gives the demo contracts, so that the package
// listings of both services show something: a few packages in each status, entered over
// the last days by the branch clerks of both branches for contracts of a kind each clerk
// may see (trading in Ljubljana, asset management in Maribor), the sent ones sent, those
// in processing held by headquarters, and a package that opens a new contract. Every
// figure follows from the contract's place in the list, so two demo databases hold the
// same rows.
#pragma once

#include "base/datetime.h"
#include "db/database.h"

namespace zoras {

// Inserts the packages of contracts already in the database on the caller's
// connection and transaction, and moves the generators of the package keys and numbers
// past them. Throws EDatabaseError when a row does not go in.
void InsertDemoPackages(TDbConnection& db, TDateTime today);

}  // namespace zoras
