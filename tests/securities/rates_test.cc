// The exchange-rate module: all rates of one day for the portal, and the rate per unit
// at a date, across the changeover of the home currency to the euro; on both drivers.
#include "securities/rates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/dm_test_util.h"
#include "securities/market_data_test_util.h"
#include "settings/euro.h"
#include "support/schema_db.h"

namespace zoras {
namespace {

using namespace market_data_test;
using Strings = std::vector<std::string>;

// The rates packet of CHF with only a middle rate of 0,95, as both drivers give it.
constexpr const char* kExpectedRatesPacket =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"SfVlt\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"Krt\" fieldtype=\"string\" WIDTH=\"3\"/>"
    "<FIELD attrname=\"Stv\" fieldtype=\"r8\"/><FIELD attrname=\"Nkp\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"Prd\" fieldtype=\"r8\"/><FIELD attrname=\"Srd\" fieldtype=\"r8\"/>"
    "</FIELDS><PARAMS/></METADATA><ROWDATA>"
    "<ROW SfVlt=\"F\" Krt=\"CHF\" Stv=\"1\" Nkp=\"0\" Prd=\"0\" Srd=\"0.95\"/>"
    "</ROWDATA></DATAPACKET>";

// The home currency was "S" (tolar) until 31 December 2006 and "E" (euro) from 1 January
// 2007, with rates of the euro period quoted inverted (exponent -1).
class RatesTest : public TSchemaDatabaseTest {
 protected:
  void SetUp() override {
    TSchemaDatabaseTest::SetUp();
    if (IsSkipped()) return;
    for (auto [sf_vlt, krt] : {std::pair{"S", "SIT"}, std::pair{"E", "EUR"}, std::pair{"U", "USD"},
                               std::pair{"F", "CHF"}, std::pair{"J", "JPY"}})
      Insert(*dm_, "VLT", {{"SFVLT", S(sf_vlt)}, {"KRT", S(krt)}});
    Insert(*dm_, "EUROOBD",
           {{"OZNAKA", S("ES")},
            {"DANOD", TValue::DateTime(Day(2007, 1, 1))},
            {"SFVLTFROM", S("E")},
            {"TCJVLTFAKTOR", I(-1)}});
    TBODM::CreateOnConnection<TEUROOBDBODM>(*dm_)->LoadEuroChangeover();
  }
  // The other tests of the process see the initial changeover again.
  void TearDown() override {
    if (dm_) {
      dm_->dbZor().Execute("DELETE FROM EUROOBD");
      TBODM::CreateOnConnection<TEUROOBDBODM>(*dm_)->LoadEuroChangeover();
    }
    TSchemaDatabaseTest::TearDown();
  }

  void Rate(const char* sf_vlt, const char* kind, TValue dan, TValue tcj, TValue stv) {
    Insert(*dm_, "VLN",
           {{"SfVlt", S(sf_vlt)},
            {"SfVln", S(kind)},
            {"Dan", std::move(dan)},
            {"Tcj", std::move(tcj)},
            {"Stv", std::move(stv)}});
  }

