// The branch's order queries over SOAP on both drivers: a clerk lists the unit's packages
// with each filter and page, opens a stored package (its own to edit, another's to
// browse) or a new one for a client found by key or imported from the bank's register,
// lists a package's orders (which brings the account-opening order in line with the
// contract), and reads a package's status history; each refusal with its message, and a
// failure late in an operation leaving nothing behind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "db/fault_injection.h"
#include "e2e/debug_log_capture.h"
#include "e2e/order_entry_fixture.h"
#include "orders/netpaket.h"
#include "support/golden.h"

namespace zoras {
namespace {

using testing::TSoapReply;

class OrderQueriesTest : public TOrderEntryTest {
 protected:
  // Runs the base setup first and returns at once when the base skips this driver, so no statement
  // reaches an unopened database. It then adds three credit-rating groups, two marked active and
  // one not; the consent codes under SGS; the person of package 5's authorisation; and two persons
  // on contract 3, one of whose authority has an end day. The account tests depend on these rows:
  // the groups offered, the consent codes and the NETPOO persons.
  void SetUp() override {
    TOrderEntryTest::SetUp();
    if (IsSkipped()) return;
    db_->Run(
        "INSERT INTO BNT (SfBnt, Krt, Nzv, Akt) VALUES (1, 'A', 'Bonitetna skupina A', 'D'), "
        "(2, 'B', 'Bonitetna skupina B', 'D'), (3, 'C', 'Opuščena skupina', 'N');\n"
        "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES ('SGS', 'N', 'N', 'Ne soglaša'), "
        "('SGS', 'P', 'P', 'Pisno soglasje'), ('SGS', 'U', 'U', 'Ustno soglasje'), "
        "('SGS', 'D', 'D', 'Soglaša');\n"
        "INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, Nzv, SfSpo) VALUES "
        "(61, 5, 8, 'Ilirika d.d.', 'P');\n"
        "INSERT INTO POO (IdPoo, IdPog, SfOsb, Nzv, SfSpo, DANPGK) VALUES "
        "(71, 3, 9, 'NLB d.d.', 'P', NULL), (72, 3, 8, 'Ilirika d.d.', 'P', '2026-01-01');\n");
    // Every helper below falls back to this session when no cookie is passed. The rollback fixture
    // takes the session again after it restarts the server.
    cookie_ = Ana();
  }

  // Calls `op` with the request packet in `request_name` and an empty response in
  // `response_name`; the reply's packets are those of the response.
  TOrderScreenReply Query(const std::string& op, const std::string& request_name,
                          const std::string& request, const std::string& response_name,
                          const std::string& cookie) {
    // Branch performs the SOAP call with both packets, and ScreenOf reads the screen back out of
    // the named response. The wrappers below pass each operation's packet names with the exact
    // spelling that operation uses: GetOrders and GetOrderTransactions use mixed case, while
    // GetOrderAccount and GetRevision use capitals.
    return ScreenOf(Branch(op, {{request_name, request}, {response_name, ""}}, cookie),
                    response_name);
  }
  // Uses only the fixture's session; the list tests never switch clerks.
  TOrderScreenReply Orders(const TRequestFields& fields) {
    return Query("GetOrders", "AXMLDPRequest", Request(fields), "AXMLMPDPResponse", cookie_);
  }
  // An empty cookie means the fixture's clerk. Tests pass Novak() to see how the mode depends on
  // who asks rather than on the package alone.
  TOrderScreenReply Account(const TRequestFields& fields, const std::string& cookie = {}) {
    return Query("GetOrderAccount", "AXMLDPREQUEST", Request(fields), "AXMLMPDPRESPONSE",
                 cookie.empty() ? cookie_ : cookie);
  }
  TOrderScreenReply Transactions(const TRequestFields& fields, const std::string& cookie = {}) {
    return Query("GetOrderTransactions", "AXMLDPRequest", Request(fields), "AXMLMPDPResponse",
                 cookie.empty() ? cookie_ : cookie);
  }
  // The request is the bare package id, not a packet. Values such as "abc" or "" therefore reach
  // the service unchanged, as the refusal cases need.
  TOrderScreenReply Revision(const std::string& id, const std::string& cookie = {}) {
    return Query("GetRevision", "AIdNetPaket", id, "AXMLMPDPRESPONSE",
                 cookie.empty() ? cookie_ : cookie);
  }

  // Saves package fields through the package module as clerk ana, so the activity trail
  // records each save as the package screens make it.
  void SavePackage(const TRequestFields& fields) {
    // Opens its own connection rather than going through the SOAP server. The call context is
    // filled in before the package module is created on that connection, so the save carries user
    // ana, application P and unit 1.
    TDM dm(db_->Open(), "");
    dm.CallContext().Usr = "ana";
    dm.CallContext().SfApp = "P";
    dm.CallContext().SfOrg = 1;
    TBODM::CreateOnConnection<TNETPaketBODM>(dm)->SavePackage(Request(fields));
  }

