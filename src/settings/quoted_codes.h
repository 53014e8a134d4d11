// Lists of codes that callers hand over as SQL text ('EUR','USD', inner quotes doubled):
// read into the codes they hold, so a statement binds each code instead of pasting text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/query.h"

namespace zoras {

// The codes of `list`, a comma-separated list of SQL string literals; none for a list
// that is empty or blank. Throws EZoras "Neveljaven seznam šifer: %s" for anything else
// (a bare word, a number, a missing comma, an unterminated literal).
std::vector<std::string> ParseQuotedCodes(std::string_view list);

// The parameter list ":<prefix>0, :<prefix>1, ..." for `count` codes, to put inside IN (...).
std::string CodeListParams(std::string_view prefix, size_t count);
// Binds `codes` to the parameters CodeListParams(prefix, codes.size()) named.
void BindCodeList(TFQuery& query, std::string_view prefix, const std::vector<std::string>& codes);
// Binds integer `keys` the same way.
void BindKeyList(TFQuery& query, std::string_view prefix, const std::vector<int64_t>& keys);

// `keys` cut into consecutive pieces of at most `size`: a statement over a set of keys
// binds a bounded number of them at a time.
template <class Key>
std::vector<std::vector<Key>> Pieces(const std::vector<Key>& keys, size_t size) {
  std::vector<std::vector<Key>> pieces;
  for (size_t at = 0; at < keys.size(); at += size)
    pieces.emplace_back(
        keys.begin() + static_cast<std::ptrdiff_t>(at),
        keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), at + size)));
  return pieces;
}

}  // namespace zoras
