// The securities catalogue on both drivers: each list and search on one small catalogue,
// the online and maturity rules at their boundaries, the derived fields, the pickers'
// search texts with quotes and wildcards, refused order texts and code lists, and the
// packets compared between the drivers.
#include "securities/sfvp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "packet/mem_table.h"
#include "packet/packet_reader.h"
#include "support/error_of.h"
#include "support/golden.h"
#include "support/packet_view.h"
#include "support/schema_db.h"

namespace zoras {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The fixed day every date rule is tested against; SetUp puts the clock at 10:30 on it, and the
// yesterday, tomorrow and long-ago values are taken from it.
const TDateTime kToday = TDateTime::Encode(2026, 6, 15);
const TDateTime kYesterday = kToday.AddDays(-1);
const TDateTime kTomorrow = kToday.AddDays(1);
// Default start of a listing, early enough that such a listing is current on each tested date.
const TDateTime kLongAgo = TDateTime::Encode(2020, 1, 2);

// Markets.
constexpr int kLjse = 1;        // domestic exchange, kind P
constexpr int kWien = 2;        // foreign exchange, kind P
constexpr int kFunds = 3;       // domestic fund market, kind S
constexpr int kThird = 4;       // domestic, kind 3
// No listing in Fill uses this market; it holds only the dated fund prices whose validity
// GetPricedSecurities checks for kind T.
constexpr int kFundPrices = 5;  // fund unit prices, kind T

// An absent date is stored as a null value, so an open-ended listing, an undated maturity or a
// price without a validity end reaches its table as NULL.
TValue DateOrNull(std::optional<TDateTime> d) { return d ? TValue::Date(*d) : TValue(); }

// Each test runs on a fresh schema database with the clock fixed and Fill's catalogue written,
// then gets a TSFVPBODM created on the fixture's connection dm_.
class SecuritiesCatalogueTest : public TSchemaDatabaseTest {
 protected:
  void SetUp() override {
    TSchemaDatabaseTest::SetUp();
    // When the base setup has skipped the test, neither the clock, the catalogue nor the module is
    // set up, so module_ stays null.
    if (IsSkipped()) return;
    // 10 * 3600 * 1000 + 30 * 60 * 1000 = 37,800,000 ms, that is 10:30 on kToday, so the clock's
    // day is kToday while its time of day is not midnight.
    SetClockForTesting(kToday.AddMs(10 * 3600 * 1000 + 30 * 60 * 1000));
    Fill();
    // The module is created after Fill, on the same connection that wrote the catalogue.
    module_ = TBODM::CreateOnConnection<TSFVPBODM>(*dm_);
  }
  void TearDown() override {
    // The module is released before the clock is reset and before the base teardown, since it was
    // created on the base's connection dm_.
    module_.reset();
    ResetClockForTesting();
    TSchemaDatabaseTest::TearDown();
  }

  // Every row of test data goes through this, on the fixture's dbZor connection, with named
  // parameters bound as values.
  void Run(const std::string& sql, const TSqlParams& params = {}) {
    dm_->dbZor().Execute(sql, params);
  }
  // Writes a TRG row: the kind goes to SfTrz and the country code to SfDrzTrg, where "S" marks the
  // domestic markets and "A" the foreign one in this catalogue.
  void AddMarket(int sftrg, const char* nzv, const char* krt, const char* kind,
                 const char* country) {
    Run("INSERT INTO TRG (SfTrg, Nzv, Krt, SfTrz, SfDrzTrg) VALUES (:T, :N, :K, :Z, :D)",
        {{"T", TValue::Integer(sftrg)},
         {"N", TValue::Text(nzv)},
         {"K", TValue::Text(krt)},
         {"Z", TValue::Text(kind)},
         {"D", TValue::Text(country)}});
  }
  // Writes an SFVP row with nominal 100 in currency E and lot 1000; the online flag goes to
  // NetPrikaz, an absent maturity to a null ZpdVp, and Isin is "SI00" followed by the code, so
  // "RS66" gives "SI00RS66".
  void AddSecurity(int sfvp, const std::string& krt, const std::string& nzv, const char* kind = "D",
                   int issuer = 1, const char* online = "D",
                   std::optional<TDateTime> maturity = {}) {
    Run("INSERT INTO SFVP (SfVP, SfOsbIzd, SfFin, SfGlvEnt, Krt, Nzv, GlvNmn, SfVltNmn, ZpdVp, "
        "Isin, LOTEMS, NetPrikaz) VALUES (:V, :O, :F, 'K', :K, :N, 100, 'E', :Z, :I, 1000, :P)",
        {{"V", TValue::Integer(sfvp)},
         {"O", TValue::Integer(issuer)},
         {"F", TValue::Text(kind)},
         {"K", TValue::Text(krt)},
         {"N", TValue::Text(nzv)},
         {"Z", DateOrNull(maturity)},
         {"I", TValue::Text("SI00" + krt)},
         {"P", TValue::Text(online)}});
  }
  // Writes a KTC listing keyed by next_ktc_ from 1 up; from defaults to kLongAgo, and a missing
  // until leaves DanPrk null, an open-ended listing.
  void AddListing(int sfvp, int sftrg, TDateTime from = kLongAgo,
                  std::optional<TDateTime> until = {}) {
    Run("INSERT INTO KTC (SfKtc, SfVp, SfTrg, Dan, DanPrk) VALUES (:K, :V, :T, :D, :P)",
        {{"K", TValue::Integer(++next_ktc_)},
         {"V", TValue::Integer(sfvp)},
         {"T", TValue::Integer(sftrg)},
         {"D", TValue::Date(from)},
         {"P", DateOrNull(until)}});
  }
  // Writes a TCN price of 10 dated day and keyed by next_tcn_; valid_until fills DanSpr, which
  // only the fund unit prices set.
  void AddPrice(int sfvp, int sftrg, TDateTime day, std::optional<TDateTime> valid_until = {}) {
    Run("INSERT INTO TCN (IdTcn, SfTrg, SfVp, Dan, Tcj, DanSpr) VALUES (:I, :T, :V, :D, 10, :S)",
        {{"I", TValue::Integer(++next_tcn_)},
         {"T", TValue::Integer(sftrg)},
         {"V", TValue::Integer(sfvp)},
         {"D", TValue::Date(day)},
         {"S", DateOrNull(valid_until)}});
  }
  // Writes a VPKRO valuation of the security on a market from a date, keyed by next_kro_;
  // IsListedOnlyOnKind3 is checked against these rows.
  void AddValuation(int sfvp, int sftrg, TDateTime from) {
    Run("INSERT INTO VPKRO (SfVpKro, SfVp, SfTrgVrd, Dan) VALUES (:K, :V, :T, :D)",
        {{"K", TValue::Integer(++next_kro_)},
         {"V", TValue::Integer(sfvp)},
         {"T", TValue::Integer(sftrg)},
         {"D", TValue::Date(from)}});
  }
  // The key is bound twice, as SfKpn and as StKpn; InxObr is always 0 here, and the coupon runs
  // from PrvDan to ZdnDan at rate ObrPrc.
  void AddCoupon(int sfkpn, int sfvp, TDateTime from, TDateTime until, double rate) {
    Run("INSERT INTO KPN (SfKpn, SfVp, StKpn, PrvDan, ZdnDan, ObrPrc, InxObr) "
        "VALUES (:K, :V, :K, :P, :Z, :R, 0)",
        {{"K", TValue::Integer(sfkpn)},
         {"V", TValue::Integer(sfvp)},
         {"P", TValue::Date(from)},
         {"Z", TValue::Date(until)},
         {"R", TValue::Float(rate)}});
  }

