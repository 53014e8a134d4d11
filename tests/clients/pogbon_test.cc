// The trading members of a contract: the member valid today of each type, and the
// growing history that AddPogBon appends to; on both drivers.
#include "clients/pogbon.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "clients/contracts_fixture.h"
#include "support/error_of.h"

namespace zoras {
namespace {

class PogBonTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    if (IsSkipped()) return;
    pogbon_ = TBODM::CreateOnConnection<TPOGBONBODM>(*dm_);
  }
  void TearDown() override {
    pogbon_.reset();
    ContractsTest::TearDown();
  }
  void AddRow(int id, int id_pog, const char* type, int sf_bnt, const char* from) {
    Run("INSERT INTO POGBON (IdPogBon, IdPog, SfType, SfBnt, VeljaOD) VALUES (" +
        std::to_string(id) + ", " + std::to_string(id_pog) + ", '" + type + "', " +
        std::to_string(sf_bnt) + ", " + from + ")");
  }
  // The current members as "sfbnt/sfbnttt"; "none" when not found.
  std::string Current(int64_t id_pog) {
    const std::optional<TPogMembers> m = pogbon_->GetCurrentBnt(id_pog);
    if (!m) return "none";
    auto text = [](const std::optional<int64_t>& v) {
      return v ? std::to_string(*v) : std::string("<null>");
    };
    return text(m->sfbnt) + "/" + text(m->sfbnttt);
  }

  std::unique_ptr<TPOGBONBODM> pogbon_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, PogBonTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(PogBonTest, CurrentMemberIsTheLatestValidUpToTodayThenTheLastWritten) {
  // Today is 16.03.2026 (noon).
  AddRow(1, 3, "D", 1, "'2026-01-01 00:00:00'");
  AddRow(2, 3, "D", 2, "'2026-03-16 00:00:00'");  // valid from today: counts
  AddRow(3, 3, "D", 5, "'2026-03-17 00:00:00'");  // valid from tomorrow: not yet
  AddRow(4, 3, "T", 7, "'2026-02-01 00:00:00'");
  AddRow(6, 3, "T", 9, "'2026-02-01 00:00:00'");  // same day, written later: wins
  AddRow(5, 3, "T", 8, "'2026-02-01 00:00:00'");
  EXPECT_EQ(Current(3), "2/9");

  // Only a foreign member, or only rows that are not valid yet.
  AddRow(10, 4, "T", 7, "'2025-02-01 00:00:00'");
  EXPECT_EQ(Current(4), "<null>/7");
  AddRow(11, 5, "D", 7, "'2026-04-01 00:00:00'");
  EXPECT_EQ(Current(5), "<null>/<null>");
  // No rows at all, or no contract.
  EXPECT_EQ(Current(6), "none");
  EXPECT_EQ(Current(0), "none");
  EXPECT_EQ(Current(-3), "none");
}

TEST_P(PogBonTest, AddPogBonAppendsAMemberValidFromToday) {
  AddRow(100, 3, "D", 1, "'2026-03-15 00:00:00'");
  EXPECT_EQ(Current(3), "1/<null>");
  EXPECT_TRUE(pogbon_->AddPogBon(3, "D", 2));
  EXPECT_EQ(Text(pogbon_->CurrentPogBon(), "IdPogBon"), "1");
  EXPECT_EQ(Text(pogbon_->CurrentPogBon(), "VeljaOD"), "16.03.2026");
  EXPECT_EQ(Value("SELECT IdPog || ' ' || SfType || ' ' || SfBnt FROM POGBON WHERE IdPogBon = 1"),
            "3 D 2");
  // The new member replaces yesterday's.
  EXPECT_EQ(Current(3), "2/<null>");
  EXPECT_TRUE(pogbon_->AddPogBon(3, "T", 0));
  EXPECT_EQ(Current(3), "2/0");
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ POGBON 1", "+ POGBON 2"}));
}

TEST_P(PogBonTest, AddPogBonRefusesInvalidArgumentsWithoutWriting) {
  struct Case {
    int64_t id_pog;
    const char* type;
    int64_t sf_bnt;
  } cases[] = {{0, "D", 1}, {-1, "D", 1}, {3, "", 1}, {3, "  ", 1}, {3, "\t", 1}, {3, "D", -1}};
  for (const Case& c : cases) {
    EXPECT_FALSE(pogbon_->AddPogBon(c.id_pog, c.type, c.sf_bnt)) << c.id_pog << c.type;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POGBON"), "0");
  EXPECT_TRUE(Trail().empty());
  EXPECT_EQ(ErrorOf([&] { pogbon_->AddPogBon(3, std::string(21, 'D'), 1); }),
            "Vrednost polja SfType je predolga (največ 20 znakov).");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POGBON"), "0");
}

}  // namespace
}  // namespace zoras
