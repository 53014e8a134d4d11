// The dataset packet reader: the text of an XML data packet as an in-memory table.
#pragma once

#include <cstddef>
#include <string_view>

#include "packet/mem_table.h"

namespace zoras {

// The most columns a packet may declare, and the most values (rows times columns) it may
// hold. Real packets have up to about a hundred columns, and requests one row; the bounds
// keep a packet of empty rows or of thousands of columns from costing the reader
// gigabytes or quadratic time before it is refused.
inline constexpr size_t kMaxPacketFields = 1'024;
inline constexpr size_t kMaxPacketValues = 2'000'000;

// Reads a data packet into a new open table positioned on its first row. Accepts the
// declaration with or without encoding (UTF-8 only), row attributes in any order, and
// leaves unknown attributes (RowState, ...) out; a missing attribute is null. Empty or
// blank text gives a closed table, so that callers report it as they report any request
// they cannot use. Throws EZoras naming the position or the field and row when the text
// is not well-formed XML, is not valid UTF-8, holds a DOCTYPE, is not a data packet or
// has a value that its column type does not allow, or is beyond the bounds above.
TMemTable LoadPacket(std::string_view text);

}  // namespace zoras