  // The catalogue every test starts from.
  void Fill() {
    Run("INSERT INTO FIS (SfFis, NZV) VALUES ('P', 'Vrednostni papirji')");
    // SFLST decides VrstaLkp as the tests expect it: kind D (class L) gives "Delnice", kinds O
    // (class D) and K (class K) give "Obveznice", kind T (class X) gives "Ostalo".
    Run("INSERT INTO FIN (SfFin, NZV, SFLST, SFFIS) VALUES ('D', 'Delnica', 'L', 'P'), "
        "('O', 'Obveznica', 'D', 'P'), ('K', 'Komercialni zapis', 'K', 'P'), "
        "('T', 'Investicijski kupon', 'X', 'P')");
    Run("INSERT INTO VLT (SFVLT, KRT, NZV) VALUES ('E', 'EUR', 'Evro')");
    // The issuer name in lookups is Nzv and Ime joined by a space; issuer 3's name holds a quote
    // and a percent sign, so searches must treat both as text.
    Run("INSERT INTO OSB (SfOsb, Nzv, Ime) VALUES (1, 'Krka', 'd.d.'), (2, 'Petrol', 'd.d.'), "
        "(3, 'O''Neil 50% Holding', 'AG'), (4, 'Sklad', 'd.o.o.')");
    AddMarket(kLjse, "Ljubljanska borza", "LJSE", "P", "S");
    AddMarket(kWien, "Dunajska borza", "WBAG", "P", "A");
    AddMarket(kFunds, "Trg skladov", "SKL", "S", "S");
    AddMarket(kThird, "Tretji trg", "TT", "3", "S");
    AddMarket(kFundPrices, "Vrednosti enot", "VEP", "T", "S");

    AddSecurity(1, "KRKG", "Krka delnica", "D", 1);
    AddListing(1, kLjse);
    // The second listing of security 1 starts ten days after the first, so kWien is its newest
    // current listing and becomes its SfTrgKtc.
    AddListing(1, kWien, kLongAgo.AddDays(10));
    AddSecurity(2, "PETG", "Petrol delnica", "D", 2);
    AddListing(2, kLjse);
    // A maturity on kToday still counts on that day, so this bond is listed today and gone
    // tomorrow.
    AddSecurity(3, "RS66", "Obveznica RS66", "O", 2, "D", kToday);  // matures today
    AddListing(3, kLjse);
    AddSecurity(4, "RS55", "Obveznica RS55", "O", 2, "D", kYesterday);  // matured
    AddListing(4, kLjse);
    AddSecurity(5, "HIDN", "Skrita delnica", "D", 1, "N");  // not shown online
    AddListing(5, kLjse);
    AddSecurity(6, "SKL1", "Sklad ena", "T", 4);  // only on the fund market
    AddListing(6, kFunds);
    AddSecurity(7, "ONEL", "50% O'Neil delnica", "D", 3);  // foreign only
    AddListing(7, kWien);
    AddSecurity(8, "XKRK", "Druga Krka", "K", 1);  // "KRK" inside, not at the start
    AddListing(8, kLjse);
    AddSecurity(9, "ENDY", "Umaknjena vceraj", "D", 1);
    // Listing until kYesterday: counted on kYesterday, gone from kToday.
    AddListing(9, kLjse, kLongAgo, kYesterday);
    AddSecurity(10, "ENDT", "Umaknjena danes", "D", 1);
    // This listing ends on kToday: the list rules still count it that day, while
    // IsListedOnlyOnKind3 does not.
    AddListing(10, kThird, kLongAgo, kToday);
    AddValuation(10, kThird, kLongAgo);
    AddSecurity(11, "FUTR", "Jutri uvrscena", "D", 1);
    // Listed from kTomorrow, so absent from today's lists and present in tomorrow's.
    AddListing(11, kLjse, kTomorrow);
    AddSecurity(12, "TRI3", "Samo tretji trg", "D", 1);
    AddListing(12, kThird);
    // Security 12 is listed only on kind 3 and has valuation data there, the true case of
    // IsListedOnlyOnKind3.
    AddValuation(12, kThird, kLongAgo);
    AddSecurity(13, "SKL2", "Sklad dva", "T", 4);
    // A second fund next to security 6, differing from it in its fund data.
    AddListing(13, kFunds);

    // Fund data for the two funds only: entry and exit fees, the statement and STOPNKP;
    // GetPricedSecurities with its flag set keeps security 6 (STOPNKP 'N') and drops 13 ('D').
    Run("INSERT INTO SFVPSKL (SfVP, PvzIn, PvzOut, SpIzj, STOPNKP) VALUES "
        "(6, 1.5, 2.25, 'Izjava ena', 'N'), (13, 1, 1, 'Izjava dva', 'D')");

    // Prices: exchange prices dated yesterday, fund unit prices valid until a day.
    for (int sfvp : {1, 2, 3, 4, 5, 8}) AddPrice(sfvp, kLjse, kYesterday);
    AddPrice(1, kLjse, kLongAgo);    // a second price of one security
    AddPrice(11, kLjse, kTomorrow);  // a price of tomorrow does not count today
    AddPrice(6, kFundPrices, kYesterday, kToday);
    AddPrice(13, kFundPrices, kYesterday, kToday);
    AddPrice(12, kFundPrices, kYesterday, kYesterday);  // no longer valid today

    AddCoupon(1, 3, kToday.AddDays(-200), kToday, 3.5);  // ends today: not current
    AddCoupon(2, 3, kToday, kToday.AddDays(180), 4.25);  // starts today: current
  }

