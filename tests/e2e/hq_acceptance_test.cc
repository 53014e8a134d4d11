// Headquarters confirms and refuses orders and third-right entries over SOAP
// (ChangeTransactionStatus): the contract an account opening creates with everything the
// package carries over to it, the other kinds, the refusals, and that every decision is
// all or nothing and taken once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/messages.h"
#include "db/dm_test_util.h"
#include "db/transaction.h"
#include "e2e/order_entry_fixture.h"
#include "e2e/slow_reads.h"
#include "orders/acceptance.h"
#include "packet/packet_reader.h"
#include "packet/row_packets.h"
#include "support/golden.h"

namespace zoras {
namespace {

using testing::TSoapReply;

// Package 10 of the order-entry fixture opens a contract for firm 8 (domestic and foreign
// markets): beside its account opening 103 it holds buy order 120 (paid from package
// account 45), sell order 121, authorised person 100 and two pledges, 60 and 61.
class HqAcceptanceTest : public TOrderEntryTest {
 protected:
  void SetUp() override {
    TOrderEntryTest::SetUp();
    if (IsSkipped()) return;
    db_->Run(
        // New contracts, positions and accounts are numbered after the fixture's rows.
        "UPDATE ID SET IdPog = 100, IdPos = 100, SfRcn = 100, IDPOO = 100;\n"
        "UPDATE NETPAKET SET Status = 'O', UsrPrj = 'centrala' WHERE IdNetPaket = 10;\n"
        "INSERT INTO NETRCN (IdNetRcn, SfRcv, Rcn, SfOsbBnk, Prenos, IdNetPaket, IBAN) VALUES "
        "(45, 'T', '0510-0000-2008-001', 9, 'N', 10, 'SI56');\n"
        "INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, Nzv, SfSpo) VALUES "
        "(70, 10, 100, 'Kovač Ana', 'P');\n"
        "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfVP, Lot, "
        "GlvTcj, SfNrcTcj, SfNrcTrm, IdNetRcn, SfPri, SfPro, BestExec, SfSnr) VALUES "
        "(120, 10, '2026-06-15 09:42:00', 'N', 'V', 12, 10, 25.5, 'L', 'D', 45, 'B', 'D', 'D', "
        "'O'), "
        "(121, 10, '2026-06-15 09:43:00', 'P', 'V', 13, 5, 30, 'L', 'D', 45, 'B', 'D', 'D', "
        "'O');\n"
        "INSERT INTO NETPT (IDNETPT, SFDJV, IDPOG, DAN, DANKNZ, SFPT, NACINOBRACUNASTO, IZBRIS, "
        "IDNETPAKET, STATUS, VRD) VALUES "
        "(60, 'N', 3, '2026-06-15', '2026-06-15', 1, 'N', 'N', 10, 'V', 1000), "
        "(61, 'N', 3, '2026-06-15', '2026-06-15', 1, 'N', 'N', 10, 'V', 2000);\n");
    AddUser("zaledje", "Centrala1", "061");
  }

  TSoapReply Decide(const std::string& cookie, const std::string& status,
                    const TRequestFields& fields) {
    return Hq("ChangeTransactionStatus", {{"AStatus", status}, {"AXMLDPREQUEST", Request(fields)}},
              cookie);
  }

  // Accepts the account opening 103 under depository account `kdd`.
  TSoapReply AcceptOpening(const std::string& cookie, const std::string& kdd = "K-2008") {
    return Decide(cookie, "ACCEPT",
                  {{"IdNetPaket", "10"}, {"IdNetNrc", "103"}, {"PogKrtKDD", kdd}, {"SfBnt", "3"}});
  }

  std::string NewContract() { return Value("SELECT IdPog FROM POG WHERE KrtKDD = 'K-2008'"); }

