// The characters an XML 1.0 document may hold, and numeric character references to them.
#pragma once

#include <cstddef>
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

// The numeric character reference that starts at doc[at] ("&#"). `end` is past its ';',
// or, for one that no ';' ends, where its letters and digits stop; `allowed` says whether
// it is ended by ';' and names a character IsXmlChar allows. A reader that lets its
// parser decode references checks each one first: parsers decode NUL, surrogates and
// numbers too large for them (wrapped round to an allowed character) without complaint.
struct TCharRefAt {
  size_t end = 0;
  bool allowed = false;
};
TCharRefAt ReadCharRefAt(std::string_view doc, size_t at);

// The tag at doc[at], a '<' that starts no comment, CDATA section or processing
// instruction, stepped over with its quoted attribute values whole: a value may hold '<'
// and '>', which a parser may take as they are, and references, which it decodes. A
// scan for references that took a "<!--" in a value for a comment would miss them.
struct TTagAt {
  // Past its '>'; at a '<' outside quotes, which ends it short (no tag after all: the
  // parser says what is wrong); the size of `doc` when it never ends.
  size_t end = 0;
  size_t attributes = 0;       // its '=' signs outside quoted values
  size_t attribute_bytes = 0;  // from the end of its name to where it ends
  // The first numeric character reference in a quoted value that ReadCharRefAt does not
  // allow; the scan stops there, at its `end`.
  std::optional<size_t> bad_reference;
};
TTagAt ScanTagAt(std::string_view doc, size_t at);

// At a '<' of `doc`: the offset past the comment, CDATA section or processing instruction
// that starts there (the size of `doc` when it is never closed), nullopt when none starts
// there. They hold neither tags nor references, so a scan for either steps over them.
std::optional<size_t> UnparsedSectionEnd(std::string_view doc, size_t at);

}  // namespace zoras
