// The depository events module on both drivers: a contract's transactions, a client's
// securities, held and reserved lots, and the valuation of a contract's holdings.
#include "securities/depository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/regional.h"
#include "packet/packet_reader.h"
#include "securities/security_values_fixture.h"
#include "support/packet_view.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace zoras {
namespace {

using namespace market_data_test;

// An event; what a test leaves out is empty.
struct TEvent {
  // `id` becomes `IdDog`, and `Event` derives `IdPsl` as id × 10 and `IdNrc` as id × 100. Distinct
  // ids therefore give distinct derived keys.
  int id = 0;
  int id_pog = 1;
  // Defaults to period 2, the one starting 2024-01-01. That is the current period once the clock
  // is past that day.
  int id_obd = 2;
  TDateTime dan;
  int sf_dog = 1;
  // ":" marks an event the transactions list never shows. "O" marks the open coupon events that
  // the valuation may add to a bond's interest.
  std::string sf_pdg = "N";
  int sf_vp = 0;
  std::string sf_djv = "N";
  std::string sffis = "P";
  // Written to `SfGlvEnt`; bonds use "%" here. The transactions test shows "E" listed as "EUR".
  std::string unit = "E";
  double lot = 0, glv_tcj = 0, glv_vlt = 0, obr_vlt = 0, rev_vlt = 0;
  std::string sf_vlt = "E";
  // An empty optional writes NULL. With NULL or 0 the transactions list leaves amounts undivided
  // by the rate.
  std::optional<double> tcj_vlt = 1;
  // `vp` counts toward held lots and `rez` toward reserved lots. Both are summed over the current
  // period's events.
  double vp = 0, rez = 0;
  // A nonzero key names a money security, with `got` as its amount. 0 writes NULL.
  int sf_vp_got = 0;
  double got = 0, obv = 0, ter = 0;
  std::string sf_zrr = "1";
  int sf_kpn = 0;
  int id_vp_prd = 0;
  // Points at the event a money event settles. An open coupon event named here no longer counts in
  // the valuation.
  int id_dog_got = 0;
};

// Runs the depository module against the tables its tests fill in. A test writes rows through the
// helpers below, then calls a fresh `Module()`. Each test runs once per driver.
class DepositoryTest : public TSecurityValuesTest {
 protected:
  // When the base fixture has skipped the test, the early return leaves the tables empty.
  void SetUp() override {
    TSecurityValuesTest::SetUp();
    if (IsSkipped()) return;
    // Period 1 starts on 2023-01-01 and period 2 on 2024-01-01. Events fall into period 2 unless
    // they set `id_obd`, so lot counts of the current period see only those events.
    Insert(*dm_, "OBD", {{"IDOBD", I(1)}, {"DAN", D(2023, 1, 1)}});
    Insert(*dm_, "OBD", {{"IDOBD", I(2)}, {"DAN", D(2024, 1, 1)}});
    // The transactions packet takes `DogNzv` from these kinds. Every test event uses the default
    // kind 1.
    for (auto [kind, name] : {std::pair{1, "Nakup"}, std::pair{2, "Prodaja"}, std::pair{3, "Kupon"},
                              std::pair{4, "Vplačilo"}})
      Insert(*dm_, "SFDOG", {{"SFDOG", I(kind)}, {"NZV", S(name)}});
  }

