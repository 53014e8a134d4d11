// The holdings-history module: the last completed valuation day of a contract and its
// holdings on a day with the calculated values, on both drivers.
#include "securities/holdings_history.h"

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

// Field names and types expected in a holdings packet, in order. FieldTypes joins fieldtype and
// WIDTH, so "string10" is a string of width 10. Two tests compare against it: one with rows and
// one with none.
const Strings kHoldingsFields = {"Krt:string10", "Nzv:string80",  "Lot:r8",          "GlvTcj:r8",
                                 "Glv:r8",       "Obr:r8",        "GlvSIT:r8",       "ObrSIT:r8",
                                 "VrdSIT:r8",    "SfFis:string1", "KrtEnt:string10", "Lot1:r8",
                                 "Lot2:r8",      "Dan:dateTime",  "Zst:r8"};

// Contract 7 of kind "A" holds KRKG (a share, fiscal kind "P") and OBL7 (a bond, "G");
// contract 8 of kind "B" holds PETG. Kind "A" is closed through 4 March, 5 March is not
// complete; kind "B" is closed on 1 March only.
class HoldingsHistoryTest : public TSchemaDatabaseTest {
 protected:
  void SetUp() override {
    TSchemaDatabaseTest::SetUp();
    // A skipped driver has no database, so nothing is inserted.
    if (IsSkipped()) return;
    // The "ENT" rows give the unit code shown as KrtEnt ("EUR" for "E", "%" for "%"). The "VLT"
    // row maps "E" to "XXX", and the test expecting "EUR" shows that row is not the one looked up.
    Insert(*dm_, "SIF", {{"SSF", S("ENT")}, {"SIF", S("E")}, {"KRT", S("EUR")}});
    Insert(*dm_, "SIF", {{"SSF", S("ENT")}, {"SIF", S("%")}, {"KRT", S("%")}});
    Insert(*dm_, "SIF", {{"SSF", S("VLT")}, {"SIF", S("E")}, {"KRT", S("XXX")}});
    Insert(*dm_, "FIN", {{"SfFin", S("D")}, {"SFFIS", S("P")}});
    Insert(*dm_, "FIN", {{"SfFin", S("O")}, {"SFFIS", S("G")}});
    // Fiscal kind "'" is a lone quote. The "''''" case of HoldingsKeepOnlyTheFiscalKindsAsked
    // selects it.
    Insert(*dm_, "FIN", {{"SfFin", S("Q")}, {"SFFIS", S("'")}});
    Security(1, "KRKG", "E", "D");
    Security(2, "PETG", "E", "D");
    Security(3, "OBL7", "%", "O");
    Security(4, "QUOT", "E", "Q");
    Closed("A", D(2024, 3, 1), "D");
    Closed("A", D(2024, 3, 4), "D");
    // VRDOK "N" leaves 5 March of kind "A" incomplete, so it never counts as a valuation day.
    Closed("A", D(2024, 3, 5), "N");
    Closed("B", D(2024, 3, 1), "D");
  }

  // Nzv is the code followed by " d.d.".
  void Security(int sf_vp, const char* krt, const char* unit, const char* fin) {
    Insert(*dm_, "SFVP",
           {{"SfVP", I(sf_vp)},
            {"Krt", S(krt)},
            {"Nzv", S(std::string(krt) + " d.d.")},
            {"SfGlvEnt", S(unit)},
            {"SfFin", S(fin)}});
  }
  void Closed(const char* kind, TValue dan, const char* complete) {
    Insert(*dm_, "ZDNHST", {{"SfDjv", S(kind)}, {"Dan", std::move(dan)}, {"VRDOK", S(complete)}});
  }
  // GlvTcj and Glv both take `glv`. Lot1 takes `lot`, Lot2 is 0 and Zst is 1. A `row_kind` other
  // than "L" gives a row that GetLastValuationDate ignores.
  void Holding(int id_pog, const char* kind, int sf_vp, TValue dan, double lot, double glv,
               double obr, const char* row_kind = "L") {
    Insert(*dm_, "VPSHST",
           {{"IdPog", I(id_pog)},
            {"SfVp", I(sf_vp)},
            {"Dan", std::move(dan)},
            {"SfDjv", S(kind)},
            {"SFSVP", S(row_kind)},
            {"Lot", F(lot)},
            {"GlvTcj", F(glv)},
            {"Glv", F(glv)},
            {"Obr", F(obr)},
            {"Lot1", F(lot)},
            {"Lot2", F(0)},
            {"Zst", F(1)}});
  }

  std::unique_ptr<TVPSHSTBODM> History() { return TBODM::CreateOnConnection<TVPSHSTBODM>(*dm_); }
};

