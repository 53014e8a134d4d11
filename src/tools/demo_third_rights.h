// The third rights `zorasctl demo` sets up: the code tables of the entry form (kinds of
// right, legal bases, services), a depository contract and a member of the depository,
// one pledge already in the register, and in the first entered package of a contract a
// pledge of two securities with two beneficiaries and a person with a role, entered and
// ready to send. Every figure is fixed, so two demo databases hold the same rows.
#pragma once

#include "base/datetime.h"
#include "db/database.h"

namespace zoras {

// Inserts the rows on the caller's connection and transaction, after the contracts,
// packages and orders; keys come from the tables' sequences, and the package's summary
// counts the pledge. Throws EDatabaseError when a row does not go in.
void InsertDemoThirdRights(TDbConnection& db, TDateTime today);

}  // namespace zoras