  std::unique_ptr<TSFVPBODM> module_;
  // Key counters for KTC, TCN and VPKRO; each test gets a fresh fixture, so keys start at 1.
  int next_ktc_ = 0;
  int next_tcn_ = 0;
  int next_kro_ = 0;
};

// Each TEST_P runs twice, on SQLite and on PostgreSQL, against the same Fill data.
INSTANTIATE_TEST_SUITE_P(Drivers, SecuritiesCatalogueTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(SecuritiesCatalogueTest, LocateFindsAnySecurityWithItsDerivedFields) {
  // An unknown key gives false rather than an error.
  EXPECT_FALSE(module_->LocateSfvp(999));
  // Matured and hidden securities are still found by key.
  ASSERT_TRUE(module_->LocateSfvp(4));
  EXPECT_EQ(module_->Security().FieldByName("Krt").AsString(), "RS55");
  ASSERT_TRUE(module_->LocateSfvp(5));
  EXPECT_EQ(module_->Security().FieldByName("Krt").AsString(), "HIDN");

  // Every lookup below comes from the rows Fill wrote into FIN, FIS, OSB and VLT for security 1.
  ASSERT_TRUE(module_->LocateSfvp(1));
  TSqlDataSet& row = module_->Security();
  EXPECT_EQ(row.FieldByName("SfFinLkp").AsString(), "Delnica");
  EXPECT_EQ(row.FieldByName("SfFisLkp").AsString(), "Vrednostni papirji");
  EXPECT_EQ(row.FieldByName("OsbIzdLkp").AsString(), "Krka d.d.");
  EXPECT_EQ(row.FieldByName("VrstaLkp").AsString(), "Delnice");
  EXPECT_EQ(row.FieldByName("SfVltNmnLkp").AsString(), "EUR");
  // The newest of the two current listings.
  EXPECT_EQ(row.FieldByName("SfTrgKtc").AsInteger(), kWien);
  EXPECT_EQ(row.FieldByName("SfTrgKtcLkp").AsString(), "Dunajska borza");
  EXPECT_EQ(row.FieldByName("SfTrzKtc").AsString(), "P");
  EXPECT_TRUE(row.FieldByName("PvzInLKP").IsNull());  // not a fund
}

TEST_P(SecuritiesCatalogueTest, DerivedFieldsFollowTheKindAndTheListing) {
  const struct {
    int sfvp;
    const char* vrsta;
    int market;  // SfTrgKtc
    const char* fund_statement;
  } cases[] = {
      {3, "Obveznice", kLjse, ""},          // listing class D
      {8, "Obveznice", kLjse, ""},          // listing class K
      {6, "Ostalo", kFunds, "Izjava ena"},  // fund units, with their fund data
      {9, "Delnice", 0, ""},                // listing ended yesterday: none current
      {10, "Delnice", kThird, ""},          // listing ending today still counts
      {11, "Delnice", 0, ""},               // listed from tomorrow
  };
  // Each case locates its key and checks the class, the current market (0 when none is current)
  // and the fund statement, empty for a security without fund data.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sfvp);
    ASSERT_TRUE(module_->LocateSfvp(c.sfvp));
    TSqlDataSet& row = module_->Security();
    EXPECT_EQ(row.FieldByName("VrstaLkp").AsString(), c.vrsta);
    EXPECT_EQ(row.FieldByName("SfTrgKtc").AsInteger(), c.market);
    EXPECT_EQ(row.FieldByName("SpIzjLKP").AsString(), c.fund_statement);
  }
  ASSERT_TRUE(module_->LocateSfvp(6));
  // Fees come from SFVPSKL as written, 1.5 and 2.25 for security 6.
  EXPECT_EQ(module_->Security().FieldByName("PvzInLKP").AsFloat(), 1.5);
  EXPECT_EQ(module_->Security().FieldByName("PvzOutLKP").AsFloat(), 2.25);

  // An unknown kind, issuer and currency leave their fields empty.
  Run("UPDATE SFVP SET SfFin = 'Z', SfOsbIzd = 99, SfVltNmn = 'Q' WHERE SfVP = 2");
  // The row is still located when its keys match no lookup row; only the lookups are empty.
  ASSERT_TRUE(module_->LocateSfvp(2));
  for (const char* field : {"SfFinLkp", "SfFisLkp", "VrstaLkp", "OsbIzdLkp", "SfVltNmnLkp"})
    EXPECT_EQ(module_->Security().FieldByName(field).AsString(), "") << field;
}

TEST_P(SecuritiesCatalogueTest, SecurityPacketHasTheCatalogueColumnsThenTheDerivedFields) {
  // An unknown key gives an empty packet, not an error.
  EXPECT_EQ(module_->GetSfvp(999), "");
  const std::string packet = module_->GetSfvp(4);  // matured, still given
  // SFVP's columns in table order, then the derived fields; the priced list's packet is compared
  // with this field list.
  EXPECT_THAT(
      FieldNames(packet),
      ElementsAre("SfVP", "SfOsbIzd", "SfFin", "SfGlvEnt", "SfVln", "Krt", "Nzv", "GlvNmn",
                  "SfVltNmn", "SfVlp", "Txt", "ZpdVp", "SfFip", "Isin", "KrtKDD", "SfGlvEntTrg",
                  "LOTEMS", "CFI", "INTERNA", "POROCANJEBPD", "SfKntGlv", "SfKntObr", "NetPrikaz",
                  "SfFinLkp", "SfFisLkp", "OsbIzdLkp", "VrstaLkp", "PvzInLKP", "PvzOutLKP",
                  "SfVltNmnLkp", "SfTrgKtcLkp", "SfTrgKtc", "SpIzjLKP", "SfTrzKtc"));
  // Security 4 belongs to issuer 2, and its only listing is on kLjse.
  EXPECT_THAT(Column(packet, "OsbIzdLkp"), ElementsAre("Petrol d.d."));
  EXPECT_THAT(Column(packet, "SfTrgKtcLkp"), ElementsAre("Ljubljanska borza"));
}

TEST_P(SecuritiesCatalogueTest, FindByShortCodeIsExact) {
  // The code is compared whole: no prefix, wildcard or empty code finds a security, and a text of
  // quotes and OR is looked up as a code, so it matches nothing.
  EXPECT_EQ(module_->FindSfVpByKrt("KRKG"), 1);
  EXPECT_EQ(module_->FindSfVpByKrt("RS55"), 4);  // no online or maturity rule here
  EXPECT_EQ(module_->FindSfVpByKrt("KRK"), 0);
  EXPECT_EQ(module_->FindSfVpByKrt("KRK%"), 0);
  EXPECT_EQ(module_->FindSfVpByKrt(""), 0);
  EXPECT_EQ(module_->FindSfVpByKrt("x' OR '1'='1"), 0);
}

TEST_P(SecuritiesCatalogueTest, ListedSecuritiesByMarketAndFlags) {
  const struct {
    const char* label;
    int sftrg;
    const char* domestic;
    bool no_fund_market;
    const char* foreign;
    std::vector<std::string> codes;
  } cases[] = {
      {"one market", kLjse, "", false, "", {"KRKG", "PETG", "RS66", "XKRK"}},
      {"market wins over flags", kWien, "D", false, "N", {"KRKG", "ONEL"}},
      {"domestic",
       0,
       "D",
       false,
       "N",
       {"ENDT", "KRKG", "PETG", "RS66", "SKL1", "SKL2", "TRI3", "XKRK"}},
      {"domestic, no funds", 0, "D", true, "", {"ENDT", "KRKG", "PETG", "RS66", "TRI3", "XKRK"}},
      {"foreign", 0, "N", false, "D", {"KRKG", "ONEL"}},
      {"both", 0, "D", true, "D", {"ENDT", "KRKG", "ONEL", "PETG", "RS66", "TRI3", "XKRK"}},
      {"neither", 0, "", true, "", {"ENDT", "KRKG", "ONEL", "PETG", "RS66", "TRI3", "XKRK"}},
  };
  // A market key other than 0 decides alone; with 0, domestic "D" and foreign "N" give the
  // domestic markets, no_fund_market drops kind S, and both flags set or both empty give domestic
  // and foreign markets; matured, hidden, ended and future listings never appear.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Arguments: market, domestic flag, no_fund_market, order text, contract, foreign flag, date.
    TSecurityList list = module_->GetListedSecurities(c.sftrg, c.domestic, c.no_fund_market, "", "",
                                                      c.foreign, kToday);
    // Without an order text the rows come sorted by code.
    EXPECT_EQ(Column(list.packet, "Krt"), c.codes);
    EXPECT_EQ(list.rows, static_cast<int64_t>(c.codes.size()));
    // first is the key of the first row, e.g. 1 when the first code is that of security 1.
    EXPECT_EQ(list.first, std::stoi(Column(list.packet, "SfVp").front()));
  }
  // A list of one market carries only key, code and name.
  EXPECT_THAT(FieldNames(module_->GetListedSecurities(kLjse, "", false, "", "", "", kToday).packet),
              ElementsAre("SfVp", "Krt", "Nzv"));
}

