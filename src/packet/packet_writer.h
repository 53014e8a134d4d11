// The dataset packet writer: a table's fields and rows as the text of an XML data packet.
#pragma once

#include <string>
#include <string_view>

#include "packet/mem_table.h"

namespace zoras {

// The packet of `table`'s fields and of at most `row_limit` visible rows from the current
// row on (all remaining rows when `row_limit` is -1; none when the table is closed, empty
// or at Eof). The table and its cursor are left as they are. Values are written in the
// packet forms of their column types and escaped for attribute values; null values are
// left out of their row.
std::string DataSetToPacket(const TMemTable& table, int row_limit);

// Appends `text` to `out` as a double-quoted attribute value: < > & ' " as entities, and
// CR, LF, tab and backslash as character references, so that they read back as they were.
void AppendEscapedAttr(std::string& out, std::string_view text);

}  // namespace zoras
