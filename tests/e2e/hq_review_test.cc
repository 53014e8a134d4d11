// Headquarters' review of sent packages over SOAP on both drivers: the listing with each
// filter and page, the processing hold (one holder, the others browse, the hold released
// by anybody), a package's orders and history, the bulk confirmation with its refusals,
// all or nothing, and each order decided once however many reviewers confirm at once.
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
#include "db/fault_injection.h"
#include "e2e/order_entry_fixture.h"
#include "e2e/slow_reads.h"
#include "support/golden.h"
#include "support/packet_view.h"

namespace zoras {
namespace {

using testing::TSoapReply;

// How long a read pauses in the tests of two calls opening or deciding at once.
constexpr std::chrono::milliseconds kPackageReadPause{100};

// The order-entry fixture's clients and securities with sent packages waiting for review
// (days sent in brackets):
//   6  ana, sent (12.06): orders 104 P, 106 b
//   40 ana, sent (14.06), client 7, contract 3, authorised person 100: buy 401, sell 402,
//      accession 403, buy 404 (each entered), pledge 65 (entered)
//   41 unit 2, sent (13.06), firm 8 opening a contract: account opening 411, buy 412
//   42 sent (15.06), a later version of 41 (IdNetPaketGen 41), opening a contract
//   43 sent (15.06), a later version of a package that does not exist
//   44 closed (10.06)
//   12 in processing, sent 01.06 (before the default window)
class HqReviewTest : public TOrderEntryTest {
 protected:
  void SetUp() override {
    TOrderEntryTest::SetUp();
    if (IsSkipped()) return;
    db_->Run(
        "UPDATE ID SET IdPog = 100, IdPos = 100, SfRcn = 100, IDPOO = 100;\n"
        "INSERT INTO ORG (SfOrg, Krt, Nzv, Mst, Fax, SfOsb) VALUES "
        "(2, 'KP', 'Poslovalnica Koper', 'Koper', '05 600 00 01', 900);\n"
        "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES ('RAZZAV', '1', '1', 'Ni kritja'), "
        "('RAZZAV', '2', '2', 'Napačni podatki');\n"
        "INSERT INTO SFPT (SFPT, NZV, AKT) VALUES (1, 'Zastava finančnih instrumentov', 'D');\n"
        "UPDATE NETPAKET SET Spr = '2026-06-12' WHERE IdNetPaket = 6;\n"
        "UPDATE NETPAKET SET Spr = '2026-06-01' WHERE IdNetPaket = 12;\n"
        "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, IdPog, SfRcn, Status, Spr, "
        "Krt, SfDjv, PogDMC, PogTT, SfSgs, SfPri, SfPro, SfOsbPoo, IdNetPaketGen) VALUES "
        "(40, 'ana', '2026-06-14 09:00:00', 1, 7, 3, 31, 'P', '2026-06-14', 'LJ-2026/40', 'N', "
        "'D', 'N', 'D', 'A', 'K', 100, NULL), "
        "(41, 'ana', '2026-06-13 09:00:00', 2, 8, -1, NULL, 'P', '2026-06-13', 'KP-2026/41', "
        "'N', 'D', 'N', 'D', 'B', 'D', NULL, NULL), "
        "(42, 'ana', '2026-06-15 08:00:00', 2, 8, -1, NULL, 'P', '2026-06-15', 'KP-2026/42', "
        "'N', 'D', 'N', 'D', 'B', 'D', NULL, 41), "
        "(43, 'ana', '2026-06-15 08:30:00', 2, 8, -1, NULL, 'P', '2026-06-15', 'KP-2026/43', "
        "'N', 'D', 'N', 'D', 'B', 'D', NULL, 999), "
        "(44, 'ana', '2026-06-10 08:00:00', 1, 7, 3, 31, 'Z', '2026-06-10', 'LJ-2026/44', 'N', "
        "'D', 'N', 'D', 'A', 'K', NULL, NULL);\n"
        "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfVP, Lot, "
        "GlvTcj, SfNrcTcj, SfNrcTrm, SfRcn, SfPri, SfPro, BestExec, SfSnr, StNrcInt, TxtNsl) "
        "VALUES "
        "(401, 40, '2026-06-14 09:01:00', 'N', 'V', 12, 10, 25.5, 'L', 'D', 31, 'A', 'K', 'D', "
        "'O', NULL, NULL), "
        "(402, 40, '2026-06-14 09:02:00', 'P', 'V', 13, 5, 30, 'L', 'D', 31, 'A', 'K', 'D', "
        "'O', NULL, NULL), "
        "(403, 40, '2026-06-14 09:03:00', 'I', 'V', 21, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, 'O', 'LJ-2026/403', NULL), "
        "(404, 40, '2026-06-14 09:04:00', 'N', 'V', 13, 3, 31, 'L', 'D', 31, 'A', 'K', 'D', "
        "'O', NULL, NULL), "
        "(411, 41, '2026-06-13 09:01:00', 'O', 'V', NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, 'O', NULL, 'Slovenska 1, Ljubljana'), "
        "(412, 41, '2026-06-13 09:02:00', 'N', 'V', 12, 4, 25, 'L', 'D', NULL, 'B', 'D', 'D', "
        "'O', NULL, NULL);\n"
        "INSERT INTO NETPT (IDNETPT, SFDJV, IDPOG, DAN, DANKNZ, SFPT, NACINOBRACUNASTO, IZBRIS, "
        "IDNETPAKET, STATUS, VRD) VALUES "
        "(65, 'N', 3, '2026-06-14', '2026-06-14', 1, 'N', 'N', 40, 'V', 1500);\n");
    AddUser("zaledje", "Centrala1", "061");
  }