TEST_P(SecuritiesCatalogueTest, ListedSecuritiesOfAContract) {
  // PogDmc and PogTT act as the domestic and foreign flags of a contract: contract 1 has both, 2
  // only the foreign one, 3 only the domestic one.
  Run("INSERT INTO POG (IdPog, PogDmc, PogTT) VALUES (1, 'D', 'D'), (2, 'N', 'D'), (3, 'D', 'N')");
  const struct {
    const char* id_pog;
    std::vector<std::string> codes;
  } cases[] = {
      {"1", {"ENDT", "KRKG", "ONEL", "PETG", "RS66", "TRI3", "XKRK"}},  // every market
      {"2", {"KRKG", "ONEL"}},                                          // foreign only
      {"3", {"ENDT", "KRKG", "PETG", "RS66", "TRI3", "XKRK"}},          // domestic only
      {"77", {"KRKG", "ONEL"}},  // an unknown contract trades on neither: foreign markets
      {"0", {"ENDT", "KRKG", "PETG", "RS66", "TRI3", "XKRK"}},  // no contract: the flags
  };
  // Each call passes domestic "D", foreign "N" and no_fund_market; a contract id other than "0"
  // replaces the flags, an unknown one giving the foreign list, while "0" leaves the flags in
  // force.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id_pog);
    // The flags say domestic; a contract overrides them.
    EXPECT_EQ(
        Column(module_->GetListedSecurities(0, "D", true, "", c.id_pog, "N", kToday).packet, "Krt"),
        c.codes);
  }
  // The contract id is parsed as an integer; a text that is not one fails with this message.
  EXPECT_EQ(
      ErrorOf([&] { module_->GetListedSecurities(0, "D", true, "", "1 OR 1=1", "N", kToday); }),
      "'1 OR 1=1' is not a valid integer value");
}

