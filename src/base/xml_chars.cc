#include "base/xml_chars.h"

namespace zoras {

bool IsXmlChar(uint32_t cp) {
  if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
  return cp <= 0xD7FF || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

std::optional<uint32_t> CharRefValue(std::string_view ref) {
  const bool hex = !ref.empty() && ref.front() == 'x';
  if (hex) ref.remove_prefix(1);
  if (ref.empty()) return std::nullopt;
  uint32_t cp = 0;
  for (const char c : ref) {
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (hex && c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    else
      return std::nullopt;
    // Leading zeros are allowed; past the last character the value cannot come back, so
    // it stays pinned there instead of wrapping round to an allowed one.
    cp = cp * (hex ? 16 : 10) + digit;
    if (cp > 0x10FFFF) cp = 0x110000;
  }
  if (!IsXmlChar(cp)) return std::nullopt;
  return cp;
}

}  // namespace zoras