  // What an acceptance of package 10 writes, as one text to compare before and after.
  std::string Footprint() {
    return Value("SELECT COUNT(*) FROM POG") + "|" + Value("SELECT COUNT(*) FROM POS") + "|" +
           Value("SELECT COUNT(*) FROM POGBON") + "|" + Value("SELECT COUNT(*) FROM RCN") + "|" +
           Value("SELECT COUNT(*) FROM POO") + "|" + Value("SELECT COUNT(*) FROM PT") + "|" +
           Value("SELECT IdPog FROM NETPAKET WHERE IdNetPaket = 10") + "|" +
           Value("SELECT Status FROM NETNRC WHERE IdNetNrc = 103") + "|" +
           Value("SELECT SfRcn FROM NETRCN WHERE IdNetRcn = 45") + "|" +
           Value("SELECT IdPog FROM NETPOO WHERE IdNetPoo = 70") + "|" +
           Value("SELECT STATUS FROM NETPT WHERE IDNETPT = 60") + "|" +
           Value("SELECT STATUS FROM NETPT WHERE IDNETPT = 61");
  }
};

TEST_P(HqAcceptanceTest, AcceptingTheAccountOpeningCreatesTheContractWithThePackagesParties) {
  const std::string hq = Centrala();
  const TSoapReply r = AcceptOpening(hq);
  ASSERT_FALSE(r.fault) << r.fault_string;

  const std::string pog = NewContract();
  ASSERT_FALSE(pog.empty());
  EXPECT_EQ(Value("SELECT SfOsb FROM POG WHERE IdPog = " + pog), "8");
  EXPECT_EQ(Value("SELECT KrtBIS FROM POG WHERE IdPog = " + pog), "2008");
  EXPECT_EQ(Value("SELECT IdPog FROM NETPAKET WHERE IdNetPaket = 10"), pog);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POS WHERE IdPog = " + pog + " AND SfPos IN ('N', 'R')"),
            "2");
  // Domestic and foreign markets: one credit-rating row each, both the request's group.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POGBON WHERE IdPog = " + pog +
                  " AND SfBnt = 3 AND SfType IN ('D', 'T')"),
            "2");
  EXPECT_EQ(Value("SELECT Status FROM NETNRC WHERE IdNetNrc = 103"), "R");
  EXPECT_EQ(Value("SELECT Dan FROM NETNRC WHERE IdNetNrc = 103"), "15.06.2026");
  // The package's money account and authorised person now belong to the contract.
  const std::string rcn = Value("SELECT SfRcn FROM NETRCN WHERE IdNetRcn = 45");
  ASSERT_FALSE(rcn.empty());
  EXPECT_EQ(Value("SELECT IdPog FROM RCN WHERE SfRcn = " + rcn), pog);
  EXPECT_EQ(Value("SELECT IdPog FROM NETPOO WHERE IdNetPoo = 70"), pog);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POO WHERE IdPog = " + pog + " AND SfOsb = 100"), "1");

  // The buy order is handed on to the back office, paid from the transferred account.
  // The status and day of the confirmation win over those the client's packet carries.
  ASSERT_FALSE(
      Decide(hq, "ACCEPT",
             {{"IdNetPaket", "10"}, {"IdNetNrc", "120"}, {"Status", "V"}, {"Dan", "01.01.2020"}})
          .fault);
  EXPECT_EQ(Value("SELECT Status FROM NETNRC WHERE IdNetNrc = 120"), "P");
  EXPECT_EQ(Value("SELECT Dan FROM NETNRC WHERE IdNetNrc = 120"), "15.06.2026");
  EXPECT_EQ(Value("SELECT SfRcn FROM NETNRC WHERE IdNetNrc = 120"), rcn);

  // The pledge is carried into the register.
  ASSERT_FALSE(Decide(hq, "ACCEPT", {{"IdNetPaket", "10"}, {"IdNetPT", "60"}}).fault);
  EXPECT_EQ(Value("SELECT STATUS FROM NETPT WHERE IDNETPT = 60"), "R");
  const std::string pt = Value("SELECT IDPT FROM NETPT WHERE IDNETPT = 60");
  ASSERT_FALSE(pt.empty());
  EXPECT_EQ(Value("SELECT VRD FROM PT WHERE IDPT = " + pt), "1000");
}

TEST_P(HqAcceptanceTest, RefusalsOfOrdersAndEntries) {
  const std::string hq = Centrala();
  // A refusal needs its note, and then writes nothing else.
  TSoapReply r = Decide(hq, "REFUSE", {{"IdNetPaket", "10"}, {"IdNetNrc", "121"}, {"OpombaC", ""}});
  EXPECT_EQ(r.fault_string, "Napaka! Vpisati je potrebno opombo.");
  EXPECT_EQ(Value("SELECT Status FROM NETNRC WHERE IdNetNrc = 121"), "V");

  r = Decide(hq, "REFUSE",
             {{"IdNetPaket", "10"}, {"IdNetNrc", "121"}, {"OpombaC", "Ni kritja \"na računu\""}});
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Value("SELECT Status FROM NETNRC WHERE IdNetNrc = 121"), "Z");
  EXPECT_EQ(Value("SELECT OpombaC FROM NETNRC WHERE IdNetNrc = 121"), "Ni kritja \"na računu\"");
  EXPECT_EQ(Value("SELECT Status FROM NETNRC WHERE IdNetNrc = 120"), "V");

  // An entry refused with a package that does not exist stays as it was.
  r = Decide(hq, "REFUSE", {{"IdNetPaket", "999"}, {"IdNetPT", "61"}});
  EXPECT_EQ(r.fault_string, "INTERNAL ERROR !");
  EXPECT_EQ(Value("SELECT STATUS FROM NETPT WHERE IDNETPT = 61"), "V");
  r = Decide(hq, "REFUSE", {{"IdNetPaket", "10"}, {"IdNetPT", "61"}});
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Value("SELECT STATUS FROM NETPT WHERE IDNETPT = 61"), "Z");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM PT"), "0");
}