  std::unique_ptr<TVLNBODM> Rates() { return TBODM::CreateOnConnection<TVLNBODM>(*dm_); }
};

INSTANTIATE_TEST_SUITE_P(Drivers, RatesTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(RatesTest, RateAcrossTheEuroChangeover) {
  // The euro in tolars until the changeover; the tolar in euros from it on.
  Rate("E", "0", D(2006, 12, 29), F(239.64), F(1));
  Rate("S", "0", D(2007, 1, 1), F(0.41729), F(100));
  Rate("U", "0", D(2006, 12, 29), F(18200), F(100));
  Rate("U", "0", D(2007, 1, 2), F(1.3170), F(1));
  const struct {
    const char* why;
    const char* currency;
    TDateTime date;
    double rate;
  } cases[] = {
      {"the day before: the tolar is at home", "S", Day(2006, 12, 31), 1},
      {"the day before: the euro is foreign", "E", Day(2006, 12, 31), 239.64},
      {"the day of: the euro is at home", "E", Day(2007, 1, 1), 1},
      {"the day of: the tolar is foreign", "S", Day(2007, 1, 1), 0.0041729},
      {"the day after: the euro is still at home", "E", Day(2007, 1, 2), 1},
      {"a rate for 100 units, from the last day before", "U", Day(2007, 1, 1), 182},
      {"the newer rate from its day on", "U", Day(2007, 1, 2), 1.317},
      {"a time of day does not matter", "U", Day(2007, 1, 1).AddMs(23 * 3600 * 1000), 182},
      {"before any rate", "U", Day(2006, 12, 1), 0},
      {"a currency without rates", "F", Day(2007, 1, 2), 0},
  };
  auto rates = Rates();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_DOUBLE_EQ(rates->GetRate("0", c.currency, c.date), c.rate);
  }
}

// The exponent of the euro period belongs to the callers that convert values; the rate
// per unit is the stored quote as it is.
TEST_P(RatesTest, RateIsNotRaisedToTheChangeoverExponent) {
  Rate("U", "0", D(2007, 1, 2), F(1.25), F(1));
  ASSERT_EQ(EuroSitKonv().TcjVltFaktor, -1);
  EXPECT_DOUBLE_EQ(Rates()->GetRate("0", "U", Day(2007, 1, 2)), 1.25);
  EXPECT_DOUBLE_EQ(ConvertRate(Day(2007, 1, 2), 1.25), 0.8);
}

TEST_P(RatesTest, HomeCurrencyIsOneWhateverTheTableHolds) {
  Rate("E", "0", D(2007, 1, 2), F(5), F(1));
  Rate("S", "0", D(2006, 12, 29), F(7), F(1));
  auto rates = Rates();
  EXPECT_EQ(rates->GetRate("0", "E", Day(2007, 1, 2)), 1);
  EXPECT_EQ(rates->GetRate("S", "S", Day(2006, 12, 29)), 1);
}

TEST_P(RatesTest, RateTakesTheKindAndTheLatestPositiveQuote) {
  Rate("U", "0", D(2024, 3, 1), F(1.08), F(1));
  Rate("U", "s", D(2024, 3, 1), F(1.07), F(1));
  Rate("U", "S", D(2024, 3, 1), F(1.09), F(1));
  Rate("U", "0", D(2024, 3, 4), F(0), F(1));     // no quote that day
  Rate("U", "0", D(2024, 3, 5), F(1.10), F(0));  // no unit count
  Rate("U", "0", D(2024, 3, 6), Null(), F(1));
  Rate("J", "0", D(2024, 3, 1), F(160), F(100));
  const struct {
    const char* kind;
    const char* currency;
    double rate;
  } cases[] = {
      {"0", "U", 1.08}, {"s", "U", 1.07}, {"S", "U", 1.09}, {"x", "U", 0}, {"0", "J", 1.6}};
  auto rates = Rates();
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(rates->GetRate(c.kind, c.currency, Day(2024, 3, 6)), c.rate)
        << c.kind << c.currency;
  }
}

TEST_P(RatesTest, RatesOfDayGiveOneRowPerCurrencyOfThatExactDay) {
  // Friday 1 March: USD with all three kinds, CHF only a middle rate, JPY per 100.
  Rate("U", "0", D(2024, 3, 1), F(1.08), F(1));
  Rate("U", "s", D(2024, 3, 1), F(1.07), F(1));
  Rate("U", "S", D(2024, 3, 1), F(1.09), F(1));
  Rate("F", "0", D(2024, 3, 1), F(0.95), F(1));
  Rate("J", "0", D(2024, 3, 1), F(160), F(100));
  Rate("J", "s", D(2024, 3, 1), F(1.59), F(1));
  Rate("U", "0", D(2024, 2, 29), F(1.5), F(1));
  auto rates = Rates();
  const std::string friday = rates->GetRatesOfDay("", Day(2024, 3, 1));
  EXPECT_EQ(Column(friday, "Krt"), (Strings{"CHF", "JPY", "USD"}));
  EXPECT_EQ(Column(friday, "SfVlt"), (Strings{"F", "J", "U"}));
  EXPECT_EQ(Column(friday, "Nkp"), (Strings{"0", "1,59", "1,07"}));
  EXPECT_EQ(Column(friday, "Prd"), (Strings{"0", "0", "1,09"}));
  EXPECT_EQ(Column(friday, "Srd"), (Strings{"0,95", "160", "1,08"}));
  EXPECT_EQ(Column(friday, "Stv"), (Strings{"1", "100", "1"}));

  EXPECT_EQ(Column(rates->GetRatesOfDay("'USD','JPY'", Day(2024, 3, 1)), "Krt"),
            (Strings{"JPY", "USD"}));
  EXPECT_EQ(Column(rates->GetRatesOfDay("'GBP'", Day(2024, 3, 1)), "Krt"), Strings{});
  EXPECT_EQ(Column(rates->GetRatesOfDay("", Day(2024, 3, 3)), "Krt"), Strings{})
      << "a Sunday without rows has no fall-back to Friday";
}

TEST_P(RatesTest, RatesOfDayPacketIsTheSameOnBothDrivers) {
  Rate("F", "0", D(2024, 3, 1), F(0.95), F(1));
  const std::string packet = Rates()->GetRatesOfDay("'CHF'", Day(2024, 3, 1));
  EXPECT_EQ(FieldNames(packet), (Strings{"SfVlt", "Krt", "Stv", "Nkp", "Prd", "Srd"}));
  EXPECT_EQ(packet, kExpectedRatesPacket) << packet;
  // A day without rates has the same fields, although no row tells their types.
  const std::string empty = Rates()->GetRatesOfDay("", Day(2024, 3, 3));
  EXPECT_EQ(empty, std::string(kExpectedRatesPacket)
                       .replace(packet.find("<ROW "),
                                packet.find("</ROWDATA>") - packet.find("<ROW "), ""))
      << empty;
}

TEST_P(RatesTest, RatesOfDayRefuseAMalformedCodeList) {
  auto rates = Rates();
  for (const char* list : {"USD", "'USD');DELETE FROM VLN;--", "'USD' 'CHF'", ","}) {
    EXPECT_EQ(ErrorOf([&] { rates->GetRatesOfDay(list, Day(2024, 3, 1)); }),
              std::string("Neveljaven seznam šifer: ") + list);
  }
}

}  // namespace
}  // namespace zoras
