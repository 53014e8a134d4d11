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
    {"&#x9;", "\t"},
    {"&#xA;", "\n"},
    {"&#xD;", "\r"},
    {"&#x20;", " "},
    {"&#65;", "A"},
    {"&#x00041;", "A"},  // leading zeros are allowed
    {"&#xD7FF;", "\xED\x9F\xBF"},
    {"&#55295;", "\xED\x9F\xBF"},  // U+D7FF in decimal
    {"&#xE000;", "\xEE\x80\x80"},
    {"&#xFFFD;", "\xEF\xBF\xBD"},
    {"&#xfffd;", "\xEF\xBF\xBD"},  // hexadecimal digits in either case
    {"&#x10000;", "\xF0\x90\x80\x80"},
    {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
    {"&#1114111;", "\xF4\x8F\xBF\xBF"},  // U+10FFFF in decimal
    {"&#0;", nullptr},
    {"&#x0;", nullptr},
    {"&#x1;", nullptr},
    {"&#x8;", nullptr},
    {"&#8;", nullptr},
    {"&#xB;", nullptr},
    {"&#xC;", nullptr},
    {"&#x1F;", nullptr},
    {"&#xFFFE;", nullptr},
    {"&#xFFFF;", nullptr},
    {"&#65534;", nullptr},  // U+FFFE in decimal
    {"&#xD800;", nullptr},
    {"&#xDFFF;", nullptr},
    {"&#55296;", nullptr},  // U+D800 in decimal
    {"&#x110000;", nullptr},
    {"&#1114112;", nullptr},     // U+110000 in decimal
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
