// What the operation frame guarantees on both drivers, whatever the operation: a session
// serves only its own application, a failed unit of work leaves nothing behind (but for
// what a refused login counted), and a database's own text never reaches the caller.
#include <gtest/gtest.h>

#include "db/fault_injection.h"
#include "e2e/service_fixture.h"

namespace zoras {
namespace {

using testing::TSoapReply;

class FrameTest : public TServiceTest {
 protected:
  // Restarts the server over connections that fail as `faults_` says.
  void StartFaultyServer() { StartServer(10, FaultyFactory(*db_, faults_)); }

  std::shared_ptr<TFaultPlan> faults_ = std::make_shared<TFaultPlan>();
};

TEST_P(FrameTest, BranchSessionIsRefusedAtHeadquartersAndTheOtherWayRound) {
  const std::string branch = LogIn("ana", "Ana2026!");
  const TSoapReply hq_login = Hq("Login", {{"AUsername", "centrala"}, {"APassword", "Centrala1"}});
  ASSERT_FALSE(hq_login.fault) << hq_login.body;
  const std::string hq = testing::Cookie(testing::SidOf(hq_login.Result()), "centrala");

  for (const std::string op : {"UnlockOrder", "ChangePassword", "Logout"}) {
    const TSoapReply r =
        Hq(op, {{"AIdNetPaket", "1"}, {"ANewPassword", "x"}, {"AConfirmPassword", "y"}}, branch);
    EXPECT_EQ(r.fault_string, "Potrebna je ponovna prijava !") << op;
    EXPECT_EQ(r.detail_class, "ESessionSecurityException") << op;
  }
  for (const std::string op : {"GetOrders", "ChangePassword", "Logout"}) {
    const TSoapReply r =
        Branch(op, {{"AXMLDPRequest", ""}, {"ANewPassword", "x"}, {"AConfirmPassword", "y"}}, hq);
    EXPECT_EQ(r.fault_string, "Potrebna je ponovna prijava !") << op;
  }
  // Both sessions are still there and still serve their own service.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SES"), "2");
  EXPECT_FALSE(Branch("Logout", {}, branch).fault);
  EXPECT_FALSE(Hq("Logout", {}, hq).fault);
}

TEST_P(FrameTest, LoginWithABrokenTrailLeavesNoHalfWork) {
  db_->Run("UPDATE USR SET GslNap = 2 WHERE Usr = 'ana'");
  StartFaultyServer();
  faults_->FailStatements("ACT_IDACT_SEQ");
  ::testing::internal::CaptureStderr();
  const TSoapReply r = Branch("Login", {{"AUsername", "ana"}, {"APassword", "Ana2026!"}});
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.fault) << r.body;
  // The caller learns which sequence failed and the incident's number, not the database's
  // text; the error log has the detail under that number.
  EXPECT_EQ(r.fault_string.find("injected"), std::string::npos) << r.fault_string;
  EXPECT_NE(r.fault_string.find("ACT_IDACT_SEQ"), std::string::npos) << r.fault_string;
  const size_t at = r.fault_string.find("Številka napake: ");
  ASSERT_NE(at, std::string::npos) << r.fault_string;
  const std::string incident = r.fault_string.substr(at + 18);
  EXPECT_NE(log.find("incident " + incident + " in IZORPoslovalnica.Login: "), std::string::npos)
      << log;
  EXPECT_NE(log.find("injected failure: ACT_IDACT_SEQ"), std::string::npos) << log;

  // The valid login's counter reset went with the failure: no half login.
  EXPECT_EQ(Value("SELECT GslNap FROM USR WHERE Usr = 'ana'"), "2");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SES"), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ACT"), "0");
}

TEST_P(FrameTest, RefusedLoginKeepsTheAttemptItCounted) {
  const TSoapReply r = Branch("Login", {{"AUsername", "ana"}, {"APassword", "wrong"}});
  EXPECT_EQ(r.fault_string, "Vpisali ste napačno geslo !");
  EXPECT_EQ(Value("SELECT GslNap FROM USR WHERE Usr = 'ana'"), "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ACT WHERE Tbl = 'USR' AND SfAct = '^'"), "1");
}

TEST_P(FrameTest, PasswordChangeWithABrokenTrailKeepsTheOldPassword) {
  StartFaultyServer();
  const std::string cookie = LogIn("ana", "Ana2026!");
  faults_->FailStatements("ACT_IDACT_SEQ");
  ::testing::internal::CaptureStderr();
  const TSoapReply r = Branch(
      "ChangePassword", {{"ANewPassword", "Novo2026x"}, {"AConfirmPassword", "Novo2026x"}}, cookie);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.fault) << r.body;
  faults_->Clear();
  EXPECT_EQ(Value("SELECT Gsl FROM USR WHERE Usr = 'ana'"), StoredPassword("Ana2026!"));
  EXPECT_FALSE(Branch("Logout", {}, cookie).fault);
  LogIn("ana", "Ana2026!");
}

TEST_P(FrameTest, DatabaseErrorTextNeverReachesTheCaller) {
  StartFaultyServer();
  const std::string cookie = LogIn("ana", "Ana2026!");
  // The session check itself fails inside the database.
  faults_->FailStatements("UPDATE SES SET TID");
  Advance(1000);  // old enough for the check to renew it
  ::testing::internal::CaptureStderr();
  const TSoapReply r = Branch("GetOrders", {{"AXMLDPRequest", ""}}, cookie);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(r.fault);
  EXPECT_EQ(r.fault_code, "SOAP-ENV:Server");
  EXPECT_EQ(r.fault_string.rfind("Notranja napaka strežnika. Številka napake: ", 0), 0u)
      << r.fault_string;
  EXPECT_EQ(r.fault_string.find("injected"), std::string::npos);
  EXPECT_NE(log.find("injected failure: UPDATE SES SET TID"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Drivers, FrameTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
