// The coupon engine under both sets of rules, on both drivers: the accrual methods and
// their boundary modes, index-linked accrual, coupon days, amortising and theoretical
// values, every failure text, and the trade calculator.
#include "securities/security_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "securities/coupon_data.h"
#include "securities/day_count.h"
#include "securities/security_values_fixture.h"
#include "securities/value_calc.h"

// Coupons and trades are written with designated initializers that name only what a case
// needs; the rest keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace zoras {
namespace {

using market_data_test::Day;

// The engine on the test's connection, with a fresh set of rows for each computation.
class TEngineModule : public TBODM {
 public:
  TCouponData data{this};
};

class SecurityValuesTest : public TSecurityValuesTest {
 protected:
  TSecurityValues Values(int sf_vp, TDateTime date, TValueRules rules = TValueRules::kTrade,
                         bool dtvo = false) {
    auto module = TBODM::CreateOnConnection<TEngineModule>(*dm_);
    TValueOptions options;
    options.rules = rules;
    options.dtvo = dtvo;
    return ComputeValues(module->data, sf_vp, date, options);
  }
  TSecurityValues Valuation(int sf_vp, TDateTime date, bool dtvo = false) {
    return Values(sf_vp, date, TValueRules::kValuation, dtvo);
  }
  // The failure text of a computation under `rules`.
  std::string Failure(int sf_vp, TDateTime date, TValueRules rules = TValueRules::kTrade) {
    try {
      Values(sf_vp, date, rules);
    } catch (const EZoras& e) {
      return e.what();
    }
    return "no failure";
  }
  // A bond in percent of a nominal 1000 in euros, of kind `fin`.
  void Bond(int sf_vp, const std::string& krt, const std::string& fin = "O") {
    Security(sf_vp, krt, fin, "%", 1000);
  }
};

INSTANTIATE_TEST_SUITE_P(Drivers, SecurityValuesTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(SecurityValuesTest, ShareHasNoCouponAndItsNominalAsPriceMultiplier) {
  Security(1, "KRKG", "D", "E", 4.17);
  for (TValueRules rules : {TValueRules::kTrade, TValueRules::kValuation}) {
    const TSecurityValues v = Values(1, Day(2024, 7, 1), rules);
    EXPECT_EQ(v.GlvTrn, 0);
    EXPECT_EQ(v.ObrTrn, 0);
    EXPECT_EQ(v.RevTrn, 0);
    EXPECT_EQ(v.GlvTcjTrn, 4.17);
    EXPECT_EQ(v.SfVlt, "E");
    EXPECT_EQ(v.SfVlnVp, "0");
    EXPECT_EQ(v.SfKpn, 0);
  }
}

// A fixed coupon of 50 paid on 1 January 2025 for the year from 2 January 2024 (mode "<":
// the first day of the period is not in the window).
TEST_P(SecurityValuesTest, FixedAmountAccruesByTheElapsedShareOfTheWindow) {
  Bond(2, "RS21");
  Coupon({.sf_kpn = 20,
          .sf_vp = 2,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2025, 1, 1),
          .zdn_kpn = "D",
          .glv = 1000,
          .glv_obr = 1000,
          .sf_obr = "A",
          .obr_obr = 50,
          .sf_obd = 12,
          .sf_obm = "<"});
  const struct {
    const char* why;
    TDateTime date;
    double interest;
  } cases[] = {
      {"the first day of the period accrues nothing", Day(2024, 1, 1), 0},
      {"the first day of the window", Day(2024, 1, 2), 50.0 * 1 / 366},
      {"1 July: 182 of 366 days", Day(2024, 7, 1), 50.0 * 182 / 366},
      {"the day before the coupon", Day(2024, 12, 31), 50.0 * 365 / 366},
      {"the coupon day of the last coupon: the whole coupon", Day(2025, 1, 1), 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const TSecurityValues v = Values(2, c.date);
    EXPECT_DOUBLE_EQ(v.ObrTrn, c.interest);
    EXPECT_EQ(v.GlvTrn, 1000);
    EXPECT_EQ(v.GlvOsn, 1000);  // a percent-priced bond with a fixed method has its base
    EXPECT_EQ(v.GlvKpn, 1000);
    EXPECT_EQ(v.ObrKpn, 50);
    EXPECT_EQ(v.GlvTcjTrn, 100);
    EXPECT_EQ(v.SfKpn, 20);
    EXPECT_EQ(v.ZdnDanKpn, Day(2025, 1, 1));
  }
  EXPECT_EQ(Failure(2, Day(2025, 1, 2)), "Manjka kupon št. z dne 02.01.2025,  Vp = RS21.");
  EXPECT_EQ(Failure(2, Day(2025, 1, 2), TValueRules::kValuation), "Manjka kupon.");
}

// The valuation counts a 30/360 window on 30/360 days; the trade rules count actual days.
TEST_P(SecurityValuesTest, ElapsedShareOfA360DayWindow) {
  Bond(3, "RS30");
  Coupon({.sf_kpn = 30,
          .sf_vp = 3,
          .prv_dan = Day(2023, 1, 1),
          .zdn_dan = Day(2023, 6, 30),
          .sf_obr = "A",
          .obr_obr = 40,
          .sf_obd = 360,
          .sf_obm = "="});
  EXPECT_DOUBLE_EQ(Values(3, Day(2023, 3, 31)).ObrTrn, 40.0 * 90 / 181);
  EXPECT_DOUBLE_EQ(Valuation(3, Day(2023, 3, 31)).ObrTrn, 20);
}

TEST_P(SecurityValuesTest, BoundaryModesShapeTheWindow) {
  // A period from 1 to 31 March; 10 of interest for the window.
  const struct {
    const char* mode;
    TDateTime date;
    double share;  // of the 10
    TDateTime window_end;
  } cases[] = {
      {"0", Day(2024, 3, 2), 1.0 / 29, Day(2024, 3, 30)},  // 2nd to 30th
      {"0", Day(2024, 3, 30), 1, Day(2024, 3, 30)},
      {"<", Day(2024, 3, 2), 1.0 / 30, Day(2024, 3, 31)},  // 2nd to 31st
      {"=", Day(2024, 3, 2), 2.0 / 31, Day(2024, 3, 31)},  // 1st to 31st
      {">", Day(2024, 3, 2), 2.0 / 30, Day(2024, 3, 30)},  // 1st to 30th
  };
  int key = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode);
    Bond(key, "B" + std::to_string(key));
    Coupon({.sf_kpn = key,
            .sf_vp = key,
            .prv_dan = Day(2024, 3, 1),
            .zdn_dan = Day(2024, 3, 31),
            .sf_obr = "A",
            .obr_obr = 10,
            .sf_obm = c.mode});
    const TSecurityValues v = Values(key, c.date);
    EXPECT_DOUBLE_EQ(v.ObrTrn, 10 * c.share);
    EXPECT_EQ(v.ZdnDanKpn, c.window_end);
    ++key;
  }
  // Without a mode the trade rules refuse to accrue a fixed amount; the valuation takes
  // the whole period.
  Bond(49, "B49");
  Coupon({.sf_kpn = 49,
          .sf_vp = 49,
          .prv_dan = Day(2024, 3, 1),
          .zdn_dan = Day(2024, 3, 31),
          .sf_obr = "A",
          .obr_obr = 10,
          .sf_obm = ""});
  EXPECT_EQ(Failure(49, Day(2024, 3, 2)), "Manjkajo meje obračuna kupona št. 1, Vp = B49.");
  EXPECT_DOUBLE_EQ(Valuation(49, Day(2024, 3, 2)).ObrTrn, 10 * 2.0 / 31);
}

