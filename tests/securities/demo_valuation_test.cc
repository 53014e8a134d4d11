// The demo's depository as the portal will show it: every contract of `zorasctl demo`
// valued today, and every bond's values computed over its whole life, so that demo data
// the engines cannot value is caught here rather than on a client's screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/clock.h"
#include "db/bodm.h"
#include "db/dm.h"
#include "db/zorasctl_util.h"
#include "packet/packet_reader.h"
#include "securities/depository.h"
#include "securities/pog_balances.h"
#include "settings/euro.h"

namespace zoras {
namespace {

namespace fs = std::filesystem;

class DemoValuationTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ZorasctlBuilt());
    top_ = fs::temp_directory_path() / ("zoras_demo_valuation_" + std::to_string(getpid()));
    fs::remove_all(top_);
    fs::create_directories(top_ / "home");
    ASSERT_EQ(std::system(DemoCommand(top_ / "home", top_ / "demo").c_str()), 0);
    dm_ = std::make_unique<TDM>(OpenDemo(top_ / "demo"), "");
    TBODM::CreateOnConnection<TEUROOBDBODM>(*dm_)->LoadEuroChangeover();
  }
  void TearDown() override {
    if (dm_) {
      dm_->dbZor().Execute("DELETE FROM EUROOBD");
      TBODM::CreateOnConnection<TEUROOBDBODM>(*dm_)->LoadEuroChangeover();
    }
    dm_.reset();
    std::error_code ec;
    fs::remove_all(top_, ec);
  }

  fs::path top_;
  std::unique_ptr<TDM> dm_;
};

TEST_F(DemoValuationTest, EveryContractIsValuedWithoutAnUnvaluedRow) {
  dm_->dbZor().Execute("INSERT INTO INISET (KLJUC, Vrednost) VALUES ('HasKpnPtf', 'D')");
  const TDateTime today = Now().DatePart();
  const TMemTable contracts = dm_->dbZor().Query("SELECT IdPog FROM POG ORDER BY IdPog");
  int valued_rows = 0;
  for (size_t i = 0; i < contracts.RecordCount(); ++i) {
    TMemTable ids = contracts;
    ids.First();
    ids.MoveBy(static_cast<int64_t>(i));
    const int64_t id_pog = ids.Value(0).AsInteger();
    SCOPED_TRACE("contract " + std::to_string(id_pog));
    const std::string packet =
        TBODM::CreateOnConnection<TDOGBODM>(*dm_)->GetPogValuation(id_pog, "'P','G'", today);
    TMemTable rows = LoadPacket(packet);
    for (rows.First(); !rows.Eof(); rows.Next()) {
      // A valued row has its placeholder cleared.
      EXPECT_TRUE(rows.FieldByName("IdPogDpt").IsNull()) << rows.FieldByName("KRT").AsString();
      EXPECT_GE(rows.FieldByName("ZnesekSIT").AsFloat() * rows.FieldByName("Vp").AsFloat(), 0);
      ++valued_rows;
    }
  }
  EXPECT_GT(valued_rows, 300);
}

TEST_F(DemoValuationTest, EveryBondIsComputableOverItsLife) {
  // From the first coupon on, or from the first theoretical value for a bond valued on
  // them (before it, such a bond has no principal to value).
  const TMemTable bonds = dm_->dbZor().Query(
      "SELECT V.SfVp, MIN(K.PrvDan) AS Prv, MAX(K.ZdnDan) AS Zdn,"
      " (SELECT MIN(T.Dan) FROM TRN T WHERE T.SfVp = V.SfVp) AS Trn FROM SFVP V"
      " JOIN KPN K ON K.SfVp = V.SfVp GROUP BY V.SfVp ORDER BY V.SfVp");
  ASSERT_GE(bonds.RecordCount(), 10u);
  TMemTable rows = bonds;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const int64_t sf_vp = rows.Value(0).AsInteger();
    TDateTime first = rows.Value(1).AsDateTime().DatePart();
    if (!rows.Value(3).IsNull()) first = std::max(first, rows.Value(3).AsDateTime().DatePart());
    const TDateTime last = std::min(rows.Value(2).AsDateTime().DatePart(), Now().DatePart());
    auto dog = TBODM::CreateOnConnection<TDOGBODM>(*dm_);
    for (TDateTime day = first.AddDays(1); day <= last; day = day.AddDays(7)) {
      SCOPED_TRACE("security " + std::to_string(sf_vp) + " on day " + std::to_string(day.Days()));
      try {
        const TSecurityValues& v = dog->GetSecurityValuesAt(sf_vp, day);
        EXPECT_GT(v.GlvTrn, 0);
        EXPECT_GE(v.ObrTrn, 0);
      } catch (const EZoras& e) {
        ADD_FAILURE() << e.what();
        break;
      }
    }
  }
}