TEST_P(HqAcceptanceTest, RefusingTheAccountOpeningRefusesThePackagesOrders) {
  const std::string hq = Centrala();
  const TSoapReply r =
      Decide(hq, "REFUSE", {{"IdNetPaket", "10"}, {"IdNetNrc", "103"}, {"OpombaC", "Brez KYC"}});
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC WHERE IdNetPaket = 10 AND Status = 'Z' AND "
                  "OpombaC = 'Brez KYC'"),
            "3");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POG"), "4");
  EXPECT_EQ(Value("SELECT IdPog FROM NETPAKET WHERE IdNetPaket = 10"), "-1");
}

// Each refused request leaves everything as it was: the account opening's checks run
// before anything is written, and a wrong status or a missing order is refused as a whole.
TEST_P(HqAcceptanceTest, RefusedRequestsWriteNothing) {
  const std::string hq = Centrala();
  struct TCase {
    const char* name;
    std::string status;
    TRequestFields fields;
    std::string message;
  } cases[] = {
      {"no depository account",
       "ACCEPT",
       {{"IdNetPaket", "10"}, {"IdNetNrc", "103"}, {"SfBnt", "3"}},
       "KDD številka ni vpisana !"},
      {"empty depository account",
       "ACCEPT",
       {{"IdNetPaket", "10"}, {"IdNetNrc", "103"}, {"PogKrtKDD", ""}, {"SfBnt", "3"}},
       "KDD številka ni vpisana !"},
      {"no credit-rating group",
       "ACCEPT",
       {{"IdNetPaket", "10"}, {"IdNetNrc", "103"}, {"PogKrtKDD", "K-2008"}},
       "Manjka bonitetna skupina !"},
      {"depository account of another contract",
       "ACCEPT",
       {{"IdNetPaket", "10"}, {"IdNetNrc", "103"}, {"PogKrtKDD", "K-1001"}, {"SfBnt", "3"}},
       "Trgovalni račun s to številko že obstaja v ZOR Mastru !"},
      {"status in lower case",
       "accept",
       {{"IdNetPaket", "10"}, {"IdNetNrc", "103"}, {"PogKrtKDD", "K-2008"}, {"SfBnt", "3"}},
       "INTERNAL ERROR !"},
      {"unknown status for an entry",
       "CONFIRM",
       {{"IdNetPaket", "10"}, {"IdNetPT", "60"}},
       "INTERNAL ERROR !"},
      {"order that does not exist",
       "ACCEPT",
       {{"IdNetPaket", "10"}, {"IdNetNrc", "999"}},
       "INTERNAL ERROR !"},
      {"entry that does not exist",
       "ACCEPT",
       {{"IdNetPaket", "10"}, {"IdNetPT", "999"}},
       "INTERNAL ERROR !"},
      {"entry accepted into a package that does not exist",
       "ACCEPT",
       {{"IdNetPaket", "999"}, {"IdNetPT", "60"}},
       "INTERNAL ERROR !"},
      {"order id that is no number",
       "ACCEPT",
       {{"IdNetNrc", "abc"}},
       "'abc' is not a valid integer value"},
  };
  const std::string before = Footprint();
  for (const TCase& c : cases) {
    const TSoapReply r = Decide(hq, c.status, c.fields);
    EXPECT_EQ(r.fault_string, c.message) << c.name;
    EXPECT_EQ(Footprint(), before) << c.name;
  }
  // With neither an order nor an entry there is nothing to decide.
  const TSoapReply r = Decide(hq, "ACCEPT", {{"IdNetPaket", "10"}});
  EXPECT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Footprint(), before);
}

// A failure after the contract row was written (here the package account's payment
// reference, checked in its transfer) undoes the whole acceptance, so it can be retried.
TEST_P(HqAcceptanceTest, LateFailureLeavesNothingAndTheAcceptanceCanBeRetried) {
  db_->Run("UPDATE NETRCN SET Mdl = 'AB', Skl = '12' WHERE IdNetRcn = 45");
  const std::string hq = Centrala();
  const std::string before = Footprint();
  const TSoapReply failed = AcceptOpening(hq);
  ASSERT_TRUE(failed.fault);
  EXPECT_EQ(failed.fault_string, Msg(msg::ecSklicModel));
  EXPECT_EQ(Footprint(), before);
  EXPECT_EQ(NewContract(), "");

  db_->Run("UPDATE NETRCN SET Mdl = NULL, Skl = NULL WHERE IdNetRcn = 45");
  const TSoapReply retried = AcceptOpening(hq);
  ASSERT_FALSE(retried.fault) << retried.fault_string;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POG WHERE KrtKDD = 'K-2008'"), "1");
  EXPECT_EQ(Value("SELECT Status FROM NETNRC WHERE IdNetNrc = 103"), "R");
}