  // The lambdas write NULL for an empty text or a zero key, so fields a test leaves out are stored
  // as NULL rather than "" or 0.
  void Event(const TEvent& e) {
    const auto text = [](const std::string& v) { return v.empty() ? Null() : S(v); };
    const auto key = [](int v) { return v ? I(v) : Null(); };
    Insert(*dm_, "DOG",
           {{"IdDog", I(e.id)},
            {"IdPog", I(e.id_pog)},
            {"IdObd", I(e.id_obd)},
            {"Dan", TValue::Date(e.dan)},
            {"SfDog", I(e.sf_dog)},
            {"SfPdg", text(e.sf_pdg)},
            {"IdPsl", I(e.id * 10)},
            {"IdNrc", I(e.id * 100)},
            {"SfVp", key(e.sf_vp)},
            {"SfDjv", text(e.sf_djv)},
            {"SfGlvEnt", text(e.unit)},
            {"SFFIS", text(e.sffis)},
            {"Lot", F(e.lot)},
            {"GlvTcj", F(e.glv_tcj)},
            {"GlvVlt", F(e.glv_vlt)},
            {"ObrVlt", F(e.obr_vlt)},
            {"RevVlt", F(e.rev_vlt)},
            {"SfVlt", text(e.sf_vlt)},
            {"TcjVlt", e.tcj_vlt ? F(*e.tcj_vlt) : Null()},
            {"Vp", F(e.vp)},
            {"Rez", F(e.rez)},
            {"SfVpGot", key(e.sf_vp_got)},
            {"Got", F(e.got)},
            {"Obv", F(e.obv)},
            {"Ter", F(e.ter)},
            {"SfZrr", text(e.sf_zrr)},
            {"SfKpn", key(e.sf_kpn)},
            {"IdVpPrd", key(e.id_vp_prd)},
            {"IdDogGot", key(e.id_dog_got)}});
  }
  // The listing used is the one with the latest day not after the valuation date; on a tie, the
  // lowest key wins. Flag "0" on that listing makes a security valued at 0.
  void Listing(int key, int sf_vp, int market, TDateTime day, const std::string& flag) {
    Insert(*dm_, "VPKRO",
           {{"SfVpKro", I(key)},
            {"SfVp", I(sf_vp)},
            {"SfTrgVrd", I(market)},
            {"Dan", TValue::Date(day)},
            {"SfVrd", S(flag)}});
  }
  // A NULL price, from `std::nullopt`, is skipped when the market price is looked up.
  void Price(int id, int market, int sf_vp, TDateTime day, std::optional<double> price) {
    Insert(*dm_, "TCN",
           {{"IdTcn", I(id)},
            {"SfTrg", I(market)},
            {"SfVp", I(sf_vp)},
            {"Dan", TValue::Date(day)},
            {"Tcj", price ? F(*price) : Null()}});
  }
  void Switch(const std::string& key, const std::string& value) {
    Insert(*dm_, "INISET", {{"KLJUC", S(key)}, {"Vrednost", S(value)}});
  }
  // `sf_djv` "A" makes the valuation leave out the open coupon events of the contract.
  void Contract(int id_pog, int sf_osb, const std::string& sf_djv = "N") {
    Insert(*dm_, "POG", {{"IdPog", I(id_pog)}, {"SfOsb", I(sf_osb)}, {"SfDjv", S(sf_djv)}});
  }
  // `krt_bnk` is the code by which `GetClientSecurities` finds a person.
  void Person(int sf_osb, const std::string& krt_bnk) {
    Insert(*dm_, "OSB", {{"SfOsb", I(sf_osb)}, {"KrtBnk", S(krt_bnk)}, {"Nzv", S("Oseba")}});
  }
  std::unique_ptr<TDOGBODM> Module() { return TBODM::CreateOnConnection<TDOGBODM>(*dm_); }

