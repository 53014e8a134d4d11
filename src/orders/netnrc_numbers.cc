// The text forms of the numbers an order shows: figures in the server's separators and a
// lot count in Slovenian words.
#include "orders/netnrc.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/regional.h"

namespace zoras {
namespace {

// Index 0 is empty, so a zero units or hundreds digit adds nothing. Indexes 1 to 9 are the digit
// words that the tens, hundreds and larger groups are built from.
const char* const kDigits[] = {"",    "ena",  "dva",   "tri",  "štiri",
                               "pet", "šest", "sedem", "osem", "devet"};

// Picks a count's ending by its last two digits. Remainders 1 to 4 have fixed endings and any
// other takes `otherwise`: 103 gives 3, so "e", while 113 gives 13, so `otherwise`.
std::string Ending(int64_t count, std::string_view otherwise) {
  switch (count % 100) {
    case 1:
      return "a";
    case 2:
      return "i";
    case 3:
    case 4:
      return "e";
    default:
      return std::string(otherwise);
  }
}

// The words of 0 to 999 ("" for 0).
std::string BelowThousand(int64_t n) {
  std::string out;
  const int64_t hundreds = n / 100;
  const int64_t rest = n % 100;
  if (hundreds == 1) {
    out += "sto";
  } else if (hundreds == 2) {
    out += "dvesto";
  } else if (hundreds > 0) {
    out += std::string(kDigits[hundreds]) + "sto";
  }
  // Worked example: 345 gives hundreds 3, so "tristo", and rest 45 gives "pet" + "in" +
  // "štirideset", so "tristopetinštirideset".
  if (rest == 1) {
    out += "en";
  } else if (rest == 10) {
    out += "deset";
  } else if (rest == 11) {
    out += "enajst";
  } else if (rest == 20) {
    out += "dvajset";
  } else if (rest > 0) {
    const int64_t tens = rest / 10;
    const int64_t unit = rest % 10;
    out += kDigits[unit];
    // 15 gives "pet" + "najst", 21 gives "ena" + "indvajset", and 30 adds the empty unit word and
    // no "in", so "trideset".
    if (tens == 1) {
      out += "najst";
    } else if (tens == 2) {
      out += "indvajset";
    } else if (tens >= 3) {
      if (unit != 0) out += "in";
      out += std::string(kDigits[tens]) + "deset";
    }
  }
  return out;
}

// The words of a whole number above 0.
std::string Words(int64_t n) {
  std::string out;
  // Everything from 10^9 up goes into `billions`, so a very large count recurses through Words for
  // its own group words.
  const int64_t billions = n / 1000000000;
  const int64_t millions = n / 1000000 % 1000;
  const int64_t thousands = n / 1000 % 1000;
  if (billions == 1) {
    out += "miljarda";
  } else if (billions == 2) {
    out += "dvemiljardi";
  } else if (billions > 0) {
    // 3 gives "tri" + "miljard" + "e". 5 falls to the empty default, so "petmiljard".
    out += Words(billions) + "miljard" + Ending(billions, "");
  }
  if (millions == 1) {
    out += "miljon";
  } else if (millions == 2) {
    out += "dvamiljona";
  } else if (millions > 0) {
    out += Words(millions) + "miljon" + Ending(millions, "ov");
  }
  if (thousands == 1) {
    out += "tisoč";
  } else if (thousands > 0) {
    out += Words(thousands) + "tisoč";
  }
  // A zero last group adds nothing, since BelowThousand(0) is empty.
  return out + BelowThousand(n % 1000);
}

}  // namespace

std::string NumberInWords(int64_t n) {
  // Handled here because Words writes nothing for 0.
  if (n == 0) return "nič";
  // The lowest number has no positive counterpart; a lot count never comes near it.
  if (n < 0) return "minus " + Words(n == INT64_MIN ? INT64_MAX : -n);
  return Words(n);
}

// Worked example: -1234.5 with `min_decimals` 2 prints "1234.50000000", the fraction is trimmed to
// "50", and the whole part is grouped. The result is "-1", separator, "234", decimal separator,
// "50". At most eight decimals are ever kept.
std::string FormatOrderNumber(double value, int min_decimals) {
  // NaN and the infinities have no digits to group, so they are formatted whole.
  if (!std::isfinite(value)) return regional::FormatFloat(value);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.8f", std::fabs(value));
  std::string digits(buffer);
  const size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction = digits.substr(point + 1);
  while (fraction.size() > static_cast<size_t>(min_decimals) && fraction.back() == '0') {
    fraction.pop_back();
  }
  // No digit is required before the separator: a whole part of 0 is not written.
  if (whole == "0") whole.clear();
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    // The separator goes before each digit that leaves a multiple of three digits after it.
    // "1234567" gets separators before indexes 1 and 4.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += regional::kThousandSeparator;
    grouped += whole[i];
  }
  std::string out;
  // The sign is written only when something else is. -0.0, or a tiny negative that prints as all
  // zeros with `min_decimals` 0, yields "" rather than "-".
  if (std::signbit(value) && (!grouped.empty() || !fraction.empty())) out += '-';
  out += grouped;
  if (!fraction.empty()) {
    out += regional::kDecimalSeparator;
    out += fraction;
  }
  return out;
}

}  // namespace zoras