  // Calls `op` with the request in `request_name` and an empty `response_name`.
  TOrderScreenReply Query(const std::string& op, const std::string& request_name,
                          const std::string& request, const std::string& response_name,
                          const std::string& cookie) {
    return ScreenOf(Hq(op, {{request_name, request}, {response_name, ""}}, cookie), response_name);
  }
  TOrderScreenReply Orders(const std::string& cookie, const TRequestFields& fields) {
    return Query("GetOrders", "AXMLDPRequest", Request(fields), "AXMLMPDPResponse", cookie);
  }
  TOrderScreenReply Account(const std::string& cookie, const std::string& id) {
    return Query("GetOrderAccount", "AXMLDPRequest", Request({{"IDNETPAKET", id}}),
                 "AXMLMPDPResponse", cookie);
  }
  TOrderScreenReply Transactions(const std::string& cookie, const std::string& id) {
    return Query("GetOrderTransactions", "AXMLDPRequest", Request({{"IDNETPAKET", id}}),
                 "AXMLMPDPResponse", cookie);
  }
  TOrderScreenReply Revision(const std::string& cookie, const std::string& id) {
    return Query("GetOrderRevision", "AIdNetPaket", id, "AXMLMPDPRESPONSE", cookie);
  }
  TSoapReply ChangeOrderStatus(const std::string& cookie, const std::string& status,
                               const std::string& id) {
    return Hq("ChangeOrderStatus",
              {{"AStatus", status}, {"AXMLDPREQUEST", Request({{"IdNetPaket", id}})}}, cookie);
  }
  TSoapReply Unlock(const std::string& cookie, const std::string& id) {
    return Hq("UnlockOrder", {{"AIdNetPaket", id}}, cookie);
  }
  TSoapReply Decide(const std::string& cookie, const std::string& status,
                    const TRequestFields& fields) {
    return Hq("ChangeTransactionStatus", {{"AStatus", status}, {"AXMLDPREQUEST", Request(fields)}},
              cookie);
  }
  // Confirms package 41's account opening, which creates the firm's contract.
  void AcceptOpening41(const std::string& cookie) {
    const TSoapReply r = Decide(
        cookie, "ACCEPT",
        {{"IdNetPaket", "41"}, {"IdNetNrc", "411"}, {"PogKrtKDD", "K-2041"}, {"SfBnt", "3"}});
    ASSERT_FALSE(r.fault) << r.fault_string;
  }

