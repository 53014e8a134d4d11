// Money accounts: one account's packet, a contract's current accounts by the kind that
// INISET names, and the names of bank and kind; on both drivers.
#include "clients/rcn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/contracts_fixture.h"
#include "support/packet_view.h"

namespace zoras {
namespace {

class RcnTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    if (IsSkipped()) return;
    Run("INSERT INTO RCV (SfRcv, Krt, Nzv) VALUES ('T', 'TRR', 'Transakcijski račun'), "
        "('V', 'VAR', 'Varčevalni račun')");
    Run("INSERT INTO INISET (KLJUC, Vrednost) VALUES ('SfRcv_TRR', 'T')");
    Run("INSERT INTO RCN (SfRcn, IdPog, SfOsb, SfOsbBnk, Rcn, SfRcv, OsbIme, SfVlt, IBAN, Akt) "
        "VALUES (31, 3, 7, 9, '1010-0000-1', 'T', 'Kovač Žiga', 'E', 'SI56', 'D'), "
        "(22, 3, 7, 9, '1010-0000-2', 'T', 'Kovač Žiga', 'E', 'SI56', 'N'), "
        "(23, 3, 7, 99, '1010-0000-3', 'V', 'Kovač Žiga', 'E', NULL, NULL), "
        "(24, 4, 7, NULL, '1010-0000-4', 'T', NULL, NULL, NULL, NULL), "
        "(25, 5, 7, NULL, '1010-0000-5', 'Z', NULL, NULL, NULL, NULL)");
    rcn_ = TBODM::CreateOnConnection<TRCNBODM>(*dm_);
  }
  void TearDown() override {
    rcn_.reset();
    ContractsTest::TearDown();
  }
  // The SfRcn of each row of a packet, joined by ",".
  static std::string Keys(const std::string& packet) { return Fields(packet, "SfRcn"); }

  std::unique_ptr<TRCNBODM> rcn_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, RcnTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(RcnTest, AccountPacketHasColumnsNamesThenFurtherColumns) {
  const std::string packet = rcn_->GetRcn(23);
  const TMemTable row = Row(packet);
  EXPECT_EQ(FieldNames(row),
            (std::vector<std::string>{"SfOsbBnk", "Mdl", "Skl", "Rcn", "SfRcn", "IdPog", "SfOsb",
                                      "SfOrg", "SfRcv", "OsbIme", "SfVlt", "SfKnt", "SfOsbBnkLKP",
                                      "SfRcvLKP", "SfRcnLKP", "IBAN", "Akt"}));
  EXPECT_EQ(row.FieldByName("SfOsbBnkLKP").Def().width, 120);
  // The bank 99 does not exist: its name stays empty; the kind is named.
  EXPECT_EQ(Text(row, "SfOsbBnkLKP"), "<null>");
  EXPECT_EQ(Text(row, "SfRcvLKP"), "Varčevalni račun");
  EXPECT_EQ(Text(row, "SfRcnLKP"), "");
  EXPECT_TRUE(rcn_->LocateRcn(23));
  EXPECT_EQ(Text(rcn_->CurrentRcn(), "Rcn"), "1010-0000-3");

  const TMemTable with_bank = Row(rcn_->GetRcn(31));
  EXPECT_EQ(Text(with_bank, "SfOsbBnkLKP"), "Banka Koper d.d. ");
  EXPECT_EQ(Text(with_bank, "IBAN"), "SI56");
  EXPECT_EQ(rcn_->GetRcn(77), "");
  EXPECT_FALSE(rcn_->LocateRcn(77));
}

TEST_P(RcnTest, PogRcnsAreTheCurrentAccountsByKey) {
  const std::string packet = rcn_->GetPogRcns(3, false);
  EXPECT_EQ(Keys(packet), "22,31");
  // The list carries the packet's fields alone.
  EXPECT_EQ(Row(packet).FindField("IBAN"), -1);
  EXPECT_EQ(Text(Row(packet), "SfRcvLKP"), "Transakcijski račun");
  EXPECT_EQ(Keys(rcn_->GetPogRcns(4, false)), "24");
  EXPECT_EQ(rcn_->GetPogRcns(5, false), "");
  EXPECT_EQ(rcn_->GetPogRcns(0, false), "");

  // With locate-first, the first account becomes the current one.
  EXPECT_EQ(Keys(rcn_->GetPogRcns(3, true)), "22,31");
  EXPECT_EQ(Text(rcn_->CurrentRcn(), "SfRcn"), "22");
}

TEST_P(RcnTest, PogRcnsFollowTheKindInIniset) {
  Run("UPDATE INISET SET Vrednost = 'V' WHERE KLJUC = 'SfRcv_TRR'");
  EXPECT_EQ(Keys(rcn_->GetPogRcns(3, false)), "23");
  Run("DELETE FROM INISET");
  EXPECT_EQ(rcn_->GetPogRcns(3, false), "");
  EXPECT_EQ(rcn_->GetPogRcns(3, true), "");
}

}  // namespace
}  // namespace zoras