// A trading period replaces the issuer's unless the issuer's dates are asked for.
TEST_P(SecurityValuesTest, TradingPeriodOfTheCoupon) {
  Bond(5, "RS50");
  Coupon({.sf_kpn = 50,
          .sf_vp = 5,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .prv_dan_trg = Day(2024, 1, 11),
          .zdn_dan_trg = Day(2025, 1, 10),
          .sf_obr = "A",
          .obr_obr = 366,
          .sf_obm = "=",
          .sf_obm_trg = "="});
  // 11 January 2024 to 10 January 2025 is 366 days; 20 days to 30 January.
  EXPECT_DOUBLE_EQ(Values(5, Day(2024, 1, 30)).ObrTrn, 20);
  // The last day of the trading period is still in it.
  EXPECT_DOUBLE_EQ(Values(5, Day(2025, 1, 10)).ObrTrn, 366);
  auto calc = TBODM::CreateOnConnection<TVPCALCBODM>(*dm_);
  EXPECT_DOUBLE_EQ(calc->ComputeSecurityValues(5, false, true, Day(2024, 1, 30)).ObrTrn, 30);
}

// The engine's compound and simple accrual with a monthly index: principal 100 at 12 %
// a month, the index 1 % in January and 2 % in February (whole months).
TEST_P(SecurityValuesTest, IndexLinkedAccrualByMonth) {
  Index("I", Day(2024, 1, 1), 1.0);
  Index("I", Day(2024, 2, 1), 2.0);
  Index("I", Day(2024, 3, 1), std::nullopt);  // March not yet published
  IndexPeriod("I", 1);
  const struct {
    const char* method;
    TDateTime date;
    double interest, revaluation;
  } cases[] = {
      // O: revaluation and interest both grow the base.
      {"O", Day(2024, 2, 29), 12.12 + (113.12 + 2.2624) * 0.12, 1 + 113.12 * 0.02},
      // r: only the revaluation grows it; the interest is simple.
      {"r", Day(2024, 2, 29), 12.12 + 103.02 * 0.12, 1 + 101 * 0.02},
      // X: interest first, the revaluation on base and interest.
      {"X", Day(2024, 1, 31), 12, 112 * 0.01},
      // The unpublished March keeps February's index in force: one interval of two months.
      {"o", Day(2024, 3, 31), 12.12 + 105.0804 * (1.12 * 1.12 - 1), 1 + 101 * (1.02 * 1.02 - 1)},
  };
  int key = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("method ") + c.method);
    Bond(key, "IX" + std::to_string(key));
    Coupon({.sf_kpn = key,
            .sf_vp = key,
            .prv_dan = Day(2023, 12, 31),
            .zdn_dan = Day(2024, 12, 31),
            .sf_obr = c.method,
            .obr_prc = 12,
            .sf_obd = 1,
            .sf_obm = "<",
            .sf_inx = "I"});
    const TSecurityValues v = Values(key, c.date);
    EXPECT_NEAR(v.ObrTrn, c.interest, 1e-9);
    EXPECT_NEAR(v.RevTrn, c.revaluation, 1e-9);
    EXPECT_EQ(v.GlvTrn, 100);
    ++key;
  }
}