  // The ids of packages 20 to 20 + count - 1, entered a minute apart before package 5.
  void AddPackages(int count) {
    // Each package gets a distinct entry time on the same day: the hour is 10 plus i / 60 and the
    // minute is i % 60, padded to two digits. For example, i = 5 gives 10:05:00 and i = 24 gives
    // 10:24:00. With count 25 the ids run from 20 to 44, all with status V in unit 1.
    for (int i = 0; i < count; ++i) {
      db_->Run("INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, Status) VALUES (" +
               std::to_string(20 + i) + ", 'ana', '2026-06-14 " + std::to_string(10 + i / 60) +
               ":" + (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + ":00', 1, 7, 'V')");
    }
  }

  // Returned as text; callers either compare it as a string or convert it with stoi to check for
  // exactly one more row.
  std::string PackageCount() { return Value("SELECT COUNT(*) FROM NETPAKET"); }

  std::string cookie_;
};

// ---- GetOrders

TEST_P(OrderQueriesTest, GetOrdersListsTheLastTenDaysOfTheUnitNewestFirst) {
  // A status list is a comma-separated run of quoted one-letter codes. A list reply has an empty
  // mode. Its RESPONSE packet reports the date window the service used when none was asked for.
  const TOrderScreenReply list = Orders({{"STATUSLIST", "'0','V','P','O'"}});
  ASSERT_FALSE(list.reply.fault) << list.reply.fault_string;
  EXPECT_EQ(list.mode, "");
  EXPECT_EQ(list.Names(), "NETPAKET RESPONSE");
  // Package 12 was entered on 1 June, before the window.
  EXPECT_EQ(list.Column("NETPAKET", "IdNetPaket"), "11,10,8,5,7,6");
  EXPECT_EQ(list.Response("DATEFROM"), "05.06.2026");
  EXPECT_EQ(list.Response("DATETO"), "15.06.2026");
  ExpectGolden("e2e/golden/order_queries_orders.txt", list.text);
}

TEST_P(OrderQueriesTest, GetOrdersFilters) {
  // Package 30 is entered in unit 2 at a time inside the window with status V. It appears in no
  // expected list below, which shows that lists stay within the caller's unit.
  db_->Run(
      "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, Status) VALUES "
      "(30, 'ana', '2026-06-15 11:00:00', 2, 7, 'V')");
  // The ids are expected in the reply's order. Pages is the count the service reports, as text;
  // every empty result reports 0 pages.
  struct Case {
    const char* label;
    TRequestFields fields;
    const char* ids;
    const char* pages;
  } cases[] = {
      {"status", {{"STATUSLIST", "'P'"}}, "6", "1"},
      {"statuses", {{"STATUSLIST", "'0','O'"}}, "8", "1"},
      {"register key", {{"STATUSLIST", "'V'"}, {"KRTBNK", "2008"}}, "10", "1"},
      {"register key of nobody", {{"STATUSLIST", "'V'"}, {"KRTBNK", "9999"}}, "", "0"},
      {"name prefix", {{"STATUSLIST", "'V','P'"}, {"NZV", "Kova"}}, "11,5,7,6", "1"},
      {"hostile name", {{"STATUSLIST", "'V'"}, {"NZV", "' OR 1=1 --"}}, "", "0"},
      {"one day",
       {{"STATUSLIST", "'O'"}, {"DATEFROM", "01.06.2026"}, {"DATETO", "01.06.2026"}},
       "12",
       "1"},
      {"from a day", {{"STATUSLIST", "'V','P'"}, {"DATEFROM", "13.06.2026"}}, "11,10,5,7", "1"},
      {"up to a day", {{"STATUSLIST", "'V','P'"}, {"DATETO", "14.06.2026"}}, "6", "1"},
      // An unreadable date takes its default.
      {"unreadable date", {{"STATUSLIST", "'P'"}, {"DATEFROM", "jutri"}}, "6", "1"},
      {"no status", {{"STATUSLIST", ""}}, "", "0"},
  };
  // No case writes, so each one sees the same rows and the order of the cases does not matter.
  for (const Case& c : cases) {
    const TOrderScreenReply list = Orders(c.fields);
    ASSERT_FALSE(list.reply.fault) << c.label << ": " << list.reply.fault_string;
    EXPECT_EQ(list.Column("NETPAKET", "IdNetPaket"), c.ids) << c.label;
    EXPECT_EQ(list.Response("PAGES"), c.pages) << c.label;
  }
  // Repeats the unreadable-date case to check that the RESPONSE packet reports the default start
  // day, not the text that was sent.
  const TOrderScreenReply defaulted = Orders({{"STATUSLIST", "'P'"}, {"DATEFROM", "jutri"}});
  EXPECT_EQ(defaulted.Response("DATEFROM"), "05.06.2026");
}

// The 25 added packages plus the unit's four V packages make 29 rows, which the service splits
// into 3 pages. The test walks one page past the end.
TEST_P(OrderQueriesTest, GetOrdersPagesNeverOverlap) {
  AddPackages(25);
  // Insert returns false for an id already seen, so any row that appears on two pages fails the
  // check.
  std::set<std::string> seen;
  int listed = 0;
  for (int page = 1; page <= 4; ++page) {
    const TOrderScreenReply list = Orders({{"STATUSLIST", "'V'"}, {"PAGE", std::to_string(page)}});
    ASSERT_FALSE(list.reply.fault) << list.reply.fault_string;
    // Even past the last page, the page count stays 3.
    EXPECT_EQ(list.Response("PAGES"), "3");
    const std::string ids = list.Column("NETPAKET", "IdNetPaket");
    if (page == 4) {
      EXPECT_EQ(ids, "") << "past the last page";
      continue;
    }
    // Loads the packet into a memory table so that each row's id is checked on its own, not only
    // the joined column text.
    TMemTable rows = LoadPacket(list.packets.Packet("NETPAKET"));
    for (rows.First(); !rows.Eof(); rows.Next()) {
      EXPECT_TRUE(seen.insert(rows.FieldByName("IdNetPaket").AsString()).second)
          << "page " << page << " repeats a package: " << ids;
      ++listed;
    }
  }
  EXPECT_EQ(listed, 29);  // the 25 and packages 11, 10, 5 and 7 of ana's unit
  // Page 0 is the first page.
  EXPECT_EQ(Orders({{"STATUSLIST", "'V'"}, {"PAGE", "0"}}).Column("NETPAKET", "IdNetPaket"),
            Orders({{"STATUSLIST", "'V'"}, {"PAGE", "1"}}).Column("NETPAKET", "IdNetPaket"));
}

// Calls Branch directly because some requests here are not packets Request could build. A reversed
// date range gets its own message to the clerk. A status list that is not quoted single letters,
// or a missing or broken packet, gets only the generic "INTERNAL ERROR !".
TEST_P(OrderQueriesTest, GetOrdersRefusals) {
  struct Case {
    const char* label;
    std::string request;
    const char* message;
  } cases[] = {
      {"dates the wrong way",
       Request({{"STATUSLIST", "'V'"}, {"DATEFROM", "10.06.2026"}, {"DATETO", "09.06.2026"}}),
       "Začetni datum je večji od končnega."},
      {"status list as SQL", Request({{"STATUSLIST", "'V') OR (1=1"}}), "INTERNAL ERROR !"},
      {"status of two letters", Request({{"STATUSLIST", "'VP'"}}), "INTERNAL ERROR !"},
      {"no packet", "", "INTERNAL ERROR !"},
      {"not a packet", "<DATAPACKET", "INTERNAL ERROR !"},
  };
  for (const Case& c : cases) {
    const TSoapReply reply =
        Branch("GetOrders", {{"AXMLDPRequest", c.request}, {"AXMLMPDPResponse", ""}}, cookie_);
    EXPECT_TRUE(reply.fault) << c.label;
    EXPECT_EQ(reply.fault_string, c.message) << c.label;
  }
}

// ---- GetOrderAccount

TEST_P(OrderQueriesTest, GetOrderAccountOpensTheClerksEnteredPackageForEditing) {
  // Package 5 is ana's own package with status V, so it opens for editing with the full set of
  // packets in the order checked below.
  const TOrderScreenReply screen = Account({{"IdNetPaket", "5"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  EXPECT_EQ(screen.mode, "EDIT");
  // Client 7 has given no consent yet: the consent codes come along; only the active
  // credit-rating groups are offered.
  EXPECT_EQ(screen.Column("SIFSGS", "SIF"), "N,P,U");
  EXPECT_EQ(screen.Column("BNT", "SfBnt"), "1,2");
  EXPECT_EQ(screen.Names(),
            "TODO OSB SIFSGS BNT POG POG2 KATOSB RCN2 RCN RESPONSE SIFPROF SIFPRIM NETPOO");
  EXPECT_EQ(screen.Response("SfOsb"), "7");
  EXPECT_EQ(screen.Response("IdPog"), "3");
  EXPECT_EQ(screen.Column("TODO", "IdNetNrc"), "101,102,107");
  // The package's person and the contract's current one; not the one whose authority ended.
  EXPECT_EQ(screen.Column("NETPOO", "SfOsb"), "8,9");
  // The mode is prefixed to the golden text, so a change of mode changes the stored golden as
  // well.
  ExpectGolden("e2e/golden/order_queries_account_edit.txt", screen.mode + "\n" + screen.text);
}

TEST_P(OrderQueriesTest, GetOrderAccountBrowsesAnotherClerksOrASentPackage) {
  // Package 7 belongs to another clerk, and package 6 is listed under status P, which the revision
  // lookup names Poslano. Both are browsed even when a client key comes with the request.
  for (const char* id : {"7", "6"}) {
    const TOrderScreenReply screen = Account({{"IdNetPaket", id}, {"SfOsb", "7"}});
    ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
    EXPECT_EQ(screen.mode, "BROWSE") << id;
    // Browsing offers no choices: no contracts and money accounts to pick from.
    EXPECT_FALSE(screen.packets.Has("POG2")) << id;
    EXPECT_FALSE(screen.packets.Has("RCN2")) << id;
    EXPECT_EQ(screen.Response("IdPog"), "3") << id;
    EXPECT_EQ(screen.Response("SfDjv"), "N") << id;
  }
  // The same package 7 opens for editing for its own clerk, so the mode depends on the caller as
  // well as on the package.
  EXPECT_EQ(Account({{"IdNetPaket", "7"}}, Novak()).mode, "EDIT");
  // The clerk's own packages: new and entered ones are edited, a sent one browsed.
  EXPECT_EQ(Account({{"IdNetPaket", "8"}}).mode, "EDIT");
  EXPECT_EQ(Account({{"IdNetPaket", "5"}}).mode, "EDIT");
  EXPECT_EQ(Account({{"IdNetPaket", "12"}}).mode, "BROWSE");
}

TEST_P(OrderQueriesTest, GetOrderAccountStartsAPackageForAClientWithoutContract) {
  // Opening in INSERT mode enters the new package at once with status "0", so the count grows by
  // one even though the clerk has saved nothing.
  const std::string before = PackageCount();
  const TOrderScreenReply screen = Account({{"SfOsb", "8"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  EXPECT_EQ(screen.mode, "INSERT");
  const std::string id = screen.Response("IdNetPaket");
  EXPECT_EQ(Value("SELECT Status FROM NETPAKET WHERE IdNetPaket = " + id), "0");
  EXPECT_EQ(std::stoi(PackageCount()), std::stoi(before) + 1);
  // IdPog "-1" marks a client who has no contract, unlike the empty IdPog returned when several
  // contracts leave the choice to the clerk.
  EXPECT_EQ(screen.Response("IdPog"), "-1");
  // Both activities are open to the clerk, so neither is chosen for the client.
  EXPECT_EQ(screen.Column("DJV", "SfDjv"), "N,X");
  EXPECT_EQ(screen.Response("SfDjv"), "");
  EXPECT_FALSE(screen.packets.Has("POG"));
  // A key that names nobody gives an empty person, not a failure.
  const TOrderScreenReply nobody = Account({{"SfOsb", "999"}});
  ASSERT_FALSE(nobody.reply.fault) << nobody.reply.fault_string;
  EXPECT_EQ(nobody.packets.Packet("OSB"), "");
  EXPECT_EQ(nobody.Response("IdPog"), "-1");
}

TEST_P(OrderQueriesTest, GetOrderAccountTakesTheOnlyActiveContract) {
  // Two active contracts: the clerk chooses, so none is taken, nor its activity.
  const TOrderScreenReply two = Account({{"SfOsb", "7"}});
  ASSERT_FALSE(two.reply.fault) << two.reply.fault_string;
  EXPECT_EQ(two.Column("POG2", "IdPog"), "3,4");
  EXPECT_EQ(two.Response("IdPog"), "");
  EXPECT_FALSE(two.packets.Has("DJV"));

  // Giving contract 4 a DanPrp day leaves only contract 3 active, as the next reply shows. That
  // single contract is then taken for the clerk.
  db_->Run("UPDATE POG SET DanPrp = '2026-01-01' WHERE IdPog = 4");
  const TOrderScreenReply one = Account({{"SfOsb", "7"}});
  ASSERT_FALSE(one.reply.fault) << one.reply.fault_string;
  EXPECT_EQ(one.Response("IdPog"), "3");
  EXPECT_EQ(one.Column("POG", "IdPog"), "3");
  EXPECT_FALSE(one.packets.Has("DJV"));
  // The only selectable money account is the contract's default one.
  EXPECT_EQ(one.Column("RCN2", "SfRcn"), "31");
  // The RESPONSE field carries the account key with an R prefix, while the RCN and RCN2 packets
  // carry the bare 31.
  EXPECT_EQ(one.Response("SfRcn"), "R31");
  EXPECT_EQ(one.Column("RCN", "SfRcn"), "31");
}

TEST_P(OrderQueriesTest, GetOrderAccountImportsTheClientNamedByRegisterKey) {
  // Register key 5001 names no OSB row beforehand. The call imports the client, and the ASSERT_NE
  // guards the comparisons that follow against a missing row.
  const TOrderScreenReply screen = Account({{"KrtBnk", "5001"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  EXPECT_EQ(screen.mode, "INSERT");
  const std::string person = Value("SELECT SfOsb FROM OSB WHERE KrtBnk = '5001'");
  ASSERT_NE(person, "");
  EXPECT_EQ(screen.Response("SfOsb"), person);
  EXPECT_EQ(screen.Column("OSB", "Nzv"), "Zupan");
  EXPECT_EQ(screen.Response("IdPog"), "-1");
  // A new person has given no consent yet: the consent codes come along.
  EXPECT_TRUE(screen.packets.Has("SIFSGS"));
  ExpectGolden("e2e/golden/order_queries_account_imported.txt", screen.mode + "\n" + screen.text);
}

TEST_P(OrderQueriesTest, GetOrderAccountForAnotherClientClearsWhatWasChosen) {
  // The request carries package 5 with client 7 and their choices, plus a register key. The
  // reply's client is no longer 7, and the contract, money account and SfPri are all reset, so the
  // key takes precedence over the stored choices.
  const TOrderScreenReply screen = Account({{"IdNetPaket", "5"},
                                            {"SfOsb", "7"},
                                            {"KrtBnk", "5001"},
                                            {"IdPog", "3"},
                                            {"SfRcn", "R31"},
                                            {"SfDjv", "N"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  EXPECT_NE(screen.Response("SfOsb"), "7");
  EXPECT_EQ(screen.Response("IdPog"), "-1");
  EXPECT_EQ(screen.Response("SfRcn"), "");
  EXPECT_EQ(screen.Response("SfPri"), "");
}

TEST_P(OrderQueriesTest, GetOrderAccountWithoutClientAnswersOnlyTheResponse) {
  // A request with no client key still enters a new package for the calling clerk, but it answers
  // with nothing other than the RESPONSE packet.
  const TOrderScreenReply screen = Account({{"SfRcn", ""}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  EXPECT_EQ(screen.mode, "INSERT");
  EXPECT_EQ(screen.Names(), "RESPONSE");
  const std::string id = screen.Response("IdNetPaket");
  EXPECT_EQ(Value("SELECT Usr FROM NETPAKET WHERE IdNetPaket = " + id), "ana");
  EXPECT_EQ(screen.Response("VPRASALNIK"), "TRUE");
  EXPECT_EQ(screen.Response("SfOsb"), "");
  EXPECT_EQ(screen.Response("KatOsbComb"), "");
  ExpectGolden("e2e/golden/order_queries_account_response_only.txt",
               screen.mode + "\n" +
                   // The new package's key is the generator's: the same on both drivers.
                   screen.text);
}

// Sending SfOsbPoo without ChangePoo writes nothing. Only with ChangePoo TRUE is the value stored,
// and an empty value then clears it again.
TEST_P(OrderQueriesTest, GetOrderAccountChangesTheAuthorisedPersonOnlyWhenAsked) {
  ASSERT_FALSE(Account({{"IdNetPaket", "5"}, {"SfOsbPoo", "8"}}).reply.fault);
  EXPECT_EQ(Value("SELECT SfOsbPoo FROM NETPAKET WHERE IdNetPaket = 5"), "");
  const TOrderScreenReply screen =
      Account({{"IdNetPaket", "5"}, {"SfOsbPoo", "8"}, {"ChangePoo", "TRUE"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  EXPECT_EQ(Value("SELECT SfOsbPoo FROM NETPAKET WHERE IdNetPaket = 5"), "8");
  EXPECT_EQ(screen.Response("SfOsbPoo"), "8");
  ASSERT_FALSE(Account({{"IdNetPaket", "5"}, {"SfOsbPoo", ""}, {"ChangePoo", "TRUE"}}).reply.fault);
  EXPECT_EQ(Value("SELECT SfOsbPoo FROM NETPAKET WHERE IdNetPaket = 5"), "");
}

TEST_P(OrderQueriesTest, GetOrderAccountRefusalsLeaveNothing) {
  // Both counts are taken before any case, so the final checks show that the package entered ahead
  // of the failing register lookup, and any imported person, are undone with the call.
  const std::string packages = PackageCount();
  const std::string persons = Value("SELECT COUNT(*) FROM OSB");
  struct Case {
    const char* label;
    TRequestFields fields;
  } cases[] = {
      {"no such package", {{"IdNetPaket", "999"}}},
      // The new package is entered before the register is asked: it goes with the call.
      {"register key of nobody", {{"KrtBnk", "9999"}}},
      {"register key that is no number", {{"KrtBnk", "abc"}}},
  };
  for (const Case& c : cases) {
    const TOrderScreenReply screen = Account(c.fields);
    EXPECT_TRUE(screen.reply.fault) << c.label;
    EXPECT_EQ(screen.reply.fault_string, "INTERNAL ERROR !") << c.label;
  }
  // A request that is not a packet is sent through Branch directly, since the helper would build a
  // valid one.
  const TSoapReply bad =
      Branch("GetOrderAccount", {{"AXMLDPREQUEST", "<x"}, {"AXMLMPDPRESPONSE", ""}}, cookie_);
  EXPECT_EQ(bad.fault_string, "INTERNAL ERROR !");
  EXPECT_EQ(PackageCount(), packages);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB"), persons);
}

// ---- GetOrderTransactions

TEST_P(OrderQueriesTest, GetOrderTransactionsListsThePackagesOrders) {
  // SfRcn 31 supplies the money account, so the checks for client, contract and account all pass
  // and the orders are listed in EDIT mode.
  const TOrderScreenReply list = Transactions({{"IdNetPaket", "5"}, {"SfRcn", "31"}});
  ASSERT_FALSE(list.reply.fault) << list.reply.fault_string;
  EXPECT_EQ(list.mode, "EDIT");
  EXPECT_EQ(list.Names(), "OSB POG NETNRC NETPT GRPTRANSAKCIJA INISET");
  EXPECT_EQ(list.Column("NETNRC", "IdNetNrc"), "101,102,107");
  EXPECT_EQ(list.Column("GRPTRANSAKCIJA", "GRP"), "3,B,N,P,T");
  ExpectGolden("e2e/golden/order_queries_transactions.txt", list.mode + "\n" + list.text);
}

TEST_P(OrderQueriesTest, GetOrderTransactionsKeepsOneAccountOpeningForANewContract) {
  // With order 103 removed, each of the two calls on package 10 must leave exactly one
  // account-opening order (Transakcija 'O'). The second call therefore adds no duplicate, and the
  // package's SumNrc counts that single order.
  db_->Run("DELETE FROM NETNRC WHERE IdNetNrc = 103");
  for (int call = 0; call < 2; ++call) {
    const TOrderScreenReply list = Transactions({{"IdNetPaket", "10"}, {"SfRcn", "31"}});
    ASSERT_FALSE(list.reply.fault) << list.reply.fault_string;
    EXPECT_EQ(list.mode, "EDIT");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC WHERE IdNetPaket = 10 AND Transakcija = 'O'"), "1")
        << "call " << call;
  }
  EXPECT_EQ(Value("SELECT Status FROM NETNRC WHERE IdNetPaket = 10"), "V");
  EXPECT_EQ(Value("SELECT SumNrc FROM NETPAKET WHERE IdNetPaket = 10"), "1");
}

TEST_P(OrderQueriesTest, GetOrderTransactionsRemovesTheAccountOpeningOfAnExistingContract) {
  // Package 20 already has contract 3 and an account-opening order. Listing it as its own clerk
  // deletes that order, so both the table and the reply are empty for it.
  db_->Run(
      "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, IdPog, SfRcn, Status) "
      "VALUES (20, 'ana', '2026-06-15 09:00:00', 1, 7, 3, 31, 'V');\n"
      "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfSnr) "
      "VALUES (120, 20, '2026-06-15 09:01:00', 'O', 'V', 'O')");
  const TOrderScreenReply list = Transactions({{"IdNetPaket", "20"}});
  ASSERT_FALSE(list.reply.fault) << list.reply.fault_string;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC WHERE IdNetPaket = 20"), "0");
  EXPECT_EQ(list.Column("NETNRC", "IdNetNrc"), "");
  // Browsing changes nothing: another clerk's package keeps its order.
  db_->Run(
      "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfSnr) "
      "VALUES (121, 20, '2026-06-15 09:01:00', 'O', 'V', 'O')");
  // Opened by Novak, the same package is browsed and its newly added order survives, so only an
  // editing caller changes the orders.
  EXPECT_EQ(Transactions({{"IdNetPaket", "20"}}, Novak()).mode, "BROWSE");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC WHERE IdNetPaket = 20"), "1");
}

TEST_P(OrderQueriesTest, GetOrderTransactionsChecksClientContractAndAccountInThatOrder) {
  // Package 21 has neither client nor contract, 22 has a client but no contract, and 23 has both
  // but no money account. The cases show the checks running in that order.
  db_->Run(
      "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, IdPog, Status) VALUES "
      "(21, 'ana', '2026-06-15 09:00:00', 1, NULL, NULL, 'V'), "
      "(22, 'ana', '2026-06-15 09:00:00', 1, 7, NULL, 'V'), "
      "(23, 'ana', '2026-06-15 09:00:00', 1, 7, 3, 'V')");
  struct Case {
    TRequestFields fields;
    const char* message;
  } cases[] = {
      {{{"IdNetPaket", "x5"}}, "INTERNAL ERROR !"},
      {{{"IdNetPaket", ""}}, "INTERNAL ERROR !"},
      {{{"IdNetPaket", "999"}}, "INTERNAL ERROR !"},
      {{{"IdNetPaket", "21"}}, "Komitent ni izbran !"},
      {{{"IdNetPaket", "21"}, {"SfOsb", "999"}}, "Komitent ni izbran !"},
      {{{"IdNetPaket", "22"}}, "Trgovalni račun ni izbran !"},
      {{{"IdNetPaket", "23"}}, "Denarni račun ni izbran !"},
      {{{"IdNetPaket", "21"}, {"SfOsb", "7"}, {"IdPog", "3"}}, "Denarni račun ni izbran !"},
  };
  for (const Case& c : cases) {
    const TOrderScreenReply list = Transactions(c.fields);
    // Cases have no label, so the first field's value identifies a failing case.
    EXPECT_TRUE(list.reply.fault) << c.fields[0].second;
    EXPECT_EQ(list.reply.fault_string, c.message) << c.fields[0].second;
  }
  // IdNetRcn 41 alone satisfies the money-account check for package 23.
  EXPECT_FALSE(Transactions({{"IdNetPaket", "23"}, {"IdNetRcn", "41"}}).reply.fault);
}

// ---- GetRevision

TEST_P(OrderQueriesTest, GetRevisionListsEverySaveAfterTheNewPackage) {
  // An empty client key opens a new package in status "0". The first save leaves it in that
  // status, so only the three later saves appear. Each Advance moves the fixture clock a minute,
  // which gives the saves the distinct times checked below.
  const TOrderScreenReply opened = Account({{"SfOsb", ""}});
  ASSERT_FALSE(opened.reply.fault) << opened.reply.fault_string;
  const std::string id = opened.Response("IdNetPaket");
  SavePackage({{"IdNetPaket", id}, {"SfOsb", "7"}, {"IdPog", "3"}});  // still "0": not listed
  Advance(kMinute);
  SavePackage({{"IdNetPaket", id}, {"Status", "V"}});
  Advance(kMinute);
  SavePackage({{"IdNetPaket", id}, {"Status", "P"}});
  Advance(kMinute);
  SavePackage({{"IdNetPaket", id}, {"Status", "O"}});
  const TOrderScreenReply revision = Revision(id);
  ASSERT_FALSE(revision.reply.fault) << revision.reply.fault_string;
  // By now the package is in status O and opens in BROWSE mode, as package 12 does in the account
  // test.
  EXPECT_EQ(revision.mode, "BROWSE");
  EXPECT_EQ(revision.Names(), "REVISION");
  EXPECT_EQ(revision.Column("REVISION", "STATUS"), "V,P,O");
  EXPECT_EQ(revision.Column("REVISION", "STATUSLKP"), "Vneseno,Poslano,V obdelavi");
  EXPECT_EQ(revision.Column("REVISION", "ACT.URA"), "10:01:00,10:02:00,10:03:00");
  ExpectGolden("e2e/golden/order_queries_revision.txt", revision.mode + "\n" + revision.text);
}

TEST_P(OrderQueriesTest, GetRevisionNamesAnUnknownStatusAndGivesTheMode) {
  // Q has no name in the status lookup, so its row shows "?" between two rows named Vneseno. The
  // mode follows the same rule as GetOrderAccount, so ana's package 5 is EDIT.
  SavePackage({{"IdNetPaket", "5"}, {"Status", "V"}});
  SavePackage({{"IdNetPaket", "5"}, {"Status", "Q"}});
  SavePackage({{"IdNetPaket", "5"}, {"Status", "V"}});
  const TOrderScreenReply revision = Revision("5");
  ASSERT_FALSE(revision.reply.fault) << revision.reply.fault_string;
  EXPECT_EQ(revision.mode, "EDIT");
  EXPECT_EQ(revision.Column("REVISION", "STATUSLKP"), "Vneseno,?,Vneseno");
  // A package without a recorded save has an empty history.
  const TOrderScreenReply none = Revision("6");
  EXPECT_EQ(none.mode, "BROWSE");
  EXPECT_EQ(none.Names(), "REVISION");
  EXPECT_EQ(none.packets.Packet("REVISION"), "");
  // An unknown id, a non-number and an empty id are all refused with the generic message.
  for (const char* id : {"999", "abc", ""}) {
    const TOrderScreenReply refused = Revision(id);
    EXPECT_TRUE(refused.reply.fault) << id;
    EXPECT_EQ(refused.reply.fault_string, "INTERNAL ERROR !") << id;
  }
}

// GetRevision writes no request line; the other three do.
TEST_P(OrderQueriesTest, LogLinesOfTheFourQueries) {
  // DebugLogOf collects the log lines written while the four calls run, and WithoutTimes strips
  // their timestamps. Each START line has an empty USR, while the later lines carry the clerk's
  // name; every line ends with CRLF.
  const std::string lines = WithoutTimes(DebugLogOf([&] {
    Orders({{"STATUSLIST", "'V'"}});
    Account({{"IdNetPaket", "5"}});
    Transactions({{"IdNetPaket", "5"}, {"SfRcn", "31"}});
    Revision("5");
  }));
  EXPECT_EQ(lines,
            "USR=: TZORPoslovalnica.GetOrders: START\r\n"
            "USR=ana: TZORPoslovalnica.GetOrders: SOAP Request received\r\n"
            "USR=ana: TZORPoslovalnica.GetOrders: END\r\n"
            "USR=: TZORPoslovalnica.GetOrderAccount: START\r\n"
            "USR=ana: TZORPoslovalnica.GetOrderAccount: SOAP Request received\r\n"
            "USR=ana: TZORPoslovalnica.GetOrderAccount: END\r\n"
            "USR=: TZORPoslovalnica.GetOrderTransactions: START\r\n"
            "USR=ana: TZORPoslovalnica.GetOrderTransactions: SOAP Request received\r\n"
            "USR=ana: TZORPoslovalnica.GetOrderTransactions: END\r\n"
            "USR=: TZORPoslovalnica.GetRevision: START\r\n"
            "USR=ana: TZORPoslovalnica.GetRevision: END\r\n");
}

// ---- A failure late in an operation

class OrderQueriesRollbackTest : public OrderQueriesTest {
 protected:
  // Restarts the server on a connection factory that fails the statements chosen in faults_. The
  // session is then taken again against the new server.
  void SetUp() override {
    OrderQueriesTest::SetUp();
    if (IsSkipped()) return;
    StartServer(10, FaultyFactory(*db_, faults_));
    cookie_ = Ana();
  }
  // What the three operations may write.
  std::string Snapshot() {
    // Joining the values with "/" turns every place the three operations write into one string, so
    // a single comparison catches a change in any of them.
    return Value("SELECT COUNT(*) FROM NETPAKET") + "/" + Value("SELECT COUNT(*) FROM NETNRC") +
           "/" + Value("SELECT COUNT(*) FROM OSB") + "/" + Value("SELECT COUNT(*) FROM ACT") + "/" +
           Value("SELECT SfOsbPoo FROM NETPAKET WHERE IdNetPaket = 5") + "/" +
           Value("SELECT SumNrc FROM NETPAKET WHERE IdNetPaket = 10");
  }
  // Shared with the factory, so a test arms a fault here and the running server sees it on its
  // next statement.
  std::shared_ptr<TFaultPlan> faults_ = std::make_shared<TFaultPlan>();
};

TEST_P(OrderQueriesRollbackTest, AFailedStepLeavesNoRowChanged) {
  // Removing order 103 makes GetOrderTransactions on package 10 insert an account-opening order
  // before it updates the package summary, so the injected failure comes after a write.
  db_->Run("DELETE FROM NETNRC WHERE IdNetNrc = 103");
  struct Case {
    const char* name;
    std::string op;
    std::string request;
    const char* failing;  // the statement that fails, after others have written
  };
  const Case cases[] = {
      {"a new package: the client imported after it", "GetOrderAccount",
       Request({{"KrtBnk", "5001"}}), "INSERT INTO OSB"},
      {"the authorised person: its trail", "GetOrderAccount",
       Request({{"IdNetPaket", "5"}, {"SfOsbPoo", "8"}, {"ChangePoo", "TRUE"}}), "INSERT INTO ACT"},
      {"the account opening: the package summary after it", "GetOrderTransactions",
       Request({{"IdNetPaket", "10"}, {"SfRcn", "31"}}), "UPDATE NETPAKET"},
  };
  for (const Case& c : cases) {
    const std::string before = Snapshot();
    const bool account = c.op == "GetOrderAccount";
    // Faults are armed by the statement text and cleared right after the call, before the next
    // Snapshot's queries run. Stderr is captured to keep the server's error report out of the test
    // output.
    faults_->FailStatements(c.failing);
    ::testing::internal::CaptureStderr();
    const TSoapReply r = Branch(c.op,
                                {{account ? "AXMLDPREQUEST" : "AXMLDPRequest", c.request},
                                 {account ? "AXMLMPDPRESPONSE" : "AXMLMPDPResponse", ""}},
                                cookie_);
    ::testing::internal::GetCapturedStderr();
    faults_->Clear();
    // The database's failure, reported under an incident number, not a refusal.
    EXPECT_NE(r.fault_string.find("Številka napake"), std::string::npos)
        << c.name << ": " << r.fault_string;
    EXPECT_EQ(Snapshot(), before) << c.name;
  }
}

// Both suites run once per driver, SQLite and PostgreSQL, and DriverTestName names each instance
// after its driver.
INSTANTIATE_TEST_SUITE_P(Drivers, OrderQueriesRollbackTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);
INSTANTIATE_TEST_SUITE_P(Drivers, OrderQueriesTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
