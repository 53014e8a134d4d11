// The width check of the texts a client module stores: a text longer than its column is
// refused with a clear message before the write, on every database alike (SQLite would
// store it whole, PostgreSQL refuse it with its own error).
#pragma once

#include <string>
#include <vector>

#include "packet/mem_table.h"

namespace zoras {

// Checks the current row's values of the string fields `names` (those `row` has) against
// their widths. Throws EZoras "Vrednost polja %s je predolga (največ %s znakov)." for the
// first one that is longer.
void CheckTextWidths(const TMemTable& row, const std::vector<std::string>& names);

}  // namespace zoras