// The valuation compounds an index by the index's own period; the trade rules monthly.
TEST_P(SecurityValuesTest, ValuationCompoundsTheIndexByItsOwnPeriod) {
  Index("Y", Day(2024, 1, 1), 1.0);
  IndexPeriod("Y", 12);
  Bond(7, "IY");
  Coupon({.sf_kpn = 70,
          .sf_vp = 7,
          .prv_dan = Day(2023, 12, 31),
          .zdn_dan = Day(2024, 12, 31),
          .sf_obr = "z",
          .obr_prc = 0,
          .sf_obd = 12,
          .sf_obm = "<",
          .sf_inx = "Y"});
  EXPECT_NEAR(Values(7, Day(2024, 1, 31)).RevTrn, 100 * 0.01, 1e-12);
  EXPECT_NEAR(Valuation(7, Day(2024, 1, 31)).RevTrn, 100 * (std::pow(1.01, 31.0 / 366) - 1), 1e-12);
}

// Method "l" of the valuation accrues on the coupon's fixed index base in one interval.
TEST_P(SecurityValuesTest, ValuationMethodLOnTheCouponsIndexBase) {
  Index("L", Day(2020, 1, 1), 50.0);
  IndexPeriod("L", 1);
  Bond(8, "IL");
  Coupon({.sf_kpn = 80,
          .sf_vp = 8,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .sf_obr = "l",
          .obr_prc = 0,
          .sf_obd = 12,
          .sf_obm = "=",
          .sf_inx = "L",
          .inxvrd = 12});
  // 1 January to 1 July 2024 is 183 of 366 days at 12 %.
  EXPECT_NEAR(Valuation(8, Day(2024, 7, 1)).RevTrn, 6, 1e-12);
  EXPECT_NEAR(Valuation(8, Day(2024, 7, 1)).ObrTrn, 0, 1e-12);
}