TEST_P(SecuritiesCatalogueTest, OnlineAndMaturityRulesAtTheirBoundaries) {
  // Matures today: listed today, gone tomorrow. Matured yesterday: listed only the day
  // before. Hidden: never. Listing ended yesterday: gone; ends today: still there.
  const struct {
    TDateTime date;
    std::vector<std::string> codes;
  } cases[] = {
      {kYesterday, {"ENDT", "ENDY", "KRKG", "PETG", "RS55", "RS66", "TRI3", "XKRK"}},
      {kToday, {"ENDT", "KRKG", "PETG", "RS66", "TRI3", "XKRK"}},
      {kTomorrow, {"FUTR", "KRKG", "PETG", "TRI3", "XKRK"}},
  };
  // Per date: the bond maturing on kYesterday appears only on kYesterday, the one maturing kToday
  // through kToday; a listing ending kYesterday counts through that day, one ending kToday through
  // kToday; the future listing appears from kTomorrow and the hidden security never.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.Days());
    EXPECT_EQ(Column(module_->GetListedSecurities(0, "D", true, "", "", "N", c.date).packet, "Krt"),
              c.codes);
    // The search with foreign "N", domestic "D" and no kind follows the same date rules and gives
    // the same codes.
    EXPECT_EQ(Column(module_->SearchListedSecurities("", "", "N", "D", c.date, "", ""), "Krt"),
              c.codes);
  }
  // The time of day of the date does not matter.
  EXPECT_EQ(
      Column(module_->GetListedSecurities(0, "D", true, "", "", "N", kToday.AddMs(23 * 3600 * 1000))
                 .packet,
             "Krt"),
      (std::vector<std::string>{"ENDT", "KRKG", "PETG", "RS66", "TRI3", "XKRK"}));
}

// No market 42, no market kind X, no package 5 and no code 'ZZZ': each gives an empty packet with
// rows and first 0, not an error.
TEST_P(SecuritiesCatalogueTest, EmptyResultsGiveEmptyPacketsAndNoRows) {
  TSecurityList listed = module_->GetListedSecurities(42, "", false, "", "", "", kToday);
  EXPECT_EQ(listed.packet, "");
  EXPECT_EQ(listed.rows, 0);
  EXPECT_EQ(listed.first, 0);
  TSecurityList priced = module_->GetPricedSecurities("X", false, "", kToday);
  EXPECT_EQ(priced.packet, "");
  EXPECT_EQ(priced.rows, 0);
  EXPECT_EQ(module_->GetPackageSecurities("5", false, kToday).packet, "");
  EXPECT_EQ(module_->SearchListedSecurities("ZZZ", "", "", "", kToday, "", ""), "");
  EXPECT_EQ(module_->SearchPricedSecurities("ZZZ", "", "", "P", "", kToday).rows, 0);
  EXPECT_EQ(module_->GetPortalSecurities("'ZZZ'", kToday), "");
}

TEST_P(SecuritiesCatalogueTest, OrderTextChoosesTheOrderAndOnlyNamesColumns) {
  // The order text goes into the query's order on the V alias; names descending put security 2
  // first, so first follows the order and is 2.
  TSecurityList list = module_->GetListedSecurities(kLjse, "", false, "V.Nzv DESC", "", "", kToday);
  EXPECT_THAT(Column(list.packet, "Krt"), ElementsAre("PETG", "RS66", "KRKG", "XKRK"));
  EXPECT_EQ(list.first, 2);
  // Direction words are taken in any letter case and several columns are allowed: keys 8, 3, 2, 1
  // descending.
  EXPECT_THAT(
      Column(module_->GetListedSecurities(kLjse, "", false, "V.SfVp desc, V.Krt", "", "", kToday)
                 .packet,
             "Krt"),
      ElementsAre("XKRK", "RS66", "PETG", "KRKG"));

  // Refused: a second statement, a bare number, a trailing comma, a subquery, a COLLATE clause, a
  // comment and a name of three parts; each gives the same message naming the text.
  for (const char* order : {"V.Nzv; DROP TABLE SFVP", "1", "V.Nzv DESC, ", "(SELECT 1)",
                            "V.Nzv COLLATE x", "V.Krt -- x", "A.B.C"}) {
    SCOPED_TRACE(order);
    const std::string expected = std::string("Neveljaven vrstni red: ") + order;
    // The same check holds for the three entry points that take an order text.
    for (int call = 0; call < 3; ++call) {
      EXPECT_EQ(ErrorOf([&] {
                  if (call == 0)
                    module_->GetListedSecurities(kLjse, "", false, order, "", "", kToday);
                  if (call == 1) module_->GetPricedSecurities("P", false, order, kToday);
                  if (call == 2) module_->SearchPricedSecurities("", "", order, "P", "", kToday);
                }),
                expected)
          << "call " << call;
    }
  }
}

TEST_P(SecuritiesCatalogueTest, PricedSecuritiesOnAKindOfMarket) {
  // Kind P markets; security 1 has two prices on kLjse but gives one row.
  TSecurityList list = module_->GetPricedSecurities("P", false, "", kToday);
  // Not RS55 (matured), HIDN (hidden) nor FUTR (priced tomorrow); KRKG once for two prices.
  EXPECT_THAT(Column(list.packet, "Krt"), ElementsAre("KRKG", "PETG", "RS66", "XKRK"));
  EXPECT_EQ(list.rows, 4);
  // first is 1, the key of the first code.
  EXPECT_EQ(list.first, 1);
  EXPECT_THAT(Column(list.packet, "OsbIzdLkp"),
              ElementsAre("Krka d.d.", "Petrol d.d.", "Petrol d.d.", "Krka d.d."));
  // The priced packet carries the same fields as GetSfvp, lookups included, as the issuer column
  // above shows.
  EXPECT_EQ(FieldNames(list.packet), FieldNames(module_->GetSfvp(1)));

  // Fund unit prices must still be valid at the date; the flag keeps only open funds.
  EXPECT_THAT(Column(module_->GetPricedSecurities("T", false, "", kToday).packet, "Krt"),
              ElementsAre("SKL1", "SKL2"));
  EXPECT_THAT(Column(module_->GetPricedSecurities("T", true, "", kToday).packet, "Krt"),
              ElementsAre("SKL1"));
  EXPECT_THAT(Column(module_->GetPricedSecurities("T", false, "", kYesterday).packet, "Krt"),
              ElementsAre("SKL1", "SKL2", "TRI3"));
  EXPECT_THAT(Column(module_->GetPricedSecurities("T", false, "", kTomorrow).packet, "Krt"),
              IsEmpty());
}