TEST_P(HqAcceptanceTest, DecidedOrdersAndEntriesAreNotDecidedAgain) {
  const std::string hq = Centrala();
  ASSERT_FALSE(AcceptOpening(hq).fault);
  ASSERT_FALSE(Decide(hq, "ACCEPT", {{"IdNetPaket", "10"}, {"IdNetPT", "60"}}).fault);
  const std::string after = Footprint();

  struct TCase {
    std::string status;
    TRequestFields fields;
    std::string message;
  } cases[] = {
      {"ACCEPT",
       {{"IdNetPaket", "10"}, {"IdNetNrc", "103"}, {"PogKrtKDD", "K-2009"}, {"SfBnt", "3"}},
       Msg(msg::ecWarningNrcZeObdelano, {"103", "R"})},
      {"REFUSE",
       {{"IdNetPaket", "10"}, {"IdNetNrc", "103"}, {"OpombaC", "Pozno"}},
       Msg(msg::ecWarningNrcZeObdelano, {"103", "R"})},
      {"ACCEPT",
       {{"IdNetPaket", "10"}, {"IdNetPT", "60"}},
       Msg(msg::ecWarningPtZeObdelan, {"60", "R"})},
      {"REFUSE",
       {{"IdNetPaket", "10"}, {"IdNetPT", "60"}},
       Msg(msg::ecWarningPtZeObdelan, {"60", "R"})},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Decide(hq, c.status, c.fields).fault_string, c.message) << c.status;
    EXPECT_EQ(Footprint(), after) << c.status;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POG WHERE SfOsb = 8"), "1");
}

// The branch enters a pledge of a package that opens a contract on no contract yet
// (IDPOG -1, no activity). Headquarters may register it only once the account opening
// has created the contract, and then on that contract: a pledge registered before would
// belong to no contract.
TEST_P(HqAcceptanceTest, PledgeOfAnOpeningPackageIsRegisteredOnTheNewContractOnly) {
  db_->Run(
      "INSERT INTO NETPT (IDNETPT, SFDJV, IDPOG, DAN, DANKNZ, SFPT, NACINOBRACUNASTO, IZBRIS, "
      "IDNETPAKET, STATUS, VRD) VALUES "
      "(62, '', -1, '2026-06-15', '2026-06-15', 1, 'N', 'N', 10, 'V', 3000);\n"
      "INSERT INTO NETPTVP (IDNETPTVP, IDNETPT, IDNETPAKET, SFVP, LOT) VALUES "
      "(1, 62, 10, 12, 8);\n");
  const std::string hq = Centrala();
  const auto entry = [&] {
    return Value("SELECT STATUS FROM NETPT WHERE IDNETPT = 62") + "/" +
           Value("SELECT IDPOG FROM NETPT WHERE IDNETPT = 62") + "/" +
           Value("SELECT SFDJV FROM NETPT WHERE IDNETPT = 62") + "/" +
           Value("SELECT IDPT FROM NETPT WHERE IDNETPT = 62");
  };

  // Before the opening the acceptance is refused whole: the entry stays entered.
  const TSoapReply early = Decide(hq, "ACCEPT", {{"IdNetPaket", "10"}, {"IdNetPT", "62"}});
  EXPECT_EQ(early.fault_string, Msg(msg::ecWarningOtvTrg));
  EXPECT_EQ(entry(), "V/-1//");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM PT"), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM PTVP"), "0");

  ASSERT_FALSE(AcceptOpening(hq).fault);
  const std::string pog = NewContract();
  ASSERT_FALSE(pog.empty());
  const TSoapReply accepted = Decide(hq, "ACCEPT", {{"IdNetPaket", "10"}, {"IdNetPT", "62"}});
  ASSERT_FALSE(accepted.fault) << accepted.fault_string;
  const std::string pt = Value("SELECT IDPT FROM NETPT WHERE IDNETPT = 62");
  EXPECT_EQ(entry(), "R/" + pog + "/N/" + pt);
  EXPECT_EQ(Value("SELECT IDPOG FROM PT WHERE IDPT = " + pt) + "/" +
                Value("SELECT SFDJV FROM PT WHERE IDPT = " + pt) + "/" +
                Value("SELECT VRD FROM PT WHERE IDPT = " + pt),
            pog + "/N/3000");
  EXPECT_EQ(Value("SELECT SFVP FROM PTVP WHERE IDPT = " + pt), "12");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM PT WHERE IDPOG = -1"), "0");
}

