// Interest arithmetic of the coupon engines: the rounding of amounts and the day counts
// that turn a rate for a period into the interest of some of its days.
//
// Every day count here counts both the first and the last day. The period codes
// (KPN.SfObd) are 1 (monthly), 3 (quarterly), 6 (half-yearly), 12 (yearly), 100 and 360
// (a 360-day year), 200 and 365 (a 365-day year); the quarter and half-year lengths take
// every year divisible by 4 as a leap year. Dates count as whole days.
#pragma once

#include <string>

#include "base/datetime.h"
#include "base/errors.h"

namespace zoras {

// An interest period code the day counts do not know: "Izracun obresti podanih na  " +
// code + " mesecev ni podprt !".
class EObresti : public EZoras {
 public:
  explicit EObresti(int code);
  int Code() const { return code_; }

 private:
  int code_;
};

// `x` rounded to `n` decimals: with step 10^-n and q = x / step, step × (trunc(q) + r)
// where r is the fraction of q rounded to the nearer integer and an exact half gives 0
// (so 2,5 → 2 and −2,5 → −2, but 2,51 → 3). Computed in extended precision.
double RoundDec(int n, double x);

// The first day of the period of code `p` that holds `d`. Throws EObresti.
TDateTime PeriodStart(int p, TDateTime d);
// The length in days of the period of code `p` that holds `d` (for code 12 after February:
// the length of the year of the day 365 days later). Throws EObresti.
int PeriodDays(int p, TDateTime d);
// Days from `c` to `b` on a 30/360 basis, both counted: a 31st counts as the 30th.
int Days30360(TDateTime b, TDateTime c);
// The simple interest factor of rate `d` percent (per period of code `p`) for the days
// from `c` to `b`: 30/360 days for the codes 360 and 365, actual days otherwise, over the
// length of the period holding `c`. Throws EObresti.
double SimpleRate(int p, TDateTime b, TDateTime c, double d);
// The compound interest factor of rate `d` percent per period of code `p` for the days
// from `c` to `b`, each period's days over its own length; exactly one whole period gives
// d / 100. Throws EObresti, and EZoras when the factor is not a number (a rate below
// −100 % over part of a period).
double CompoundRate(int p, TDateTime b, TDateTime c, double d);

}  // namespace zoras
