// The price module: the latest price of a security on a kind of market, the portal's two
// price lists and two price histories, on both drivers.
#include "securities/prices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/dm_test_util.h"
#include "securities/market_data_test_util.h"
#include "support/schema_db.h"

namespace zoras {
namespace {

using namespace market_data_test;
using Strings = std::vector<std::string>;

// Markets 8 and 44 are of kind "2" (the two the older price list shows), 3 of kind "1",
// 5 of kind "3". Securities: 1 KRKG valued on 44, 2 PETG listed on 3 and 8, 3 OBL7
// matured on 1 March 2024, 4 BMW listed only on 5 (and formerly on 8).
class PricesTest : public TSchemaDatabaseTest {
 protected:
  // Kind "2" is held by markets 8 and 44. The VPKRO row makes 44 the valuation market of security
  // 1 from 2024 on. Listing 4 ends BMW's listing on 8 at the end of 2023, so from then on only
  // market 5 lists it.
  void SetUp() override {
    TSchemaDatabaseTest::SetUp();
    if (IsSkipped()) return;
    for (auto [sf_trg, krt, kind] : {std::tuple{8, "LJSE", "2"}, std::tuple{44, "SIBT", "2"},
                                     std::tuple{3, "OTC", "1"}, std::tuple{5, "XETR", "3"}})
      Insert(*dm_, "TRG", {{"SfTrg", I(sf_trg)}, {"Krt", S(krt)}, {"SfTrz", S(kind)}});
    Insert(*dm_, "VLT", {{"SFVLT", S("E")}, {"KRT", S("EUR")}});
    Insert(*dm_, "VLT", {{"SFVLT", S("U")}, {"KRT", S("USD")}});
    Security(1, "KRKG", "E", Null());
    Security(2, "PETG", "E", Null());
    Security(3, "OBL7", "E", D(2024, 3, 1));
    Security(4, "BMW", "U", Null());
    Insert(*dm_, "VPKRO",
           {{"SfVpKro", I(1)}, {"SfVp", I(1)}, {"SfTrgVrd", I(44)}, {"Dan", D(2024, 1, 1)}});
    Listing(1, 1, 8, D(2020, 1, 1), Null());
    Listing(2, 2, 3, D(2020, 1, 1), Null());
    Listing(3, 2, 8, D(2020, 1, 1), Null());
    Listing(4, 4, 8, D(2019, 1, 1), D(2023, 12, 31));
    Listing(5, 4, 5, D(2024, 1, 1), Null());
    Listing(6, 3, 8, D(2020, 1, 1), Null());
  }

  // A Null `matures` leaves ZpdVp empty, meaning the security has no maturity day.
  void Security(int sf_vp, const char* krt, const char* unit, TValue matures) {
    Insert(*dm_, "SFVP",
           {{"SfVP", I(sf_vp)},
            {"Krt", S(krt)},
            {"Nzv", S(krt)},
            {"SfGlvEnt", S(unit)},
            {"ZpdVp", std::move(matures)}});
  }
  // `from` goes to Dan and `to` to DanPrk. A Null `to` leaves the listing open.
  void Listing(int key, int sf_vp, int sf_trg, TValue from, TValue to) {
    Insert(*dm_, "KTC",
           {{"SfKtc", I(key)},
            {"SfVp", I(sf_vp)},
            {"SfTrg", I(sf_trg)},
            {"Dan", std::move(from)},
            {"DanPrk", std::move(to)}});
  }
  // `dan_spr` is the last day the price stays current: row 14 with DanSpr 7 March is found on the
  // 7th but not on the 8th. A Null `tcj` stores a row without a price.
  void Price(int id, int sf_trg, int sf_vp, TValue dan, TValue tcj, TValue dan_spr) {
    Insert(*dm_, "TCN",
           {{"IdTcn", I(id)},
            {"SfTrg", I(sf_trg)},
            {"SfVp", I(sf_vp)},
            {"Dan", std::move(dan)},
            {"Tcj", std::move(tcj)},
            {"DanSpr", std::move(dan_spr)}});
  }