  // The valuation packet's rows as field → display text, by short code (and "#n" for the
  // n-th row with a code seen before).
  static std::vector<std::map<std::string, std::string>> Rows(const std::string& packet) {
    std::vector<std::map<std::string, std::string>> rows;
    TMemTable table = LoadPacket(packet);
    for (table.First(); !table.Eof(); table.Next()) {
      std::map<std::string, std::string> row;
      // `AsString` gives display text, so numbers use the decimal comma, as in "62,5". That is why
      // `Number` parses them regionally.
      for (size_t i = 0; i < table.FieldCount(); ++i)
        row[table.FieldDef(i).name] = table.Field(i).AsString();
      rows.push_back(std::move(row));
    }
    return rows;
  }
  // `at` throws when the row has no such field, which fails the calling test.
  static double Number(const std::map<std::string, std::string>& row, const std::string& field) {
    double value = 0;
    regional::TryParseFloat(row.at(field), &value);
    return value;
  }
};

// Each test runs on SQLite and on PostgreSQL, with the driver named in the test name.
INSTANTIATE_TEST_SUITE_P(Drivers, DepositoryTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(DepositoryTest, TransactionsOfAContractInAPeriod) {
  Security(1, "KRKG", "D", "E", 1);
  Security(2, "RS21", "O", "%", 1000);
  // Rate 2 divides the value: 150 × 10 lots / 2 = 750.
  Event({.id = 1,
         .dan = Day(2024, 3, 1),
         .sf_vp = 1,
         .lot = 10,
         .glv_tcj = 150,
         .glv_vlt = 150,
         .tcj_vlt = 2,
         .vp = 10});
  // A rate of 0 leaves the value undivided: 1010 × 5 = 5050. The interest is 12,5 × 5 = 62,5.
  Event({.id = 2,
         .dan = Day(2024, 3, 1),
         .sf_vp = 2,
         .unit = "%",
         .lot = 5,
         .glv_tcj = 101,
         .glv_vlt = 1010,
         .obr_vlt = 12.5,
         .tcj_vlt = 0,
         .vp = 5});
  // The earliest day sorts this event first. With a NULL rate its value stays 140 × 1.
  Event({.id = 3,
         .dan = Day(2024, 2, 1),
         .sf_vp = 1,
         .lot = 1,
         .glv_vlt = 140,
         .tcj_vlt = {},
         .vp = 1});
  Event({.id = 4, .dan = Day(2024, 3, 2), .sf_pdg = ":", .sf_vp = 1, .lot = 3, .vp = 3});
  Event({.id = 5, .dan = Day(2024, 5, 1), .sf_vp = 1, .lot = 1, .vp = 1});  // after the period
  Event({.id = 6, .id_pog = 2, .dan = Day(2024, 3, 1), .sf_vp = 1, .lot = 1, .vp = 1});
  auto dog = Module();
  // Empty code and fiscal lists put no bound on either.
  const std::string all = dog->GetPogTransactions(1, "", "", Day(2024, 1, 1), Day(2024, 4, 30));
  EXPECT_EQ(FieldList(all),
            "IdDog,Dan,DogNzv,KrtVP,NzvVP,Lot,GlvTcj,GlvVlt,ObrVlt,TcjVlt,GlvDMCVLT,ObrDMCVLT,"
            "VrdDMCVLT,SfFis,KrtEnt,SfPdg,IdPsl,SfDog,IdNrc");
  // By day, then short code; the ":" event never shows.
  EXPECT_THAT(Column(all, "IdDog"), testing::ElementsAre("3", "1", "2"));
  // Divided by the event's rate; undivided without one (0 or empty).
  EXPECT_THAT(Column(all, "GlvDMCVLT"), testing::ElementsAre("140", "750", "5050"));
  // The value is principal plus interest: 5050 + 62,5 = 5112,5.
  EXPECT_THAT(Column(all, "ObrDMCVLT"), testing::ElementsAre("0", "0", "62,5"));
  EXPECT_THAT(Column(all, "VrdDMCVLT"), testing::ElementsAre("140", "750", "5112,5"));
  EXPECT_THAT(Column(all, "KrtEnt"), testing::ElementsAre("EUR", "EUR", "%"));
  EXPECT_THAT(Column(all, "DogNzv"), testing::ElementsAre("Nakup", "Nakup", "Nakup"));
  // The lists are bound code by code; a code that names nothing matches nothing.
  EXPECT_THAT(
      Column(dog->GetPogTransactions(1, "'RS21'", "", Day(2024, 1, 1), Day(2024, 4, 30)), "IdDog"),
      testing::ElementsAre("2"));
  EXPECT_THAT(
      Column(dog->GetPogTransactions(1, "'KRKG','RS21'", "'P'", Day(2024, 1, 1), Day(2024, 4, 30)),
             "IdDog"),
      testing::ElementsAre("3", "1", "2"));
  // A period without events, or lists that match nothing, give an empty string rather than a
  // packet.
  EXPECT_EQ(dog->GetPogTransactions(1, "''", "", Day(2024, 1, 1), Day(2024, 4, 30)), "");
  EXPECT_EQ(dog->GetPogTransactions(1, "", "'G'", Day(2024, 1, 1), Day(2024, 4, 30)), "");
  EXPECT_EQ(dog->GetPogTransactions(1, "", "", Day(2025, 1, 1), Day(2025, 4, 30)), "");
  // Each list that is not made of quoted codes must throw with its own text in the message.
  // `ADD_FAILURE` catches one that returned instead.
  for (const char* bad : {"KRKG", "'KRKG' OR 1=1", "'KRKG');DELETE FROM DOG;--"}) {
    SCOPED_TRACE(bad);
    try {
      dog->GetPogTransactions(1, bad, "", Day(2024, 1, 1), Day(2024, 4, 30));
      ADD_FAILURE() << "accepted";
    } catch (const EZoras& e) {
      EXPECT_EQ(std::string(e.what()), "Neveljaven seznam šifer: " + std::string(bad));
    }
  }
}

TEST_P(DepositoryTest, SecuritiesOfAClientAsHolderOrAuthorisedPerson) {
  Security(1, "KRKG", "D", "E", 1);
  Security(2, "PETG", "D", "E", 1);
  // Person 10 owns contract 1 and reaches contract 2 of person 11 through the `POO` row. Contract
  // 3 stays with person 11 alone.
  Person(10, "1001");
  Person(11, "1002");
  Contract(1, 10);
  Contract(2, 11);
  Contract(3, 11);
  Insert(*dm_, "POO", {{"IdPoo", I(1)}, {"IdPog", I(2)}, {"SfOsb", I(10)}});
  Event({.id = 1, .id_pog = 1, .dan = Day(2024, 3, 1), .sf_vp = 2, .vp = 1});
  Event({.id = 2, .id_pog = 1, .dan = Day(2024, 4, 1), .sf_vp = 1, .vp = 1});
  Event({.id = 3, .id_pog = 1, .dan = Day(2024, 4, 2), .sf_vp = 1, .vp = 1});
  Event({.id = 4, .id_pog = 2, .dan = Day(2024, 5, 1), .sf_vp = 1, .vp = 1});
  Event({.id = 5, .id_pog = 3, .dan = Day(2024, 5, 1), .sf_vp = 2, .vp = 1});
  auto dog = Module();
  // Empty dates leave both ends open. Rows come by contract, then short code: 1/KRKG, 1/PETG,
  // 2/KRKG.
  const std::string all = dog->GetClientSecurities("1001", TDateTime(), TDateTime());
  EXPECT_EQ(FieldList(all), "IdPog,SfVP,Krt,Nzv");
  EXPECT_THAT(Column(all, "IdPog"), testing::ElementsAre("1", "1", "2"));
  EXPECT_THAT(Column(all, "Krt"), testing::ElementsAre("KRKG", "PETG", "KRKG"));
  // From 2024-04-01, events 2 and 3 give a single KRKG row for contract 1, and event 4 gives one
  // for contract 2.
  EXPECT_THAT(Column(dog->GetClientSecurities("1001", Day(2024, 4, 1), TDateTime()), "Krt"),
              testing::ElementsAre("KRKG", "KRKG"));
  EXPECT_THAT(Column(dog->GetClientSecurities("1001", TDateTime(), Day(2024, 3, 31)), "Krt"),
              testing::ElementsAre("PETG"));
  EXPECT_EQ(dog->GetClientSecurities("", TDateTime(), TDateTime()), "");
  EXPECT_EQ(dog->GetClientSecurities("9999", TDateTime(), TDateTime()), "");
  // The quotes and `OR` form no unknown bank code that matches, so the result is empty.
  EXPECT_EQ(dog->GetClientSecurities("1001' OR '1'='1", TDateTime(), TDateTime()), "");
}

TEST_P(DepositoryTest, HeldAndReservedLotsOfTheCurrentPeriod) {
  // At 2024-06-28 the current period is 2.
  SetClockForTesting(TDateTime::Encode(2024, 6, 28, 10, 0));
  Event({.id = 1, .id_obd = 1, .dan = Day(2023, 5, 1), .sf_vp = 1, .vp = 100});
  Event({.id = 2, .dan = Day(2024, 1, 1), .sf_vp = 1, .vp = 40, .rez = 5});
  Event({.id = 3, .dan = Day(2024, 3, 1), .sf_vp = 1, .vp = -15, .rez = 2});
  Event({.id = 4, .dan = Day(2024, 12, 1), .sf_vp = 1, .vp = 7});  // dated ahead: counts
  Event({.id = 5, .dan = Day(2024, 3, 1), .sf_vp = 2, .vp = 9});
  auto dog = Module();
  // 40 − 15 + 7 = 32. Event 1 of period 1 and event 5 of security 2 are left out, and event 7
  // counts though dated ahead. Reserved lots are 5 + 2 = 7.
  EXPECT_EQ(dog->GetHeldLots(1, 1), 32);
  EXPECT_EQ(dog->GetReservedLots(1, 1), 7);
  EXPECT_EQ(dog->GetHeldLots(1, 3), 0);
  EXPECT_EQ(dog->GetHeldLots(2, 1), 0);
  // On the first day of a new period only its own events count.
  Insert(*dm_, "OBD", {{"IDOBD", I(3)}, {"DAN", D(2024, 6, 28)}});
  EXPECT_EQ(Module()->GetHeldLots(1, 1), 0);
}

// A contract with shares, bonds, money and the cases the valuation treats apart.
class ValuationTest : public DepositoryTest {
 protected:
  void SetUp() override {
    DepositoryTest::SetUp();
    if (IsSkipped()) return;
    // Lets the open coupon events enter the valuation.
    Switch("HasKpnPtf", "D");
    Contract(1, 10);
    Security(1, "KRKG", "D", "E", 1);
    Listing(1, 1, 8, Day(2020, 1, 1), "1");
    // Two prices share 2024-06-28. The packet takes 151, the first row of the day, and the price
    // dated after the valuation is never used.
    Price(10, 8, 1, Day(2024, 6, 27), 150);
    Price(11, 8, 1, Day(2024, 6, 28), 151);
    Price(12, 8, 1, Day(2024, 6, 28), 152);
    Price(13, 8, 1, Day(2024, 7, 1), 160);  // after the date
    Security(2, "RS21", "O", "%", 1000);
    Listing(2, 2, 8, Day(2020, 1, 1), "1");  // no price: valued at par
    // Coupon 20 runs 2024-01-01 to 2025-01-01, 366 days. By 2024-06-28, 152 + 27 = 179 days have
    // passed, so each bond accrues 50 × 179 / 366.
    Coupon({.sf_kpn = 19,
            .sf_vp = 2,
            .prv_dan = Day(2023, 1, 1),
            .zdn_dan = Day(2024, 1, 1),
            .glv = 1000,
            .sf_obr = "A",
            .obr_obr = 50,
            .sf_obm = "<"});
    Coupon({.sf_kpn = 20,
            .sf_vp = 2,
            .st_kpn = 2,
            .prv_dan = Day(2024, 1, 1),
            .zdn_dan = Day(2025, 1, 1),
            .zdn_kpn = "D",
            .glv = 1000,
            .sf_obr = "A",
            .obr_obr = 50,
            .sf_obm = "<"});
    Security(3, "NOVAL", "D", "E", 1);
    Listing(3, 3, 8, Day(2020, 1, 1), "1");
    // This later listing with flag "0" is the one in force, so the price 5 does not count and
    // NOVAL is valued at 0.
    Listing(4, 3, 8, Day(2024, 1, 1), "0");
    Price(14, 8, 3, Day(2024, 6, 28), 5);
    // A listed share with no price is valued at 0, unlike RS21, which is valued at par.
    Security(4, "NOPRICE", "D", "E", 1);
    Listing(5, 4, 8, Day(2020, 1, 1), "1");
    Security(5, "BROKEN", "O", "%", 1000);  // a bond without coupons
    Security(6, "USDSH", "D", "U", 1, "U");
    // Market 9 with price 10 and a rate of 1,25 dollars per euro gives 3 × 10 / 1,25 = 24.
    Listing(6, 6, 9, Day(2020, 1, 1), "1");
    Price(15, 9, 6, Day(2024, 6, 28), 10);
    Rate("U", "0", Day(2024, 6, 27), 1.25, 1);
    // SMALL's 0,6 lots keep it out of the packet. SHORT's −1 lot at the 2024-06-01 price gives
    // −20.
    Security(7, "SMALL", "D", "E", 1);
    Security(8, "SHORT", "D", "E", 1);
    Listing(7, 8, 8, Day(2020, 1, 1), "1");
    Price(16, 8, 8, Day(2024, 6, 1), 20);
    Security(9, "DEMSH", "D", "E", 1);
    // A row in `EUROSFVP` keeps DEMSH out of the packet.
    Insert(*dm_, "EUROSFVP", {{"SfVp", I(9)}});
    Security(900, "SIT", "G", "S", 1, "S");
    Security(901, "EUR", "G", "E", 1, "E");
    Security(902, "USD", "G", "U", 1, "U");
    Security(903, "CHF", "G", "F", 1, "F");

    const TDateTime d = Day(2024, 3, 1);
    // Period 1's 1000 lots do not count, so KRKG holds 12, not 1012.
    Event({.id = 1, .id_obd = 1, .dan = Day(2023, 3, 1), .sf_vp = 1, .vp = 1000});
    Event({.id = 2, .dan = d, .sf_vp = 1, .vp = 12, .rez = 3});
    Event({.id = 3, .dan = Day(2024, 7, 1), .sf_vp = 1, .vp = 5});  // after the date
    Event({.id = 4, .dan = d, .sf_vp = 2, .unit = "%", .vp = 10});
    Event({.id = 5, .dan = d, .sf_vp = 3, .vp = 4});
    Event({.id = 6, .dan = d, .sf_vp = 4, .vp = 6});
    Event({.id = 7, .dan = d, .sf_vp = 5, .unit = "%", .vp = 2});
    Event({.id = 8, .dan = d, .sf_vp = 6, .unit = "U", .vp = 3});
    Event({.id = 9, .dan = d, .sf_vp = 7, .vp = 0.6});
    Event({.id = 10, .dan = d, .sf_vp = 8, .vp = -1});
    Event({.id = 11, .dan = d, .sf_vp = 9, .vp = 50});
    // SIT shows 500 at price 1 and USD 130 / 1,25 = 104. CHF's 0,99 is left out.
    Event({.id = 20, .dan = d, .sf_vp_got = 900, .got = 500});
    Event({.id = 21, .dan = d, .sf_vp_got = 901, .got = 1000, .obv = 10, .ter = 5});
    Event({.id = 22, .dan = d, .sf_vp_got = 902, .got = 130});
    Event({.id = 23, .dan = d, .sf_vp_got = 903, .got = 0.99});
    // Coupon events of RS21: two open of the last coupon, one settled, one of the coupon in
    // force.
    Event({.id = 30,
           .dan = Day(2024, 1, 1),
           .sf_pdg = "O",
           .sf_vp = 2,
           .lot = 10,
           .obr_vlt = 50,
           .sf_kpn = 19,
           .id_vp_prd = 4});
    // Together with event 30, adds 10 × 50 + 2 × 50 = 600 interest and 2 × 3 = 6 principal.
    Event({.id = 31,
           .dan = Day(2024, 1, 2),
           .sf_pdg = "O",
           .sf_vp = 2,
           .lot = 2,
           .glv_vlt = 3,
           .obr_vlt = 50,
           .sf_kpn = 19,
           .id_vp_prd = 4});
    Event({.id = 32,
           .dan = Day(2024, 1, 3),
           .sf_pdg = "O",
           .sf_vp = 2,
           .lot = 99,
           .obr_vlt = 50,
           .sf_kpn = 19,
           .id_vp_prd = 4});
    // Settles event 32 through `IdDogGot`, so its 99 lots stay out of the interest.
    Event({.id = 33, .dan = Day(2024, 2, 1), .sf_vp_got = 901, .got = 0, .id_dog_got = 32});
    // Belongs to coupon 20, the one in force, so its 77 lots stay out of the interest.
    Event({.id = 34,
           .dan = Day(2024, 1, 3),
           .sf_pdg = "O",
           .sf_vp = 2,
           .lot = 77,
           .obr_vlt = 50,
           .sf_kpn = 20,
           .id_vp_prd = 4});
  }
};

// Same two drivers as `DepositoryTest`.
INSTANTIATE_TEST_SUITE_P(Drivers, ValuationTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// The values are checked against the rules, and the packet is the same on both drivers.
TEST_P(ValuationTest, ValuesEveryRowOfTheContract) {
  const std::string packet = Module()->GetPogValuation(1, "'P','G'", Day(2024, 6, 28));
  EXPECT_EQ(FieldList(packet),
            "KRT,Nzv,ZAP,IdPog,IdPogDpt,SfDjv,SfVp,ISIN,SfZrr,SfGlvEnt,Vp,Zst,Cena,Vrednost,Vrd1,"
            "Obr,Obresti,ZnesekSIT,KRT_1,DanTcn,SFFIS,KRTENT,Ter,Obv");
  const auto rows = Rows(packet);
  std::vector<std::string> codes;
  for (const auto& row : rows) codes.push_back(row.at("KRT"));
  // Securities by short code, then money; SMALL (0,6 lots), DEMSH (a currency's
  // predecessor) and CHF (0,99) are left out.
  EXPECT_THAT(codes, testing::ElementsAre("BROKEN", "KRKG", "NOPRICE", "NOVAL", "RS21", "SHORT",
                                          "USDSH", "EUR", "SIT", "USD"));
  // The map keeps the last row for each code; every code here appears once.
  std::map<std::string, std::map<std::string, std::string>> by_code;
  for (const auto& row : rows) by_code[row.at("KRT")] = row;

  const auto& krkg = by_code["KRKG"];
  EXPECT_EQ(Number(krkg, "Vp"), 12);
  EXPECT_EQ(Number(krkg, "Zst"), 3);
  EXPECT_EQ(Number(krkg, "Cena"), 151);  // the first row of the day
  // 12 lots at 151 gives 1812.
  EXPECT_EQ(Number(krkg, "Vrd1"), 12 * 151);
  EXPECT_EQ(Number(krkg, "ZnesekSIT"), 12 * 151);
  EXPECT_EQ(krkg.at("KRT_1"), "KRKG");
  EXPECT_EQ(krkg.at("IdPogDpt"), "");
  EXPECT_EQ(krkg.at("SFFIS"), "P");
  EXPECT_EQ(krkg.at("KRTENT"), "EUR");

  // At par: 10 bonds of 1000; the accrued coupon of 179 of 366 days plus the two open
  // coupon events of the last coupon (10 × 50 and 2 × 50 interest, 2 × 3 principal).
  const auto& rs21 = by_code["RS21"];
  // 10 bonds × 50 × 179 / 366.
  const double accrued = 10 * (50.0 * 179 / 366);
  EXPECT_EQ(Number(rs21, "Cena"), 100);
  // 10 × 1000 at par (price 100), plus the 6 of principal from the open coupon event.
  EXPECT_NEAR(Number(rs21, "Vrd1"), 10000 + 6, 1e-9);
  EXPECT_NEAR(Number(rs21, "Obr"), accrued + 500 + 100, 1e-9);
  EXPECT_NEAR(Number(rs21, "ZnesekSIT"), 10006 + accrued + 600, 1e-9);

  for (const char* zero : {"NOVAL", "NOPRICE"}) {
    SCOPED_TRACE(zero);
    EXPECT_EQ(Number(by_code[zero], "Cena"), 0);
    EXPECT_EQ(Number(by_code[zero], "Vrd1"), 0);
    EXPECT_EQ(Number(by_code[zero], "ZnesekSIT"), 0);
    EXPECT_EQ(by_code[zero].at("KRT_1"), zero);
  }
  // Not computable: the balances stay, unvalued, with the statement's placeholders.
  const auto& broken = by_code["BROKEN"];
  // The 2 lots keep their row though they are unvalued. `IdPogDpt` "0" and the fixed `KRT_1` text
  // mark the row.
  EXPECT_EQ(Number(broken, "Vp"), 2);
  EXPECT_EQ(Number(broken, "Cena"), 0);
  EXPECT_EQ(broken.at("IdPogDpt"), "0");
  EXPECT_EQ(broken.at("KRT_1"), "ABCDEFGHIJKLMNOPQRSTABCDEFGHIJKLMNOPQRST");

  EXPECT_EQ(Number(by_code["SHORT"], "Vrd1"), -20);
  // 3 × 10 dollars at 1,25 dollars to the euro.
  EXPECT_NEAR(Number(by_code["USDSH"], "ZnesekSIT"), 24, 1e-12);
  EXPECT_EQ(Number(by_code["USDSH"], "Vrd1"), 30);

  const auto& sit = by_code["SIT"];  // the old domestic currency's entry
  EXPECT_EQ(Number(sit, "Cena"), 1);
  EXPECT_EQ(Number(sit, "ZnesekSIT"), 500);
  EXPECT_EQ(Number(sit, "ZAP"), 3);
  const auto& eur = by_code["EUR"];
  EXPECT_EQ(Number(eur, "Vp"), 1005);
  EXPECT_EQ(Number(eur, "Ter"), 5);
  EXPECT_EQ(Number(eur, "Obv"), 10);
  EXPECT_EQ(Number(eur, "ZnesekSIT"), 1005);
  EXPECT_EQ(eur.at("SFFIS"), "G");
  EXPECT_EQ(eur.at("SfGlvEnt"), "E");
  // 130 dollars / 1,25 = 104.
  EXPECT_NEAR(Number(by_code["USD"], "ZnesekSIT"), 104, 1e-12);

  // The same packet, byte for byte, as the driver that ran first in this process gave.
  static std::string first_driver_packet;
  if (first_driver_packet.empty()) first_driver_packet = packet;
  EXPECT_EQ(packet, first_driver_packet);
}

TEST_P(ValuationTest, FiscalListChoosesTheParts) {
  auto dog = Module();
  // No event has fiscal kind "B", so the result is an empty string.
  EXPECT_EQ(dog->GetPogValuation(1, "'B'", Day(2024, 6, 28)), "");
  EXPECT_THAT(Column(dog->GetPogValuation(1, "'G'", Day(2024, 6, 28)), "KRT"),
              testing::ElementsAre("EUR", "SIT", "USD"));
  // The seven securities of the full packet, without the three money rows.
  EXPECT_EQ(Column(dog->GetPogValuation(1, "'P'", Day(2024, 6, 28)), "KRT").size(), 7u);
  // A contract without events in the period has a packet without rows.
  const std::string none = dog->GetPogValuation(77, "'P','G'", Day(2024, 6, 28));
  EXPECT_NE(none, "");
  EXPECT_TRUE(Column(none, "KRT").empty());
}

TEST_P(ValuationTest, CouponEventsCountOnlyWithTheSwitchAndNotForManagedContracts) {
  // With the switch off, RS21's interest is only the accrued coupon, without the 600 of events 30
  // and 31.
  dm_->dbZor().Execute("UPDATE INISET SET Vrednost = 'N' WHERE KLJUC = 'HasKpnPtf'");
  const auto without = Rows(Module()->GetPogValuation(1, "'P'", Day(2024, 6, 28)));
  for (const auto& row : without)
    if (row.at("KRT") == "RS21") {
      EXPECT_NEAR(Number(row, "Obr"), 10 * (50.0 * 179 / 366), 1e-9);
    }
  dm_->dbZor().Execute("UPDATE INISET SET Vrednost = 'D' WHERE KLJUC = 'HasKpnPtf'");
  // Managed contract "A" drops the events' principal, leaving Vrd1 at 10 × 1000.
  dm_->dbZor().Execute("UPDATE POG SET SfDjv = 'A' WHERE IdPog = 1");
  for (const auto& row : Rows(Module()->GetPogValuation(1, "'P'", Day(2024, 6, 28))))
    if (row.at("KRT") == "RS21") {
      EXPECT_NEAR(Number(row, "Vrd1"), 10000, 1e-9);
    }
}

TEST_P(ValuationTest, MissingRateEndsTheValuation) {
  // Without rates, the dollar rows cannot be converted, so the whole call throws rather than
  // returning partial rows.
  dm_->dbZor().Execute("DELETE FROM VLN");
  try {
    Module()->GetPogValuation(1, "'P','G'", Day(2024, 6, 28));
    FAIL() << "valued";
  } catch (const EZoras& e) {
    EXPECT_STREQ(e.what(), "Manjka tecaj valute.");
  }
}

// Rates before 2007 are domestic currency per unit, from 2007 units per euro; the mark and
// the euro stand for each other at 1,95583.
TEST_P(DepositoryTest, ValuationRatesAcrossTheChangeovers) {
  // Two dollar rates straddle the 2007 changeover. Currency "J" is quoted per 100 units.
  Rate("U", "0", Day(2006, 12, 29), 239.64, 1);
  Rate("U", "0", Day(2007, 1, 3), 1.3, 1);
  Rate("D", "0", Day(2001, 6, 1), 120, 1);
  Rate("E", "0", Day(2003, 6, 2), 234, 1);
  // 200 per 100 units gives 2 per unit.
  Rate("J", "0", Day(2006, 12, 29), 200, 100);
  auto dog = Module();
  const struct {
    const char* why;
    const char* currency;
    TDateTime date;
    double value_of_one;  // RateFactor(date, rate)
  } cases[] = {
      {"tolars per dollar before 2007", "U", Day(2006, 12, 29), 239.64},
      {"dollars per euro from 2007", "U", Day(2007, 1, 3), 1 / 1.3},
      {"per unit of the quoted amount", "J", Day(2006, 12, 31), 2},
      {"the euro in 2001 from the mark", "E", Day(2001, 7, 1), 120 * 1.95583},
      {"the mark in 2003 from the euro", "D", Day(2003, 7, 1), 234 / 1.95583},
      {"the mark in 2008: the euro's share", "D", Day(2008, 1, 2), 1 / 1.95583},
      {"the tolar before the changeover", "S", Day(2006, 12, 29), 1},
      {"the euro from the changeover", "E", Day(2007, 1, 1), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_NEAR(TDOGBODM::RateFactor(c.date, dog->GetValuationRate("0", c.currency, c.date)),
                c.value_of_one, 1e-12);
  }
  // 10 units at 239,64 on 29 December 2006; 13 units at 1,3 per euro on 3 January 2007.
  EXPECT_NEAR(10 * TDOGBODM::RateFactor(Day(2006, 12, 29), 239.64), 2396.4, 1e-9);
  EXPECT_NEAR(13 * TDOGBODM::RateFactor(Day(2007, 1, 3), 1.3), 10, 1e-12);
  // A zero rate gives 0 rather than a division by zero.
  EXPECT_EQ(TDOGBODM::RateFactor(Day(2008, 1, 1), 0), 0);
  // Currency "F" has no rate at all, so the lookup throws.
  EXPECT_THROW(dog->GetValuationRate("0", "F", Day(2024, 1, 1)), EZoras);
}

TEST_P(DepositoryTest, ListingPriceIndexAndNextCoupon) {
  Security(1, "KRKG", "D", "E", 1);
  // Markets 8 (key 2) and 9 (key 1) share 2024-01-01. Market 7 starts after 2024-03-01 and is not
  // seen then.
  Listing(2, 1, 8, Day(2024, 1, 1), "1");
  Listing(1, 1, 9, Day(2024, 1, 1), "0");
  Listing(3, 1, 7, Day(2024, 6, 1), "1");
  // The NULL price of 2024-02-01 is skipped, leaving 10 from 2024-01-15.
  Price(1, 8, 1, Day(2024, 2, 1), std::nullopt);
  Price(2, 8, 1, Day(2024, 1, 15), 10);
  Index("I", Day(2024, 1, 1), 1.5);
  Security(2, "BND", "F", "%", 1000);
  Coupon({.sf_kpn = 1, .sf_vp = 2, .prv_dan = Day(2024, 1, 1), .zdn_dan = Day(2024, 12, 31)});
  Coupon({.sf_kpn = 2,
          .sf_vp = 2,
          .st_kpn = 2,
          .prv_dan = Day(2024, 12, 31),
          .zdn_dan = Day(2025, 12, 31),
          .prv_dan_trg = Day(2025, 1, 5),
          .zdn_dan_trg = Day(2026, 1, 5)});
  auto dog = Module();
  const TValuationListing listing = dog->GetValuationListing(1, Day(2024, 3, 1));
  EXPECT_EQ(listing.market, 9);  // the first by key of the latest day
  EXPECT_EQ(listing.flag, "0");
  EXPECT_EQ(dog->GetValuationListing(1, Day(2023, 3, 1)).market, 0);
  EXPECT_EQ(dog->GetValuationListing(1, Day(2023, 3, 1)).flag, "");
  EXPECT_EQ(dog->GetMarketPrice(8, 1, Day(2024, 3, 1)), 10);  // an empty price is no price
  // Before any price exists, the lookup throws rather than returning 0.
  EXPECT_THROW(dog->GetMarketPrice(8, 1, Day(2024, 1, 14)), EZoras);
  EXPECT_EQ(dog->GetIndexValueAt("I", Day(2024, 5, 1)), 1.5);
  // Before the index's first day its value is 0.
  EXPECT_EQ(dog->GetIndexValueAt("I", Day(2023, 5, 1)), 0);
  // Coupon 2 has market dates, and its market start 2025-01-05 is returned instead of 2024-12-31.
  EXPECT_EQ(dog->GetNextCouponStart(2, Day(2024, 6, 1)), Day(2025, 1, 5));
  // On coupon 1's own start day, that day is returned.
  EXPECT_EQ(dog->GetNextCouponStart(2, Day(2024, 1, 1)), Day(2024, 1, 1));
  // Past the last coupon's start, the result is an empty `TDateTime`.
  EXPECT_EQ(dog->GetNextCouponStart(2, Day(2025, 6, 1)), TDateTime());
}

}  // namespace
}  // namespace zoras