  std::string Holder(const std::string& id) {
    return Value("SELECT UsrPrj FROM NETPAKET WHERE IdNetPaket = " + id);
  }
  std::string Status(const std::string& id) {
    return Value("SELECT Status FROM NETPAKET WHERE IdNetPaket = " + id);
  }
  // The statuses of package 40's orders and its pledge, "/"-joined.
  std::string Package40() {
    std::string out;
    for (const char* order : {"401", "402", "403", "404"}) {
      out += Value(std::string("SELECT Status FROM NETNRC WHERE IdNetNrc = ") + order) + "/";
    }
    return out + Value("SELECT STATUS FROM NETPT WHERE IDNETPT = 65") + "/" + Status("40");
  }
  std::string TrailRows() { return Value("SELECT COUNT(*) FROM ACT"); }
};

// ---- GetOrders

TEST_P(HqReviewTest, GetOrdersListsThePackagesSentInTheLastTenDaysOfEveryUnitBySendingDay) {
  const TOrderScreenReply list = Orders(Centrala(), {{"STATUSLIST", "'P','O'"}});
  ASSERT_FALSE(list.reply.fault) << list.reply.fault_string;
  EXPECT_EQ(list.mode, "");
  EXPECT_EQ(list.Names(), "NETPAKET RESPONSE");
  // Package 12 was sent on 1 June, before the window; 41 comes from unit 2.
  EXPECT_EQ(list.Column("NETPAKET", "IdNetPaket"), "6,41,40,42,43");
  EXPECT_EQ(FieldList(list.packets.Packet("RESPONSE")), "DATEFROM,DATETO,PAGES");
  EXPECT_EQ(list.Response("DATEFROM"), "05.06.2026");
  EXPECT_EQ(list.Response("DATETO"), "15.06.2026");
  EXPECT_EQ(list.Response("PAGES"), "1");
  ExpectGolden("e2e/golden/hq_review_orders.txt", list.text);
}

TEST_P(HqReviewTest, GetOrdersFiltersAndPages) {
  // Twelve more packages sent on 11 June: two pages of the sent ones from that day on.
  for (int i = 0; i < 12; ++i) {
    db_->Run("INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, Status, Spr) VALUES (" +
             std::to_string(50 + i) + ", 'ana', '2026-06-11 09:00:00', 1, 7, 'P', '2026-06-11')");
  }
  const std::string hq = Centrala();
  struct TCase {
    const char* label;
    TRequestFields fields;
    const char* ids;
    const char* pages;
  } cases[] = {
      {"closed", {{"STATUSLIST", "'Z'"}}, "44", "1"},
      {"register key", {{"STATUSLIST", "'P'"}, {"KRTBNK", "2008"}}, "41,42,43", "1"},
      {"name prefix", {{"STATUSLIST", "'P'"}, {"NZV", "Ilir"}}, "41,42,43", "1"},
      {"hostile name", {{"STATUSLIST", "'P'"}, {"NZV", "' OR 1=1 --"}}, "", "0"},
      {"one day sent",
       {{"STATUSLIST", "'P','O'"}, {"DATEFROM", "13.06.2026"}, {"DATETO", "13.06.2026"}},
       "41",
       "1"},
      {"sent before the default window",
       {{"STATUSLIST", "'O'"}, {"DATEFROM", "01.06.2026"}},
       "12",
       "1"},
      {"first page",
       {{"STATUSLIST", "'P'"}, {"DATEFROM", "11.06.2026"}, {"PAGE", "1"}},
       "50,51,52,53,54,55,56,57,58,59",
       "2"},
      {"second page",
       {{"STATUSLIST", "'P'"}, {"DATEFROM", "11.06.2026"}, {"PAGE", "2"}},
       "60,61,6,41,40,42,43",
       "2"},
      {"unreadable page",
       {{"STATUSLIST", "'P'"}, {"PAGE", "zadnja"}},
       "50,51,52,53,54,55,56,57,58,59",
       "2"},
      {"unreadable date takes its default",
       {{"STATUSLIST", "'Z'"}, {"DATEFROM", "jutri"}},
       "44",
       "1"},
      {"no status", {{"STATUSLIST", ""}}, "", "0"},
  };
  for (const TCase& c : cases) {
    const TOrderScreenReply list = Orders(hq, c.fields);
    ASSERT_FALSE(list.reply.fault) << c.label << ": " << list.reply.fault_string;
    EXPECT_EQ(list.Column("NETPAKET", "IdNetPaket"), c.ids) << c.label;
    EXPECT_EQ(list.Response("PAGES"), c.pages) << c.label;
  }
}

TEST_P(HqReviewTest, GetOrdersRefusals) {
  const std::string hq = Centrala();
  struct TCase {
    std::string request;
    std::string message;
  } cases[] = {
      {"", "INTERNAL ERROR !"},
      {"<DATAPACKET", "INTERNAL ERROR !"},
      {Request({{"STATUSLIST", "'P') OR (1=1"}}), "INTERNAL ERROR !"},
      {Request({{"STATUSLIST", "'PO'"}}), "INTERNAL ERROR !"},
      {Request({{"STATUSLIST", "'P'"}, {"DATEFROM", "15.06.2026"}, {"DATETO", "14.06.2026"}}),
       "Začetni datum je večji od končnega."},
  };
  for (const TCase& c : cases) {
    const TSoapReply r =
        Hq("GetOrders", {{"AXMLDPRequest", c.request}, {"AXMLMPDPResponse", ""}}, hq);
    EXPECT_EQ(r.fault_string, c.message) << c.request;
  }
  // Like every operation but Login, it needs a session.
  EXPECT_TRUE(Hq("GetOrders",
                 {{"AXMLDPRequest", Request({{"STATUSLIST", "'P'"}})}, {"AXMLMPDPResponse", ""}})
                  .fault);
}

// ---- The hold: GetOrderAccount, GetOrderTransactions, UnlockOrder

TEST_P(HqReviewTest, OpeningTakesTheHoldAndAnotherUserBrowsesUntilItIsReleased) {
  const std::string hq = Centrala();
  const std::string other = Centrala("zaledje");

  const TOrderScreenReply held = Account(hq, "40");
  ASSERT_FALSE(held.reply.fault) << held.reply.fault_string;
  EXPECT_EQ(held.mode, "EDIT");
  EXPECT_EQ(held.Names(), "OSB POG RCN RESPONSE");
  EXPECT_EQ(held.Response("Locked"), "FALSE");
  EXPECT_EQ(held.Response("SfDjv"), "N");
  EXPECT_EQ(held.Response("SfOsbPoo"), "Kovač Ana");
  EXPECT_EQ(held.Response("Krt"), "LJ-2026/40");
  EXPECT_EQ(FieldList(held.packets.Packet("RESPONSE")),
            "Krt,PogDmcLKPOpis,PogTTLKPOpis,SfBntLkp,SfBntTTLkp,Locked,SfDjv,SfOsbPoo");
  EXPECT_EQ(Holder("40"), "centrala");
  EXPECT_EQ(Status("40"), "O");
  ExpectGolden("e2e/golden/hq_review_account.txt", held.text);

  // The holder opens it again; another user browses it, locked, and changes nothing.
  EXPECT_EQ(Account(hq, "40").mode, "EDIT");
  const std::string trail = TrailRows();
  const TOrderScreenReply browsed = Account(other, "40");
  ASSERT_FALSE(browsed.reply.fault) << browsed.reply.fault_string;
  EXPECT_EQ(browsed.mode, "BROWSE");
  EXPECT_EQ(browsed.Response("Locked"), "TRUE");
  EXPECT_EQ(Holder("40"), "centrala");
  EXPECT_EQ(TrailRows(), trail);
  EXPECT_EQ(Transactions(hq, "40").mode, "EDIT");
  EXPECT_EQ(Transactions(other, "40").mode, "BROWSE");

  // Anybody releases the hold; the status stays, and the next to open it holds it.
  ASSERT_FALSE(Unlock(other, "40").fault);
  EXPECT_EQ(Holder("40"), "");
  EXPECT_EQ(Status("40"), "O");
  EXPECT_EQ(Transactions(hq, "40").mode, "BROWSE");
  EXPECT_EQ(Account(other, "40").mode, "EDIT");
  EXPECT_EQ(Holder("40"), "zaledje");
  EXPECT_EQ(Account(hq, "40").mode, "BROWSE");
}

TEST_P(HqReviewTest, ClosedPackageOpensReadOnlyForEverybodyAndStaysAsItWas) {
  db_->Run("UPDATE NETPAKET SET UsrPrj = 'centrala' WHERE IdNetPaket = 44");
  const std::string hq = Centrala();
  const std::string other = Centrala("zaledje");
  const std::string trail = TrailRows();
  for (const std::string& cookie : {hq, other}) {
    const TOrderScreenReply r = Account(cookie, "44");
    ASSERT_FALSE(r.reply.fault) << r.reply.fault_string;
    EXPECT_EQ(r.mode, "BROWSE");
    EXPECT_EQ(r.Response("Locked"), "FALSE");
    EXPECT_EQ(Transactions(cookie, "44").mode, "BROWSE");
  }
  EXPECT_EQ(Status("44"), "Z");
  EXPECT_EQ(TrailRows(), trail);
}

TEST_P(HqReviewTest, OrdersOfAPackageNobodyHoldsAreBrowsed) {
  const TOrderScreenReply r = Transactions(Centrala(), "40");
  ASSERT_FALSE(r.reply.fault) << r.reply.fault_string;
  EXPECT_EQ(r.mode, "BROWSE");
  EXPECT_EQ(r.Names(), "OSB POG NETNRC NETPT RAZZAV");
  EXPECT_EQ(r.Column("NETNRC", "IdNetNrc"), "401,402,403,404");
  EXPECT_EQ(r.Column("NETPT", "IDNETPT"), "65");
  EXPECT_EQ(r.Column("RAZZAV", "SIF"), "1,2");
  ExpectGolden("e2e/golden/hq_review_transactions.txt", r.text);
  EXPECT_EQ(Holder("40"), "");
}

// A later version of a package that opens a contract works with the contract the first
// version opened, once its holder opens it.
TEST_P(HqReviewTest, LaterVersionOfAnOpeningTakesTheFirstVersionsContract) {
  const std::string hq = Centrala();
  AcceptOpening41(hq);
  const std::string contract = Value("SELECT IdPog FROM NETPAKET WHERE IdNetPaket = 41");
  ASSERT_NE(contract, "-1");
  const TOrderScreenReply r = Account(hq, "42");
  ASSERT_FALSE(r.reply.fault) << r.reply.fault_string;
  EXPECT_EQ(r.mode, "EDIT");
  EXPECT_EQ(Value("SELECT IdPog FROM NETPAKET WHERE IdNetPaket = 42"), contract);
  EXPECT_EQ(r.Column("POG", "IdPog"), contract);
}

TEST_P(HqReviewTest, OpeningRefusalsWriteNothing) {
  db_->Run(
      "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, IdPog, Status, Spr, "
      "SfOsbPoo) VALUES (45, 'ana', '2026-06-15 08:00:00', 1, 7, 3, 'P', '2026-06-15', 777)");
  const std::string hq = Centrala();
  const std::string trail = TrailRows();
  struct TCase {
    const char* label;
    std::string request;
    bool lists_orders;  // GetOrderTransactions takes no hold: it only reads the package
  } cases[] = {
      {"no packet", "", false},
      {"broken packet", "<DATAPACKET Version=\"2.0\"><METADATA>", false},
      {"no package field", Request({{"SfOsb", "7"}}), false},
      {"package that does not exist", Request({{"IDNETPAKET", "999"}}), false},
      {"package key that is no number", Request({{"IDNETPAKET", "4O"}}), false},
      // The earlier version whose contract it would take does not exist.
      {"later version of nothing", Request({{"IDNETPAKET", "43"}}), true},
      {"authorised person who does not exist", Request({{"IDNETPAKET", "45"}}), true},
  };
  for (const TCase& c : cases) {
    const TSoapReply r =
        Hq("GetOrderAccount", {{"AXMLDPRequest", c.request}, {"AXMLMPDPResponse", ""}}, hq);
    EXPECT_EQ(r.fault_string, "INTERNAL ERROR !") << c.label;
    const TSoapReply listed =
        Hq("GetOrderTransactions", {{"AXMLDPRequest", c.request}, {"AXMLMPDPResponse", ""}}, hq);
    EXPECT_EQ(listed.fault_string, c.lists_orders ? "" : "INTERNAL ERROR !") << c.label;
  }
  EXPECT_EQ(Holder("43") + "/" + Status("43"), "/P");
  EXPECT_EQ(Holder("45") + "/" + Status("45"), "/P");
  EXPECT_EQ(TrailRows(), trail);
}

// Two users opening the same free package at the same moment: exactly one holds it, the
// other browses it at once.
TEST_P(HqReviewTest, ConcurrentOpeningOfAFreePackageGivesOneHolder) {
  auto slow = std::make_shared<std::atomic<bool>>(false);
  TScratchDatabase* db = db_.get();
  StartServer(10, [db, slow]() -> std::unique_ptr<TDbConnection> {
    return std::make_unique<TSlowReads>(db->Open(), slow, "NETPAKET", kPackageReadPause);
  });
  const std::string first = Centrala();
  const std::string second = Centrala("zaledje");
  *slow = true;
  TOrderScreenReply replies[2];
  std::thread a([&] { replies[0] = Account(first, "40"); });
  std::thread b([&] { replies[1] = Account(second, "40"); });
  a.join();
  b.join();
  *slow = false;
  ASSERT_FALSE(replies[0].reply.fault) << replies[0].reply.fault_string;
  ASSERT_FALSE(replies[1].reply.fault) << replies[1].reply.fault_string;
  const int holders = (replies[0].mode == "EDIT" ? 1 : 0) + (replies[1].mode == "EDIT" ? 1 : 0);
  ASSERT_EQ(holders, 1) << replies[0].mode << " / " << replies[1].mode;
  const int browser = replies[0].mode == "EDIT" ? 1 : 0;
  EXPECT_EQ(replies[browser].mode, "BROWSE");
  EXPECT_EQ(replies[browser].Response("Locked"), "TRUE");
  EXPECT_EQ(Holder("40"), browser == 1 ? "centrala" : "zaledje");
}

TEST_P(HqReviewTest, UnlockRefusals) {
  const std::string hq = Centrala();
  EXPECT_EQ(Unlock(hq, "abc").fault_string, "'abc' is not a valid integer value");
  EXPECT_EQ(Unlock(hq, "").fault_string, "'' is not a valid integer value");
  EXPECT_EQ(Unlock(hq, "999").fault_string, "INTERNAL ERROR !");
  EXPECT_TRUE(Unlock("", "40").fault);
}

// ---- ChangeOrderStatus and GetOrderRevision

// The review as headquarters runs it: list, open, refuse one order, confirm the rest in
// bulk, read the history, close, release.
TEST_P(HqReviewTest, ReviewOfAPackageFromListingToClosing) {
  const std::string hq = Centrala();
  ASSERT_EQ(Orders(hq, {{"STATUSLIST", "'P'"}}).Column("NETPAKET", "IdNetPaket"), "6,41,40,42,43");
  Advance(kMinute);
  ASSERT_EQ(Account(hq, "40").mode, "EDIT");
  ASSERT_EQ(Transactions(hq, "40").mode, "EDIT");
  Advance(kMinute);
  TSoapReply r =
      Decide(hq, "REFUSE", {{"IdNetPaket", "40"}, {"IdNetNrc", "404"}, {"OpombaC", "Ni kritja"}});
  ASSERT_FALSE(r.fault) << r.fault_string;
  Advance(kMinute);
  r = ChangeOrderStatus(hq, "SAVE", "40");
  ASSERT_FALSE(r.fault) << r.fault_string;
  // Buy and sell go on to the back office, the accession is carried out, the refused
  // order stays refused and the pledge is confirmed; the package stays in processing.
  EXPECT_EQ(Package40(), "P/P/R/Z/P/O");
  EXPECT_EQ(Value("SELECT Dan FROM NETNRC WHERE IdNetNrc = 401"), "15.06.2026");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POS WHERE IdPog = 3 AND SfVp = 21"), "1");
  EXPECT_EQ(Holder("40"), "centrala");

  Advance(kMinute);
  r = ChangeOrderStatus(hq, "FINISH", "40");
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Status("40"), "Z");
  const TOrderScreenReply history = Revision(hq, "40");
  ASSERT_FALSE(history.reply.fault) << history.reply.fault_string;
  EXPECT_EQ(history.mode, "BROWSE");
  EXPECT_EQ(history.Column("REVISION", "STATUSLKP"), "V obdelavi,V obdelavi,V obdelavi,Obdelano");
  ExpectGolden("e2e/golden/hq_review_revision.txt", history.text);