// The holdings history the demo stores is the valuation of its days, so on those days the
// portal's two balance sources give the same rows, and on a later day the history shows
// its last closed day.
TEST_F(DemoValuationTest, BothBalanceSourcesAgreeOnTheHistorysDays) {
  const auto balances = [&](bool valuation, int64_t id_pog, TDateTime day) {
    dm_->dbZor().Execute("UPDATE INISET SET Vrednost = :V WHERE KLJUC = 'PortalNovoVrednotenje'",
                         {{"V", TValue::Text(valuation ? "D" : "N")}});
    return GetPogBalances(*dm_, id_pog, "'P','G'", day);
  };
  const TMemTable days = dm_->dbZor().Query("SELECT DISTINCT Dan FROM VPSHST ORDER BY Dan");
  ASSERT_EQ(days.RecordCount(), 2u);
  const TMemTable contracts =
      dm_->dbZor().Query("SELECT DISTINCT IdPog FROM VPSHST ORDER BY IdPog");
  ASSERT_GT(contracts.RecordCount(), 40u);
  TMemTable last_day = days;
  last_day.Last();
  int compared = 0;
  for (TMemTable d = days; !d.Eof(); d.Next()) {
    const TDateTime day = d.Value(0).AsDateTime();
    for (TMemTable c = contracts; !c.Eof(); c.Next()) {
      const int64_t id_pog = c.Value(0).AsInteger();
      SCOPED_TRACE("contract " + std::to_string(id_pog) + " on " + std::to_string(day.Days()));
      const TPogBalances valued = balances(true, id_pog, day);
      const TPogBalances stored = balances(false, id_pog, day);
      ASSERT_EQ(valued.rows.size(), stored.rows.size());
      // The history is in short-code order, the valuation securities first.
      std::map<std::string, const TPogBalance*> by_code;
      for (const TPogBalance& row : stored.rows) by_code[row.krt + "/" + row.sf_fis] = &row;
      for (const TPogBalance& row : valued.rows) {
        const TPogBalance* other = by_code[row.krt + "/" + row.sf_fis];
        ASSERT_NE(other, nullptr) << row.krt;
        EXPECT_EQ(other->lots, row.lots) << row.krt;
        EXPECT_EQ(other->pledged, row.pledged) << row.krt;
        EXPECT_EQ(other->price, row.price) << row.krt;
        EXPECT_NEAR(other->value, row.value, 1e-6 * (1 + std::abs(row.value))) << row.krt;
        EXPECT_NEAR(other->interest, row.interest, 1e-6 * (1 + std::abs(row.interest))) << row.krt;
        ++compared;
      }
      EXPECT_NEAR(stored.value, valued.value, 1e-6 * (1 + std::abs(valued.value)));
      EXPECT_NEAR(stored.interest, valued.interest, 1e-6 * (1 + std::abs(valued.interest)));
    }
  }
  EXPECT_GT(compared, 500);
  // Today the history still shows its last closed day.
  const int64_t first = contracts.Value(0).AsInteger();
  EXPECT_NEAR(balances(false, first, Now()).value,
              balances(false, first, last_day.Value(0).AsDateTime()).value, 1e-9);
}

}  // namespace
}  // namespace zoras
