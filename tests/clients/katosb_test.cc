// Client categories: which row applies to a client, contract, day and instrument, the
// newest of equally specific rows, the rows appended for an existing categorisation, and
// CFI codes that are bound rather than written into the statements; on both drivers.
#include "clients/katosb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "base/regional.h"
#include "clients/clients_fixture.h"
#include "support/error_of.h"

namespace zoras {
namespace {

class KatOsbTest : public ClientsTest {
 protected:
  // The categorisation `fields` name (SfOsb, IdPog, SfPri, SfPro as a screen sends them;
  // a key that is no number names none, as the service reads it).
  static TNewKatOsb Category(const std::vector<std::pair<std::string, std::string>>& fields) {
    auto key = [](const std::string& text) {
      int64_t k = 0;
      return regional::TryParseInt(text, &k) ? k : 0;
    };
    TNewKatOsb category;
    for (const auto& [name, value] : fields) {
      if (name == "SfOsb") category.sf_osb = key(value);
      if (name == "IdPog") category.id_pog = key(value);
      if (name == "SfPri") category.sf_pri = value;
      if (name == "SfPro") category.sf_pro = value;
    }
    return category;
  }

  void SetUp() override {
    ClientsTest::SetUp();
    if (IsSkipped()) return;
    kat_ = TBODM::CreateOnConnection<TKatOsbBODM>(*dm_);
  }
  void TearDown() override {
    kat_.reset();
    ClientsTest::TearDown();
  }

  // A category row; `idpog`, `cfi`, `dando` are SQL literals (NULL allowed).
  void AddRow(int id, int sf_osb, const std::string& idpog, const std::string& cfi,
              const std::string& pro, const std::string& danod, const std::string& dando = "NULL",
              const std::string& pri = "'1'") {
    Run("INSERT INTO KATOSB (KATOSBID, SFOSB, IDPOG, SFCFI, SFPRO, SFPRI, DANOD, DANDO) "
        "VALUES (" +
        std::to_string(id) + ", " + std::to_string(sf_osb) + ", " + idpog + ", " + cfi + ", " +
        pro + ", " + pri + ", '" + danod + "', " + dando + ")");
  }
  // The KatosbId of the category GetKatOsb finds, or "" for none.
  std::string Found(int64_t id_pog, int64_t sf_osb, const std::string& cfi,
                    TDateTime day = kToday) {
    const std::string packet = kat_->GetKatOsb(id_pog, sf_osb, day, cfi);
    if (packet.empty()) return "";
    return Row(packet).FieldByName("KatosbId").AsString();
  }