// How long a read of an order pauses in the tests of two calls deciding it at once.
constexpr std::chrono::milliseconds kOrderReadPause{150};

// Two headquarters users accepting the same account opening at the same moment: one
// contract, and the other is told the order is decided.
TEST_P(HqAcceptanceTest, ConcurrentAcceptanceOfOneOrderCreatesOneContract) {
  auto slow = std::make_shared<std::atomic<bool>>(false);
  TScratchDatabase* db = db_.get();
  StartServer(10, [db, slow]() -> std::unique_ptr<TDbConnection> {
    return std::make_unique<TSlowReads>(db->Open(), slow, "NETNRC", kOrderReadPause);
  });
  const std::string first = Centrala();
  const std::string second = Centrala("zaledje");
  *slow = true;
  TSoapReply replies[2];
  std::thread a([&] { replies[0] = AcceptOpening(first); });
  std::thread b([&] { replies[1] = AcceptOpening(second); });
  a.join();
  b.join();
  *slow = false;
  const int failures = (replies[0].fault ? 1 : 0) + (replies[1].fault ? 1 : 0);
  ASSERT_EQ(failures, 1) << replies[0].fault_string << " / " << replies[1].fault_string;
  const TSoapReply& refused = replies[0].fault ? replies[0] : replies[1];
  EXPECT_EQ(refused.fault_string, Msg(msg::ecWarningNrcZeObdelano, {"103", "R"}));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POG WHERE SfOsb = 8"), "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POGBON"), "2");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM RCN WHERE IdPog = " + NewContract()), "1");
}

// The same race on two requests' connections side by side: both read the order before
// either writes, so without the order's lock both would create a contract.
TEST_P(HqAcceptanceTest, ConcurrentDecisionsOnOneConnectionEachTakeTheOrderOnce) {
  auto slow = std::make_shared<std::atomic<bool>>(true);
  const std::string request =
      Request({{"IdNetPaket", "10"}, {"IdNetNrc", "103"}, {"PogKrtKDD", "K-2008"}, {"SfBnt", "3"}});
  std::string outcome[2];
  auto decide = [&](int i) {
    TDM connection(std::make_unique<TSlowReads>(db_->Open(), slow, "NETNRC", kOrderReadPause), "");
    try {
      RunInTransaction(connection.dbZor(),
                       [&] { DecideTransaction(connection, "ACCEPT", TRequest::Parse(request)); });
      outcome[i] = "accepted";
    } catch (const EZoras& e) {
      outcome[i] = e.what();
    }
  };
  std::thread a(decide, 0);
  std::thread b(decide, 1);
  a.join();
  b.join();
  const std::string refused = Msg(msg::ecWarningNrcZeObdelano, {"103", "R"});
  EXPECT_TRUE((outcome[0] == "accepted" && outcome[1] == refused) ||
              (outcome[1] == "accepted" && outcome[0] == refused))
      << outcome[0] << " / " << outcome[1];
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POG WHERE SfOsb = 8"), "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POGBON"), "2");
}

// The contract is built from free text: an address with quotes and angle brackets is
// stored as typed, not read as packet markup.
TEST_P(HqAcceptanceTest, ContractAddressIsStoredAsTyped) {
  db_->Run("UPDATE NETNRC SET TxtNsl = 'Pod \"Lipo\" <5> & 7' WHERE IdNetNrc = 103");
  const TSoapReply r = AcceptOpening(Centrala());
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Value("SELECT TxtNsl FROM POG WHERE KrtKDD = 'K-2008'"), "Pod \"Lipo\" <5> & 7");
}

// An accession statement in a package that has its contract: the contract gets a
// position for the security, under the statement's number, and the statement is carried
// out at once.
TEST_P(HqAcceptanceTest, AcceptingAnAccessionOpensThePosition) {
  db_->Run(
      "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfVP, SfSnr, "
      "StNrcInt) VALUES (130, 5, '2026-06-15 09:08:00', 'I', 'V', 21, 'O', 'LJ-2026/130');\n");
  const TSoapReply r = Decide(Centrala(), "ACCEPT", {{"IdNetPaket", "5"}, {"IdNetNrc", "130"}});
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Value("SELECT Status FROM NETNRC WHERE IdNetNrc = 130"), "R");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POS WHERE IdPog = 3 AND SfPos = 'S'"), "2");
  EXPECT_EQ(Value("SELECT Krt FROM POS WHERE IdPog = 3 AND SfVp = 21"), "LJ-2026/130");
}

