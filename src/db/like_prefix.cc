/*
 * Computes the bound by decoding the start's last UTF-8 character, adding one to its code point
 * and encoding it again; a character already at U+10FFFF is dropped and the one before it is
 * incremented instead.
 */
#include "db/like_prefix.h"

#include <algorithm>
#include <cstdint>

namespace zoras {

std::optional<TLikePrefixRange> LikePrefixRange(std::string_view pattern) {
  // find_first_of gives npos when no wildcard occurs, so the min keeps the whole pattern.
  const std::string_view start =
      pattern.substr(0, std::min(pattern.find_first_of("%_\\"), pattern.size()));
  std::string text(start);
  while (!text.empty()) {
    size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t length = text.size() - at;
    const size_t announced = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 0;
    // A stray continuation byte or a truncated sequence yields no range.
    if (announced != length) return std::nullopt;
    // Example: 'č' is C4 8D; 0xC4 & 0x1F = 4, (4 << 6) | 0x0D = 0x10D; plus one is 0x10E, encoded
    // C4 8E.
    uint32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t i = at + 1; i < text.size(); ++i)
      code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    text.resize(at);
    ++code;
    // Skips the surrogates, which UTF-8 cannot encode.
    if (code == 0xD800) code = 0xE000;
    if (code > 0x10FFFF) continue;  // the last code point: carry into the one before
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (code >> 18));
      text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return TLikePrefixRange{std::string(start), std::move(text)};
  }
  return std::nullopt;
}

}  // namespace zoras
