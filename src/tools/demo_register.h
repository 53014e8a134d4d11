// The bank's client register that `zorasctl demo` fills, so that a branch clerk can find
// clients in it and import them: natural persons and firms with their addresses, tax and
// identity numbers, a few entries no longer current, and the activity names of the firms'
// codes. Every value follows from the entry's place in the list, so two demo databases
// hold the same rows.
#pragma once

#include "db/database.h"

namespace zoras {

// Entries of the demo register: natural persons, then firms.
inline constexpr int kDemoRegisterPersons = 240;
inline constexpr int kDemoRegisterFirms = 60;
// The register key of the first entry; the others follow one by one.
inline constexpr int kDemoRegisterFirstKey = 100001;

// Inserts the register on the caller's connection and transaction. Throws EDatabaseError
// when a row does not go in.
void InsertDemoRegister(TDbConnection& db);

}  // namespace zoras
