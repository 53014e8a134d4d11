// Positions of a contract: creation with its trail, the look-ups by kind and security,
// and the position packets with the names of kind and security and the holdings; on
// both drivers.
#include "clients/pos.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "clients/contracts_fixture.h"
#include "support/error_of.h"
#include "support/packet_view.h"

namespace zoras {
namespace {

// Fixture for the position tests: SetUp seeds kinds, securities, five positions and holdings, so
// each test on either driver starts from the same rows and the same next key.
class PosTest : public ContractsTest {
 protected:
  // The position `fields` name (IdPog, SfPos, SfVP, Krt).
  static TNewPos Position(const std::vector<std::pair<std::string, std::string>>& fields) {
    // Fields not named in `fields` keep the TNewPos defaults; IdPog and SfVP go through
    // std::stoll, so a non-numeric value throws before any request is built.
    TNewPos pos;
    for (const auto& [name, value] : fields) {
      if (name == "IdPog") pos.id_pog = std::stoll(value);
      if (name == "SfPos") pos.sf_pos = value;
      if (name == "SfVP") pos.sf_vp = std::stoll(value);
      if (name == "Krt") pos.krt = value;
    }
    return pos;
  }

  void SetUp() override {
    ContractsTest::SetUp();
    // When the base fixture has skipped this driver, no seed statement runs.
    if (IsSkipped()) return;
    Run("INSERT INTO SIF (SSF, SIF, NZV) VALUES ('ENT', 'A', 'Kos')");
    Run("INSERT INTO FIN (SfFin, NZV, SFLST, SFFIS) VALUES ('D', 'Delnice', 'L', 'P')");
    Run("INSERT INTO SFVP (SfVP, Krt, SfFin, SfGlvEnt) VALUES (11, 'KRKG', 'D', 'A'), "
        "(12, 'PETG', 'D', 'A')");
    // Contract 3 has two S positions (1 and 2), one N and one Q whose kind code and security 99
    // have no rows of their own; position 4 is the same KRKG security under contract 4, so
    // look-ups must filter by contract.
    Run("INSERT INTO POS (IdPos, IdPog, SfPos, Dan, Krt, SfVp) VALUES "
        "(1, 3, 'S', '2026-01-05', 'KRKG', 11), (2, 3, 'S', '2026-01-06', 'PETG', 12), "
        "(3, 3, 'N', '2026-01-05', NULL, NULL), (4, 4, 'S', '2026-01-07', 'KRKG', 11), "
        "(5, 3, 'Q', '2026-01-05', NULL, 99)");
    // Contract 3 held 150 KRKG on the last closed valuation day before today.
    Run("INSERT INTO ZDNHST (SfDjv, Dan, VRDOK) VALUES ('N', '2026-03-13', 'D'), "
        "('N', '2026-03-16', 'N')");
    // Security 11 has 150 on 13.03, whose ZDNHST row has VRDOK 'D', and 99 on today's 16.03 with
    // 'N'; the holdings test expects 150, so only the 'D' day may be chosen.
    Run("INSERT INTO VPSHST (IdPog, SfVp, Dan, SfDjv, SFSVP, Lot) VALUES "
        "(3, 11, '2026-03-13', 'N', 'L', 150), (3, 11, '2026-03-16', 'N', 'L', 99)");
    // With the counter at 100, the first CreatePos is expected to return 101 and the second 102.
    Run("UPDATE ID SET IdPos = 100");
    pos_ = TBODM::CreateOnConnection<TPOSBODM>(*dm_);
  }
  void TearDown() override {
    pos_.reset();
    ContractsTest::TearDown();
  }

