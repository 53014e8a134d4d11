// The interest arithmetic of the coupon engines: rounding, the periods of the period codes,
// the 30/360 count and the simple and compound interest factors. Every count includes both
// the first and the last day, and a rate is per period of its code.
#include "securities/day_count.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/error_of.h"

namespace zoras {
namespace {

TDateTime Day(int year, int month, int day) { return TDateTime::Encode(year, month, day); }

std::string Text(TDateTime d) {
  const TDateParts p = d.Decode();
  return std::to_string(p.day) + "." + std::to_string(p.month) + "." + std::to_string(p.year);
}

// Relative tolerance for factors computed by another order of the same operations.
void ExpectClose(double expected, double actual, const std::string& what) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-13 + 1e-16) << what;
}

// --- RoundDec ----------------------------------------------------------------------------

TEST(DayCountRoundDec, HalvesGoTowardZeroAndEverythingElseToTheNearerStep) {
  struct Case {
    int n;
    double x;
    double expected;
  };
  const std::vector<Case> cases = {
      // Whole numbers: an exact half goes toward zero, on either side of zero.
      {0, 2.5, 2},
      {0, -2.5, -2},
      {0, 3.5, 3},
      {0, 0.5, 0},
      {0, -0.5, 0},
      {0, 2.51, 3},
      {0, -2.51, -3},
      {0, 2.49, 2},
      {0, 2, 2},
      // Two decimals: 0,125 and 0,375 are exact binary halves of a cent.
      {2, 0.125, 0.12},
      {2, -0.125, -0.12},
      {2, 0.375, 0.37},
      {2, 0.1251, 0.13},
      {2, 123.456, 123.46},
      {2, -123.456, -123.46},
      {2, 1234.5649, 1234.56},
      {2, 0, 0},
      {2, 1000000000.125, 1000000000.12},
      // The binary value decides, not its decimal text: the double nearest 2,345 lies
      // above the half cent, the one nearest 2,675 below it.
      {2, 2.345, 2.35},
      {2, 2.675, 2.67},
      // Eight decimals, as the index factors are rounded; 2^-9 is an exact half there.
      {8, 0.123456789, 0.12345679},
      {8, -0.123456784, -0.12345678},
      {8, 0.001953125, 0.00195312},
      {8, -0.001953125, -0.00195312},
      {8, 1.0000000151, 1.00000002},
      // Four decimals, as the compounded index-linked interest is rounded.
      {4, 12.345678, 12.3457},
      {4, -12.345638, -12.3456},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(RoundDec(c.n, c.x), c.expected) << "RoundDec(" << c.n << ", " << c.x << ")";
}

// --- Periods -----------------------------------------------------------------------------

TEST(DayCountPeriodStart, IsTheFirstDayOfTheMonthQuarterHalfOrYear) {
  struct Case {
    int p;
    TDateTime d;
    TDateTime expected;
  };
  const std::vector<Case> cases = {
      {1, Day(2024, 2, 15), Day(2024, 2, 1)},   {1, Day(2024, 2, 29), Day(2024, 2, 1)},
      {1, Day(2023, 12, 31), Day(2023, 12, 1)}, {1, Day(2023, 3, 1), Day(2023, 3, 1)},
      {3, Day(2023, 1, 1), Day(2023, 1, 1)},    {3, Day(2024, 2, 29), Day(2024, 1, 1)},
      {3, Day(2023, 3, 31), Day(2023, 1, 1)},   {3, Day(2023, 4, 1), Day(2023, 4, 1)},
      {3, Day(2023, 6, 30), Day(2023, 4, 1)},   {3, Day(2023, 7, 1), Day(2023, 7, 1)},
      {3, Day(2023, 9, 30), Day(2023, 7, 1)},   {3, Day(2023, 10, 1), Day(2023, 10, 1)},
      {3, Day(2023, 12, 31), Day(2023, 10, 1)}, {6, Day(2023, 1, 1), Day(2023, 1, 1)},
      {6, Day(2023, 6, 30), Day(2023, 1, 1)},   {6, Day(2023, 7, 1), Day(2023, 7, 1)},
      {6, Day(2023, 12, 31), Day(2023, 7, 1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PeriodStart(c.p, c.d), c.expected)
        << "PeriodStart(" << c.p << ", " << Text(c.d) << ") = " << Text(PeriodStart(c.p, c.d));
  // The yearly codes all start on 1 January.
  for (int p : {12, 100, 360, 200, 365}) {
    for (TDateTime d : {Day(2023, 1, 1), Day(2024, 2, 29), Day(2024, 3, 1), Day(2023, 12, 31)}) {
      const TDateTime expected = Day(d.Decode().year, 1, 1);
      EXPECT_EQ(PeriodStart(p, d), expected) << "PeriodStart(" << p << ", " << Text(d) << ")";
    }
  }
  // A time of day does not move the start off midnight.
  EXPECT_EQ(PeriodStart(1, TDateTime::Encode(2024, 2, 15, 13, 45)), Day(2024, 2, 1));
  EXPECT_EQ(PeriodStart(12, TDateTime::Encode(2024, 2, 15, 23, 59, 59)), Day(2024, 1, 1));
}

TEST(DayCountPeriodDays, FollowTheCalendarExceptQuarterAndHalfYearLeapYears) {
  struct Case {
    int p;
    TDateTime d;
    int expected;
  };
  const std::vector<Case> cases = {
      // Months follow the calendar, 2100 not being a leap year.
      {1, Day(2023, 1, 31), 31},
      {1, Day(2023, 2, 1), 28},
      {1, Day(2024, 2, 15), 29},
      {1, Day(2000, 2, 1), 29},
      {1, Day(2100, 2, 1), 28},
      {1, Day(2023, 4, 30), 30},
      {1, Day(2023, 12, 31), 31},
      // Quarters: 90 (91 in a leap year), 91, 92, 92; every year divisible by 4 is a leap
      // year here, 2100 included.
      {3, Day(2023, 1, 1), 90},
      {3, Day(2023, 3, 31), 90},
      {3, Day(2024, 2, 29), 91},
      {3, Day(2100, 1, 1), 91},
      {3, Day(2023, 4, 1), 91},
      {3, Day(2024, 6, 30), 91},
      {3, Day(2023, 7, 1), 92},
      {3, Day(2024, 9, 30), 92},
      {3, Day(2023, 10, 1), 92},
      {3, Day(2024, 12, 31), 92},
      // Half-years: 181 (182 in a leap year), 184.
      {6, Day(2023, 1, 1), 181},
      {6, Day(2023, 6, 30), 181},
      {6, Day(2024, 3, 15), 182},
      {6, Day(2100, 6, 30), 182},
      {6, Day(2023, 7, 1), 184},
      {6, Day(2024, 12, 31), 184},
      // Years: in January and February the length of the day's year; from March on the
      // length of the year of the day 365 days later.
      {12, Day(2023, 1, 15), 365},
      {12, Day(2023, 2, 28), 365},
      {12, Day(2024, 1, 1), 366},
      {12, Day(2024, 2, 29), 366},
      {12, Day(2023, 3, 1), 366},  // 365 days later is 29 February 2024
      {12, Day(2023, 3, 2), 366},  // 1 March 2024
      {12, Day(2023, 12, 31), 366},
      {12, Day(2024, 3, 1), 365},  // 1 March 2025
      {12, Day(2024, 12, 31), 365},
      {12, Day(2022, 3, 1), 365},  // 1 March 2023
      {12, Day(2095, 3, 1), 366},
      {12, Day(2099, 3, 1), 365},  // 2100 is no leap year on the calendar
      {12, Day(2100, 1, 15), 365},
      {12, Day(2000, 2, 1), 366},
      // The fixed years.
      {100, Day(2023, 5, 5), 360},
      {100, Day(2024, 2, 29), 360},
      {360, Day(2024, 12, 31), 360},
      {200, Day(2024, 2, 29), 365},
      {200, Day(2023, 5, 5), 365},
      {365, Day(2024, 12, 31), 365},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PeriodDays(c.p, c.d), c.expected) << "PeriodDays(" << c.p << ", " << Text(c.d) << ")";
}

TEST(DayCountPeriodCodes, AnUnknownCodeRaisesEObrestiNamingIt) {
  const TDateTime b = Day(2023, 6, 30);
  const TDateTime c = Day(2023, 1, 1);
  for (int p : {4, 0, -1, 2, 24, 361}) {
    const std::string expected =
        "Izracun obresti podanih na  " + std::to_string(p) + " mesecev ni podprt !";
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"PeriodStart", [&] { PeriodStart(p, c); }},
        {"PeriodDays", [&] { PeriodDays(p, c); }},
        {"SimpleRate", [&] { SimpleRate(p, b, c, 5); }},
        {"CompoundRate", [&] { CompoundRate(p, b, c, 5); }},
    };
    for (const auto& [name, call] : calls) {
      try {
        call();
        ADD_FAILURE() << name << " accepted the code " << p;
      } catch (const EObresti& e) {
        EXPECT_EQ(e.what(), expected) << name;
        EXPECT_EQ(e.Code(), p) << name;
      }
    }
  }
  // The exact text of the code 4, with its two spaces after "na".
  EXPECT_EQ(ErrorOf([] { PeriodDays(4, Day(2023, 1, 1)); }),
            "Izracun obresti podanih na  4 mesecev ni podprt !");
}

// --- Days30360 ---------------------------------------------------------------------------

TEST(DayCountDays30360, CountsBothDaysWithTheThirtyFirstAsTheThirtieth) {
  struct Case {
    TDateTime b, c;
    int expected;
  };
  const std::vector<Case> cases = {
      {Day(2023, 2, 28), Day(2023, 1, 31), 29},
      {Day(2023, 3, 31), Day(2023, 1, 30), 61},
      {Day(2023, 3, 31), Day(2023, 1, 31), 61},
      {Day(2023, 1, 30), Day(2023, 1, 1), 30},
      {Day(2023, 1, 31), Day(2023, 1, 1), 30},
      {Day(2023, 1, 31), Day(2023, 1, 30), 1},
      {Day(2023, 2, 1), Day(2023, 1, 31), 2},
      {Day(2023, 3, 15), Day(2023, 3, 15), 1},
      {Day(2023, 3, 31), Day(2023, 3, 31), 1},
      {Day(2023, 6, 30), Day(2023, 1, 1), 180},
      {Day(2023, 12, 31), Day(2023, 1, 1), 360},
      {Day(2024, 2, 29), Day(2024, 2, 1), 29},
      {Day(2024, 3, 1), Day(2024, 2, 29), 3},
      {Day(2023, 3, 1), Day(2023, 2, 28), 4},
      // Across a year end.
      {Day(2024, 1, 1), Day(2023, 12, 31), 2},
      {Day(2024, 1, 31), Day(2023, 12, 1), 60},
      {Day(2024, 12, 31), Day(2023, 12, 31), 361},
      {Day(2030, 12, 31), Day(1999, 1, 1), 32 * 360},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Days30360(c.b, c.c), c.expected)
        << "Days30360(" << Text(c.b) << ", " << Text(c.c) << ")";
  EXPECT_EQ(Days30360(TDateTime::Encode(2023, 2, 28, 8), TDateTime::Encode(2023, 1, 31, 17)), 29);
}

// --- SimpleRate --------------------------------------------------------------------------

struct RateCase {
  int p;
  TDateTime b, c;
  double d;
  double expected;
};

std::string Describe(const char* name, const RateCase& c) {
  return std::string(name) + "(" + std::to_string(c.p) + ", " + Text(c.b) + ", " + Text(c.c) +
         ", " + std::to_string(c.d) + ")";
}

TEST(DayCountSimpleRate, IsTheRateTimesTheDaysOverTheLengthOfThePeriodOfTheFirstDay) {
  const std::vector<RateCase> cases = {
      // A whole month, and half of a 30-day month.
      {1, Day(2023, 1, 31), Day(2023, 1, 1), 12, 0.12},
      {1, Day(2023, 4, 15), Day(2023, 4, 1), 12, 0.06},
      {1, Day(2024, 2, 29), Day(2024, 2, 1), 12, 0.12},
      {1, Day(2023, 2, 14), Day(2023, 2, 1), 12, 0.06},
      // Past the end of the month the days still go over the first day's month.
      {1, Day(2023, 3, 14), Day(2023, 2, 15), 12, 0.12},
      {1, Day(2023, 1, 31), Day(2023, 1, 1), -5, -0.05},
      // Quarters and half-years, 2100 counting as a leap year.
      {3, Day(2023, 3, 31), Day(2023, 1, 1), 3, 0.03},
      {3, Day(2024, 3, 31), Day(2024, 1, 1), 3, 0.03},
      {3, Day(2100, 3, 31), Day(2100, 1, 1), 3, 0.03 * 90 / 91},
      {3, Day(2023, 12, 31), Day(2023, 10, 1), 3, 0.03},
      {6, Day(2023, 6, 30), Day(2023, 1, 1), 4, 0.04},
      {6, Day(2024, 6, 30), Day(2024, 1, 1), 4, 0.04},
      {6, Day(2023, 12, 31), Day(2023, 7, 1), 4, 0.04},
      {6, Day(2023, 7, 31), Day(2023, 7, 1), 4, 0.04 * 31 / 184},
      // Years: a whole calendar year, and twelve months from March that end on 29 February.
      {12, Day(2023, 12, 31), Day(2023, 1, 1), 5, 0.05},
      {12, Day(2024, 12, 31), Day(2024, 1, 1), 5, 0.05},
      {12, Day(2024, 2, 29), Day(2023, 3, 1), 5, 0.05},
      {12, Day(2023, 3, 31), Day(2023, 3, 1), 5, 0.05 * 31 / 366},
      {12, Day(2024, 1, 31), Day(2024, 1, 1), 5, 0.05 * 31 / 366},
      {12, Day(2024, 3, 31), Day(2024, 3, 1), 5, 0.05 * 31 / 365},
      // Across a year end every day goes over the one length of the first day's period.
      {12, Day(2024, 6, 30), Day(2023, 7, 1), 5, 0.05},
      {12, Day(2025, 1, 31), Day(2024, 12, 1), 5, 0.05 * 62 / 365},
      {12, Day(2024, 1, 31), Day(2023, 2, 1), 5, 0.05 * 365 / 365},
      // 360- and 365-day years: actual days for 100 and 200, 30/360 days for 360 and 365.
      {100, Day(2023, 12, 31), Day(2023, 1, 1), 6, 0.06 * 365 / 360},
      {100, Day(2024, 12, 31), Day(2024, 1, 1), 6, 0.06 * 366 / 360},
      {100, Day(2024, 3, 1), Day(2024, 2, 1), 6, 0.06 * 30 / 360},
      {200, Day(2023, 12, 31), Day(2023, 1, 1), 6, 0.06},
      {200, Day(2024, 12, 31), Day(2024, 1, 1), 6, 0.06 * 366 / 365},
      {200, Day(2023, 3, 15), Day(2023, 3, 15), 3.65, 0.0001},
      {360, Day(2024, 12, 31), Day(2024, 1, 1), 6, 0.06},
      {360, Day(2024, 2, 29), Day(2024, 2, 1), 6, 0.06 * 29 / 360},
      {360, Day(2023, 2, 28), Day(2023, 1, 31), 6, 0.06 * 29 / 360},
      {360, Day(2024, 1, 31), Day(2023, 12, 1), 6, 0.06 * 60 / 360},
      {365, Day(2024, 12, 31), Day(2024, 1, 1), 6, 0.06 * 360 / 365},
      {365, Day(2023, 3, 31), Day(2023, 1, 30), 6, 0.06 * 61 / 365},
  };
  for (const RateCase& c : cases)
    ExpectClose(c.expected, SimpleRate(c.p, c.b, c.c, c.d), Describe("SimpleRate", c));
  // Times of day are ignored.
  EXPECT_DOUBLE_EQ(
      SimpleRate(1, TDateTime::Encode(2023, 4, 15, 23, 59), TDateTime::Encode(2023, 4, 1, 12), 12),
      0.06);
}

// --- CompoundRate ------------------------------------------------------------------------

double Compound(double d, double periods) { return std::pow(1 + d / 100, periods) - 1; }

TEST(DayCountCompoundRate, CompoundsEachPeriodsDaysOverItsOwnLength) {
  const std::vector<RateCase> cases = {
      // Monthly: a whole month, half of a 30-day month, two months, parts of two months.
      {1, Day(2023, 1, 31), Day(2023, 1, 1), 12, 0.12},
      {1, Day(2023, 2, 28), Day(2023, 2, 1), 12, 0.12},
      {1, Day(2024, 2, 29), Day(2024, 2, 1), 12, 0.12},
      {1, Day(2023, 4, 15), Day(2023, 4, 1), 12, std::sqrt(1.12) - 1},
      {1, Day(2023, 2, 28), Day(2023, 1, 1), 12, 1.12 * 1.12 - 1},
      {1, Day(2023, 2, 15), Day(2023, 1, 16), 12, Compound(12, 16.0 / 31 + 15.0 / 28)},
      {1, Day(2024, 1, 15), Day(2023, 12, 17), 12, Compound(12, 15.0 / 31 + 15.0 / 31)},
      // Quarterly and half-yearly, by the lengths of their own periods.
      {3, Day(2024, 3, 31), Day(2024, 1, 1), 3, 0.03},
      {3, Day(2023, 5, 15), Day(2023, 2, 15), 3, Compound(3, 45.0 / 90 + 45.0 / 91)},
      {3, Day(2024, 1, 31), Day(2023, 12, 1), 3, Compound(3, 31.0 / 92 + 31.0 / 91)},
      {6, Day(2023, 12, 31), Day(2023, 7, 1), 4, 0.04},
      {6, Day(2024, 7, 31), Day(2024, 6, 1), 4, Compound(4, 30.0 / 182 + 31.0 / 184)},
      {6, Day(2024, 12, 31), Day(2023, 1, 1), 4, Compound(4, 4)},
      // Yearly: whole years; across a year end and a leap year, split by calendar years.
      {12, Day(2023, 12, 31), Day(2023, 1, 1), 5, 0.05},
      {12, Day(2024, 12, 31), Day(2024, 1, 1), 5, 0.05},
      {12, Day(2024, 6, 30), Day(2023, 7, 1), 5, Compound(5, 184.0 / 365 + 182.0 / 366)},
      {12, Day(2025, 2, 28), Day(2024, 3, 1), 5, Compound(5, 306.0 / 366 + 59.0 / 365)},
      {12, Day(2023, 3, 31), Day(2023, 3, 1), 5, Compound(5, 31.0 / 365)},
      {12, Day(2025, 12, 31), Day(2023, 1, 1), 5, Compound(5, 3)},
      // Actual days over 360 or 365; 30/360 days for the codes 360 and 365.
      {100, Day(2023, 12, 26), Day(2023, 1, 1), 6, 0.06},
      {100, Day(2023, 12, 31), Day(2023, 1, 1), 6, Compound(6, 365.0 / 360)},
      {100, Day(2024, 6, 30), Day(2023, 7, 1), 6, Compound(6, 366.0 / 360)},
      // The 360 days from 1 January end on 26 December (25 in a leap year): a first day
      // after that lies in the next 360 days, and the period before it holds none of its days.
      {100, Day(2023, 12, 30), Day(2023, 12, 30), 6, Compound(6, 1.0 / 360)},
      {100, Day(2024, 1, 5), Day(2023, 12, 28), 6, Compound(6, 9.0 / 360)},
      {100, Day(2024, 12, 31), Day(2024, 12, 26), 6, Compound(6, 6.0 / 360)},
      {100, Day(2025, 12, 26), Day(2024, 12, 27), 6, Compound(6, 365.0 / 360)},
      {200, Day(2023, 12, 31), Day(2023, 1, 1), 6, 0.06},
      {200, Day(2024, 12, 31), Day(2024, 1, 1), 6, Compound(6, 366.0 / 365)},
      {200, Day(2025, 1, 2), Day(2024, 12, 31), 6, Compound(6, 3.0 / 365)},
      {360, Day(2023, 12, 31), Day(2023, 1, 1), 6, 0.06},
      {360, Day(2023, 2, 28), Day(2023, 1, 31), 6, Compound(6, 29.0 / 360)},
      {360, Day(2024, 1, 31), Day(2023, 12, 1), 6, Compound(6, 60.0 / 360)},
      {365, Day(2023, 12, 31), Day(2023, 1, 1), 6, Compound(6, 360.0 / 365)},
      // Negative rates above −100 %.
      {1, Day(2023, 4, 15), Day(2023, 4, 1), -19, std::sqrt(0.81) - 1},
      {12, Day(2023, 12, 31), Day(2023, 1, 1), -150, -1.5},
      {1, Day(2023, 4, 15), Day(2023, 4, 1), -100, -1},
  };
  for (const RateCase& c : cases)
    ExpectClose(c.expected, CompoundRate(c.p, c.b, c.c, c.d), Describe("CompoundRate", c));
  EXPECT_DOUBLE_EQ(CompoundRate(1, TDateTime::Encode(2023, 4, 15, 23, 59),
                                TDateTime::Encode(2023, 4, 1, 12), 12),
                   std::sqrt(1.12) - 1);
}

// Exactly one whole period gives the rate itself, not a power that rounds near it.
TEST(DayCountCompoundRate, OneWholePeriodGivesExactlyTheRate) {
  struct Case {
    int p;
    TDateTime b, c;
  };
  const std::vector<Case> cases = {
      {1, Day(2023, 1, 31), Day(2023, 1, 1)},    {1, Day(2024, 2, 29), Day(2024, 2, 1)},
      {3, Day(2023, 6, 30), Day(2023, 4, 1)},    {6, Day(2024, 6, 30), Day(2024, 1, 1)},
      {12, Day(2023, 12, 31), Day(2023, 1, 1)},  {100, Day(2024, 12, 25), Day(2024, 1, 1)},
      {200, Day(2023, 12, 31), Day(2023, 1, 1)}, {360, Day(2024, 12, 31), Day(2024, 1, 1)},
  };
  for (double d : {0.1, 3.7, 12.0}) {
    for (const Case& c : cases)
      EXPECT_EQ(CompoundRate(c.p, c.b, c.c, d), d / 100)
          << c.p << ": " << Text(c.c) << " to " << Text(c.b) << " at " << d;
  }
}

// The periods of consecutive spans add up, so their factors multiply.
TEST(DayCountCompoundRate, ConsecutiveSpansMultiply) {
  const TDateTime first = Day(2023, 1, 17);
  const TDateTime last = Day(2025, 3, 3);
  for (int p : {1, 3, 6, 12, 100, 200}) {
    const double whole = 1 + CompoundRate(p, last, first, 7.5);
    for (TDateTime split : {Day(2023, 1, 31), Day(2023, 2, 28), Day(2023, 12, 31), Day(2024, 2, 29),
                            Day(2024, 7, 15), Day(2025, 3, 2)}) {
      const double parts = (1 + CompoundRate(p, split, first, 7.5)) *
                           (1 + CompoundRate(p, last, split.AddDays(1), 7.5));
      ExpectClose(whole, parts, std::to_string(p) + " split after " + Text(split));
    }
  }
}

TEST(DayCountCompoundRate, ARateBelowMinusHundredPercentOverPartOfAPeriodIsAClearError) {
  struct Case {
    int p;
    TDateTime b, c;
    double d;
  };
  const std::vector<Case> cases = {
      {1, Day(2023, 4, 15), Day(2023, 4, 1), -150},
      {12, Day(2023, 6, 30), Day(2023, 1, 1), -100.01},
      {3, Day(2023, 5, 15), Day(2023, 2, 15), -250},
      {360, Day(2023, 2, 28), Day(2023, 1, 31), -101},
  };
  for (const Case& c : cases) {
    try {
      const double factor = CompoundRate(c.p, c.b, c.c, c.d);
      ADD_FAILURE() << "code " << c.p << " at " << c.d << " gave " << factor;
    } catch (const EObresti&) {
      ADD_FAILURE() << "code " << c.p << " at " << c.d << " raised EObresti";
    } catch (const EZoras& e) {
      EXPECT_EQ(std::string(e.what()), "Vrednosti ni mogoče izračunati: obrestna mera pod -100 %.")
          << "code " << c.p << " at " << c.d;
    }
  }
}

}  // namespace
}  // namespace zoras