  ASSERT_FALSE(Unlock(hq, "40").fault);
  EXPECT_EQ(Holder("40") + "/" + Status("40"), "/Z");
  EXPECT_EQ(Account(hq, "40").Response("Locked"), "FALSE");
}

// "FINISH" confirms the entered orders first, so a package whose open orders are all
// entered closes in one call.
TEST_P(HqReviewTest, FinishConfirmsTheEnteredOrdersAndClosesInOneCall) {
  const std::string hq = Centrala();
  ASSERT_EQ(Account(hq, "40").mode, "EDIT");
  const TSoapReply r = ChangeOrderStatus(hq, "FINISH", "40");
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Package40(), "P/P/R/P/P/Z");
}

TEST_P(HqReviewTest, AnEnteredAccountOpeningIsConfirmedOnItsOwnFirst) {
  const std::string hq = Centrala();
  ASSERT_EQ(Account(hq, "41").mode, "EDIT");
  const std::string trail = TrailRows();
  for (const char* status : {"SAVE", "FINISH"}) {
    EXPECT_EQ(ChangeOrderStatus(hq, status, "41").fault_string,
              "Najprej potrdite transakcijo \"Otvoritev trg. računa!\"")
        << status;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC WHERE IdNetPaket = 41 AND Status = 'V'"), "2");
  EXPECT_EQ(TrailRows(), trail);

  AcceptOpening41(hq);
  const TSoapReply r = ChangeOrderStatus(hq, "SAVE", "41");
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Value("SELECT Status FROM NETNRC WHERE IdNetNrc = 412"), "P");
  EXPECT_EQ(Status("41"), "O");
}