  std::unique_ptr<TPOSBODM> pos_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, PosTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// The stored Dan is today, 16.03.2026, and the new row becomes the current position.
TEST_P(PosTest, CreatePosStoresTheRequestOpenedTodayAndRecordsIt) {
  EXPECT_EQ(
      pos_->CreatePos(Position({{"IdPog", "3"}, {"SfPos", "S"}, {"SfVP", "12"}, {"Krt", "PETG"}})),
      101);
  EXPECT_EQ(Value("SELECT IdPog || ' ' || SfPos || ' ' || SfVp || ' ' || Krt FROM POS "
                  "WHERE IdPos = 101"),
            "3 S 12 PETG");
  EXPECT_EQ(Value("SELECT Dan FROM POS WHERE IdPos = 101"), "16.03.2026");
  EXPECT_EQ(Text(pos_->CurrentPos(), "IdPos"), "101");
  // Fields not sent, or sent empty, stay empty.
  EXPECT_EQ(pos_->CreatePos(Position({{"IdPog", "3"}, {"SfPos", "R"}, {"Krt", ""}})), 102);
  EXPECT_EQ(Value("SELECT Krt FROM POS WHERE IdPos = 102"), "<null>");
  EXPECT_EQ(Value("SELECT SfVp FROM POS WHERE IdPos = 102"), "<null>");
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ POS 101", "+ POS 102"}));
}

// Both refusals are length checks; the count stays at the five seeded rows and the trail stays
// empty, so a refused request writes nothing.
TEST_P(PosTest, CreatePosRefusalsWriteNothing) {
  struct Case {
    TNewPos request;
    const char* message;
  } cases[] = {
      {Position({{"IdPog", "3"}, {"SfPos", "SS"}}),
       "Vrednost polja SfPos je predolga (največ 1 znakov)."},
      {Position({{"IdPog", "3"}, {"SfPos", "S"}, {"Krt", std::string(40, 'K')}}),
       "Vrednost polja Krt je predolga (največ 15 znakov)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { pos_->CreatePos(c.request); }), c.message);
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POS"), "5");
  EXPECT_TRUE(Trail().empty());
}

// Each case runs a locator and compares its result with whether id_pos is empty; when found, the
// current position must be the one given.
TEST_P(PosTest, LookupsByKeyKindAndSecurity) {
  struct Case {
    const char* what;
    std::function<bool()> locate;
    const char* id_pos;  // the current position after it; "" for not found
  };
  // "kind: the lowest key" expects 1 of contract 3's S positions 1 and 2; the "quoted kind" case
  // passes a value with quotes and must find nothing.
  const Case cases[] = {
      {"key", [&] { return pos_->LocatePos(2); }, "2"},
      {"missing key", [&] { return pos_->LocatePos(9); }, ""},
      {"kind: the lowest key", [&] { return pos_->LocatePosByKind(3, "S"); }, "1"},
      {"kind", [&] { return pos_->LocatePosByKind(3, "N"); }, "3"},
      {"missing kind", [&] { return pos_->LocatePosByKind(4, "N"); }, ""},
      {"quoted kind", [&] { return pos_->LocatePosByKind(3, "S' OR '1'='1"); }, ""},
      {"security", [&] { return pos_->LocatePosBySecurity(3, "S", 12); }, "2"},
      {"security of another contract", [&] { return pos_->LocatePosBySecurity(4, "S", 11); }, "4"},
      {"security not held", [&] { return pos_->LocatePosBySecurity(4, "S", 12); }, ""},
  };
  for (const Case& c : cases) {
    const bool found = c.locate();
    // An empty id_pos means the locator is expected to return false.
    EXPECT_EQ(found, *c.id_pos != '\0') << c.what;
    if (found) {
      EXPECT_EQ(Text(pos_->CurrentPos(), "IdPos"), c.id_pos) << c.what;
    }
  }
}

// Position 2 is contract 3's S position of security 12; it has no holdings, so VrdLkp is null, and
// the call also leaves it as the current position.
TEST_P(PosTest, PositionPacketOfOneSecurity) {
  const std::string packet = pos_->GetPosBySecurity(3, 12, "S");
  EXPECT_EQ(FieldNames(packet),
            (std::vector<std::string>{"IdPos", "IdPog", "SfPos", "Dan", "SfPosLKP", "Krt", "SfVp",
                                      "SfVpLkp", "VrdLkp"}));
  TMemTable rows = LoadPacket(packet);
  EXPECT_EQ(rows.RecordCount(), 1u);
  rows.First();
  EXPECT_EQ(Text(rows, "IdPos"), "2");
  EXPECT_EQ(Text(rows, "SfPosLKP"), "Vrednostni papir");
  EXPECT_EQ(Text(rows, "SfVpLkp"), "PETG");
  EXPECT_EQ(Text(rows, "VrdLkp"), "<null>");
  EXPECT_EQ(Text(pos_->CurrentPos(), "IdPos"), "2");
  // A security or a kind that matches no position gives an empty string rather than an empty
  // packet.
  EXPECT_EQ(pos_->GetPosBySecurity(3, 13, "S"), "");
  EXPECT_EQ(pos_->GetPosBySecurity(3, 12, "N"), "");
}

// Contract 3 has two S positions: KRKG with 150 from the closed 13.03 day, PETG with no holdings
// at all.
TEST_P(PosTest, PositionsWithHoldingsOfTheLastValuationDay) {
  const std::string packet = pos_->GetPosWithHoldings(3, "S");
  EXPECT_EQ(FieldNames(packet),
            (std::vector<std::string>{"IdPos", "IdPog", "SfPos", "Dan", "SfPosLKP", "Krt", "SfVp",
                                      "SfVpLkp", "VrdLkp", "VrdDanLkp"}));
  TMemTable rows = LoadPacket(packet);
  ASSERT_EQ(rows.RecordCount(), 2u);
  rows.First();
  // The last closed valuation day (13.03.), not today's open one.
  EXPECT_EQ(Text(rows, "SfVpLkp") + " " + Text(rows, "VrdLkp") + " " + Text(rows, "VrdDanLkp"),
            "KRKG 150 13.03.2026");
  rows.Next();
  EXPECT_EQ(
      Text(rows, "SfVpLkp") + " [" + Text(rows, "VrdLkp") + "] [" + Text(rows, "VrdDanLkp") + "]",
      "PETG [] []");
  // A contract without holdings: the fields are empty, not missing.
  TMemTable other = Row(pos_->GetPosWithHoldings(4, "S"));
  EXPECT_EQ(Text(other, "VrdLkp") + "/" + Text(other, "VrdDanLkp"), "/");
  // No position of the kind: no packet. Unknown kind code and security: empty names.
  EXPECT_EQ(pos_->GetPosWithHoldings(4, "N"), "");
  // Position 5's kind Q has no name row, giving null, while security 99 has no SFVP row and the
  // name comes back empty.
  TMemTable unknown = Row(pos_->GetPosWithHoldings(3, "Q"));
  EXPECT_EQ(Text(unknown, "SfPosLKP") + "/" + Text(unknown, "SfVpLkp"), "<null>/");
}

}  // namespace
}  // namespace zoras