  std::unique_ptr<TKatOsbBODM> kat_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, KatOsbTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(KatOsbTest, CategoryPacketHoldsTheRowAsText) {
  AddRow(3, 7, "NULL", "NULL", "'A'", "2026-01-05", "'2026-12-31'", "'2'");
  const std::string packet = kat_->GetKatOsb(0, 7, kToday, "");
  const TMemTable row = Row(packet);
  std::vector<std::string> got;
  for (const TFieldDef& f : row.FieldDefs()) {
    got.push_back(f.name + "=" + row.FieldByName(f.name).AsString());
  }
  EXPECT_EQ(got, (std::vector<std::string>{"KatosbId=3", "SfOsb=7", "IdPog=", "SfCfi=", "SfPro=A",
                                           "SfPri=2", "DanOd=05.01.2026", "DanDo=31.12.2026"}));
}

TEST_P(KatOsbTest, RowsApplyOnTheirDaysWithBothCodes) {
  AddRow(1, 7, "NULL", "NULL", "'A'", "2026-01-01", "'2026-02-01'");  // ended
  AddRow(2, 7, "NULL", "NULL", "'A'", "2026-04-01");                  // not yet
  AddRow(3, 7, "NULL", "NULL", "NULL", "2026-01-01");                 // no SFPRO
  AddRow(4, 7, "NULL", "NULL", "'A'", "2026-01-01", "NULL", "NULL");  // no SFPRI
  AddRow(5, 8, "NULL", "NULL", "'A'", "2026-01-01");                  // another client
  EXPECT_EQ(Found(0, 7, ""), "");
  EXPECT_EQ(Found(0, 7, "", TDateTime::Encode(2026, 1, 15)), "1");
  // The last day of a row still counts, whatever the time of the day asked.
  EXPECT_EQ(Found(0, 7, "", TDateTime::Encode(2026, 2, 1, 18, 30)), "1");
  EXPECT_EQ(Found(0, 7, "", TDateTime::Encode(2026, 4, 1, 8)), "2");
  // No client, no contract, no CFI code: nothing is looked up.
  EXPECT_EQ(Found(0, 0, ""), "");
  EXPECT_EQ(Found(-1, 0, ""), "");
}

TEST_P(KatOsbTest, CfiPrefixAndContractChooseTheRow) {
  AddRow(1, 7, "NULL", "NULL", "'A'", "2026-01-01");
  AddRow(2, 7, "NULL", "'ES'", "'B'", "2026-01-01");
  AddRow(3, 7, "NULL", "'DB'", "'C'", "2026-01-01");
  AddRow(4, 7, "50", "NULL", "'D'", "2026-01-01");
  AddRow(5, 7, "50", "'ES'", "'E'", "2026-01-01");
  AddRow(6, 7, "60", "NULL", "'F'", "2026-01-01");
  struct Case {
    int64_t id_pog;
    const char* cfi;
    const char* expected;
  } cases[] = {
      {0, "", "1"},        {0, "ESVUFR", "2"}, {0, "DBFTFR", "3"},  {0, "OCXXXX", "1"},
      {-1, "ESVUFR", "2"}, {50, "", "4"},      {50, "ESVUFR", "5"}, {50, "DBFTFR", "3"},
      {60, "ESVUFR", "2"}, {60, "", "6"},      {70, "", "1"},       {0, "E", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Found(c.id_pog, 7, c.cfi), c.expected) << c.id_pog << " " << c.cfi;
  }
}

TEST_P(KatOsbTest, RegressionNewestOfEquallySpecificRowsCounts) {
  // Older row with the higher key, newer row with the lower key.
  AddRow(9, 7, "NULL", "NULL", "'A'", "2025-01-01");
  AddRow(4, 7, "NULL", "NULL", "'B'", "2026-02-01");
  EXPECT_EQ(Found(0, 7, ""), "4");
  EXPECT_EQ(Found(0, 7, "ESVUFR"), "4");
  EXPECT_EQ(Found(50, 7, ""), "4");
  // The same day: the higher key.
  AddRow(2, 7, "NULL", "NULL", "'C'", "2026-02-01");
  AddRow(3, 7, "NULL", "NULL", "'D'", "2026-02-01");
  EXPECT_EQ(Found(0, 7, ""), "4");
  AddRow(5, 7, "NULL", "NULL", "'E'", "2026-02-01");
  EXPECT_EQ(Found(0, 7, ""), "5");
}

TEST_P(KatOsbTest, RegressionRecategorisedClientGetsTheNewCategory) {
  AddRow(1001, 7, "NULL", "NULL", "'A'", "2025-01-01");
  AddRow(1002, 7, "50", "NULL", "'A'", "2025-01-01");
  const int64_t general =
      kat_->AddKatOsb(Category({{"SfOsb", "7"}, {"SfPro", "B"}, {"SfPri", "2"}}));
  const int64_t contract =
      kat_->AddKatOsb(Category({{"SfOsb", "7"}, {"IdPog", "50"}, {"SfPro", "C"}, {"SfPri", "3"}}));
  ASSERT_GT(general, 0);
  ASSERT_GT(contract, 0);
  auto pro = [&](int64_t id_pog) {
    return Row(kat_->GetKatOsb(id_pog, 7, kToday, "")).FieldByName("SfPro").AsString();
  };
  EXPECT_EQ(pro(0), "B");
  EXPECT_EQ(pro(50), "C");
  // The earlier rows stay open.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM KATOSB WHERE DANDO IS NULL"), "4");
}

TEST_P(KatOsbTest, CfiCodeIsBoundNeverPartOfTheStatement) {
  AddRow(1, 7, "NULL", "NULL", "'A'", "2026-01-01");
  AddRow(2, 7, "NULL", "'ES'", "'B'", "2026-01-01");
  for (const char* cfi : {"E'S", "ES') OR 1=1 --", "'", "ES'||'"}) {
    const std::string expected = std::string(cfi).rfind("ES", 0) == 0 ? "2" : "1";
    EXPECT_EQ(Found(0, 7, cfi), expected) << cfi;
    EXPECT_TRUE(kat_->HasKatOsbAtLevel(7, 0, 3, kToday, cfi) == (expected == "2")) << cfi;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM KATOSB"), "2");
}

TEST_P(KatOsbTest, HasKatOsbAnyRowOfTheClientOrContract) {
  AddRow(1, 7, "50", "NULL", "NULL", "2030-01-01");  // counts here whatever its codes and days
  EXPECT_TRUE(kat_->HasKatOsb(7, 50));
  EXPECT_TRUE(kat_->HasKatOsb(7, 0));
  EXPECT_TRUE(kat_->HasKatOsb(7, -1));
  EXPECT_FALSE(kat_->HasKatOsb(7, 60));
  EXPECT_FALSE(kat_->HasKatOsb(8, 0));
  EXPECT_FALSE(kat_->HasKatOsb(0, 50));
}

TEST_P(KatOsbTest, HasKatOsbAtLevel) {
  AddRow(1, 7, "NULL", "NULL", "'A'", "2026-01-01");
  AddRow(2, 7, "50", "NULL", "'A'", "2026-01-01");
  AddRow(3, 7, "NULL", "'ES'", "'A'", "2026-01-01");
  AddRow(4, 7, "60", "'DB'", "'A'", "2026-01-01");
  AddRow(5, 9, "70", "NULL", "'A'", "2026-01-01", "'2026-02-01'");  // ended
  struct Case {
    int64_t sf_osb, id_pog;
    int level;
    const char* cfi;
    bool expected;
  } cases[] = {
      {7, 0, 1, "", true},         {7, 0, 1, "ESVUFR", false},  // a row without prefix
      {9, 0, 1, "", false},        {0, 0, 1, "", false},       {7, 50, 2, "", true},
      {7, 50, 2, "ESVUFR", false},  // only row has no prefix
      {7, 60, 2, "", false},       {9, 70, 2, "", false},      {7, 0, 3, "ESVUFR", true},
      {7, 0, 3, "DBFTFR", false},  {7, 0, 3, "", true},  // without a CFI code: the general row
      {7, 60, 4, "DBFTFR", true},  {7, 60, 4, "", true},       {7, 60, 4, "ESVUFR", false},
      {7, 50, 4, "", false},       {7, 0, 0, "", false},       {7, 0, 5, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kat_->HasKatOsbAtLevel(c.sf_osb, c.id_pog, c.level, kToday, c.cfi), c.expected)
        << c.sf_osb << " " << c.id_pog << " level " << c.level << " '" << c.cfi << "'";
  }
}

TEST_P(KatOsbTest, AddKatOsbOnlyExtendsAnExistingCategorisation) {
  Run("INSERT INTO OSB (SfOsb, Nzv) VALUES (7, 'Novak')");
  AddRow(1000, 7, "NULL", "NULL", "'A'", "2025-01-01");
  struct Case {
    std::vector<std::pair<std::string, std::string>> request;
    bool written;
    const char* idpog;
  } cases[] = {
      {{{"SfOsb", "8"}, {"SfPro", "B"}, {"SfPri", "1"}}, false, ""},  // never categorised
      {{{"SfOsb", "0"}, {"SfPro", "B"}}, false, ""},
      {{{"SfPro", "B"}}, false, ""},                                   // no client
      {{{"SfOsb", "x"}, {"SfPro", "B"}}, false, ""},                   // not a number
      {{{"SfOsb", "7"}, {"IdPog", "50"}, {"SfPro", "B"}}, false, ""},  // no row for it
      {{{"SfOsb", "7"}, {"IdPog", "-1"}, {"SfPro", "B"}, {"SfPri", "2"}}, true, "<null>"},
      {{{"SfOsb", "7"}, {"IdPog", "abc"}, {"SfPro", "C"}, {"SfPri", "2"}}, true, "<null>"},
  };
  for (const Case& c : cases) {
    const int64_t rows_before = std::stoll(Value("SELECT COUNT(*) FROM KATOSB"));
    const int64_t id = kat_->AddKatOsb(Category(c.request));
    EXPECT_EQ(id > 0, c.written) << Request(c.request);
    EXPECT_EQ(std::stoll(Value("SELECT COUNT(*) FROM KATOSB")), rows_before + (c.written ? 1 : 0));
    if (id > 0) {
      const std::string where = " FROM KATOSB WHERE KATOSBID = " + std::to_string(id);
      EXPECT_EQ(Value("SELECT IDPOG" + where), c.idpog);
      EXPECT_EQ(Value("SELECT SFOSB" + where), "7");
      EXPECT_EQ(Value("SELECT DANOD" + where), "16.03.2026");
      EXPECT_EQ(Value("SELECT DANDO" + where), "<null>");
    }
  }
  // Keys from the sequence; each append is in the trail under its key.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ KATOSB 1", "+ KATOSB 2"}));

  // A contract's categorisation gains a row for the contract.
  AddRow(1001, 7, "50", "NULL", "'A'", "2025-01-01");
  const int64_t id =
      kat_->AddKatOsb(Category({{"SfOsb", "7"}, {"IdPog", "50"}, {"SfPro", "D"}, {"SfPri", ""}}));
  EXPECT_EQ(id, 3);
  EXPECT_EQ(Value("SELECT IDPOG FROM KATOSB WHERE KATOSBID = 3"), "50");
  EXPECT_EQ(Value("SELECT SFPRO FROM KATOSB WHERE KATOSBID = 3"), "D");
  EXPECT_EQ(Value("SELECT SFPRI FROM KATOSB WHERE KATOSBID = 3"), "<null>");

  // A code too long for its column is refused before anything is written.
  EXPECT_EQ(ErrorOf([&] {
              kat_->AddKatOsb(Category({{"SfOsb", "7"}, {"SfPro", "AB"}, {"SfPri", "1"}}));
            }),
            "Vrednost polja SFPRO je predolga (največ 1 znakov).");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM KATOSB"), "5");
  EXPECT_EQ(Trail().size(), 3u);
}

}  // namespace
}  // namespace zoras
