// Cross-check of the day counts against an independent implementation of the market
// conventions, QuantLib: over thousands of date pairs from 1999 to 2030 (month ends, 31sts,
// 28 and 29 February), our counts and interest factors must equal QuantLib's where our
// rule is a standard convention. Where our rule is not one, a test asserts the known
// difference, so that the departure shows here instead of hiding in a tolerance.
//
// Our counts include both the first and the last day: the days from c to b are QuantLib's
// half-open [c, b + 1).
#include <gtest/gtest.h>

#include <ql/compounding.hpp>
#include <ql/interestrate.hpp>
#include <ql/time/date.hpp>
#include <ql/time/daycounters/actual360.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#include <ql/time/daycounters/actualactual.hpp>
#include <ql/time/daycounters/thirty360.hpp>
#include <ql/time/daycounters/thirty365.hpp>
#include <ql/time/frequency.hpp>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "securities/day_count.h"

namespace zoras {
namespace {

namespace ql = QuantLib;

TDateTime Day(int year, int month, int day) { return TDateTime::Encode(year, month, day); }

ql::Date Ql(TDateTime d) {
  const TDateParts p = d.Decode();
  return ql::Date(p.day, static_cast<ql::Month>(p.month), p.year);
}

std::string Text(TDateTime d) {
  const TDateParts p = d.Decode();
  return std::to_string(p.day) + "." + std::to_string(p.month) + "." + std::to_string(p.year);
}

struct Span {
  TDateTime c;  // first day
  TDateTime b;  // last day
};

std::string Text(const Span& s) { return Text(s.c) + " to " + Text(s.b); }

// Every 1st, 15th, 28th, 29th, 30th and 31st of every month from 1999 to 2030: all month
// ends, all 31sts and every 28 and 29 February.
const std::vector<TDateTime>& Days() {
  static const std::vector<TDateTime> days = [] {
    std::vector<TDateTime> out;
    for (int year = 1999; year <= 2030; ++year)
      for (int month = 1; month <= 12; ++month)
        for (int day : {1, 15, 28, 29, 30, 31})
          if (auto d = TDateTime::TryEncodeDate(year, month, day)) out.push_back(*d);
    return out;
  }();
  return days;
}

// Pairs of those days from the same day up to about three years apart, and a day with
// spans of the lengths of the periods around it (a month, a quarter, a half-year, a year,
// each a day short and a day over), chosen deterministically.
const std::vector<Span>& Spans() {
  static const std::vector<Span> spans = [] {
    const std::vector<TDateTime>& days = Days();
    std::vector<Span> out;
    uint32_t seed = 26;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    for (size_t i = 0; i < days.size(); i += 3) {
      for (size_t k : {0, 1, 2, 5, 11, 29, 67}) {
        const size_t j = i + k + next() % 3;
        if (j < days.size()) out.push_back({days[i], days[j]});
      }
      for (int length : {27, 28, 29, 30, 31, 89, 90, 91, 92, 181, 182, 183, 184, 364, 365, 366})
        if (next() % 4 == 0) out.push_back({days[i], days[i].AddDays(length - 1 + next() % 3)});
      // Up to three years.
      out.push_back({days[i], days[i].AddDays(next() % 1100)});
    }
    return out;
  }();
  return spans;
}

constexpr double kRates[] = {0.5, 3.25, 7, 15, -2};

// QuantLib's interest of rate d percent over our days from c to b.
double QlInterest(double d, const ql::DayCounter& dc, ql::Compounding comp, const Span& s,
                  ql::Frequency freq = ql::Annual) {
  return ql::InterestRate(d / 100, dc, comp, freq).compoundFactor(Ql(s.c), Ql(s.b) + 1) - 1;
}

// Equal within 1e-12 relative; the 1e-15 covers the last bit of a factor near 1 that both
// sides subtract 1 from.
bool Near(double ours, double theirs) {
  return std::fabs(ours - theirs) <= 1e-12 * std::fabs(theirs) + 1e-15;
}

// Collects the pairs that disagree and reports the first few, with their count.
class Mismatches {
 public:
  explicit Mismatches(std::string what) : what_(std::move(what)) {}
  ~Mismatches() {
    EXPECT_EQ(count_, 0) << count_ << " of " << checked_ << " " << what_ << " differ:\n"
                         << first_.str();
  }
  template <typename T>
  void Check(bool equal, const Span& s, T ours, T theirs, double d = 0) {
    ++checked_;
    if (equal) return;
    if (count_++ < 10)
      first_ << "  " << Text(s) << " at " << d << ": ours " << ours << ", QuantLib " << theirs
             << "\n";
  }

