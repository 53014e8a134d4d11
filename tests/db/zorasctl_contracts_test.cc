// The contracts of `zorasctl demo`: every demo client holds an active contract, every
// contract that is not a fund-marketing one its positions "N" and "R", every contract a
// current account that it names as its default and a member history on existing
// members; the key counters and the member sequence are past the demo's rows, and a
// second demo database holds the same rows.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/zorasctl_util.h"

namespace zoras {
namespace {

namespace fs = std::filesystem;

class ZorasctlContractsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ZorasctlBuilt());
    top_ = fs::temp_directory_path() / ("zoras_ctl_contracts_" + std::to_string(getpid()));
    fs::remove_all(top_);
    fs::create_directories(top_ / "home");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(top_, ec);
  }
  // A new demo folder `name`; its database.
  std::unique_ptr<TDbConnection> Demo(const std::string& name) {
    const std::string command = DemoCommand(top_ / "home", top_ / name);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return OpenDemo(top_ / name);
  }

  fs::path top_;
};

TEST_F(ZorasctlContractsTest, DemoClientsHoldCompleteContracts) {
  std::unique_ptr<TDbConnection> db = Demo("one");
  EXPECT_EQ(Rows(*db, "SELECT SfDjv, COUNT(*) FROM POG GROUP BY SfDjv ORDER BY SfDjv"),
            (std::vector<std::string>{"A|1", "N|45", "R|1", "U|4", "X|13"}));
  EXPECT_EQ(Rows(*db, "SELECT COUNT(*) FROM POG WHERE DanPrp IS NOT NULL"),
            std::vector<std::string>{"5"});
  struct Check {
    const char* what;
    const char* sql;  // counts the rows that break the rule
  } checks[] = {
      {"a client without an active contract",
       "SELECT COUNT(*) FROM OSB O WHERE O.KrtBnk IS NOT NULL AND NOT EXISTS (SELECT 1 FROM POG "
       "P WHERE P.SfOsb = O.SfOsb AND P.DanPrp IS NULL)"},
      {"a contract without exactly its positions N and R",
       "SELECT COUNT(*) FROM POG P WHERE P.SfPog IS NULL AND P.SfDjv IN ('N', 'U') AND "
       "(SELECT COUNT(*) FROM POS S WHERE S.IdPog = P.IdPog AND S.SfPos IN ('N', 'R')) <> 2"},
      {"a fund-marketing contract with positions",
       "SELECT COUNT(*) FROM POG P WHERE P.SfPog = 'S' AND EXISTS (SELECT 1 FROM POS S WHERE "
       "S.IdPog = P.IdPog)"},
      {"a default account that is not a current account of the contract",
       "SELECT COUNT(*) FROM POG P WHERE P.SfDjv IN ('N', 'U', 'X') AND NOT EXISTS (SELECT 1 "
       "FROM RCN R, INISET I WHERE "
       "R.SfRcn = P.SfRcn AND R.IdPog = P.IdPog AND R.SfRcv = I.Vrednost AND "
       "I.Kljuc = 'SfRcv_TRR')"},
      {"a trading contract without a domestic member",
       "SELECT COUNT(*) FROM POG P WHERE P.PogDmc = 'D' AND NOT EXISTS (SELECT 1 FROM POGBON B "
       "WHERE B.IdPog = P.IdPog AND B.SfType = 'D')"},
      {"a member that is not a bank of BNT",
       "SELECT COUNT(*) FROM POGBON B WHERE NOT EXISTS (SELECT 1 FROM BNT N WHERE "
       "N.SfBnt = B.SfBnt)"},
      {"an account kind that RCV does not name",
       "SELECT COUNT(*) FROM RCN R WHERE NOT EXISTS (SELECT 1 FROM RCV V WHERE "
       "V.SfRcv = R.SfRcv)"},
      {"a position kind that the code list POS does not name",
       "SELECT COUNT(*) FROM POS S WHERE NOT EXISTS (SELECT 1 FROM SIF F WHERE F.SSF = 'POS' AND "
       "F.SIF = S.SfPos)"},
      {"an authorised person who is no person of the contract's POO rows, or no client",
       "SELECT COUNT(*) FROM POG P WHERE P.IdPoo IS NOT NULL AND NOT EXISTS (SELECT 1 FROM POO A "
       "JOIN OSB O ON O.SfOsb = A.SfOsb WHERE A.IdPoo = P.IdPoo AND A.IdPog = P.IdPog AND "
       "O.KrtBnk IS NOT NULL)"},
      {"the person counter behind the demo's persons",
       "SELECT COUNT(*) FROM ID I WHERE I.IDPOO < (SELECT MAX(IdPoo) FROM POO)"},
      {"a key counter behind the demo's rows",
       "SELECT COUNT(*) FROM ID I WHERE I.IdPog <> (SELECT MAX(IdPog) FROM POG) OR I.IdPos <> "
       "(SELECT MAX(IdPos) FROM POS) OR I.SfRcn <> (SELECT MAX(SfRcn) FROM RCN)"},
  };
  for (const Check& c : checks) {
    EXPECT_EQ(Rows(*db, c.sql), std::vector<std::string>{"0"}) << c.what;
  }
  // The member sequence continues after the demo's rows.
  const int64_t next =
      db->Query("SELECT NEXTVAL FOR POGBON_IDPOGBON_SEQ AS NewId FROM SYSIBM.SYSDUMMY1", {})
          .FieldByName("NewId")
          .AsInteger();
  EXPECT_EQ(std::to_string(next - 1), Rows(*db, "SELECT MAX(IdPogBon) FROM POGBON").front());

  // Determinism: a second demo database holds the same contracts.
  std::unique_ptr<TDbConnection> other = Demo("two");
  for (const char* sql : {"SELECT * FROM POG ORDER BY IdPog", "SELECT * FROM POS ORDER BY IdPos",
                          "SELECT * FROM POGBON ORDER BY IdPogBon",
                          "SELECT * FROM RCN ORDER BY SfRcn", "SELECT * FROM RCV ORDER BY SfRcv"}) {
    SCOPED_TRACE(sql);
    EXPECT_TRUE(Rows(*db, sql) == Rows(*other, sql));
  }
}

}  // namespace
}  // namespace zoras