// ---- GetTransaction

// INI names default credit-rating groups 3 (domestic) and 4 (foreign), and the groups for
// foreign markets are in use.
class HqTransactionTest : public HqAcceptanceTest {
 protected:
  void SetUp() override {
    HqAcceptanceTest::SetUp();
    if (IsSkipped()) return;
    db_->Run(
        "UPDATE INI SET SfBnt = 3, SfBntTT = 4 WHERE IDINI = 1;\n"
        "INSERT INTO INISET (KLJUC, Vrednost) VALUES ('BntTTEnabled', 'D');\n"
        "INSERT INTO BNT (SfBnt, Krt, Nzv, Akt) VALUES (3, 'A', 'Skupina A', 'D'), "
        "(4, 'T', 'Skupina tujina', 'D'), (5, 'X', 'Opuščena', 'N');\n"
        "UPDATE NETPAKET SET SfBnt = 3, SfBntTT = 4, IdNetRcn = 45 WHERE IdNetPaket = 10;\n"
        "UPDATE NETNRC SET IdNetRcn = NULL WHERE IdNetNrc = 121;\n");
    // The switches are read when the server starts.
    StartServer(10);
  }

  TOrderScreenReply Open(const std::string& cookie, const std::string& id,
                         const std::string& kind = "") {
    // This interface spells its response parameter in mixed case.
    return ScreenOf(Hq("GetTransaction",
                       {{"AXMLDPRequest", Request({{"IdNetPaket", ""},
                                                   {"IdNetNrc", id},
                                                   {"Transakcija", kind},
                                                   {"SfOsb", ""},
                                                   {"KrtBnk", ""},
                                                   {"SfRcn", "31"}})},
                        {"AXMLMPDPResponse", ""}},
                       cookie),
                    "AXMLMPDPResponse");
  }
};

TEST_P(HqTransactionTest, OpensTheOrderInTheHoldersModeWithWhatItsKindNeeds) {
  const std::string hq = Centrala();
  const std::string other = Centrala("zaledje");
  struct TCase {
    const char* name;
    std::string cookie;
    std::string id;
    std::string kind;
    std::string mode;
    std::string packets;
  } cases[] = {
      {"account opening, holder", hq, "103", "", "EDIT", "NETNRC NETPAKET BNT RCN RESPONSE"},
      {"account opening, another user", other, "103", "", "BROWSE", "NETNRC POG RCN"},
      {"buy order before the contract, another user", other, "120", "", "BROWSE", "NETNRC RCN"},
      // Neither order nor package names a money account; the request's SfRcn is not used.
      {"transfer to another client", hq, "106", "", "BROWSE", "NETNRC OSB POGOSB"},
      {"accession", hq, "107", "I", "BROWSE", "NETNRC POS"},
      // The package's account when the order names none.
      {"sell order of a package with its account", other, "121", "", "BROWSE", "NETNRC RCN"},
  };
  for (const TCase& c : cases) {
    const TOrderScreenReply r = Open(c.cookie, c.id, c.kind);
    ASSERT_FALSE(r.reply.fault) << c.name << ": " << r.reply.fault_string;
    EXPECT_EQ(r.mode, c.mode) << c.name;
    EXPECT_EQ(r.Names(), c.packets) << c.name;
  }
  const TOrderScreenReply opening = Open(hq, "103");
  // Foreign markets and their groups in use: the foreign default group.
  EXPECT_EQ(opening.Response("SfBnt"), "4");
  EXPECT_EQ(opening.Column("BNT", "SfBnt"), "3,4");
  ExpectGolden("e2e/golden/hq_transaction_opening.txt", opening.text);
}

TEST_P(HqTransactionTest, Refusals) {
  const std::string hq = Centrala();
  // The holder may not edit an order before the account opening created the contract.
  EXPECT_EQ(Open(hq, "120").reply.fault_string, "Otvoritev trg. računa ni realizirana !");
  EXPECT_EQ(Open(hq, "").reply.fault_string, "INTERNAL ERROR !");
  EXPECT_EQ(Open(hq, "999").reply.fault_string, "INTERNAL ERROR !");
  const TSoapReply missing =
      Hq("GetTransaction",
         {{"AXMLDPRequest", Request({{"IdNetPaket", ""}, {"IdNetNrc", "103"}})},
          {"AXMLMPDPResponse", ""}},
         hq);
  EXPECT_EQ(missing.fault_string, "Field 'Transakcija' not found");

  // Once the contract exists the holder edits the buy order.
  ASSERT_FALSE(AcceptOpening(hq).fault);
  const TOrderScreenReply buy = Open(hq, "120");
  ASSERT_FALSE(buy.reply.fault) << buy.reply.fault_string;
  EXPECT_EQ(buy.mode, "EDIT");
}

