// Keys that the order screens pass as text: a text that is no whole number names no row.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/regional.h"

namespace zoras {

// `text` as an integer key; 0 for a text that is empty or no whole number.
inline int64_t KeyOrZero(std::string_view text) {
  int64_t value = 0;
  return regional::TryParseInt(text, &value) ? value : 0;
}

}  // namespace zoras