// With no entered order, an order in status "O" still stands in the way.
TEST_P(HqReviewTest, AnOrderInStatusOStopsTheConfirmation) {
  db_->Run(
      "UPDATE NETNRC SET Status = CASE IdNetNrc WHEN 401 THEN 'O' ELSE 'Z' END "
      "WHERE IdNetPaket = 40");
  const TSoapReply r = ChangeOrderStatus(Centrala(), "SAVE", "40");
  EXPECT_EQ(r.fault_string, "Najprej potrdite transakcijo \"Otvoritev trg. računa!\"");
  EXPECT_EQ(Value("SELECT STATUS FROM NETPT WHERE IDNETPT = 65"), "V");
}

// A failure while the third order is being confirmed (its position) leaves the first two
// entered as well: the bulk confirmation is one transaction, and can be run again.
TEST_P(HqReviewTest, BulkConfirmationFailingLateLeavesEveryOrderEntered) {
  auto faults = std::make_shared<TFaultPlan>();
  StartServer(10, FaultyFactory(*db_, faults));
  const std::string hq = Centrala();
  ASSERT_EQ(Account(hq, "40").mode, "EDIT");
  const std::string before = Package40();
  const std::string trail = TrailRows();
  faults->FailStatements("INSERT INTO POS (");
  const TSoapReply failed = ChangeOrderStatus(hq, "SAVE", "40");
  ASSERT_TRUE(failed.fault);
  EXPECT_EQ(Package40(), before);
  EXPECT_EQ(before, "V/V/V/V/V/O");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POS WHERE IdPog = 3 AND SfVp = 21"), "0");
  EXPECT_EQ(TrailRows(), trail);

  faults->Clear();
  const TSoapReply retried = ChangeOrderStatus(hq, "SAVE", "40");
  ASSERT_FALSE(retried.fault) << retried.fault_string;
  EXPECT_EQ(Package40(), "P/P/R/P/P/O");
}