TEST_P(SecuritiesCatalogueTest, PackageSecuritiesFromPositionsAndOrders) {
  Run("INSERT INTO POG (IdPog, PogDmc, PogTT) VALUES (1, 'D', 'D'), (2, 'D', 'D')");
  Run("INSERT INTO NETPAKET (IdNetPaket, IdPog) VALUES (10, 1), (20, 2)");
  // Positions of contract 1: security 2 twice, 6, 13 and matured 4; contract 2 holds security 1.
  Run("INSERT INTO POS (IdPos, IdPog, SfVp) VALUES (1, 1, 2), (2, 1, 6), (3, 1, 13), "
      "(4, 1, 4), (5, 1, 2), (6, 2, 1)");
  Run("INSERT INTO NETNRC (IdNetNrc, IdNetPaket, SfVP, Status, Transakcija) VALUES "
      "(1, 10, 7, 'V', 'I'), (2, 10, 1, 'V', 'O'), (3, 10, 8, 'X', 'I'), (4, 10, 5, 'V', 'I'), "
      "(5, 20, 3, 'V', 'I')");
  // Package 10 belongs to contract 1, so its positions and orders are merged; the duplicate and
  // matured 4 drop out, and security 7 sorts first, so first is 7.
  TSecurityList all = module_->GetPackageSecurities("10", false, kToday);
  // Positions PETG (twice), SKL1, SKL2 and matured RS55; order ONEL; not the sell order,
  // the order in another status nor the hidden security.
  EXPECT_THAT(Column(all.packet, "Krt"), ElementsAre("ONEL", "PETG", "SKL1", "SKL2"));
  EXPECT_EQ(all.rows, 4);
  EXPECT_EQ(all.first, 7);
  EXPECT_EQ(FieldNames(all.packet).back(), "ID_SKUPINE_FIN");  // the table's row, no more
  // With the flag set only securities 7 and 6 remain of the four.
  EXPECT_THAT(Column(module_->GetPackageSecurities("10", true, kToday).packet, "Krt"),
              ElementsAre("ONEL", "SKL1"));
  // Package 20 of contract 2: position security 1 and order security 3.
  EXPECT_THAT(Column(module_->GetPackageSecurities("20", false, kToday).packet, "Krt"),
              ElementsAre("KRKG", "RS66"));
  // The package id must parse as an integer; empty text, letters and a trailing statement each
  // give the same message naming the text.
  for (const char* bad : {"", "abc", "10; DELETE FROM SFVP"}) {
    EXPECT_EQ(ErrorOf([&] { module_->GetPackageSecurities(bad, false, kToday); }),
              "'" + std::string(bad) + "' is not a valid integer value")
        << bad;
  }
}

TEST_P(SecuritiesCatalogueTest, SearchListedByCodeNameAndIssuer) {
  const struct {
    const char* label;
    const char* code;
    const char* name;
    const char* issuer;
    const char* foreign;
    const char* domestic;
    const char* kind;
    std::vector<std::string> codes;
  } cases[] = {
      {"code prefix, not inside", "KRK", "", "", "D", "D", "", {"KRKG"}},
      {"name anywhere", "", "krka", "", "D", "D", "", {}},  // letter case counts
      {"name anywhere", "", "Krka", "", "D", "D", "", {"KRKG", "XKRK"}},
      {"issuer part", "", "", "etro", "D", "D", "", {"PETG", "RS66"}},
      {"all three", "R", "RS", "Petrol", "", "", "", {"RS66"}},
      {"fund market never without a kind", "SKL", "", "", "", "", "", {}},
      {"fund market with its kind", "SKL", "", "", "", "", "S", {"SKL1", "SKL2"}},
      {"kind 3", "", "", "", "", "", "3", {"ENDT", "TRI3"}},
      {"foreign flag", "", "", "", "D", "N", "", {"KRKG", "ONEL"}},
      {"domestic flag", "", "", "", "N", "D", "", {"ENDT", "KRKG", "PETG", "RS66", "TRI3", "XKRK"}},
      {"a quote in the name", "", "O'Neil", "", "", "", "", {"ONEL"}},
      {"a quote in the issuer", "", "", "O'Neil", "", "", "", {"ONEL"}},
      {"a quote that ends the literal", "x') OR ('1'='1", "", "", "", "", "", {}},
      {"percent acts as a wildcard", "%K", "", "", "", "", "", {"KRKG", "XKRK"}},
      {"percent in the name", "", "50%", "", "", "", "", {"ONEL"}},
      {"underscore acts as a wildcard", "_RK", "", "", "", "", "", {"KRKG"}},
  };
  // Code matches as a start (KRK finds security 1, not 8), name and issuer anywhere with letter
  // case kept, kind S alone opens the fund market, kind 3 limits to kind-3 markets, quotes stay
  // text, and % and _ in the code act as wildcards.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Arguments: code, name, foreign flag, domestic flag, date, kind, issuer.
    const std::string packet = module_->SearchListedSecurities(
        c.code, c.name, c.foreign, c.domestic, kToday, c.kind, c.issuer);
    EXPECT_EQ(Column(packet, "Krt"), c.codes);
    if (!packet.empty()) {
      // Search rows carry the issuer's name as IZDAJATELJ instead of the full set of derived
      // fields.
      EXPECT_THAT(FieldNames(packet), ElementsAre("SfVp", "Krt", "Nzv", "IZDAJATELJ"));
    }
  }
  // IZDAJATELJ keeps the issuer's quote and percent sign as stored.
  EXPECT_THAT(
      Column(module_->SearchListedSecurities("ONE", "", "", "", kToday, "", ""), "IZDAJATELJ"),
      ElementsAre("O'Neil 50% Holding"));
}

