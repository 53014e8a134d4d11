#include "packet/portal_transport.h"

#include <array>
#include <cstdint>

#include "base/codepage.h"
#include "base/utf8.h"

namespace zoras {
namespace {

// The highest code point a Windows-1250 byte denotes (U+2122, the trade mark sign).
constexpr uint32_t kTableEnd = 0x2123;

// Both directions of Windows-1250's upper half, from the system's converter once.
class TCodePage {
 public:
  TCodePage() {
    for (uint32_t b = 0x80; b <= 0xFF; ++b) {
      std::string utf8;
      uint32_t cp = b;  // an undefined byte travels as the C1 control of its value
      if (Windows1250ToUtf8(std::string(1, static_cast<char>(b)), &utf8)) cp = Decode(utf8, 0);
      char_of_[b - 0x80] = cp;
      if (cp < kTableEnd) byte_of_[cp] = static_cast<uint8_t>(b);
    }
  }

  uint32_t CharOf(uint8_t byte) const { return char_of_[byte - 0x80]; }
  // The byte of a character above U+007F; 0 when Windows-1250 has none.
  uint8_t ByteOf(uint32_t cp) const { return cp < kTableEnd ? byte_of_[cp] : 0; }

  // The code point of the well-formed UTF-8 sequence at `at`; `at` moves past it.
  static uint32_t Decode(std::string_view s, size_t at, size_t* next = nullptr) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(at);
    size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t cp = len == 1 ? lead : len == 2 ? lead & 0x1F : len == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (byte(at + i) & 0x3F);
    if (next != nullptr) *next = at + len;
    return cp;
  }

 private:
  std::array<uint32_t, 128> char_of_{};
  std::array<uint8_t, kTableEnd> byte_of_{};
};

const TCodePage& CodePage() {
  static const TCodePage table;
  return table;
}

// Every character of well-formed UTF-8 `text` as its Windows-1250 byte; nullopt for a
// character the code page lacks.
std::optional<std::string> CharsToBytes(std::string_view text) {
  if (!IsValidUtf8(text)) return std::nullopt;
  const TCodePage& page = CodePage();
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      bytes += text[i++];
      continue;
    }
    const uint8_t b = page.ByteOf(TCodePage::Decode(text, i, &i));
    if (b == 0) return std::nullopt;
    bytes += static_cast<char>(b);
  }
  if (!IsValidUtf8(bytes)) return std::nullopt;
  return bytes;
}

// Appends every byte of `bytes` as the UTF-8 form of its Windows-1250 character, with '&'
// as "!?~?!" when `transport_ampersand` is set.
void AppendAsChars(std::string_view bytes, bool transport_ampersand, std::string* out) {
  const TCodePage& page = CodePage();
  out->reserve(out->size() + bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (c == '&' && transport_ampersand)
      *out += kPortalAmpersand;
    else if (b < 0x80)
      *out += c;
    else
      AppendUtf8(page.CharOf(b), out);
  }
}

}  // namespace

bool EncodePortalTransport(std::string_view document, std::string* out) {
  if (!IsValidUtf8(document)) return false;
  out->clear();
  AppendAsChars(document, true, out);
  return true;
}

std::optional<std::string> DecodePortalTransport(std::string_view transported) {
  std::optional<std::string> bytes = CharsToBytes(transported);
  if (!bytes) return std::nullopt;
  std::string out;
  out.reserve(bytes->size());
  for (size_t i = 0; i < bytes->size();) {
    if (std::string_view(*bytes).substr(i, kPortalAmpersand.size()) == kPortalAmpersand) {
      out += '&';
      i += kPortalAmpersand.size();
    } else {
      out += (*bytes)[i++];
    }
  }
  return out;
}

std::optional<std::string> DecodePortalText(std::string_view text) { return CharsToBytes(text); }

std::optional<std::string> EncodePortalText(std::string_view text) {
  if (!IsValidUtf8(text)) return std::nullopt;
  std::string out;
  AppendAsChars(text, false, &out);
  return out;
}

}  // namespace zoras