TEST_P(SecurityValuesTest, AmortisingCouponAccruesOnItsOutstandingPrincipal) {
  Bond(9, "AMO");
  Coupon({.sf_kpn = 90,
          .sf_vp = 9,
          .st_kpn = 3,
          .prv_dan = Day(2024, 6, 15),
          .zdn_dan = Day(2025, 6, 15),
          .glv = 60,
          .glv_obr = 20,
          .sf_obr = "R",
          .obr_prc = 6,
          .sf_obd = 12,
          .sf_obm = "="});
  const TSecurityValues v = Values(9, Day(2024, 12, 14));
  // 15 June to 14 December: 183 days over the 365 of the year after.
  EXPECT_DOUBLE_EQ(v.ObrTrn, 60 * (0.06 * (183.0 / 365)));
  EXPECT_EQ(v.GlvTrn, 60);
  EXPECT_EQ(v.GlvKpn, 20);
}

TEST_P(SecurityValuesTest, FixedMethods) {
  Index("J", Day(2024, 1, 1), 3.0);
  Theoretical(12, Day(2024, 3, 1), 99, 1.5, 0.2);
  Theoretical(12, Day(2024, 3, 10), 98, 1.7, 0.3);
  const struct {
    int key;
    const char* method;
    double glv, obr, rev;
  } cases[] = {
      {10, "N", 100, 0, 0},       {11, "0", 100, 0, 0},
      {12, "#", 99, 1.5, 0.2},    {13, "D", 1000, 0, 0},  // the nominal value
      {14, "K", 100, 2 * 3.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("method ") + c.method);
    Bond(c.key, "FX" + std::to_string(c.key));
    Coupon({.sf_kpn = c.key,
            .sf_vp = c.key,
            .prv_dan = Day(2024, 1, 1),
            .zdn_dan = Day(2024, 12, 31),
            .sf_obr = c.method,
            .obr_obr = 2,
            .sf_inx_obr = "J"});
    for (TValueRules rules : {TValueRules::kTrade, TValueRules::kValuation}) {
      SCOPED_TRACE(rules == TValueRules::kTrade ? "trade" : "valuation");
      const TSecurityValues v = Values(c.key, Day(2024, 3, 5), rules);
      EXPECT_EQ(v.GlvTrn, c.glv);
      EXPECT_EQ(v.ObrTrn, c.obr);
      EXPECT_EQ(v.RevTrn, c.rev);
    }
  }
  // Before any theoretical value, and before any index value.
  EXPECT_EQ(Failure(12, Day(2024, 2, 1)),
            "Manjka teoretična vrednost VP = FX12 na dan 01.02.2024.");
  // The valuation takes zeros, which a bond priced in percent cannot be valued on.
  EXPECT_EQ(Failure(12, Day(2024, 2, 1), TValueRules::kValuation), "Manjka glavnica VP");
  Security(22, "TRNE", "O", "E", 100);
  Coupon({.sf_kpn = 22,
          .sf_vp = 22,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .sf_obr = "#"});
  const TSecurityValues zero = Valuation(22, Day(2024, 2, 1));
  EXPECT_EQ(zero.GlvTrn, 0);
  EXPECT_EQ(zero.ObrTrn, 0);
  EXPECT_EQ(zero.RevTrn, 0);
  EXPECT_EQ(Failure(14, Day(2023, 12, 31)), "Manjka kupon št. z dne 31.12.2023,  Vp = FX14.");
}