INSTANTIATE_TEST_SUITE_P(Drivers, HoldingsHistoryTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// Contract 7 on 6 March: kind "A" has complete days 1 and 4 March, and holdings exist on 1, 4 and
// 5 March. The latest complete day with holdings is 4 March. Contract 8 of kind "B" falls back to
// 1 March, its kind's only closed day.
TEST_P(HoldingsHistoryTest, LastValuationDateIsTheLatestCompletedDayWithHoldings) {
  Holding(7, "A", 1, D(2024, 3, 1), 10, 50, 0);
  Holding(7, "A", 1, D(2024, 3, 4), 10, 51, 0);
  Holding(7, "A", 1, D(2024, 3, 5), 10, 52, 0);  // that day is not complete
  Holding(8, "B", 2, D(2024, 3, 1), 5, 20, 0);
  Holding(8, "B", 2, D(2024, 3, 4), 5, 21, 0);      // kind "B" is not closed that day
  Holding(9, "A", 1, D(2024, 3, 4), 1, 1, 0, "X");  // only "L" rows count
  const struct {
    const char* why;
    int id_pog;
    TDateTime date;
    // A default TDateTime is the zero date returned when no day qualifies.
    TDateTime expected;
  } cases[] = {
      {"the last completed day", 7, Day(2024, 3, 6), Day(2024, 3, 4)},
      {"a closed day itself", 7, Day(2024, 3, 4), Day(2024, 3, 4)},
      {"a time of day does not matter", 7, Day(2024, 3, 4).AddMs(3600 * 1000), Day(2024, 3, 4)},
      {"the day before", 7, Day(2024, 3, 3), Day(2024, 3, 1)},
      {"before any closed day", 7, Day(2024, 2, 29), TDateTime()},
      {"its kind's own closed day", 8, Day(2024, 3, 6), Day(2024, 3, 1)},
      {"a contract without holdings rows", 42, Day(2024, 3, 6), TDateTime()},
      {"a contract with other rows only", 9, Day(2024, 3, 6), TDateTime()},
  };
  auto history = History();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(history->GetLastValuationDate(c.id_pog, c.date), c.expected);
  }
}

TEST_P(HoldingsHistoryTest, HoldingsCarryTheCalculatedValues) {
  Holding(7, "A", 1, D(2024, 3, 4), 10, 50.5, 0);
  Holding(7, "A", 3, D(2024, 3, 4), 3, 1020, 12.25);
  Holding(7, "A", 2, D(2024, 3, 1), 5, 20, 0);  // another day
  Holding(8, "B", 2, D(2024, 3, 4), 5, 21, 0);  // another contract
  // An empty fiscal list puts no filter on the fiscal kind.
  const std::string packet = History()->GetHoldings(7, "", Day(2024, 3, 4));
  EXPECT_EQ(FieldTypes(packet), kHoldingsFields);
  EXPECT_EQ(Column(packet, "Krt"), (Strings{"KRKG", "OBL7"}));
  EXPECT_EQ(Column(packet, "GlvSIT"), (Strings{"505", "3060"}));
  EXPECT_EQ(Column(packet, "ObrSIT"), (Strings{"0", "36,75"}));
  EXPECT_EQ(Column(packet, "VrdSIT"), (Strings{"505", "3096,75"}));
  EXPECT_EQ(Column(packet, "KrtEnt"), (Strings{"EUR", "%"}));
  EXPECT_EQ(Column(packet, "SfFis"), (Strings{"P", "G"}));
  EXPECT_EQ(Column(packet, "Dan"), (Strings{"04.03.2024", "04.03.2024"}));
}

// The list must be quoted literals separated by commas, with spaces allowed around it. "''''" is
// one literal holding a quote, which matches QUOT. The second loop shows that an unquoted code,
// extra SQL, an empty element or a closing parenthesis is refused with an error naming the list.
TEST_P(HoldingsHistoryTest, HoldingsKeepOnlyTheFiscalKindsAsked) {
  Holding(7, "A", 1, D(2024, 3, 4), 10, 50, 0);
  Holding(7, "A", 3, D(2024, 3, 4), 3, 1020, 12);
  Holding(7, "A", 4, D(2024, 3, 4), 1, 1, 0);
  auto history = History();
  const struct {
    const char* fiscal;
    Strings codes;
  } cases[] = {{"", {"KRKG", "OBL7", "QUOT"}},
               {"'P','G'", {"KRKG", "OBL7"}},
               {" 'G' ", {"OBL7"}},
               {"'X'", {}},
               {"''''", {"QUOT"}}};
  for (const auto& c : cases) {
    EXPECT_EQ(Column(history->GetHoldings(7, c.fiscal, Day(2024, 3, 4)), "Krt"), c.codes)
        << c.fiscal;
  }
  for (const char* fiscal : {"P", "'P' OR 1=1", "'P',,'G'", "'P');--"}) {
    EXPECT_EQ(ErrorOf([&] { history->GetHoldings(7, fiscal, Day(2024, 3, 4)); }),
              std::string("Neveljaven seznam šifer: ") + fiscal);
  }
}

// Contract 42 has no holdings, so GetLastValuationDate gives the zero date. On that date even
// contract 7, which has rows on 4 March, yields no holdings.
TEST_P(HoldingsHistoryTest, HoldingsOnTheZeroDateAreEmpty) {
  Holding(7, "A", 1, D(2024, 3, 4), 10, 50, 0);
  auto history = History();
  const TDateTime none = history->GetLastValuationDate(42, Day(2024, 3, 6));
  const std::string packet = history->GetHoldings(42, "", none);
  EXPECT_EQ(Column(packet, "Krt"), Strings{});
  EXPECT_EQ(FieldTypes(packet), kHoldingsFields) << "typed alike without a row";
  EXPECT_EQ(Column(history->GetHoldings(7, "", none), "Krt"), Strings{});
}

}  // namespace
}  // namespace zoras