// Two reviewers confirming the same package at once: each order is decided once (one
// position for the accession); a reviewer who finds an order decided meanwhile is told so
// and writes nothing.
TEST_P(HqReviewTest, ConcurrentBulkConfirmationsDecideEachOrderOnce) {
  auto slow = std::make_shared<std::atomic<bool>>(false);
  TScratchDatabase* db = db_.get();
  StartServer(10, [db, slow]() -> std::unique_ptr<TDbConnection> {
    return std::make_unique<TSlowReads>(db->Open(), slow, "NETNRC", kPackageReadPause);
  });
  const std::string first = Centrala();
  const std::string second = Centrala("zaledje");
  *slow = true;
  TSoapReply replies[2];
  std::thread a([&] { replies[0] = ChangeOrderStatus(first, "SAVE", "40"); });
  std::thread b([&] { replies[1] = ChangeOrderStatus(second, "SAVE", "40"); });
  a.join();
  b.join();
  *slow = false;
  ASSERT_FALSE(replies[0].fault && replies[1].fault)
      << replies[0].fault_string << " / " << replies[1].fault_string;
  // The later reviewer waits for the first order's lock, then finds it handed on.
  for (const TSoapReply& r : replies) {
    if (r.fault) {
      EXPECT_EQ(r.fault_string, Msg(msg::ecWarningNrcZeObdelano, {"401", "P"}));
    }
  }
  EXPECT_EQ(Package40(), "P/P/R/P/P/O");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POS WHERE IdPog = 3 AND SfVp = 21"), "1");
}