// ---- GetTransactionRealization and GetDepository

class HqRealizationTest : public HqAcceptanceTest {
 protected:
  TSoapReply Realization(const std::string& cookie, const TRequestFields& fields) {
    return Hq("GetTransactionRealization",
              {{"AXMLDPREQUEST", Request(fields)}, {"AXMLMPDPRESPONSE", ""}}, cookie);
  }
  static std::string Names(const TSoapReply& r) {
    const TMultiPacket packets = TMultiPacket::Parse(r.values.at("AXMLMPDPRESPONSE"));
    std::string out;
    for (const TMultiPacket::TEntry& e : packets.Entries()) {
      out += (out.empty() ? "" : " ") + e.name;
    }
    return out;
  }
};

TEST_P(HqRealizationTest, ShowsTheOrderWithItsTradesOrTheEntryInTheHoldersMode) {
  db_->Run(
      "INSERT INTO BRK (SfBrk, Krt, Nzv) VALUES (1, 'ILI', 'Ilirika');\n"
      "INSERT INTO PSL (IdPsl, IdNrc, Dan, Cas, Lot, GlvTcj, SfBrk) VALUES "
      "(1, 900, '2026-06-15', '10:15:00', 2, 24.5, 1);\n"
      "UPDATE NETNRC SET IdNrc = 900 WHERE IdNetNrc = 120;\n");
  const std::string hq = Centrala();
  const std::string other = Centrala("zaledje");
  struct TCase {
    std::string cookie;
    TRequestFields fields;
    std::string mode;
    std::string packets;
  } cases[] = {
      // The holder of package 10 may still decide its entered buy order, another user not.
      {hq, {{"IDNETNRC", "120"}, {"IDNETPT", ""}}, "EDIT", "NETNRC PSL"},
      {other, {{"IDNETNRC", "120"}, {"IDNETPT", ""}}, "BROWSE", "NETNRC PSL"},
      // An account opening is not traded.
      {hq, {{"IDNETNRC", "103"}, {"IDNETPT", ""}}, "EDIT", "NETNRC"},
      // Without an order, the entry.
      {hq, {{"IDNETNRC", ""}, {"IDNETPT", "60"}}, "EDIT", "NETPT"},
      {other, {{"IDNETNRC", ""}, {"IDNETPT", "60"}}, "BROWSE", "NETPT"},
      // Package 6 is held by nobody.
      {hq, {{"IDNETNRC", "104"}, {"IDNETPT", ""}}, "BROWSE", "NETNRC PSL"},
  };
  for (const TCase& c : cases) {
    const TSoapReply r = Realization(c.cookie, c.fields);
    ASSERT_FALSE(r.fault) << c.fields[0].second << ": " << r.fault_string;
    EXPECT_EQ(r.Result(), c.mode) << c.fields[0].second << c.fields[1].second;
    EXPECT_EQ(Names(r), c.packets) << c.fields[0].second << c.fields[1].second;
  }
  ExpectGolden(
      "e2e/golden/hq_realization_buy.txt",
      Realization(hq, {{"IDNETNRC", "120"}, {"IDNETPT", ""}}).values.at("AXMLMPDPRESPONSE"));

  // A decided order is shown read-only, also to its holder.
  ASSERT_FALSE(Decide(hq, "ACCEPT", {{"IdNetPaket", "10"}, {"IdNetPT", "60"}}).fault);
  EXPECT_EQ(Realization(hq, {{"IDNETNRC", ""}, {"IDNETPT", "60"}}).Result(), "BROWSE");

  // With neither, nothing.
  const TSoapReply none = Realization(hq, {{"IDNETNRC", ""}, {"IDNETPT", ""}});
  ASSERT_FALSE(none.fault) << none.fault_string;
  EXPECT_EQ(none.Result(), "");
  EXPECT_EQ(none.values.at("AXMLMPDPRESPONSE"), "");
}

TEST_P(HqRealizationTest, Refusals) {
  const std::string hq = Centrala();
  db_->Run(
      "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Transakcija, Status, SfSnr) VALUES "
      "(140, 999, 'N', 'V', 'O')");
  struct TCase {
    std::string request;
    std::string message;
  } cases[] = {
      {Request({{"IDNETNRC", "999"}, {"IDNETPT", ""}}), "INTERNAL ERROR !"},
      {Request({{"IDNETNRC", "140"}, {"IDNETPT", ""}}), "INTERNAL ERROR !"},  // no package
      {Request({{"IDNETNRC", ""}, {"IDNETPT", "999"}}), "INTERNAL ERROR !"},
      {Request({{"IDNETNRC", "x"}, {"IDNETPT", ""}}), "'x' is not a valid integer value"},
      {Request({{"IDNETNRC", "120"}}), "Field 'IDNETPT' not found"},
      {"", "INTERNAL ERROR !"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Hq("GetTransactionRealization",
                 {{"AXMLDPREQUEST", c.request}, {"AXMLMPDPRESPONSE", ""}}, hq)
                  .fault_string,
              c.message)
        << c.request;
  }
}

