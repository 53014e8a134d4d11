// The characters an XML 1.0 document may hold, and numeric character references to them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zoras {

// True for a character XML 1.0 allows: tab, LF, CR, U+0020-U+D7FF, U+E000-U+FFFD and
// U+10000-U+10FFFF. Any other one, written or referenced, makes a document malformed.
bool IsXmlChar(uint32_t cp);

// The character a numeric character reference names, given what stands between "&#" and
// ";": decimal digits, or 'x' and hexadecimal digits ("65", "x41"). nullopt for no
// digits, any other character (a sign, an upper-case 'X', a blank), or a character
// IsXmlChar refuses, however many digits it takes to say so.
std::optional<uint32_t> CharRefValue(std::string_view ref);

}  // namespace zoras