TEST_P(SecuritiesCatalogueTest, SearchPricedByCodeNameAndIssuer) {
  const struct {
    const char* code;
    const char* name;
    const char* issuer;
    const char* kind;
    const char* order;
    std::vector<std::string> codes;
  } cases[] = {
      {"", "", "", "P", "", {"KRKG", "PETG", "RS66", "XKRK"}},
      {"KR", "", "", "P", "", {"KRKG"}},
      {"", "Krka", "", "P", "V.Krt DESC", {"XKRK", "KRKG"}},
      {"", "", "Petrol", "P", "", {"PETG", "RS66"}},
      {"", "'", "", "P", "", {}},
      {"", "", "", "T", "", {"SKL1", "SKL2"}},  // fund prices valid today only
      {"%", "%", "%", "P", "", {"KRKG", "PETG", "RS66", "XKRK"}},
  };
  // A lone quote as the name finds nothing; % in all three texts matches every priced security, as
  // an empty search does.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + "/" + c.name + "/" + c.issuer + "/" + c.kind);
    // Arguments: code, name, order text, market kind, issuer, date; rows equals the number of rows
    // in the packet.
    TSecurityList list =
        module_->SearchPricedSecurities(c.code, c.name, c.order, c.kind, c.issuer, kToday);
    EXPECT_EQ(Column(list.packet, "Krt"), c.codes);
    EXPECT_EQ(list.rows, static_cast<int64_t>(c.codes.size()));
  }
}

TEST_P(SecuritiesCatalogueTest, PortalRowsPerListingAndCurrentCoupon) {
  // With an empty code list every security with a current listing is given, one row per listing,
  // so security 1 comes twice.
  const std::string all = module_->GetPortalSecurities("", kToday);
  EXPECT_THAT(FieldNames(all), ElementsAre("SfVp", "Krt", "Nzv", "Izd", "ISIN", "TrgKtc", "SFFIN",
                                           "VrsFinIns", "TrgKtcKrt", "LOTEMS", "GlvNmn", "ZpdVp",
                                           "OBRPRC", "INXOBR", "SFGLVENT"));
  // KRKG once per market; the coupon current today is the one starting today.
  EXPECT_THAT(Column(all, "Krt"), ElementsAre("ENDT", "KRKG", "KRKG", "ONEL", "PETG", "RS66",
                                              "SKL1", "SKL2", "TRI3", "XKRK"));
  // Codes are quoted and separated by commas, with spaces allowed; 'NONE' matches nothing and is
  // dropped, leaving security 1's listings on kWien and kLjse and then RS66's on kLjse.
  EXPECT_THAT(Column(module_->GetPortalSecurities(" 'KRKG' , 'RS66','NONE'", kToday), "TrgKtc"),
              ElementsAre("Dunajska borza", "Ljubljanska borza", "Ljubljanska borza"));
  const std::string bond = module_->GetPortalSecurities("'RS66'", kToday);
  // Coupon 2 runs from kToday and coupon 1 ends on kToday, so the current rate is 4.25, written
  // with a decimal comma; on kYesterday coupon 1 applies and gives "3,5", and a security without a
  // coupon gives an empty value.
  EXPECT_THAT(Column(bond, "OBRPRC"), ElementsAre("4,25"));
  EXPECT_THAT(Column(module_->GetPortalSecurities("'RS66'", kYesterday), "OBRPRC"),
              ElementsAre("3,5"));
  EXPECT_THAT(Column(module_->GetPortalSecurities("'PETG'", kToday), "OBRPRC"), ElementsAre(""));
  // A code holding a quote is a code like any other.
  EXPECT_THAT(Column(module_->GetPortalSecurities("'ONEL', 'O''NEIL'", kToday), "Krt"),
              ElementsAre("ONEL"));

  // Refused lists: an unquoted code, an unclosed quote, a trailing comma, text after a code and a
  // list that closes a parenthesis; each gives this message naming the list.
  for (const char* bad : {"KRKG", "'KRKG", "'KRKG',", "'KRKG' OR 1=1", "'A');DROP TABLE SFVP;--"}) {
    EXPECT_EQ(ErrorOf([&] { module_->GetPortalSecurities(bad, kToday); }),
              std::string("Neveljaven seznam šifer: ") + bad)
        << bad;
  }
}

TEST_P(SecuritiesCatalogueTest, ListedOnlyOnKind3) {
  // Security 1 gets valuation data on a kind-P market; it is still not listed only on kind 3.
  AddValuation(1, kLjse, kLongAgo);
  // Security 14 is listed on kind 3 without valuation data.
  AddSecurity(14, "TRI4", "Tretji trg brez vrednotenja", "D", 1);
  AddListing(14, kThird);
  // Security 15 is listed on kind 3 and on kLjse, and its kLjse valuation starts kTomorrow.
  AddSecurity(15, "MIX3", "Tretji in domaci", "D", 1);
  AddListing(15, kThird);
  AddListing(15, kLjse);
  AddValuation(15, kThird, kLongAgo);
  AddValuation(15, kLjse, kTomorrow);  // valuation from tomorrow on
  const struct {
    int sfvp;
    TDateTime date;
    bool expected;
  } cases[] = {
      {12, kToday, true},     {1, kToday, false},  // on a market of kind P
      {14, kToday, false},                         // no valuation data
      {10, kToday, false},                         // its listing ends today and no longer counts
      {10, kYesterday, true}, {15, kToday, true},  // the kind-P listing has no valuation yet
      {15, kTomorrow, false}, {999, kToday, false},
  };
  // Security 15 flips from true on kToday to false on kTomorrow once its kind-P listing has
  // valuation data; unknown 999 is false.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sfvp) + " " + std::to_string(c.date.Days()));
    EXPECT_EQ(module_->IsListedOnlyOnKind3(c.sfvp, c.date), c.expected);
  }
}

// Both drivers' packets of a test are compared with one golden text.
void ExpectSamePacketsOnBothDrivers(const std::string& test, const std::string& packets) {
  // Both driver runs compare with one file, so any difference between the drivers' packets fails
  // one of them.
  ExpectGolden("securities/golden/" + test + ".txt", packets);
}