TEST_P(SecurityValuesTest, IndexAmountWithoutAnIndexValue) {
  Bond(15, "KX");
  Coupon({.sf_kpn = 15,
          .sf_vp = 15,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .sf_obr = "K",
          .obr_obr = 2,
          .sf_inx_obr = "Q"});
  EXPECT_EQ(Failure(15, Day(2024, 3, 5)), "Manjka index Q z dne 05.03.2024.");
  EXPECT_EQ(Valuation(15, Day(2024, 3, 5)).ObrTrn, 0);
}

TEST_P(SecurityValuesTest, ValuationFindsTheFirstCouponOfABondBeforeItsIssue) {
  Bond(16, "NEW", "F");
  Coupon({.sf_kpn = 160,
          .sf_vp = 16,
          .prv_dan = Day(2025, 1, 1),
          .zdn_dan = Day(2025, 12, 31),
          .glv = 1000,
          .sf_obr = "O",
          .obr_prc = 5,
          .sf_obm = "<"});
  const TSecurityValues v = Valuation(16, Day(2024, 11, 1));
  EXPECT_EQ(v.GlvTrn, 1000);
  EXPECT_EQ(v.ObrTrn, 0);
  EXPECT_EQ(v.SfKpn, 160);
  // Another kind of bond has no coupon then.
  Bond(17, "OLD", "O");
  Coupon({.sf_kpn = 170,
          .sf_vp = 17,
          .prv_dan = Day(2025, 1, 1),
          .zdn_dan = Day(2025, 12, 31),
          .glv = 1000,
          .sf_obr = "O",
          .obr_prc = 5,
          .sf_obm = "<"});
  EXPECT_EQ(Failure(17, Day(2024, 11, 1), TValueRules::kValuation), "Manjka kupon.");
}

// With DTVO on, the day's theoretical values replace the accrual of methods A, a and l.
TEST_P(SecurityValuesTest, DayTheoreticalValuesReplaceTheAccrual) {
  Bond(18, "DTV");
  Coupon({.sf_kpn = 180,
          .sf_vp = 18,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .glv = 100,
          .sf_obr = "a",
          .obr_prc = 6,
          .sf_obd = 12,
          .sf_obm = "=",
          .usedtvo = "D"});
  Theoretical(18, Day(2024, 5, 2), 97, 4.5, 0);
  EXPECT_EQ(Valuation(18, Day(2024, 5, 2), true).ObrTrn, 4.5);
  EXPECT_EQ(Valuation(18, Day(2024, 5, 2), true).SfObr, "#");
  // The day after, the theoretical values are a day old: the accrual runs (rounded to one
  // decimal by variant 8).
  const double accrued = RoundDec(1, 100 * 0.06 * 124 / 366);
  EXPECT_DOUBLE_EQ(Valuation(18, Day(2024, 5, 3), true).ObrTrn, accrued);
  EXPECT_DOUBLE_EQ(Valuation(18, Day(2024, 5, 2), false).ObrTrn,
                   RoundDec(1, 100 * 0.06 * 123 / 366));
}

TEST_P(SecurityValuesTest, CouponRoundingCodeRoundsTheResults) {
  Bond(19, "RND");
  Coupon({.sf_kpn = 190,
          .sf_vp = 19,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2025, 1, 1),
          .zdn_kpn = "D",
          .glv = 1000,
          .sf_obr = "A",
          .obr_obr = 50,
          .sf_obm = "<",
          .sfzkr = "2"});
  EXPECT_EQ(Values(19, Day(2024, 7, 1)).ObrTrn, RoundDec(2, 50.0 * 182 / 366));
}

