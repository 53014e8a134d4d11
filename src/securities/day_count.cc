#include "securities/day_count.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/messages.h"

namespace zoras {
namespace {

// The quarter and half-year lengths count every fourth year as a leap year.
bool QuarterLeap(int year) { return year % 4 == 0; }

int DaysOfYear(int year) { return IsLeapYear(year) ? 366 : 365; }

TDateTime Date(int year, int month, int day) { return TDateTime::Encode(year, month, day); }

}  // namespace

EObresti::EObresti(int code)
    : EZoras(Msg(msg::ecObrestiNotSupported, {std::to_string(code)})), code_(code) {}

double RoundDec(int n, double x) {
  const long double step = 1.0L / std::pow(10.0L, static_cast<long double>(n));
  const long double q = static_cast<long double>(x) / step;
  const long double whole = std::trunc(q);
  const long double fraction = q - whole;
  // A remainder of exactly one half goes toward zero, any other to the nearer step.
  long double r = 0;
  if (fraction > 0.5L) r = 1;
  if (fraction < -0.5L) r = -1;
  return static_cast<double>(step * (whole + r));
}

TDateTime PeriodStart(int p, TDateTime d) {
  const TDateParts parts = d.Decode();
  switch (p) {
    case 1:
      return Date(parts.year, parts.month, 1);
    case 3:
      return Date(parts.year, (parts.month - 1) / 3 * 3 + 1, 1);
    case 6:
      return Date(parts.year, parts.month <= 6 ? 1 : 7, 1);
    case 12:
    case 100:
    case 360:
    case 200:
    case 365:
      return Date(parts.year, 1, 1);
    default:
      throw EObresti(p);
  }
}

int PeriodDays(int p, TDateTime d) {
  const TDateParts parts = d.Decode();
  switch (p) {
    case 1:
      return DaysInMonth(parts.year, parts.month);
    case 3: {
      static constexpr int kQuarter[] = {90, 91, 92, 92};
      const int quarter = (parts.month - 1) / 3;
      return kQuarter[quarter] + (quarter == 0 && QuarterLeap(parts.year) ? 1 : 0);
    }
    case 6:
      if (parts.month <= 6) return QuarterLeap(parts.year) ? 182 : 181;
      return 184;
    case 12:
      if (parts.month <= 2) return DaysOfYear(parts.year);
      return DaysOfYear(d.AddDays(365).Decode().year);
    case 100:
    case 360:
      return 360;
    case 200:
    case 365:
      return 365;
    default:
      throw EObresti(p);
  }
}

int Days30360(TDateTime b, TDateTime c) {
  TDateParts last = b.Decode();
  TDateParts first = c.Decode();
  if (first.day == 31) first.day = 30;
  if (last.day == 31) last.day = 30;
  return (last.year - first.year) * 360 + (last.month - first.month) * 30 + (last.day - first.day) +
         1;
}

double SimpleRate(int p, TDateTime b, TDateTime c, double d) {
  const double length = PeriodDays(p, c);
  const double days = (p == 360 || p == 365)
                          ? Days30360(b, c)
                          : static_cast<double>(b.DatePart().Days() + 1 - c.DatePart().Days());
  return d / 100 * (days / length);
}

double CompoundRate(int p, TDateTime b, TDateTime c, double d) {
  b = b.DatePart();
  c = c.DatePart();
  double periods = 0;
  for (TDateTime h = PeriodStart(p, c); h <= b;) {
    const int length = PeriodDays(p, h);
    TDateTime last = std::min(h.AddDays(length - 1), b);
    double part;
    if (p == 360 || p == 365) {
      part = Days30360(b, c);
      last = b;
    } else {
      // The 360 days of the code 100 from 1 January end on 26 December (25 in a leap year),
      // so for a first day in the last days of December the first period holds none of
      // the days: it adds nothing, not a negative count.
      part = static_cast<double>(std::max<int64_t>(0, last.Days() + 1 - std::max(c, h).Days()));
    }
    periods += part / length;
    h = last.AddDays(1);
  }
  if (periods == 1) return d / 100;
  const double factor = std::pow(1 + d / 100, periods) - 1;
  if (!std::isfinite(factor))
    throw EZoras(Msg(msg::ecErrorValueNotComputable, {"obrestna mera pod -100 %"}));
  return factor;
}

}  // namespace zoras
