// Headquarters' decisions on the orders of a package under review, on the order module's
// typed calls: the contract an account opening creates (its address kept line for line),
// the checks that come before anything is written, the status each kind is confirmed
// into, refusals, and the modes the screens open in.
#include "orders/acceptance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "db/transaction.h"
#include "orders/order_kinds.h"
#include "orders/orders_fixture.h"
#include "orders/package_mode.h"
#include "packet/row_packets.h"

namespace zoras {
namespace {

constexpr const char* kAddress = "Cesta 5\r\n1000 Ljubljana";

// Package 10 of client 7 opens a contract (domestic market) and is held by "centrala";
// beside its account opening 1 it holds a buy order 2 and a transfer 3. Package 20 is of
// client 7's existing contract 5.
class AcceptanceTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    if (IsSkipped()) return;
    dm_->CallContext().SfApp = "C";
    dm_->CallContext().Usr = "centrala";
    Run("UPDATE ID SET IdPog = 100, IdPos = 100");
    AddPog(5, "SfOsb, SfDjv, Krt, KrtKDD", "7, 'N', 'P-5', 'K-5'");
    AddPaket(10,
             "SfOsb, IdPog, SfDjv, PogDMC, PogTT, Status, UsrPrj, Krt, SfOrg, Usr, SfPri, SfPro",
             "7, -1, 'N', 'D', 'N', 'O', 'centrala', 'LJ-2026/10', 1, 'JNOVAK', 'A', 'K'");
    AddPaket(20, "SfOsb, IdPog, SfDjv, Status, UsrPrj, Krt, SfOrg, Usr",
             "7, 5, 'N', 'O', 'centrala', 'LJ-2026/20', 1, 'JNOVAK'");
    dm_->dbZor().Execute(
        "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, TxtNsl, Opomba) "
        "VALUES (1, 10, :VNESENO, 'O', 'V', :TXTNSL, 'Prva')",
        {{"VNESENO", TValue::DateTime(kToday)}, {"TXTNSL", TValue::Text(kAddress)}});
    AddOrder(2, 10, "N", "V", "SfVP, Lot, SfNrcTcj, SfNrcTrm", "12, 10, 'T', 'O'");
    AddOrder(3, 10, "T", "V", "SfVP, Lot", "12, 5");
    AddOrder(21, 20, "N", "V", "SfVP, Lot, SfNrcTcj, SfNrcTrm", "12, 10, 'T', 'O'");
    AddOrder(22, 20, "T", "V", "SfVP, Lot", "12, 5");
  }

  // Decides order `id` in a transaction of its own; the error's text, "" when none.
  std::string Decide(std::string_view status, int64_t id, const TTextFields& fields = {}) {
    TTextFields all = {{"IdNetNrc", std::to_string(id)}};
    all.insert(all.end(), fields.begin(), fields.end());
    try {
      RunInTransaction(dm_->dbZor(),
                       [&] { DecideOrder(*dm_, status, id, TRequest::Parse(RowPacket(all))); });
    } catch (const EZoras& e) {
      return e.what();
    }
    return "";
  }
  std::string AcceptOpening() {
    return Decide(kAcceptDecision, 1, {{"PogKrtKDD", "K-10"}, {"SfBnt", "1"}});
  }
  std::string Status(int64_t id) {
    return Value("SELECT Status FROM NETNRC WHERE IdNetNrc = " + std::to_string(id));
  }
};