TEST_P(HqReviewTest, ChangeOrderStatusRefusals) {
  const std::string hq = Centrala();
  const std::string before = Package40();
  struct TCase {
    std::string status;
    std::string request;
    std::string message;
  } cases[] = {
      {"CLOSE", Request({{"IdNetPaket", "40"}}), "INTERNAL ERROR !"},
      {"save", Request({{"IdNetPaket", "40"}}), "INTERNAL ERROR !"},
      {"SAVE", "", "INTERNAL ERROR !"},
      {"SAVE", Request({{"IdNetPaket", "999"}}), "INTERNAL ERROR !"},
      {"SAVE", Request({{"IdNetPaket", "x"}}), "INTERNAL ERROR !"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Hq("ChangeOrderStatus", {{"AStatus", c.status}, {"AXMLDPREQUEST", c.request}}, hq)
                  .fault_string,
              c.message)
        << c.status << " " << c.request;
    EXPECT_EQ(Package40(), before);
  }
}

TEST_P(HqReviewTest, RevisionIsEditedOnlyByTheHolderOfAnEnteredPackage) {
  db_->Run("UPDATE NETPAKET SET Status = 'V', UsrPrj = 'centrala' WHERE IdNetPaket = 40");
  const std::string hq = Centrala();
  const TOrderScreenReply r = Revision(hq, "40");
  ASSERT_FALSE(r.reply.fault) << r.reply.fault_string;
  EXPECT_EQ(r.mode, "EDIT");
  EXPECT_EQ(r.Names(), "REVISION");
  EXPECT_EQ(r.packets.Packet("REVISION"), "");  // nothing recorded yet
  EXPECT_EQ(Revision(Centrala("zaledje"), "40").mode, "BROWSE");
  db_->Run("UPDATE NETPAKET SET Status = 'O' WHERE IdNetPaket = 40");
  EXPECT_EQ(Revision(hq, "40").mode, "BROWSE");
  EXPECT_EQ(Revision(hq, "x").reply.fault_string, "INTERNAL ERROR !");
  EXPECT_EQ(Revision(hq, "999").reply.fault_string, "INTERNAL ERROR !");
}

INSTANTIATE_TEST_SUITE_P(Drivers, HqReviewTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