 private:
  std::string what_;
  int count_ = 0;
  int checked_ = 0;
  std::ostringstream first_;
};

TEST(DayCountCrosscheck, ThePairsCoverMonthEndsThirtyFirstsAndLeapDays) {
  int feb29 = 0, thirty_firsts = 0, feb28_ends = 0, across_years = 0;
  for (const Span& s : Spans()) {
    ASSERT_LE(s.c, s.b) << Text(s);
    const TDateParts c = s.c.Decode(), b = s.b.Decode();
    feb29 += (c.month == 2 && c.day == 29) || (b.month == 2 && b.day == 29);
    thirty_firsts += c.day == 31 || b.day == 31;
    feb28_ends += b.month == 2 && b.day == 28;
    across_years += c.year != b.year;
  }
  EXPECT_GT(Spans().size(), 2000u);
  EXPECT_GT(feb29, 20);
  EXPECT_GT(thirty_firsts, 200);
  EXPECT_GT(feb28_ends, 20);
  EXPECT_GT(across_years, 500);
}

// --- Where our rules are the standard conventions ----------------------------------------

// 30/360 with a 31st read as the 30th at either end is the European 30/360 (30E/360).
TEST(DayCountCrosscheck, Days30360IsThirty360EuropeanCountingBothDays) {
  const ql::Thirty360 dc(ql::Thirty360::European);
  Mismatches m("30/360 counts");
  for (const Span& s : Spans()) {
    const int ours = Days30360(s.b, s.c);
    const auto theirs = dc.dayCount(Ql(s.c), Ql(s.b)) + 1;
    m.Check(ours == theirs, s, static_cast<long>(ours), static_cast<long>(theirs));
  }
}

// A yearly rate compounds by calendar years, each year's days over that year's length:
// Actual/Actual ISDA with annual compounding.
TEST(DayCountCrosscheck, YearlyCompoundRateIsActualActualIsdaCompoundedAnnually) {
  const ql::ActualActual dc(ql::ActualActual::ISDA);
  Mismatches m("yearly compound factors");
  for (double d : kRates)
    for (const Span& s : Spans()) {
      const double ours = CompoundRate(12, s.b, s.c, d);
      const double theirs = QlInterest(d, dc, ql::Compounded, s);
      m.Check(Near(ours, theirs), s, ours, theirs, d);
    }
}

// The codes 100 and 200 take actual days over a year of 360 or 365 days, simple or
// compounded once per such year.
TEST(DayCountCrosscheck, ActualDayCodesAreActual360AndActual365Fixed) {
  struct Code {
    int p;
    ql::DayCounter dc;
  };
  for (const Code& code : {Code{100, ql::Actual360()}, Code{200, ql::Actual365Fixed()}}) {
    Mismatches simple("simple factors of the code " + std::to_string(code.p));
    Mismatches compound("compound factors of the code " + std::to_string(code.p));
    for (double d : kRates)
      for (const Span& s : Spans()) {
        const double ours_simple = SimpleRate(code.p, s.b, s.c, d);
        const double theirs_simple = QlInterest(d, code.dc, ql::Simple, s);
        simple.Check(Near(ours_simple, theirs_simple), s, ours_simple, theirs_simple, d);
        const double ours_compound = CompoundRate(code.p, s.b, s.c, d);
        const double theirs_compound = QlInterest(d, code.dc, ql::Compounded, s);
        compound.Check(Near(ours_compound, theirs_compound), s, ours_compound, theirs_compound, d);
      }
  }
}

// The code 360 takes the 30E/360 days, the first and the last one counted, over 360.
TEST(DayCountCrosscheck, Code360IsThirty360EuropeanCountingBothDays) {
  const ql::Thirty360 dc(ql::Thirty360::European);
  Mismatches simple("simple factors of the code 360");
  Mismatches compound("compound factors of the code 360");
  for (double d : kRates)
    for (const Span& s : Spans()) {
      const double t = (dc.dayCount(Ql(s.c), Ql(s.b)) + 1) / 360.0;
      const ql::InterestRate simple_rate(d / 100, dc, ql::Simple, ql::Annual);
      const ql::InterestRate compound_rate(d / 100, dc, ql::Compounded, ql::Annual);
      const double ours_simple = SimpleRate(360, s.b, s.c, d);
      const double theirs_simple = simple_rate.compoundFactor(t) - 1;
      simple.Check(Near(ours_simple, theirs_simple), s, ours_simple, theirs_simple, d);
      const double ours_compound = CompoundRate(360, s.b, s.c, d);
      const double theirs_compound = compound_rate.compoundFactor(t) - 1;
      compound.Check(Near(ours_compound, theirs_compound), s, ours_compound, theirs_compound, d);
    }
}

// --- Where our rules are not the standard conventions ------------------------------------

// Inclusive counts. Every count here includes the last day, because a coupon's accrual
// runs to the end of the valuation day: one day from c to c is a day of interest, where
// QuantLib's half-open periods give none. For actual days that is just QuantLib's period
// one day longer (the cross-checks above use [c, b + 1)). For 30/360 it is not: we add one
// day to the 30/360 count of [c, b], which is not the 30/360 count of [c, b + 1) when b is
// the 30th of a 31-day month (one day less there) or the last day of February (two days
// more there after 28 February, one after 29 February).
TEST(DayCountDeparture, CountsIncludeTheLastDay) {
  const TDateTime day = Day(2023, 3, 15);
  EXPECT_DOUBLE_EQ(SimpleRate(100, day, day, 3.6), 0.036 / 360);
  EXPECT_EQ(QlInterest(3.6, ql::Actual360(), ql::Simple, {day, day.AddDays(-1)}), 0);
  EXPECT_EQ(Days30360(day, day), 1);
  EXPECT_EQ(ql::Thirty360(ql::Thirty360::European).dayCount(Ql(day), Ql(day)), 0);

  struct Case {
    TDateTime c, b;
    int ours;         // Days30360(b, c)
    int shifted_end;  // QuantLib 30E/360 over [c, b + 1)
  };
  const std::vector<Case> cases = {
      {Day(2023, 1, 1), Day(2023, 1, 30), 30, 29},  // b + 1 is the 31st, read as the 30th
      {Day(2023, 1, 1), Day(2023, 2, 28), 58, 60},   {Day(2024, 1, 1), Day(2024, 2, 29), 59, 60},
      {Day(2023, 1, 1), Day(2023, 4, 30), 120, 120},  // agree: b + 1 is 1 May
      {Day(2023, 1, 1), Day(2023, 1, 31), 30, 30},
  };
  const ql::Thirty360 dc(ql::Thirty360::European);
  for (const Case& c : cases) {
    EXPECT_EQ(Days30360(c.b, c.c), c.ours) << Text(Span{c.c, c.b});
    EXPECT_EQ(dc.dayCount(Ql(c.c), Ql(c.b) + 1), c.shifted_end) << Text(Span{c.c, c.b});
  }
  // Over all pairs, the two differ exactly on those last days.
  Mismatches m("30/360 counts of [c, b + 1) against the rule for the last day");
  for (const Span& s : Spans()) {
    const TDateParts b = s.b.Decode();
    int expected = 0;
    if (b.day == 30 && DaysInMonth(b.year, b.month) == 31) expected = -1;
    if (b.month == 2 && b.day == DaysInMonth(b.year, 2)) expected = 30 - b.day;
    const auto difference = dc.dayCount(Ql(s.c), Ql(s.b) + 1) - Days30360(s.b, s.c);
    m.Check(difference == expected, s, static_cast<long>(expected), static_cast<long>(difference));
  }
}

// A simple yearly rate divides all the days by one year length: the length of the first
// day's year for a first day in January or February, else the length of the year of the
// day 365 days later, so that the twelve months from the first day count as one year.
// Actual/Actual ISDA divides each calendar year's days by that year's length. The two
// agree for a first day in January or February and a last day in the same year; they
// differ from March on before or in a leap year, and across a year end.
TEST(DayCountDeparture, YearlySimpleRateDividesByTheTwelveMonthsFromTheFirstDay) {
  const ql::ActualActual isda(ql::ActualActual::ISDA);
  struct Case {
    TDateTime c, b;
    double ours;  // fraction of the yearly rate
    double isda;
  };
  const std::vector<Case> cases = {
      // From March of a year before a leap year: over 366, ISDA over 365.
      {Day(2023, 3, 1), Day(2023, 3, 31), 31.0 / 366, 31.0 / 365},
      {Day(2023, 7, 1), Day(2023, 12, 31), 184.0 / 366, 184.0 / 365},
      // From March of a leap year: over 365, ISDA over 366.
      {Day(2024, 3, 1), Day(2024, 3, 31), 31.0 / 365, 31.0 / 366},
      // Across a year end: one length, ISDA splits.
      {Day(2023, 12, 1), Day(2024, 1, 31), 62.0 / 366, 31.0 / 365 + 31.0 / 366},
      {Day(2024, 2, 1), Day(2025, 1, 31), 366.0 / 366, 335.0 / 366 + 31.0 / 365},
      // Agreement: January or February, same year.
      {Day(2024, 1, 15), Day(2024, 2, 29), 46.0 / 366, 46.0 / 366},
      {Day(2023, 2, 1), Day(2023, 11, 30), 303.0 / 365, 303.0 / 365},
  };
  for (const Case& c : cases) {
    const Span s{c.c, c.b};
    EXPECT_DOUBLE_EQ(SimpleRate(12, c.b, c.c, 100), c.ours) << Text(s);
    EXPECT_DOUBLE_EQ(isda.yearFraction(Ql(c.c), Ql(c.b) + 1), c.isda) << Text(s);
  }
  // Over all pairs: equal for a first day in January or February and a last day in its year.
  Mismatches m("simple yearly factors from January or February within the year");
  for (double d : kRates)
    for (const Span& s : Spans()) {
      const TDateParts c = s.c.Decode();
      if (c.month > 2 || s.b.Decode().year != c.year) continue;
      const double ours = SimpleRate(12, s.b, s.c, d);
      const double theirs = QlInterest(d, isda, ql::Simple, s);
      m.Check(Near(ours, theirs), s, ours, theirs, d);
    }
}

// The monthly, quarterly and half-yearly codes give a rate per month, quarter or half-year
// and compound it per calendar period, each period's days over that period's own length:
// a whole February and a whole January are each exactly one month. The nearest standard
// reading, the rate times 12, 4 or 2 compounded that often over an Actual/Actual year,
// counts a month as a twelfth of a year, so it agrees over whole years only.
TEST(DayCountDeparture, MonthlyQuarterlyAndHalfYearlyCodesCompoundPerPeriodOfTheirOwnLength) {
  const ql::ActualActual isda(ql::ActualActual::ISDA);
  struct Code {
    int p;
    ql::Frequency freq;
    Span whole_period;
    double standard;  // the standard factor over that whole period, at 1 % per period
  };
  const std::vector<Code> codes = {
      {1, ql::Monthly, {Day(2023, 2, 1), Day(2023, 2, 28)}, std::pow(1.01, 12 * 28.0 / 365) - 1},
      {1, ql::Monthly, {Day(2023, 1, 1), Day(2023, 1, 31)}, std::pow(1.01, 12 * 31.0 / 365) - 1},
      {3, ql::Quarterly, {Day(2023, 1, 1), Day(2023, 3, 31)}, std::pow(1.01, 4 * 90.0 / 365) - 1},
      {6,
       ql::Semiannual,
       {Day(2023, 7, 1), Day(2023, 12, 31)},
       std::pow(1.01, 2 * 184.0 / 365) - 1},
  };
  for (const Code& code : codes) {
    const Span& s = code.whole_period;
    EXPECT_EQ(CompoundRate(code.p, s.b, s.c, 1), 0.01) << code.p << ": " << Text(s);
    const double theirs =
        ql::InterestRate(0.01 * static_cast<int>(code.freq), isda, ql::Compounded, code.freq)
            .compoundFactor(Ql(s.c), Ql(s.b) + 1) -
        1;
    EXPECT_NEAR(theirs, code.standard, 1e-15) << code.p << ": " << Text(s);
    EXPECT_GT(std::fabs(theirs - 0.01), 1e-5) << code.p << ": " << Text(s);
  }
  // Whole calendar years agree.
  for (const auto& [p, freq] :
       {std::pair{1, ql::Monthly}, std::pair{3, ql::Quarterly}, std::pair{6, ql::Semiannual}}) {
    for (int year : {1999, 2000, 2023, 2024, 2030}) {
      const Span s{Day(year, 1, 1), Day(year, 12, 31)};
      const double ours = CompoundRate(p, s.b, s.c, 1);
      const double theirs =
          ql::InterestRate(0.01 * static_cast<int>(freq), isda, ql::Compounded, freq)
              .compoundFactor(Ql(s.c), Ql(s.b) + 1) -
          1;
      EXPECT_TRUE(Near(ours, theirs))
          << p << ": " << Text(s) << " ours " << ours << ", QuantLib " << theirs;
    }
  }
}

// The code 365 takes the 30E/360 days over a 365-day year, so a whole year accrues 360/365
// of the rate. QuantLib's 30/365 keeps a 31st as the 31st; ours reads it as the 30th, as the
// 30/360 counts here do, so the two differ when exactly one end is a 31st.
TEST(DayCountDeparture, Code365IsThirtyDayMonthsOverA365DayYear) {
  const TDateTime c = Day(2023, 1, 1), b = Day(2023, 12, 31);
  EXPECT_DOUBLE_EQ(SimpleRate(365, b, c, 7.3), 0.073 * 360 / 365);
  EXPECT_DOUBLE_EQ(CompoundRate(365, b, c, 7.3), std::pow(1.073, 360.0 / 365) - 1);

  const ql::Thirty360 eu(ql::Thirty360::European);
  const ql::Thirty365 thirty365;
  Mismatches days("code 365 factors against 30E/360 days over 365");
  Mismatches thirty_first("code 365 against QuantLib 30/365 by whether a 31st is an end");
  for (const Span& s : Spans()) {
    const double ours = SimpleRate(365, s.b, s.c, 7.3);
    const double theirs = 0.073 * (eu.dayCount(Ql(s.c), Ql(s.b)) + 1) / 365;
    days.Check(Near(ours, theirs), s, ours, theirs, 7.3);
    const double q365 = 0.073 * (thirty365.dayCount(Ql(s.c), Ql(s.b)) + 1) / 365;
    const bool one_31st = (s.c.Decode().day == 31) != (s.b.Decode().day == 31);
    thirty_first.Check(Near(ours, q365) != one_31st, s, ours, q365, 7.3);
  }
}

// The quarter and half-year lengths take every year divisible by 4 as a leap year, 2100
// too, whose calendar first quarter has 90 days: there a whole calendar quarter is 90/91
// of a quarter.
TEST(DayCountDeparture, QuarterAndHalfYearLengthsCountEveryFourthYearAsLeap) {
  EXPECT_FALSE(ql::Date::isLeap(2100));
  EXPECT_EQ(ql::Date(1, ql::April, 2100) - ql::Date(1, ql::January, 2100), 90);
  EXPECT_EQ(PeriodDays(3, Day(2100, 2, 1)), 91);
  EXPECT_EQ(ql::Date(1, ql::July, 2100) - ql::Date(1, ql::January, 2100), 181);
  EXPECT_EQ(PeriodDays(6, Day(2100, 2, 1)), 182);
  EXPECT_DOUBLE_EQ(SimpleRate(3, Day(2100, 3, 31), Day(2100, 1, 1), 2), 0.02 * 90 / 91);
}

}  // namespace
}  // namespace zoras
