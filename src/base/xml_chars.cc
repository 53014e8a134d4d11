/*
 * Tells which code points XML 1.0 allows and checks numeric character references by byte offset in
 * a raw document. ReadCharRefAt delimits a reference and passes its digits to CharRefValue, which
 * applies IsXmlChar. ScanTagAt checks each reference inside a quoted attribute value, and
 * UnparsedSectionEnd lets a scan step over sections where neither tags nor references count.
 */
#include "base/xml_chars.h"

#include <algorithm>
#include <cctype>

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
    // A pinned 0x110000 times 16 plus 15 still fits in 32 bits, so no later digit can wrap it
    // back; e.g. "x11000000000" stays refused.
    if (cp > 0x10FFFF) cp = 0x110000;
  }
  if (!IsXmlChar(cp)) return std::nullopt;
  return cp;
}

TCharRefAt ReadCharRefAt(std::string_view doc, size_t at) {
  // at+2 steps over "&#". Letters pass this scan, so "&#1g;" reaches CharRefValue and is refused
  // there. Example: "&#65;" at 0 gives end 5 and allowed.
  size_t end = at + 2;
  while (end < doc.size() && std::isalnum(static_cast<unsigned char>(doc[end]))) ++end;
  if (end == doc.size() || doc[end] != ';') return {end, false};
  return {end + 1, CharRefValue(doc.substr(at + 2, end - at - 2)).has_value()};
}

TTagAt ScanTagAt(std::string_view doc, size_t at) {
  const size_t n = doc.size();
  TTagAt tag;
  size_t i = at + 1;
  // End tags and declarations are stepped to the next '>' without regard to quotes.
  if (i < n && (doc[i] == '/' || doc[i] == '!')) {
    const size_t gt = doc.find('>', i);
    tag.end = gt == std::string_view::npos ? n : gt + 1;
    return tag;
  }
  const auto ends_name = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/' || c == '<';
  };
  while (i < n && !ends_name(doc[i])) ++i;
  const size_t attributes_from = i;
  while (i < n && doc[i] != '>' && doc[i] != '<') {
    const char c = doc[i];
    if (c == '"' || c == '\'') {
      for (++i; i < n && doc[i] != c;) {
        if (doc[i] != '&' || i + 1 == n || doc[i + 1] != '#') {
          ++i;
          continue;
        }
        const TCharRefAt ref = ReadCharRefAt(doc, i);
        if (!ref.allowed) {
          tag.bad_reference = i;
          tag.end = ref.end;
          tag.attribute_bytes = ref.end - attributes_from;
          return tag;
        }
        i = ref.end;
      }
      // Steps past the closing quote, or stays at n when the value is never closed.
      i = std::min(i + 1, n);
      continue;
    }
    if (c == '=') ++tag.attributes;
    ++i;
  }
  tag.attribute_bytes = i - attributes_from;
  // A tag cut short by '<' ends at that '<' rather than past it.
  tag.end = i < n && doc[i] == '>' ? i + 1 : i;
  return tag;
}

std::optional<size_t> UnparsedSectionEnd(std::string_view doc, size_t at) {
  static constexpr std::string_view kSections[][2] = {
      {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  const std::string_view rest = doc.substr(at);
  for (const auto& [open, close] : kSections) {
    if (!rest.starts_with(open)) continue;
    // The close is sought only after the opener, so "<!-->" is not closed by its own dashes.
    const size_t end = doc.find(close, at + open.size());
    return end == std::string_view::npos ? doc.size() : end + close.size();
  }
  return std::nullopt;
}

}  // namespace zoras