TEST_P(HqRealizationTest, DepositoryAnswersNothing) {
  const std::string hq = Centrala();
  const TSoapReply r =
      Hq("GetDepository", {{"AXMLDPREQUEST", Request({{"SfOsb", "7"}})}, {"AXMLMPDPResponse", ""}},
         hq);
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(r.Result(), "");
  EXPECT_EQ(r.values.at("AXMLMPDPResponse"), "");
  EXPECT_EQ(Hq("GetDepository", {{"AXMLDPREQUEST", ""}, {"AXMLMPDPResponse", ""}}, hq).fault_string,
            "INTERNAL ERROR !");
  // Like every operation but Login, it needs a session.
  EXPECT_TRUE(
      Hq("GetDepository", {{"AXMLDPREQUEST", Request({{"SfOsb", "7"}})}, {"AXMLMPDPResponse", ""}})
          .fault);
}

INSTANTIATE_TEST_SUITE_P(Drivers, HqAcceptanceTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);
INSTANTIATE_TEST_SUITE_P(Drivers, HqTransactionTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);
INSTANTIATE_TEST_SUITE_P(Drivers, HqRealizationTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// An accepted account opening stored its two-line address with the name=value list's
// line-break marks ("Cesta 5|#1000 Ljubljana") in the new contract. The clerk enters the
// address, headquarters accepts the opening, and the contract holds the two lines, in its
// row and in what a client reads of it.
TEST_P(HqAcceptanceTest, AcceptedAccountOpeningKeepsTheAddressLines) {
  const std::string address = "Cesta 5\r\n1000 Ljubljana";
  db_->Run("UPDATE NETPAKET SET Status = 'V', UsrPrj = NULL WHERE IdNetPaket = 10");
  const std::string clerk = Ana();
  // The packet writer escapes the line breaks, as a client's packet carries them.
  TSoapReply r = Branch(
      "SaveTransaction",
      {{"AXMLDPREQUEST",
        RowPacket(
            {{"IdNetNrc", "103"}, {"TRANSAKCIJA", "O"}, {"SF", "SAVE"}, {"TxtNsl", address}})}},
      clerk);
  ASSERT_FALSE(r.fault) << r.fault_string;
  ASSERT_EQ(Value("SELECT TxtNsl FROM NETNRC WHERE IdNetNrc = 103"), address);
  r = Branch("ChangeOrderStatus",
             {{"AStatus", "SEND"}, {"AXMLDPREQUEST", RowPacket({{"IdNetPaket", "10"}})}}, clerk);
  ASSERT_FALSE(r.fault) << r.fault_string;
  db_->Run("UPDATE NETPAKET SET Status = 'O', UsrPrj = 'centrala' WHERE IdNetPaket = 10");

  r = AcceptOpening(Centrala());
  ASSERT_FALSE(r.fault) << r.fault_string;
  const std::string pog = NewContract();
  ASSERT_FALSE(pog.empty());
  EXPECT_EQ(Value("SELECT TxtNsl FROM POG WHERE IdPog = " + pog), address);

  // A second reviewer browses the opening: its POG packet carries the two lines as
  // character references, so that every XML reader gets the CR LF back.
  r = Hq("GetTransaction",
         {{"AXMLDPRequest", Request({{"IdNetPaket", ""},
                                     {"IdNetNrc", "103"},
                                     {"Transakcija", ""},
                                     {"SfOsb", ""},
                                     {"KrtBnk", ""},
                                     {"SfRcn", ""}})},
          {"AXMLMPDPResponse", ""}},
         Centrala("zaledje"));
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(r.Result(), "BROWSE");
  const TMultiPacket packets = TMultiPacket::Parse(r.values["AXMLMPDPResponse"]);
  ASSERT_TRUE(packets.Has("POG"));
  EXPECT_NE(packets.Packet("POG").find("TxtNsl=\"Cesta 5&#013;&#010;1000 Ljubljana\""),
            std::string::npos)
      << packets.Packet("POG");
  TMemTable contract = LoadPacket(packets.Packet("POG"));
  contract.First();
  EXPECT_EQ(contract.FieldByName("TxtNsl").AsString(), address);
}

}  // namespace
}  // namespace zoras
