// The portal's transport encoding. A portal document travels as a string that carries
// one character per byte of its UTF-8 text: the character that byte denotes in
// Windows-1250, so that the peer, which works in Windows-1250, gets back the UTF-8 bytes
// by converting the string to its code page. The five byte values Windows-1250 leaves
// undefined (81, 83, 88, 90, 98 hex) travel as the control characters U+0081, U+0083,
// U+0088, U+0090 and U+0098, as Windows itself converts them, so every byte makes the
// round trip. On top of that every '&' of a response travels as "!?~?!".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zoras {

// What every '&' of a response becomes in transport.
inline constexpr std::string_view kPortalAmpersand = "!?~?!";

// The transport form of a response document (UTF-8): every '&' replaced by "!?~?!",
// then every byte above 7F replaced by the UTF-8 form of its Windows-1250 character.
// False (and `out` unspecified) when `document` is not well-formed UTF-8.
bool EncodePortalTransport(std::string_view document, std::string* out);

// What the peer does with a response: every character mapped back to its Windows-1250
// byte, the bytes read as UTF-8, every "!?~?!" turned back into '&'. nullopt when a
// character has no Windows-1250 byte or the bytes are not well-formed UTF-8.
std::optional<std::string> DecodePortalTransport(std::string_view transported);

// The portal's text parameter rule: the characters of `text` (UTF-8), each taken as one
// Windows-1250 byte, read as UTF-8. ASCII text passes unchanged. nullopt when a
// character has no Windows-1250 byte or the bytes are not well-formed UTF-8 (a "č" sent
// as itself, for instance, is the single byte E8).
std::optional<std::string> DecodePortalText(std::string_view text);

// The inverse of DecodePortalText: how the peer writes UTF-8 `text` into a request.
// `text` must be well-formed UTF-8 (else nullopt).
std::optional<std::string> EncodePortalText(std::string_view text);

}  // namespace zoras