  std::unique_ptr<TTCNBODM> Prices() { return TBODM::CreateOnConnection<TTCNBODM>(*dm_); }
};

INSTANTIATE_TEST_SUITE_P(Drivers, PricesTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// Arguments are kind, security, order and date. The newest priced row over all markets is picked
// first and only then checked against the kind and its current day; nothing older is tried. So on
// 5 March kind "2" finds nothing, because row 12 (on market 3) is newer than row 11. On 8 March
// row 14 is no longer current, and the older rows 10 to 12 are not taken instead.
TEST_P(PricesTest, LastPriceIsTheNewestRowOverAllMarketsOnlyOnTheRequestedKind) {
  // Security 2: Monday on 8; Tuesday on 8, then later on 3 (kind "1"); Wednesday a row
  // without a price; Thursday on 8, current only through Thursday.
  Price(10, 8, 2, D(2024, 3, 4), F(100), D(2024, 3, 8));
  Price(11, 8, 2, D(2024, 3, 5), F(101), D(2024, 3, 8));
  Price(12, 3, 2, D(2024, 3, 5), F(99), D(2024, 3, 8));
  Price(13, 8, 2, D(2024, 3, 6), Null(), D(2024, 3, 8));
  Price(14, 8, 2, D(2024, 3, 7), F(103), D(2024, 3, 7));
  Price(20, 8, 1, D(2024, 3, 5), F(500), D(2024, 3, 8));
  const struct {
    const char* why;
    const char* kind;
    int sf_vp;
    TDateTime date;
    Strings ids;
  } cases[] = {
      {"Monday's only row", "2", 2, Day(2024, 3, 4), {"10"}},
      {"the day's later row lies on a market of another kind", "2", 2, Day(2024, 3, 5), {}},
      {"that row on its own kind", "1", 2, Day(2024, 3, 5), {"12"}},
      {"a row without a price is passed over", "1", 2, Day(2024, 3, 6), {"12"}},
      {"current on its last day", "2", 2, Day(2024, 3, 7), {"14"}},
      {"no longer current the day after", "2", 2, Day(2024, 3, 8), {}},
      {"a time of day does not matter", "2", 2, Day(2024, 3, 7).AddMs(15 * 3600 * 1000), {"14"}},
      {"before the first price", "2", 2, Day(2024, 3, 1), {}},
      {"another security's price is not taken", "2", 1, Day(2024, 3, 7), {"20"}},
      {"a security without prices", "2", 4, Day(2024, 3, 7), {}},
  };
  auto prices = Prices();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Column(prices->GetLastPrice(c.kind, c.sf_vp, "", c.date), "IdTcn"), c.ids);
  }
}

// Tcj shows a decimal comma. SfVPLkp is present but holds an empty string.
TEST_P(PricesTest, LastPricePacketHasEveryPriceColumnAndAnEmptyLookup) {
  Price(10, 8, 2, D(2024, 3, 4), F(100.5), D(2024, 3, 8));
  const std::string packet = Prices()->GetLastPrice("2", 2, "", Day(2024, 3, 4));
  EXPECT_EQ(FieldNames(packet),
            (Strings{"SfTrg", "SfVp", "Dan", "Tcj", "Spr", "DanSpr", "TcjBid", "TcjOff", "Pmt1000",
                     "TcjMax", "TcjMin", "Prv", "Zdn", "PmtLot", "Txt", "IdTcn", "SfVPLkp"}));
  EXPECT_EQ(Column(packet, "Tcj"), Strings{"100,5"});
  EXPECT_EQ(Column(packet, "SfVPLkp"), Strings{""});
}

// An order is accepted only as a comma-separated list of price columns, with or without the "T."
// prefix, each optionally followed by ASC or DESC in any case. Statements, another alias, NULLS
// FIRST, a trailing comma, a subquery and a column outside the price row ("Gsl") are refused with
// an error naming the order.
TEST_P(PricesTest, LastPriceTakesOnlyAnOrderOfPriceColumns) {
  Price(10, 8, 2, D(2024, 3, 4), F(100), D(2024, 3, 8));
  auto prices = Prices();
  for (const char* order : {"T.Dan DESC", "dan, T.IDTCN desc", " Tcj ASC ,IdTcn"}) {
    EXPECT_EQ(Column(prices->GetLastPrice("2", 2, order, Day(2024, 3, 4)), "IdTcn"), Strings{"10"})
        << order;
  }
  for (const char* order :
       {"1; DROP TABLE TCN", "R.SfTrz", "Dan DESC NULLS FIRST", "Dan,", "(SELECT 1)", "Gsl"}) {
    EXPECT_EQ(ErrorOf([&] { prices->GetLastPrice("2", 2, order, Day(2024, 3, 4)); }),
              std::string("Neveljaven vrstni red: ") + order);
  }
}

// On 5 March, KRKG takes its newest row on its valuation market 44 (row 12) over row 10 on market
// 8. PETG takes row 21 on 8 over the newer row 20 on market 3. BMW takes row 41 on 5, since row 42
// is after the date. OBL7, matured on 1 March, is absent. Rows are listed by code.
TEST_P(PricesTest, PriceListV2KeepsTheMarketThatCountsForEachSecurity) {
  // Security 1 is valued on 44 although listed on 8; 2 counts on 8 (kind "2") rather
  // than 3; 4 counts on 5, its listing on 8 having ended; 3 has matured.
  Price(10, 8, 1, D(2024, 3, 4), F(50), Null());
  Price(11, 44, 1, D(2024, 3, 4), F(51), Null());
  Price(12, 44, 1, D(2024, 3, 5), F(52), Null());
  Price(20, 3, 2, D(2024, 3, 5), F(60), Null());
  Price(21, 8, 2, D(2024, 3, 4), F(61), Null());
  Price(30, 8, 3, D(2024, 3, 4), F(99), Null());
  Price(31, 8, 3, D(2024, 2, 28), F(98), Null());
  Price(40, 8, 4, D(2024, 3, 4), F(70), Null());
  Price(41, 5, 4, D(2024, 3, 4), F(71), Null());
  Price(42, 5, 4, D(2024, 3, 6), F(72), Null());
  auto prices = Prices();
  const std::string packet = prices->GetPriceListV2("", "", Day(2024, 3, 5));
  EXPECT_EQ(Column(packet, "Krt"), (Strings{"BMW", "KRKG", "PETG"}));
  EXPECT_EQ(Column(packet, "IdTcn"), (Strings{"41", "12", "21"}));
  EXPECT_EQ(Column(packet, "Trg"), (Strings{"XETR", "SIBT", "LJSE"}));
  EXPECT_EQ(Column(packet, "VltKrt"), (Strings{"USD", "EUR", "EUR"}));

  // Filtering by codes keeps the by-code order, BMW before PETG.
  EXPECT_EQ(Column(prices->GetPriceListV2("'PETG', 'BMW'", "", Day(2024, 3, 5)), "IdTcn"),
            (Strings{"41", "21"}));
  EXPECT_EQ(Column(prices->GetPriceListV2("", "SIBT", Day(2024, 3, 5)), "IdTcn"), (Strings{"12"}));
  // KRKG counts on SIBT, so asking for LJSE leaves nothing.
  EXPECT_EQ(Column(prices->GetPriceListV2("'KRKG'", "LJSE", Day(2024, 3, 5)), "IdTcn"), Strings{});
  // On its maturity day a security is still listed.
  EXPECT_EQ(Column(prices->GetPriceListV2("'OBL7'", "", Day(2024, 3, 1)), "IdTcn"), Strings{"31"});
  // Only row 31 predates 3 March, and OBL7 has matured by then.
  EXPECT_EQ(Column(prices->GetPriceListV2("", "", Day(2024, 3, 3)), "IdTcn"), Strings{});
}

// GetPriceList fixes each security's day as its last priced day over all markets, then shows only
// that day's rows on markets 8 and 44. PETG's row 21 on market 5 never appears. OBL7 has matured
// by 4 March, so row 30 is not listed either.
TEST_P(PricesTest, PriceListShowsOnlyMarkets8And44AtTheLastPricedDay) {
  Price(10, 8, 1, D(2024, 3, 4), F(50), Null());
  Price(11, 44, 1, D(2024, 3, 4), F(51), Null());
  Price(12, 3, 1, D(2024, 3, 5), F(52), Null());  // the last priced day, on market 3
  Price(20, 8, 2, D(2024, 3, 4), F(60), Null());
  Price(21, 5, 2, D(2024, 3, 4), F(61), Null());
  Price(30, 8, 3, D(2024, 3, 4), F(99), Null());
  auto prices = Prices();
  // Security 1's last day over all markets is Tuesday, when it has no row on 8 or 44.
  EXPECT_EQ(Column(prices->GetPriceList("", "", Day(2024, 3, 5)), "IdTcn"), Strings{"20"});
  const std::string monday = prices->GetPriceList("", "", Day(2024, 3, 4));
  EXPECT_EQ(Column(monday, "Trg"), (Strings{"LJSE", "LJSE", "SIBT"}));
  EXPECT_EQ(Column(monday, "IdTcn").size(), 3u);
  // Every listed row must lie on market 8 or 44.
  for (const std::string& trg : Column(monday, "SfTrg")) EXPECT_TRUE(trg == "8" || trg == "44");
  // The market code chooses the day only: over LJSE alone security 1's last day is Monday
  // again, and that day's rows on both markets are listed.
  EXPECT_EQ(Column(prices->GetPriceList("", "LJSE", Day(2024, 3, 5)), "IdTcn"),
            (Strings{"11", "10", "20"}));
  // A code list limits GetPriceList to the codes given.
  EXPECT_EQ(Column(prices->GetPriceList("'PETG'", "", Day(2024, 3, 5)), "Krt"), Strings{"PETG"});
}

// Both list methods refuse the same inputs with the same message. These include an unquoted code,
// extra SQL after a literal, a trailing comma, an unbalanced quote, literals without a comma, a
// closing parenthesis, dollar quoting and a comment.
TEST_P(PricesTest, PriceListsRefuseAMalformedCodeList) {
  auto prices = Prices();
  for (const char* list : {"KRKG", "'KRKG' OR 1=1", "'KRKG',", "'KRKG''", "'A' 'B'", "'A') OR (1=1",
                           "$$A$$", "'A' /* x */"}) {
    const std::string error = std::string("Neveljaven seznam šifer: ") + list;
    EXPECT_EQ(ErrorOf([&] { prices->GetPriceListV2(list, "", Day(2024, 3, 5)); }), error);
    EXPECT_EQ(ErrorOf([&] { prices->GetPriceList(list, "", Day(2024, 3, 5)); }), error);
  }
}

// In a code list, a quote inside a code is doubled. A market text that carries quotes matches no
// market code, so the result is empty. GetPriceHistory takes the bare code "O'BR".
TEST_P(PricesTest, CodesAndMarketAreComparedAsValues) {
  Security(9, "O'BR", "E", Null());
  Listing(9, 9, 8, D(2020, 1, 1), Null());
  Price(90, 8, 9, D(2024, 3, 4), F(1), Null());
  auto prices = Prices();
  EXPECT_EQ(Column(prices->GetPriceListV2("'O''BR'", "", Day(2024, 3, 4)), "Krt"), Strings{"O'BR"});
  EXPECT_EQ(Column(prices->GetPriceList("'O''BR'", "LJSE' OR '1'='1", Day(2024, 3, 4)), "Krt"),
            Strings{});
  EXPECT_EQ(Column(prices->GetPriceHistory("O'BR", Day(2024, 3, 4), Day(2024, 3, 4)), "IdTcn"),
            Strings{"90"});
}

// GetPriceHistoryV2 takes the code, the last day, then the first day. The market is chosen on the
// last day and serves the whole range. With 5 March last, PETG counts on 8 (rows 20 and 22). With
// 6 March last it counts on 3 (rows 21, 23 and 24). KRKG keeps only row 11, on its valuation
// market 44.
TEST_P(PricesTest, PriceHistoryV2FollowsTheMarketThatCountsOnTheLastDay) {
  // Security 2 counts on 8 until its listing there ends on 6 March; then on 3 (kind "1").
  dm_->dbZor().Execute("UPDATE KTC SET DanPrk = :D WHERE SfKtc = 3", {{"D", D(2024, 3, 6)}});
  Price(20, 8, 2, D(2024, 3, 4), F(60), Null());
  Price(21, 3, 2, D(2024, 3, 4), F(61), Null());
  Price(22, 8, 2, D(2024, 3, 5), F(62), Null());
  Price(23, 3, 2, D(2024, 3, 5), F(63), Null());
  Price(24, 3, 2, D(2024, 3, 6), F(64), Null());
  Price(10, 8, 1, D(2024, 3, 4), F(50), Null());
  Price(11, 44, 1, D(2024, 3, 4), F(51), Null());
  auto prices = Prices();
  EXPECT_EQ(Column(prices->GetPriceHistoryV2("PETG", Day(2024, 3, 5), Day(2024, 3, 4)), "IdTcn"),
            (Strings{"20", "22"}));
  EXPECT_EQ(Column(prices->GetPriceHistoryV2("PETG", Day(2024, 3, 6), Day(2024, 3, 4)), "IdTcn"),
            (Strings{"21", "23", "24"}));
  EXPECT_EQ(Column(prices->GetPriceHistoryV2("PETG", Day(2024, 3, 5), Day(2024, 3, 5)), "IdTcn"),
            Strings{"22"});
  EXPECT_EQ(Column(prices->GetPriceHistoryV2("KRKG", Day(2024, 3, 6), Day(2024, 3, 1)), "IdTcn"),
            Strings{"11"});
  EXPECT_EQ(Column(prices->GetPriceHistoryV2("PETG", Day(2024, 3, 4), Day(2024, 3, 6)), "IdTcn"),
            Strings{})
      << "a first day after the last day";
  EXPECT_EQ(Column(prices->GetPriceHistoryV2("NONE", Day(2024, 3, 6), Day(2024, 3, 1)), "IdTcn"),
            Strings{});
}

// Row 20 lies before the first day (5 March) and row 10 belongs to KRKG. Rows 22 and 24 come out
// in day order although they lie on different markets.
TEST_P(PricesTest, PriceHistoryListsEveryMarketInDayOrder) {
  Price(24, 3, 2, D(2024, 3, 6), F(64), Null());
  Price(20, 8, 2, D(2024, 3, 4), F(60), Null());
  Price(22, 8, 2, D(2024, 3, 5), F(62), Null());
  Price(10, 8, 1, D(2024, 3, 5), F(50), Null());
  auto prices = Prices();
  const std::string packet = prices->GetPriceHistory("PETG", Day(2024, 3, 6), Day(2024, 3, 5));
  EXPECT_EQ(Column(packet, "IdTcn"), (Strings{"22", "24"}));
  EXPECT_EQ(Column(packet, "Krt"), (Strings{"PETG", "PETG"}));
  EXPECT_EQ(Column(prices->GetPriceHistory("PETG", Day(2024, 3, 4), Day(2024, 3, 6)), "IdTcn"),
            Strings{});
}

// The fields every price row carries, after the columns a query puts before them.
Strings WithPriceFields(Strings first) {
  // The price columns follow the query's own columns in this fixed order with these types.
  for (const char* f : {"SfTrg:i2", "SfVp:i2", "Dan:date", "Tcj:r8", "Spr:r8", "DanSpr:date",
                        "TcjBid:r8", "TcjOff:r8", "Pmt1000:r8", "TcjMax:r8", "TcjMin:r8", "Prv:r8",
                        "Zdn:r8", "PmtLot:r8", "Txt:string80", "IdTcn:i4"})
    first.push_back(f);
  return first;
}

// The packets' fields are typed alike on both drivers, also when no row shows a value
// (SQLite types an expression by its values).
TEST_P(PricesTest, PacketFieldsAreTheSameOnBothDriversWithAndWithoutRows) {
  // Row 11 is current only on 4 March. That gives one row on 4 March and none on 1 March, and each
  // packet's field types are compared in both cases.
  Price(11, 44, 1, D(2024, 3, 4), F(51), D(2024, 3, 4));
  auto prices = Prices();
  const Strings list_v2 =
      WithPriceFields({"Trg:string10", "Krt:string10", "VltKrt:string3", "SFVLT:string1",
                       "SfTrgVrd:i2", "SfTrgKtcOrg:i2", "SfTrgKtc:i2"});
  // The older list names its columns TRG and KRT in capitals, unlike Trg and Krt in the V2 list.
  Strings list = WithPriceFields({"TRG:string10"});
  list.insert(list.end(), {"KRT:string10", "VltKrt:string3", "SFVLT:string1"});
  Strings history_v2 =
      WithPriceFields({"Krt:string10", "SfTrgVrd:i2", "SfTrgKtcOrg:i2", "SfTrgKtc:i2"});
  history_v2.push_back("SfVPLkp:string10");
  Strings history = WithPriceFields({});
  history.insert(history.end(), {"KRT:string10", "SfVPLkp:string10"});
  Strings last = WithPriceFields({});
  last.push_back("SfVPLkp:string10");
  for (const auto& [day, rows] : {std::pair{Day(2024, 3, 4), 1u}, std::pair{Day(2024, 3, 1), 0u}}) {
    SCOPED_TRACE(rows);
    const std::string v2 = prices->GetPriceListV2("", "", day);
    EXPECT_EQ(FieldTypes(v2), list_v2);
    EXPECT_EQ(Column(v2, "IdTcn").size(), rows);
    EXPECT_EQ(FieldTypes(prices->GetPriceList("", "", day)), list);
    const std::string h2 = prices->GetPriceHistoryV2("KRKG", day, day);
    EXPECT_EQ(FieldTypes(h2), history_v2);
    EXPECT_EQ(Column(h2, "IdTcn").size(), rows);
    EXPECT_EQ(FieldTypes(prices->GetPriceHistory("KRKG", day, day)), history);
    // Security 1's only row lies on market 44, of kind "2", so this call returns that row on 4
    // March.
    EXPECT_EQ(FieldTypes(prices->GetLastPrice("2", 1, "", day)), last);
  }
}

}  // namespace
}  // namespace zoras