TEST_P(SecurityValuesTest, MethodGRoundsSimpleInterestOnTheBase) {
  Bond(20, "GGG");
  Coupon({.sf_kpn = 200,
          .sf_vp = 20,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .glv = 1000,
          .sf_obr = "G",
          .obr_prc = 5,
          .sf_obd = 12,
          .sf_obm = "="});
  EXPECT_DOUBLE_EQ(Values(20, Day(2024, 4, 9)).ObrTrn, RoundDec(2, 0.05 * 100.0 / 366 * 1000));
}

TEST_P(SecurityValuesTest, PrincipalAndInterestPartsAddedToThePrincipal) {
  Bond(21, "PRP");
  Coupon({.sf_kpn = 210,
          .sf_vp = 21,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .glv = 100,
          .sf_obr = "x",
          .obr_prc = 12,
          .sf_obd = 1,
          .sf_obm = "=",
          .obr_prp_prc = 25,
          .sf_frq_obr_prp = "1"});
  const TSecurityValues v = Values(21, Day(2024, 1, 31));
  EXPECT_DOUBLE_EQ(v.ObrKpnPrp, 3);
  EXPECT_DOUBLE_EQ(v.ObrKpn, 9);
  EXPECT_DOUBLE_EQ(v.ObrPrp, 3);
  EXPECT_DOUBLE_EQ(v.ObrTrn, 9);
  EXPECT_DOUBLE_EQ(v.GlvTrn, 103);
  EXPECT_DOUBLE_EQ(v.GlvOsn, 103);
}

TEST_P(SecurityValuesTest, FailureTexts) {
  Security(30, "NOUNIT", "O", "", 1000);
  Security(31, "NONOM", "O", "%", 1000, "");
  Security(32, "NOFIN", "X", "E", 1);  // a kind without a FIN row
  Bond(33, "NOMETH");
  Coupon({.sf_kpn = 330,
          .sf_vp = 33,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .sf_obr = "Q"});
  Bond(34, "NOGLV");
  Coupon({.sf_kpn = 340,
          .sf_vp = 34,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .glv = 0,
          .sf_obr = "A",
          .obr_obr = 1});
  Bond(35, "NOIDX");
  Coupon({.sf_kpn = 350,
          .sf_vp = 35,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .sf_obr = "O",
          .obr_prc = 5,
          .sf_obm = "<",
          .sf_inx = "Z"});
  Bond(36, "PER4");
  Coupon({.sf_kpn = 360,
          .sf_vp = 36,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .sf_obr = "R",
          .obr_prc = 5,
          .sf_obd = 4});
  Security(37, "ZERONOM", "O", "%", 0);
  Coupon({.sf_kpn = 370,
          .sf_vp = 37,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .sf_obr = "D"});
  Bond(38, "FIRST");
  Coupon({.sf_kpn = 380,
          .sf_vp = 38,
          .st_kpn = 2,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .sf_obr = "k",
          .obr_prc = 5,
          .sf_obm = "<",
          .sf_inx = "I"});
  Index("I", Day(2023, 1, 1), 1.0);
  const TDateTime d = Day(2024, 3, 5);
  const struct {
    int key;
    const char* trade;
    const char* valuation;
  } cases[] = {
      {99, "Manjka VP. Id = 99.", "Manjka VP."},
      {30, "Manjka enota glavnice. VP = NOUNIT.", "Manjka enota glavnice."},
      {31, "Manjka nominalna valuta. VP = NONOM.", "Manjka nominalna valuta."},
      {32, "Manjka VP. Id = 32.", "Manjka financni instrument."},
      {33, "Manjka nacin obracuna VP. Vp = NOMETH, št.kupona = 1", "Manjka nacin obracuna VP."},
      {34, "Manjka glavnica kupona št. 1, Vp = NOGLV.", "Manjka glavnica kupona."},
      {35, "Manjka index Z z dne 02.01.2024.", "Manjka index SfVp = 35, SfKpn = 350"},
      {36, "Izracun obresti podanih na  4 mesecev ni podprt !",
       "Izracun obresti podanih na  4 mesecev ni podprt ! SfVp = 36, SfKpn = 360"},
      {37, "Manjka glavnica VP z dne 05.03.2024 za preracun tecaja. VP = ZERONOM.",
       "Manjka glavnica VP"},
      {38, "Manjka prvi kupon za papir FIRST !", "Manjka prvi kupon. SfVp = 38, SfKpn = 380"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Failure(c.key, d), c.trade);
    EXPECT_EQ(Failure(c.key, d, TValueRules::kValuation), c.valuation);
  }
  // An unknown period code is its own class under the trade rules.
  EXPECT_THROW(Values(36, d), EObresti);
}

