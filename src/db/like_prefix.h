// The byte-order range of a LIKE prefix search. LIKE under the Slovenian collation of a
// column can use no index; the texts that start with a pattern's literal start also lie
// in a range of byte order, which an index on the column COLLATE "binary" serves on both
// databases. LIKE compares bytes on both (SQLite with case_sensitive_like), so adding the
// range to the LIKE never drops a row the LIKE keeps.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zoras {

struct TLikePrefixRange {
  std::string from;  // inclusive
  std::string to;    // exclusive
};

// The range of the texts that start with `pattern`'s start before its first wildcard
// ('%', '_') or backslash (PostgreSQL's LIKE escape): from that start to its last
// character's code point plus one (byte order of UTF-8 is code point order, and the bound
// stays valid UTF-8). None when the start is empty or not valid UTF-8 at its end, or when
// no character follows it; the LIKE alone then decides.
std::optional<TLikePrefixRange> LikePrefixRange(std::string_view pattern);

}  // namespace zoras