TEST_P(SecuritiesCatalogueTest, PacketsAreTheSameOnBothDrivers) {
  // Contract 1 with package 10 holding securities 2 and 6, for the package packet below.
  Run("INSERT INTO POG (IdPog, PogDmc, PogTT) VALUES (1, 'D', 'D')");
  Run("INSERT INTO NETPAKET (IdNetPaket, IdPog) VALUES (10, 1)");
  Run("INSERT INTO POS (IdPos, IdPog, SfVp) VALUES (1, 1, 2), (2, 1, 6)");
  std::string packets;
  for (const std::string& p :
       {module_->GetSfvp(1), module_->GetSfvp(6), module_->GetSfvp(3),
        module_->GetListedSecurities(0, "", false, "", "1", "", kToday).packet,
        module_->GetPricedSecurities("P", false, "", kToday).packet,
        module_->GetPricedSecurities("T", true, "", kToday).packet,
        module_->GetPackageSecurities("10", false, kToday).packet,
        module_->SearchListedSecurities("", "", "D", "D", kToday, "", ""),
        module_->SearchPricedSecurities("", "", "", "P", "", kToday).packet,
        module_->GetPortalSecurities("", kToday)}) {
    // Each packet must hold rows, so the golden text covers real content for every call.
    EXPECT_FALSE(p.empty());
    packets += p + "\n";
  }
  ExpectSamePacketsOnBothDrivers("catalogue", packets);
}

// PostgreSQL put securities without a code after the others, SQLite before them; equal
// codes came in either order.
TEST_P(SecuritiesCatalogueTest, MissingAndEmptyCodesSortTheSameOnBothDrivers) {
  // Four securities with an empty code, listed and priced on kLjse; 21 and 23 then get a NULL code
  // and 22 a NULL name.
  for (int sfvp : {20, 21, 22, 23}) {
    AddSecurity(sfvp, "", "Brez kode " + std::to_string(sfvp));
    AddListing(sfvp, kLjse);
    AddPrice(sfvp, kLjse, kYesterday);
  }
  Run("UPDATE SFVP SET Krt = NULL WHERE SfVP IN (21, 23)");
  Run("UPDATE SFVP SET Nzv = NULL WHERE SfVP = 22");
  const std::string listed = module_->SearchListedSecurities("", "", "", "", kToday, "", "");
  // Default order: NULL codes first, then empty codes, each group by key, then the other codes;
  // the fund securities stay out without a kind.
  EXPECT_THAT(Column(listed, "SfVp"),
              ElementsAre("21", "23", "20", "22", "10", "1", "7", "2", "3", "12", "8"));
  const std::string priced = module_->SearchPricedSecurities("", "", "", "P", "", kToday).packet;
  EXPECT_THAT(Column(priced, "SfVp"), ElementsAre("21", "23", "20", "22", "1", "2", "3", "8"));
  // Security 22, whose name is NULL, does not match a name search.
  const std::string by_name = module_->SearchListedSecurities("", "Brez", "", "", kToday, "", "");
  EXPECT_THAT(Column(by_name, "SfVp"), ElementsAre("21", "23", "20"));
  // A caller's order: missing values as the smallest, equal rows by key.
  const std::string by_code_down =
      module_->SearchPricedSecurities("", "", "V.Krt DESC", "P", "", kToday).packet;
  // A caller's descending code order puts the coded rows first, then the empty codes 20 and 22,
  // then the NULL codes 21 and 23, equal codes by key.
  EXPECT_THAT(Column(by_code_down, "SfVp"),
              ElementsAre("8", "3", "2", "1", "20", "22", "21", "23"));
  const std::string by_name_up =
      module_->GetListedSecurities(kLjse, "", false, "V.Nzv", "", "", kToday).packet;
  // Ascending names put the NULL name of 22 first.
  EXPECT_THAT(Column(by_name_up, "SfVp").front(), "22");
  ExpectSamePacketsOnBothDrivers(
      "missing_codes",
      listed + "\n" + priced + "\n" + by_name + "\n" + by_code_down + "\n" + by_name_up + "\n" +
          module_->GetListedSecurities(kLjse, "", false, "", "", "", kToday).packet);
}

// The start of a typed code is searched through a range of byte order beside the LIKE:
// letters beyond ASCII, a start ending in a two-byte letter, letter case, and wildcards
// (which end the range's start).
TEST_P(SecuritiesCatalogueTest, CodeStartFindsExactlyTheCodesThatBeginWithIt) {
  // Š and Ž are letters beyond ASCII, two bytes each in UTF-8; these codes differ in letter case
  // (ŠŽ, Šž) and against a plain S.
  AddSecurity(30, "ŠKOD", "Škoda");
  AddSecurity(31, "ŠŽAB", "Žaba");
  AddSecurity(32, "ŠžAB", "Mala žaba");
  AddSecurity(33, "SZAB", "Brez strešice");
  // A code holding an underscore of its own, which the wildcard cases must also find.
  AddSecurity(34, "KRK_", "Podčrtaj");
  for (int sfvp : {30, 31, 32, 33, 34}) AddListing(sfvp, kLjse);
  const struct {
    const char* code;
    std::vector<std::string> codes;
  } cases[] = {
      {"Š", {"ŠKOD", "ŠžAB", "ŠŽAB"}},
      {"ŠK", {"ŠKOD"}},
      {"ŠŽ", {"ŠŽAB"}},
      {"Šž", {"ŠžAB"}},
      {"S", {"SZAB"}},
      {"K", {"KRK_", "KRKG"}},
      {"KRK", {"KRK_", "KRKG"}},
      {"KRKG", {"KRKG"}},
      {"KRKGX", {}},
      {"k", {}},
      {"KR_", {"KRK_", "KRKG"}},
      {"%B", {"SZAB", "ŠžAB", "ŠŽAB"}},
  };
  // A plain S does not find Š codes, a lower-case k finds nothing, a typed _ matches any one
  // letter and %B finds every code holding a B.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Column(module_->SearchListedSecurities(c.code, "", "", "", kToday, "", ""), "Krt"),
              c.codes);
  }
}

}  // namespace
}  // namespace zoras