TEST_P(SecurityValuesTest, ComputedValuesAreKeptButFailuresAreNot) {
  Bond(40, "KEEP");
  Coupon({.sf_kpn = 400,
          .sf_vp = 40,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2024, 12, 31),
          .sf_obr = "A",
          .obr_obr = 10});
  auto calc = TBODM::CreateOnConnection<TVPCALCBODM>(*dm_);
  const double first = calc->ComputeSecurityValues(40, false, false, Day(2024, 3, 5)).ObrTrn;
  dm_->dbZor().Execute("UPDATE KPN SET ObrObr = 20 WHERE SfKpn = 400");
  EXPECT_EQ(calc->ComputeSecurityValues(40, false, false, Day(2024, 3, 5)).ObrTrn, first);
  // A failed computation is tried again: here the security appears in between.
  EXPECT_THROW(calc->ComputeSecurityValues(41, false, false, Day(2024, 3, 5)), EZoras);
  EXPECT_EQ(TBODM::CreateOnConnection<TVPCALCBODM>(*dm_)
                ->ComputeSecurityValues(40, false, false, Day(2024, 3, 5))
                .ObrTrn,
            2 * first);
}

// ---- The trade calculator.

class TradeCalculatorTest : public SecurityValuesTest {
 protected:
  TTrade Calculate(int sf_vp, const char* word, TTrade given, const char* what, double rate,
                   TDateTime date = Day(2024, 7, 1)) {
    return TBODM::CreateOnConnection<TVPCALCBODM>(*dm_)->CalculateTrade(sf_vp, word, given, what,
                                                                        rate, date);
  }
};

INSTANTIATE_TEST_SUITE_P(Drivers, TradeCalculatorTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(TradeCalculatorTest, AnyTwoGiveTheThird) {
  Security(1, "KRKG", "D", "E", 1);
  // Whole lots, cut toward zero: 1000 buys 3 lots of 300 and leaves 100 over.
  TTrade t = Calculate(1, "buy", {.total = 1000, .price = 300}, "volume", 0);
  EXPECT_EQ(t.volume, 3);
  EXPECT_EQ(t.commission, 0);
  t = Calculate(1, "buy", {.price = 300, .volume = 10}, "totalvalue", 1);
  EXPECT_DOUBLE_EQ(t.total, 3030);
  EXPECT_DOUBLE_EQ(t.commission, 30);
  t = Calculate(1, "sell", {.price = 300, .volume = 10}, "totalvalue", 1);
  EXPECT_DOUBLE_EQ(t.total, 2970);
  EXPECT_DOUBLE_EQ(t.commission, 30);
  t = Calculate(1, "sell", {.total = 2970, .volume = 10}, "price", 1);
  EXPECT_DOUBLE_EQ(t.price, 300);
  EXPECT_DOUBLE_EQ(t.commission, 29.7);
  t = Calculate(1, "buy", {.total = 1000, .price = 0}, "volume", 0);
  EXPECT_EQ(t.volume, 0);  // no lot value: no volume
  t = Calculate(1, "buy", {.total = 5, .price = 6, .volume = 7}, "nothing", 1);
  EXPECT_EQ(t.total, 5);
  EXPECT_EQ(t.price, 6);
  EXPECT_EQ(t.volume, 7);
}

// A bond's price comes out in percent of its principal, whether or not a price was given.
TEST_P(TradeCalculatorTest, BondPriceInPercentOfThePrincipal) {
  Bond(2, "RS21");
  Coupon({.sf_kpn = 20,
          .sf_vp = 2,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2025, 1, 1),
          .zdn_kpn = "D",
          .glv = 1000,
          .sf_obr = "A",
          .obr_obr = 50,
          .sf_obm = "<"});
  const double accrued = 50.0 * 182 / 366;
  const TTrade t =
      Calculate(2, "buy", {.total = 2 * (1010 + accrued), .price = 0, .volume = 2}, "price", 0);
  EXPECT_NEAR(t.price, 101, 1e-9);
  const TTrade value = Calculate(2, "buy", {.price = 101, .volume = 2}, "totalvalue", 0);
  EXPECT_NEAR(value.total, 2 * (1010 + accrued), 1e-9);
}

