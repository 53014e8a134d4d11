/*
 * Formats TDateTime values as ISO text and reads ISO or pattern-shaped date text back. Digits and
 * ParseTimeAt are the shared scanners: ParseIsoDateTime reads the fixed-width date and passes the
 * rest to ParseTimeAt, and ParseIsoTime uses ParseTimeAt alone. ToDateText, IsoDateLiteral and
 * SqliteDateLiteral turn SQL literal text into the forms IsoDate and SqliteDateTimeText produce.
 * Every parser hands the scanned parts to a TDateTime::TryEncode function, so text that scans but
 * names no valid date still fails.
 */
#include "db/sql_dates.h"

#include <cstdio>

#include "base/ascii.h"

namespace zoras {

std::string IsoDate(TDateTime d) {
  const TDateParts p = d.Decode();
  char buf[16];
  // The 16-byte buffer holds the 10-character "YYYY-MM-DD" and its terminator.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
  return buf;
}

std::string IsoTime(TDateTime t) {
  const TDateParts p = t.Decode();
  char buf[16];
  // Milliseconds are written only when nonzero, so whole seconds print as "14:02:11" and 250 ms as
  // "14:02:11.250"; ParseTimeAt reads both forms back.
  if (p.msec != 0) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", p.hour, p.minute, p.second, p.msec);
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  }
  return buf;
}

std::string IsoDateTime(TDateTime dt) { return IsoDate(dt) + " " + IsoTime(dt); }

std::string SqliteDateTimeText(TDateTime dt) {
  return dt.MsOfDay() == 0 ? IsoDate(dt) : IsoDateTime(dt);
}

namespace {

// Reads exactly `n` digits at `*i`.
bool Digits(std::string_view s, size_t* i, size_t n, int* out) {
  // The length is checked first, so a text that is too short fails without reading past its end.
  if (*i + n > s.size()) return false;
  int v = 0;
  for (size_t k = 0; k < n; ++k) {
    const char c = s[*i + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *i += n;
  *out = v;
  return true;
}

bool ParseTimeAt(std::string_view s, size_t i, TDateParts* p) {
  if (!Digits(s, &i, 2, &p->hour) || i >= s.size() || s[i++] != ':' ||
      !Digits(s, &i, 2, &p->minute))
    return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!Digits(s, &i, 2, &p->second)) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      // The first fraction digit counts hundreds of milliseconds: ".25" gives 2*100 + 5*10 = 250.
      // Integer division makes the scale 0 after the third digit, so later digits add nothing.
      int scale = 100;
      const size_t first = i;
      for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        p->msec += (s[i] - '0') * scale;
        scale /= 10;
      }
      // A '.' with no digits after it fails.
      if (i == first) return false;
    }
  }
  // The time must reach the end of the text; trailing characters reject it.
  return i == s.size();
}

}  // namespace

bool ParseIsoDateTime(std::string_view s, TDateTime* out, bool* has_time) {
  TDateParts p;
  size_t i = 0;
  // Fixed widths: "2008-3-5" fails because the month and the day need two digits each.
  if (!Digits(s, &i, 4, &p.year) || i >= s.size() || s[i++] != '-' || !Digits(s, &i, 2, &p.month) ||
      i >= s.size() || s[i++] != '-' || !Digits(s, &i, 2, &p.day))
    return false;
  const bool time = i < s.size();
  // Anything after the day must be ' ' or 'T' and then a full time, so "2008-03-05 " fails because
  // ParseTimeAt finds no hour digits.
  if (time && ((s[i] != ' ' && s[i] != 'T') || !ParseTimeAt(s, i + 1, &p))) return false;
  const auto dt = TDateTime::TryEncode(p);
  // When TryEncode rejects the parts, *out and *has_time are left untouched.
  if (!dt) return false;
  *out = *dt;
  if (has_time != nullptr) *has_time = time;
  return true;
}

bool ParseIsoTime(std::string_view s, TDateTime* out) {
  TDateParts p;
  if (!ParseTimeAt(s, 0, &p)) return false;
  const auto t = TDateTime::TryEncodeTime(p.hour, p.minute, p.second, p.msec);
  if (!t) return false;
  *out = *t;
  return true;
}

