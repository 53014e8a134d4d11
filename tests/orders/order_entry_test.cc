// A branch clerk's order entry on the order module's typed calls: the kind a started
// order is stored as and the checks before its row exists, what a save of the whole
// package saves again, revisions, the package commands, the account opening kept in step
// with the package's contract, and a package deleted with its orders.
#include "orders/order_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/transaction.h"
#include "orders/netnrc_fixture.h"
#include "packet/row_packets.h"
#include "settings/iniset.h"

namespace zoras {
namespace {

// Package 5 (client 7, contract 3) and package 6 (client 8) are being entered by JNOVAK.
class EnteredOrdersTest : public NetNrcTest {
 protected:
  // Runs `work` in a transaction of its own; the error's text, "" when none.
  template <class F>
  std::string Try(F work) {
    try {
      RunInTransaction(dm_->dbZor(), work);
    } catch (const EZoras& e) {
      return e.what();
    }
    return "";
  }
  std::string Orders(int paket) {
    return Column("SELECT Transakcija || ':' || Status FROM NETNRC WHERE IdNetPaket = " +
                  std::to_string(paket) + " ORDER BY IdNetNrc");
  }
  void SetConsentCheck(bool on) {
    Run("DELETE FROM INISET WHERE KLJUC = 'PreverjanjeSoglasja'");
    if (on) Run("INSERT INTO INISET (KLJUC, Vrednost) VALUES ('PreverjanjeSoglasja', 'D')");
    TBODM::CreateOnConnection<TINISETBODM>(*dm_)->LoadStartupSettings();
  }
  void TearDown() override {
    if (!IsSkipped()) SetConsentCheck(false);
    NetNrcTest::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Drivers, EnteredOrdersTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(EnteredOrdersTest, StartedOrdersAreStoredAsTheirEntryKind) {
  const struct {
    const char* chosen;
    const char* stored;
  } cases[] = {{"N", "N"}, {"B", "+"}, {"b", "+"}, {"-", "+"}, {"+", "+"},
               {"Y", "y"}, {"y", "y"}, {"S", "S"}, {"O", "O"}};
  for (const auto& c : cases) {
    int64_t id = 0;
    ASSERT_EQ(Try([&] { id = CreateEnteredOrder(*dm_, 5, c.chosen); }), "") << c.chosen;
    EXPECT_EQ(Columns(id, {"IdNetPaket", "Transakcija", "Status"}),
              std::string("5/") + c.stored + "/0")
        << c.chosen;
  }
  // An order started before its package exists belongs to package 0.
  int64_t loose = 0;
  ASSERT_EQ(Try([&] { loose = CreateEnteredOrder(*dm_, 0, "N"); }), "");
  EXPECT_EQ(Columns(loose, {"IdNetPaket"}), "0");
}

TEST_P(EnteredOrdersTest, StartingAnOrderIsRefusedBeforeItsRowExists) {
  const std::string before = Value("SELECT COUNT(*) FROM NETNRC");
  SetConsentCheck(true);
  Run("UPDATE NETPAKET SET SfSgs = 'N' WHERE IdNetPaket = 5");
  const struct {
    int64_t paket;
    const char* kind;
    const char* message;
  } cases[] = {
      {5, "", "Potrebno je izbrati vrsto transakcije !"},
      {5, "Z", "INTERNAL ERROR !"},
      {5, "NN", "INTERNAL ERROR !"},
      {99, "N", "INTERNAL ERROR !"},
      {5, "N", "Za obstoječo pogodbo ne obstaja izrečno soglasje in naročila ni mogoče vnesti !"},
      {6, "P", "Za obstoječo pogodbo ne obstaja izrečno soglasje in naročila ni mogoče vnesti !"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Try([&] { CreateEnteredOrder(*dm_, c.paket, c.kind); }), c.message)
        << c.paket << " " << c.kind;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC"), before);
  // The kinds that need no consent, and a package whose client consented.
  for (const char* kind : {"X", "s", "S", "I"}) {
    EXPECT_EQ(Try([&] { CreateEnteredOrder(*dm_, 5, kind); }), "") << kind;
  }
  Run("UPDATE NETPAKET SET SfSgs = 'U' WHERE IdNetPaket = 6");
  EXPECT_EQ(Try([&] { CreateEnteredOrder(*dm_, 6, "P"); }), "");
}

TEST_P(EnteredOrdersTest, SavingThePackageAgainLeavesSavedOrdersAlone) {
  AddOrder(1, 5, "+", "V", "SfVP, Lot", "12, 5");
  AddOrder(2, 5, "+", "0", "SfVP, Lot", "12, 5");
  AddOrder(3, 5, "O", "V", "SfVP, Lot, TxtNsl", "12, 1, 'Stara 1'");
  auto save = [&](int id, const TTextFields& fields) {
    TTextFields all = {{"IdNetNrc", std::to_string(id)}, {"SF", "SAVE"}};
    all.insert(all.end(), fields.begin(), fields.end());
    return Try([&] { SaveEnteredOrder(*dm_, RowRequest(all)); });
  };
  // Saved before: the save of the whole package does not touch it.
  ASSERT_EQ(save(1, {{"TRANSAKCIJA", "+"}, {"Lot", "9"}}), "");
  EXPECT_EQ(Columns(1, {"Lot", "Status"}), "5/V");
  // New: saved, entered.
  ASSERT_EQ(save(2, {{"TRANSAKCIJA", "+"}, {"Lot", "9"}}), "");
  EXPECT_EQ(Columns(2, {"Lot", "Status"}), "9/V");
  // An account opening is saved every time, and its address becomes the package's.
  ASSERT_EQ(save(3, {{"TRANSAKCIJA", "O"}, {"TxtNsl", "Cesta 5\r\n1000 Ljubljana"}}), "");
  EXPECT_EQ(Value("SELECT TxtNsl FROM NETPAKET WHERE IdNetPaket = 5"), "Cesta 5\r\n1000 Ljubljana");
  // A value order's exchange-rate list is looked up by the package's client: a package
  // without one is refused, and nothing is saved.
  Run("INSERT INTO INI (IDINI, SfVlnF, SfVlnP) VALUES (1, 's', 'S')");
  AddPaket(7, "Usr, SfOrg, SfOsb, IdPog, Status", "'JNOVAK', 1, 99, 3, 'V'");
  AddOrder(4, 7, "S", "0", "SfVP, VrdNrc, PvzPrj, SfVlt", "20, 1000, 2, 'E'");
  EXPECT_EQ(save(4, {{"TRANSAKCIJA", "S"}}), "INTERNAL ERROR !");
  EXPECT_EQ(Columns(4, {"Status"}), "0");
  Run("UPDATE NETPAKET SET SfOsb = 8 WHERE IdNetPaket = 7");
  EXPECT_EQ(save(4, {{"TRANSAKCIJA", "S"}}), "");
  EXPECT_EQ(Columns(4, {"Status"}), "V");
  // A key of 0 saves nothing; a missing order is an internal error.
  EXPECT_EQ(save(0, {{"TRANSAKCIJA", "+"}}), "");
  EXPECT_EQ(save(99, {{"TRANSAKCIJA", "+"}}), "INTERNAL ERROR !");
}

TEST_P(EnteredOrdersTest, RemovingAnOrderKeepsThePackageSummary) {
  AddOrder(1, 5, "+", "V", "SfVP, Lot", "12, 5");
  AddOrder(2, 5, "+", "0", "SfVP, Lot", "12, 5");
  EXPECT_EQ(Try([&] { RemoveEnteredOrder(*dm_, 1, true); }), "");
  EXPECT_EQ(Orders(5), "+:V,+:0") << "only an order still new goes";
  EXPECT_EQ(Try([&] { RemoveEnteredOrder(*dm_, 2, true); }), "");
  EXPECT_EQ(Try([&] { RemoveEnteredOrder(*dm_, 1, false); }), "");
  EXPECT_EQ(Try([&] { RemoveEnteredOrder(*dm_, 99, false); }), "");
  EXPECT_EQ(Orders(5), "");
}

TEST_P(EnteredOrdersTest, AnOrderIsRevisedOnceIntoACopyOfItsPackage) {
  // Keys above the generator's: the revision's order takes the next one.
  AddOrder(50, 5, "N", "P", "SfVP, Lot, SfNrcTcj, SfNrcTrm, SfSnr", "12, 10, 'T', 'O', 'O'");
  TRevisedPackage revision;
  ASSERT_EQ(Try([&] { revision = ReviseEnteredOrder(*dm_, 50, false); }), "");
  EXPECT_NE(revision.package, 5);
  EXPECT_EQ(revision.client, "7");
  // A cancellation entry of order 50, entered in the copy.
  EXPECT_EQ(Value("SELECT Status || '/' || IdNetNrcGen FROM NETNRC WHERE IdNetPaket = " +
                  std::to_string(revision.package)),
            "V/50");
  const std::string packages = Value("SELECT COUNT(*) FROM NETPAKET");
  EXPECT_EQ(Try([&] { ReviseEnteredOrder(*dm_, 50, true); }),
            "Preklicati ali spremeniti je mogoče le vneseno ali potrjeno naročilo nakupa ali "
            "prodaje, ki še ni spremenjeno, preklicano ali zavrnjeno !");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETPAKET"), packages) << "a refusal copies nothing";
  EXPECT_EQ(Try([&] { ReviseEnteredOrder(*dm_, 99, true); }), "INTERNAL ERROR !");
}

TEST_P(EnteredOrdersTest, PackageCommands) {
  const struct {
    const char* text;
    TPackageCommand command;
  } commands[] = {{"SAVE", TPackageCommand::kSave},
                  {"SAVE_PRIIZJ", TPackageCommand::kSave},
                  {"SAVE_PRINT_ORDER", TPackageCommand::kSave},
                  {"SAVEADDRESS", TPackageCommand::kSaveAddress},
                  {"SEND", TPackageCommand::kSend}};
  for (const auto& c : commands) EXPECT_EQ(ParsePackageCommand(c.text), c.command) << c.text;
  for (const char* text : {"send", "", "SENDX"}) {
    EXPECT_EQ(Refusal([&] { ParsePackageCommand(text); }), "INTERNAL ERROR !") << text;
  }

  auto change = [&](TPackageCommand command, const TTextFields& fields) {
    return Try([&] { ChangePackageStatus(*dm_, command, RowRequest(fields)); });
  };
  Run("UPDATE NETPAKET SET Status = '0' WHERE IdNetPaket = 6");
  ASSERT_EQ(change(TPackageCommand::kSave, {{"IdNetPaket", "6"}, {"Opis", "Prvi"}}), "");
  EXPECT_EQ(Value("SELECT Status || '/' || Opis FROM NETPAKET WHERE IdNetPaket = 6"), "V/Prvi");
  // Past entry, a save keeps the status the caller sent.
  ASSERT_EQ(change(TPackageCommand::kSave, {{"IdNetPaket", "6"}, {"Status", "O"}}), "");
  EXPECT_EQ(Value("SELECT Status FROM NETPAKET WHERE IdNetPaket = 6"), "O");
  // A send goes whatever the caller sent and however few orders the package has.
  ASSERT_EQ(change(TPackageCommand::kSend, {{"IdNetPaket", "6"}, {"Status", "V"}}), "");
  EXPECT_EQ(Value("SELECT Status FROM NETPAKET WHERE IdNetPaket = 6"), "P");
  // The address goes to the package and to its account opening.
  AddOrder(1, 5, "O", "V", "TxtNsl", "'Stara 1'");
  ASSERT_EQ(change(TPackageCommand::kSaveAddress,
                   {{"IdNetPaket", "5"}, {"TxtNsl", "Cesta 5\r\n1000 Ljubljana"}}),
            "");
  EXPECT_EQ(Columns(1, {"TxtNsl"}), "Cesta 5\r\n1000 Ljubljana");
  EXPECT_EQ(Value("SELECT TxtNsl FROM NETPAKET WHERE IdNetPaket = 5"), "Cesta 5\r\n1000 Ljubljana");
  EXPECT_EQ(change(TPackageCommand::kSave, {{"IdNetPaket", "99"}}), "INTERNAL ERROR !");
}

TEST_P(EnteredOrdersTest, AccountOpeningFollowsThePackagesContract) {
  Run("UPDATE NETPAKET SET IdPog = -1, SfDjv = 'N', Vneseno = '2026-03-16 09:30:00', "
      "TxtNsl = 'Cesta 5' WHERE IdNetPaket = 6");
  ASSERT_EQ(Try([&] { MatchAccountOpening(*dm_, 6, "-1", "N"); }), "");
  EXPECT_EQ(Orders(6), "O:V");
  EXPECT_EQ(Value("SELECT TxtNsl FROM NETNRC WHERE IdNetPaket = 6"), "Cesta 5");
  // The branch's save dates the order now, whatever the package's entry time.
  EXPECT_EQ(Value("SELECT Vneseno FROM NETNRC WHERE IdNetPaket = 6"), "16.03.2026 12:00:00");
  // Once is enough; a fund-marketing contract and an existing contract have none.
  ASSERT_EQ(Try([&] { MatchAccountOpening(*dm_, 6, "-1", "N"); }), "");
  EXPECT_EQ(Orders(6), "O:V");
  ASSERT_EQ(Try([&] { MatchAccountOpening(*dm_, 6, "-1", "X"); }), "");
  EXPECT_EQ(Orders(6), "");
  ASSERT_EQ(Try([&] { MatchAccountOpening(*dm_, 5, "3", "N"); }), "");
  EXPECT_EQ(Orders(5), "");
}

TEST_P(EnteredOrdersTest, APackageGoesWithAllItsOrders) {
  const char* statuses[] = {"0", "V", "Z", "P", "B", "D", "S", "N", "R", "C"};
  int id = 1;
  for (const char* status : statuses) AddOrder(id++, 5, "+", status, "SfVP, Lot", "12, 5");
  AddOrder(id++, 6, "+", "V", "SfVP, Lot", "12, 5");
  AddOrder(id++, 0, "+", "0", "SfVP, Lot", "12, 5");
  ASSERT_EQ(Try([&] { DeletePackageWithOrders(*dm_, 5); }), "");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETPAKET WHERE IdNetPaket = 5"), "0");
  EXPECT_EQ(Orders(5), "");
  EXPECT_EQ(Orders(6), "+:V");
  // Package 0 is none: the orders started outside a package stay.
  ASSERT_EQ(Try([&] { DeletePackageWithOrders(*dm_, 0); }), "");
  EXPECT_EQ(Orders(0), "+:0");
}

}  // namespace
}  // namespace zoras