TEST_P(TradeCalculatorTest, ForeignCurrencyAndItsFailures) {
  Security(3, "AAPL", "D", "U", 1, "U", "0");
  Rate("U", "0", Day(2024, 6, 28), 1.07, 1);
  // A rate from 2007 is units per euro as the rate list stores it; the calculator takes
  // the rate per unit as the rate module gives it.
  const TTrade t = Calculate(3, "buy", {.price = 10, .volume = 2}, "totalvalue", 0);
  EXPECT_DOUBLE_EQ(t.total, 2 * 10 * 1.07);
  Security(4, "MSFT", "D", "F", 1, "F");
  try {
    Calculate(4, "buy", {.price = 10, .volume = 2}, "totalvalue", 0);
    FAIL() << "no failure";
  } catch (const EZoras& e) {
    EXPECT_STREQ(e.what(), "Manjka tecaj valute. Tecaj = 0. Valuta = F. Datum = 01.07.2024. ");
  }
  // A sale that pays all of its value in commission has no volume or price.
  Security(1, "KRKG", "D", "E", 1);
  for (const char* what : {"volume", "price"}) {
    try {
      Calculate(1, "sell", {.total = 100, .price = 10, .volume = 2}, what, 100);
      FAIL() << what;
    } catch (const EZoras& e) {
      EXPECT_STREQ(e.what(), "Vrednosti ni mogoče izračunati: provizija prodaje 100 %.");
    }
  }
}

}  // namespace
}  // namespace zoras

namespace zoras {
namespace {

// A module reads only the coupons a date can use; a later call for an earlier date reads
// the earlier ones then.
TEST_P(SecurityValuesTest, EarlierDateAfterALaterOneFindsItsCoupon) {
  Bond(42, "TWO");
  Coupon({.sf_kpn = 421,
          .sf_vp = 42,
          .prv_dan = Day(2023, 1, 1),
          .zdn_dan = Day(2024, 1, 1),
          .sf_obr = "A",
          .obr_obr = 10});
  Coupon({.sf_kpn = 422,
          .sf_vp = 42,
          .st_kpn = 2,
          .prv_dan = Day(2024, 1, 1),
          .zdn_dan = Day(2025, 1, 1),
          .sf_obr = "A",
          .obr_obr = 20});
  auto calc = TBODM::CreateOnConnection<TVPCALCBODM>(*dm_);
  EXPECT_EQ(calc->ComputeSecurityValues(42, false, false, Day(2024, 6, 1)).SfKpn, 422);
  EXPECT_EQ(calc->ComputeSecurityValues(42, false, false, Day(2023, 6, 1)).SfKpn, 421);
  EXPECT_EQ(calc->ComputeSecurityValues(42, false, false, Day(2024, 7, 1)).SfKpn, 422);
}

}  // namespace
}  // namespace zoras