bool ToDateText(std::string_view text, std::string_view pattern, std::string* out) {
  TDateParts p{1, 1, 1};
  bool time = false;
  size_t i = 0, k = 0;
  // Reads 1..max digits (exactly `max` when `exact`).
  auto number = [&](size_t max, bool exact, int* v) {
    size_t n = 0;
    *v = 0;
    while (n < max && i < text.size() && text[i] >= '0' && text[i] <= '9') {
      *v = *v * 10 + (text[i++] - '0');
      ++n;
    }
    // yyyy needs all four digits, while mm, dd and the time fields take one or two, so "3/5/2008"
    // with pattern "mm/dd/yyyy" reads month 3 and day 5.
    return exact ? n == max : n > 0;
  };
  auto starts = [&](std::string_view token) {
    if (pattern.size() - k < token.size()) return false;
    return EqualsIgnoreCase(pattern.substr(k, token.size()), token);
  };
  while (k < pattern.size()) {
    bool ok = true;
    if (starts("yyyy")) {
      ok = number(4, true, &p.year), k += 4;
    } else if (starts("mm")) {
      ok = number(2, false, &p.month), k += 2;
    } else if (starts("dd")) {
      ok = number(2, false, &p.day), k += 2;
    } else if (starts("hh24")) {
      ok = number(2, false, &p.hour), k += 4, time = true;
    } else if (starts("hh")) {
      ok = number(2, false, &p.hour), k += 2, time = true;
    } else if (starts("mi")) {
      ok = number(2, false, &p.minute), k += 2, time = true;
    } else if (starts("ss")) {
      ok = number(2, false, &p.second), k += 2, time = true;
    } else {
      // Any other pattern character must equal the next text character exactly, case included.
      ok = i < text.size() && text[i] == pattern[k];
      ++i, ++k;
    }
    if (!ok) return false;
  }
  if (i != text.size()) return false;
  const auto dt = TDateTime::TryEncode(p);
  if (!dt) return false;
  *out = time ? IsoDate(*dt) + " " + IsoTime(*dt) : IsoDate(*dt);
  return true;
}

std::optional<std::string> IsoDateLiteral(std::string_view literal) {
  // 12 characters is the two quotes around the 10-character date.
  if (literal.size() != 12 || literal.front() != '\'' || literal.back() != '\'')
    return std::nullopt;
  const std::string_view body = literal.substr(1, 10);
  const char sep = body[2];
  // The separator fixes the order: '/' means month/day and '.' means day/month, so both
  // '03/05/2008' and '05.03.2008' become '2008-03-05'.
  if ((sep != '/' && sep != '.') || body[5] != sep) return std::nullopt;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (body[i] < '0' || body[i] > '9') return std::nullopt;
  auto number = [&](size_t at, size_t n) {
    int out = 0;
    for (size_t i = at; i < at + n; ++i) out = out * 10 + (body[i] - '0');
    return out;
  };
  const int first = number(0, 2), second = number(3, 2), year = number(6, 4);
  const auto date = sep == '/' ? TDateTime::TryEncodeDate(year, first, second)
                               : TDateTime::TryEncodeDate(year, second, first);
  if (!date) return std::nullopt;
  return "'" + IsoDate(*date) + "'";
}

std::optional<std::string> SqliteDateLiteral(std::string_view literal, bool date_only) {
  // 12 characters is the shortest literal: two quotes around a 10-character date.
  if (literal.size() < 12 || literal.front() != '\'' || literal.back() != '\'') return std::nullopt;
  const std::string_view body = literal.substr(1, literal.size() - 2);
  TDateTime dt;
  if (!ParseIsoDateTime(body, &dt)) return std::nullopt;
  const std::string text = date_only ? IsoDate(dt) : SqliteDateTimeText(dt);
  // A literal already in the canonical form gives nullopt, so a rewrite happens only on change:
  // '2024-01-01 00:00:00' becomes '2024-01-01', and '2024-01-01T10:00' becomes '2024-01-01
  // 10:00:00'.
  if (text == body) return std::nullopt;
  return "'" + text + "'";
}

}  // namespace zoras
