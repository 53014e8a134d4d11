// Numeric character references with what each must read as: the UTF-8 of the character,
// or nullptr when XML does not allow the character (or the reference is malformed) and
// the document holding it must be refused. One table for every reader that decodes them.
#pragma once

namespace zoras::testing {

struct TCharRefCase {
  const char* ref;
  const char* utf8;  // nullptr: refused
};

inline constexpr TCharRefCase kCharRefCases[] = {
    {"&#9;", "\t"},
    {"&#xA;", "\n"},
    {"&#xD;", "\r"},
    {"&#x20;", " "},
    {"&#65;", "A"},
    {"&#x00041;", "A"},  // leading zeros are allowed
    {"&#xD7FF;", "\xED\x9F\xBF"},
    {"&#xE000;", "\xEE\x80\x80"},
    {"&#xFFFD;", "\xEF\xBF\xBD"},
    {"&#x10000;", "\xF0\x90\x80\x80"},
    {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
    {"&#0;", nullptr},
    {"&#x0;", nullptr},
    {"&#x1;", nullptr},
    {"&#x8;", nullptr},
    {"&#xB;", nullptr},
    {"&#xC;", nullptr},
    {"&#x1F;", nullptr},
    {"&#xFFFE;", nullptr},
    {"&#xFFFF;", nullptr},
    {"&#xD800;", nullptr},
    {"&#xDFFF;", nullptr},
    {"&#55296;", nullptr},  // U+D800 in decimal
    {"&#x110000;", nullptr},
    {"&#x100000041;", nullptr},  // wraps round to 'A' in 32 bits
    {"&#4294967361;", nullptr},  // the same in decimal
    {"&#99999999999999999999;", nullptr},
    {"&#;", nullptr},
    {"&#x;", nullptr},
    {"&#X41;", nullptr},  // the x is lower case only
    {"&#+65;", nullptr},
    {"&#-1;", nullptr},
    {"&#6 5;", nullptr},
};

}  // namespace zoras::testing