INSTANTIATE_TEST_SUITE_P(Drivers, AcceptanceTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(AcceptanceTest, AccountOpeningCreatesTheContractWithTheAddressAsEntered) {
  ASSERT_EQ(AcceptOpening(), "");
  const std::string pog = Value("SELECT IdPog FROM POG WHERE KrtKDD = 'K-10'");
  ASSERT_EQ(pog, "101");
  // The two lines, not the marks of a name=value list ("Cesta 5|#1000 Ljubljana").
  EXPECT_EQ(Value("SELECT TxtNsl FROM POG WHERE IdPog = 101"), kAddress);
  EXPECT_EQ(Value("SELECT Txt || '/' || Krt || '/' || KrtBIS || '/' || UsrPog || '/' || SfOrg "
                  "FROM POG WHERE IdPog = 101"),
            "Prva/LJ-2026/10/4711/JNOVAK/1");
  EXPECT_EQ(Column("SELECT SfPos FROM POS WHERE IdPog = 101 ORDER BY SfPos"), "N,R");
  EXPECT_EQ(Column("SELECT SfType || ' ' || SfBnt FROM POGBON WHERE IdPog = 101"), "D 1");
  EXPECT_EQ(Value("SELECT IdPog FROM NETPAKET WHERE IdNetPaket = 10"), "101");
  EXPECT_EQ(Status(1), "R");
}

TEST_P(AcceptanceTest, AccountOpeningIsCheckedBeforeAnythingIsWritten) {
  AddPog(6, "SfOsb, SfDjv, KrtKDD", "7, 'N', 'K-TAKEN'");
  struct TCase {
    TTextFields fields;
    const char* message;
  } cases[] = {
      {{{"SfBnt", "1"}}, "KDD številka ni vpisana !"},
      {{{"PogKrtKDD", "K-10"}}, "Manjka bonitetna skupina !"},
      {{{"PogKrtKDD", "K-TAKEN"}, {"SfBnt", "1"}},
       "Trgovalni račun s to številko že obstaja v ZOR Mastru !"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Decide(kAcceptDecision, 1, c.fields), c.message);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM POG"), "2") << c.message;
    EXPECT_EQ(Status(1), "V") << c.message;
  }
}

TEST_P(AcceptanceTest, EachKindIsConfirmedIntoItsStatus) {
  // The buy order goes on to the back office; the confirmation carries out the transfer.
  EXPECT_EQ(Decide(kAcceptDecision, 21), "");
  EXPECT_EQ(Decide(kAcceptDecision, 22), "");
  EXPECT_EQ(Status(21) + Status(22), "PR");
  EXPECT_EQ(Value("SELECT Dan FROM NETNRC WHERE IdNetNrc = 21"), "16.03.2026");
  // No other contract was opened for a package that has one.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POG"), "1");
}

TEST_P(AcceptanceTest, RefusalsAndDecisionsTakenOnce) {
  // A refusal needs its note; then refusing the account opening refuses the package.
  EXPECT_EQ(Decide(kRefuseDecision, 1, {{"OpombaC", " "}}), "Napaka! Vpisati je potrebno opombo.");
  EXPECT_EQ(Status(1) + Status(2) + Status(3), "VVV");
  EXPECT_EQ(Decide(kRefuseDecision, 1, {{"OpombaC", "Manjka podpis"}}), "");
  EXPECT_EQ(Status(1) + Status(2) + Status(3), "ZZZ");
  EXPECT_EQ(Value("SELECT OpombaC FROM NETNRC WHERE IdNetNrc = 3"), "Manjka podpis");

  EXPECT_EQ(Decide(kAcceptDecision, 2), Msg(msg::ecWarningNrcZeObdelano, {"2", "Z"}));
  EXPECT_EQ(Decide("accept", 21), "INTERNAL ERROR !");
  EXPECT_EQ(Decide(kAcceptDecision, 99), "INTERNAL ERROR !");
  EXPECT_EQ(Status(21), "V");
}

TEST(OrderKinds, PropertiesOfTheWorkflow) {
  // Kind: executed by the back office, parties move first, opens a missing contract,
  // traded, numbered, needs the client's consent, saved again with the package.
  struct TCase {
    const char* kind;
    const char* properties;
  } cases[] = {
      {"O", "-----CA"}, {"N", "EP-TNC-"}, {"P", "EP-TNC-"}, {"T", "-P---C-"},  {"S", "EPOTN--"},
      {"s", "EPOTN--"}, {"I", "--O-N--"}, {"X", "EP-T---"}, {"Q", "E----CA"},  {"C", "E----CA"},
      {"b", "-----C-"}, {"y", "-----C-"}, {"", "-------"},  {"NP", "-------"},
  };
  for (const TCase& c : cases) {
    const std::string got = {IsExecutedByBackOffice(c.kind) ? 'E' : '-',
                             PartiesMoveFirst(c.kind) ? 'P' : '-',
                             OpensMissingContract(c.kind) ? 'O' : '-',
                             IsTradedKind(c.kind) ? 'T' : '-',
                             IsNumberedKind(c.kind) ? 'N' : '-',
                             NeedsConsent(c.kind) ? 'C' : '-',
                             IsSavedAgain(c.kind) ? 'A' : '-'};
    EXPECT_EQ(got, c.properties) << "kind " << c.kind;
  }
}

TEST(PackageModes, WhoEditsWhat) {
  struct TCase {
    std::string_view (*mode)(std::string_view, std::string_view, std::string_view);
    const char* status;
    const char* user;
    const char* caller;
    std::string_view expected;
  } cases[] = {
      // A clerk edits the package being entered that the clerk entered.
      {PackageMode, "0", "ana", "ana", kEditMode},
      {PackageMode, "V", "ana", "ana", kEditMode},
      {PackageMode, "P", "ana", "ana", kBrowseMode},
      {PackageMode, "V", "ana", "Ana", kBrowseMode},
      {PackageMode, "V", "", "", kBrowseMode},
      // A reviewer edits the package the reviewer holds, until it is closed.
      {ReviewPackageMode, "O", "centrala", "centrala", kEditMode},
      {ReviewPackageMode, "Z", "centrala", "centrala", kBrowseMode},
      {ReviewPackageMode, "O", "centrala", "zaledje", kBrowseMode},
      {ReviewPackageMode, "O", "", "", kBrowseMode},
      // ... and decides an entered order of it.
      {ReviewEntryMode, "V", "centrala", "centrala", kEditMode},
      {ReviewEntryMode, "P", "centrala", "centrala", kBrowseMode},
      {ReviewEntryMode, "V", "centrala", "zaledje", kBrowseMode},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.mode(c.status, c.user, c.caller), c.expected)
        << c.status << " " << c.user << " " << c.caller;
  }
}

}  // namespace
}  // namespace zoras
