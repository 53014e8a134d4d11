// GetTransaction over SOAP on both drivers: the entry screen of one order for each kind
// and mode, the packets in the order the screen is built in, the RESPONSE row, and the
// refusals, which leave no order row behind.
#include <string>

#include "e2e/debug_log_capture.h"
#include "e2e/order_entry_fixture.h"
#include "support/golden.h"

namespace zoras {
namespace {

class OrderEntryScreenTest : public TOrderEntryTest {};

// "Name=value;Name=value" as request or response fields.
TRequestFields Fields(const std::string& text) {
  TRequestFields fields;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find(';', from);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(from, end - from);
    const size_t eq = item.find('=');
    fields.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    from = end + 1;
  }
  return fields;
}

// What a new order of one kind opens.
struct TNewOrderCase {
  std::string kind;
  int paket;
  std::string extra;  // further request fields
  std::string mode;
  std::string names;     // the packets, in order
  std::string row_kind;  // the kind the new row is stored with
  std::string response;  // fields of the RESPONSE row
};

const std::string kEnd = "SIFPROF SIFPRIM RESPONSE";
// A buy or sell order's code lists, client categorisation and contracts.
const std::string kTrade = "NRCTCJ NRCTRM NRCPGJ NRCPIR KatOsb POGOSB IDPOGPSR";
const std::string kAccounts = "RCN RCN2 ";

const TNewOrderCase kNewOrderCases[] = {
    {"N", 5, "", "INSERT", "VLT SFVP " + kTrade + " RCN RCN2 OBVESTILA " + kEnd, "N",
     "SfVp=;SfRcn=R31;SfPri=A;SfPro=K;KatOsbComb=FALSE;UstrProfil=TRUE"},
    {"N", 5, "SfVp=12", "INSERT", "VLT SFVP SFVP2 " + kTrade + " RCN RCN2 OBVESTILA " + kEnd, "N",
     "SfVp=12;KatOsbComb=TRUE;UstrProfil=TRUE"},
    // A security named by a text that is no key is no security.
    {"N", 5, "SfVp=99999999999", "INSERT", "VLT SFVP " + kTrade + " RCN RCN2 OBVESTILA " + kEnd,
     "N", "SfVp="},
    {"P", 5, "SfVp=13", "INSERT", "VLT SFVP SFVP2 " + kTrade + " RCN RCN2 OBVESTILA " + kEnd, "P",
     "SfVp=13;KatOsbComb=FALSE;UstrProfil=FALSE"},
    // An account opening is edited on its package.
    {"O", 10, "", "EDIT", "NETPAKET OSB VLT SFVP RCN2 " + kEnd, "O", "SfRcn=;SfPri=B;SfPro=D"},
    {"S", 5, "", "INSERT", "VLT SFVPFILT " + kAccounts + kEnd, "S", "SfVp=;PvzPrj="},
    {"S", 5, "SfVp=20", "INSERT", "VLT SFVPFILT SFVP2 " + kAccounts + kEnd, "S",
     "SfVp=20;PvzPrj=1,5"},
    // The caller's text comes back as it was sent.
    {"S", 5, "KrtBnk=\"<&'>", "INSERT", "VLT SFVPFILT " + kAccounts + kEnd, "S", "KrtBnk=\"<&'>"},
    // The contract holds one fund: it is the one to sell, and the one to switch from.
    {"s", 5, "", "INSERT", "VLT SFVPFILT SFVP2 " + kAccounts + kEnd, "s", "SfVp=20"},
    {"X", 5, "", "INSERT", "VLT SFVPFILT SFVP SFVP2 " + kAccounts + kEnd, "X", "SfVp=20;SfVp2="},
    {"X", 5, "SfVp2=21", "INSERT", "VLT SFVPFILT SFVP SFVP2 SFVP3 " + kAccounts + kEnd, "X",
     "SfVp=20;SfVp2=21"},
    // An accession statement shows the package's statements and the contract's funds.
    {"I", 5, "", "EDIT", "NETNRC POS POS VLT SFVP " + kAccounts + kEnd, "I", "SfVp="},
    // The one security under a takeover offer, with the offer's price.
    {"T", 5, "", "INSERT", "VLT SFVP SFVP2 " + kAccounts + kEnd, "T", "SfVp=13;GlvTcj=31,2"},
    {"y", 5, "", "INSERT", "VLT SIFTRANSAKCIJA OSBDNS SFVP " + kAccounts + kEnd, "y", ""},
    {"Y", 5, "", "INSERT", "VLT SIFTRANSAKCIJA OSBDNS SFVP " + kAccounts + kEnd, "y", ""},
    {"+", 5, "KrtBnk=1007", "INSERT", "VLT SIFTRANSAKCIJA SFVP KatOsb " + kAccounts + kEnd, "+",
     "KrtBnk="},
    {"B", 5, "", "INSERT", "VLT SIFTRANSAKCIJA SFVP " + kAccounts + kEnd, "+", ""},
    // A transfer within the bank to a client named by its person key.
    {"b", 5, "SfOsb=7", "INSERT", "VLT SIFTRANSAKCIJA SFVP KatOsb POGOSB " + kAccounts + kEnd, "+",
     "SfOsb=7;KrtBnk=1007"},
    {"-", 5, "", "INSERT", "VLT SIFTRANSAKCIJA SFVP KatOsb POG2 " + kAccounts + kEnd, "+",
     "SfOsb="},
    // A transfer to the client's own account at another member.
    {"-", 5, "Lastni=D", "INSERT", "VLT SIFTRANSAKCIJA SFVP OSB KatOsb POG2 " + kAccounts + kEnd,
     "+", "SfOsb=7"},
    // An order outside any package has neither contract nor money account.
    {"N", 0, "", "INSERT", "VLT SFVP " + kTrade + " RCN2 OBVESTILA " + kEnd, "N",
     "SfRcn=;SfPri=;UstrProfil=TRUE"},
    // The package's money account is preselected; one named by the clerk wins.
    {"N", 11, "", "INSERT", "VLT SFVP " + kTrade + " RCN RCN2 OBVESTILA " + kEnd, "N", "SfRcn=N41"},
    {"N", 11, "Lastni=R31", "INSERT", "VLT SFVP " + kTrade + " RCN RCN2 OBVESTILA " + kEnd, "N",
     "SfRcn=R31"},
};

TEST_P(OrderEntryScreenTest, ANewOrderOfEachKindOpensItsScreenAndStoresItsRow) {
  const std::string cookie = Ana();
  for (const TNewOrderCase& c : kNewOrderCases) {
    SCOPED_TRACE("kind " + c.kind + " package " + std::to_string(c.paket) + " " + c.extra);
    TRequestFields fields = {{"IdNetPaket", std::to_string(c.paket)}, {"Transakcija", c.kind}};
    for (const auto& field : Fields(c.extra)) fields.push_back(field);
    const TOrderScreenReply screen = Screen(cookie, fields);
    ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
    EXPECT_EQ(screen.mode, c.mode);
    EXPECT_EQ(screen.Names(), c.names);
    const std::string id = screen.Response("IdNetNrc");
    EXPECT_EQ(Value("SELECT Transakcija || '/' || Status || '/' || IdNetPaket FROM NETNRC "
                    "WHERE IdNetNrc = " +
                    id),
              c.row_kind + "/0/" + std::to_string(c.paket));
    EXPECT_EQ(screen.Response("IdNetPaket"), std::to_string(c.paket));
    EXPECT_EQ(screen.Response("Transakcija"), c.kind);
    EXPECT_EQ(screen.Response("DmcVltLkp"), "EUR");
    for (const auto& [field, value] : Fields(c.response)) {
      EXPECT_EQ(screen.Response(field), value) << field;
    }
  }
}

TEST_P(OrderEntryScreenTest, TheListsOfANewBuyOrderComeFromTheContractAndTheSecurity) {
  const TOrderScreenReply screen =
      Screen(Ana(), {{"IdNetPaket", "5"}, {"Transakcija", "N"}, {"SfVp", "12"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  // Domestic markets only, no funds.
  EXPECT_EQ(screen.Column("SFVP", "Krt"), "KRKG,PETG");
  EXPECT_EQ(screen.Column("NRCTCJ", "SIF"), "L,p,T");
  EXPECT_EQ(screen.Column("NRCTRM", "SIF"), "D,T");
  EXPECT_EQ(screen.Column("NRCPGJ", "SIF"), "A,m,P");
  EXPECT_EQ(screen.Column("NRCPIR", "SIF"), "D,N");
  EXPECT_EQ(screen.Column("POGOSB", "IdPog"), "3,4");
  // The house's contracts on the market KRKG is quoted on.
  EXPECT_EQ(screen.Column("IDPOGPSR", "IdPog"), "50");
  EXPECT_EQ(screen.Column("RCN", "SfRcn"), "31");
  EXPECT_EQ(screen.Column("VLT", "KRT"), "EUR,JPY,USD");
  EXPECT_EQ(screen.Column("OBVESTILA", "SIF"), "1");
  ExpectGolden("e2e/golden/order_screen_new_buy.txt", screen.mode + "\n" + screen.text);
}

TEST_P(OrderEntryScreenTest, ANewFundPurchaseCarriesTheFundsEntryCommission) {
  const TOrderScreenReply screen =
      Screen(Ana(), {{"IdNetPaket", "5"}, {"Transakcija", "S"}, {"SfVp", "20"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  EXPECT_EQ(screen.Column("SFVPFILT", "Krt"), "TSGROW,TSJPN");
  EXPECT_EQ(screen.Response("PvzPrj"), "1,5");
  ExpectGolden("e2e/golden/order_screen_new_fund_purchase.txt", screen.mode + "\n" + screen.text);
}

// The clerk who entered a package that is not sent yet edits its orders; anyone else, or
// after it was sent, browses them.
TEST_P(OrderEntryScreenTest, AnExistingOrderOpensInEditOnlyForItsClerkBeforeSending) {
  const std::string ana = Ana();
  const std::string novak = Novak();
  struct TCase {
    std::string cookie_of, order, mode, names;
  } cases[] = {
      {"ana", "101", "EDIT", "NETNRC VLT SFVP SFVP2 " + kTrade + " RCN RCN2 OBVESTILA " + kEnd},
      {"novak", "101", "BROWSE", "NETNRC VLT RCN OBVESTILA " + kEnd},
      {"ana", "105", "BROWSE", "NETNRC VLT OBVESTILA " + kEnd},
      {"ana", "104", "BROWSE", "NETNRC VLT RCN OBVESTILA " + kEnd},
      {"ana", "103", "EDIT", "NETNRC NETPAKET OSB VLT SFVP RCN2 " + kEnd},
      {"ana", "108", "BROWSE", "NETNRC POG VLT " + kEnd},
      {"ana", "107", "EDIT", "NETNRC POS VLT SFVP SFVP2 RCN RCN2 " + kEnd},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.cookie_of + " order " + c.order);
    const TOrderScreenReply screen =
        Screen(c.cookie_of == "ana" ? ana : novak, {{"IdNetNrc", c.order}});
    ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
    EXPECT_EQ(screen.mode, c.mode);
    EXPECT_EQ(screen.Names(), c.names);
    EXPECT_EQ(screen.Response("IdNetNrc"), c.order);
  }
  EXPECT_EQ(OrderCount(), "8");
}

TEST_P(OrderEntryScreenTest, AnExistingBuyOrderShowsItsOwnChoices) {
  const TOrderScreenReply screen = Screen(Ana(), {{"IdNetNrc", "101"}, {"IdNetPaket", "5"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  EXPECT_EQ(screen.mode, "EDIT");
  EXPECT_EQ(screen.Column("NETNRC", "IdNetNrc"), "101");
  EXPECT_EQ(screen.Response("Transakcija"), "N");
  EXPECT_EQ(screen.Response("SfVp"), "12");
  EXPECT_EQ(screen.Response("SfRcn"), "R31");
  EXPECT_EQ(screen.Response("IdPogPsr"), "50");
  EXPECT_EQ(screen.Response("NetNrcSfPri"), "A");
  EXPECT_EQ(screen.Response("NetNrcSfPro"), "K");
  EXPECT_EQ(screen.Response("BestExec"), "D");
  EXPECT_EQ(screen.Response("KatOsbComb"), "TRUE");
  EXPECT_EQ(screen.Response("UstrProfil"), "TRUE");
  ExpectGolden("e2e/golden/order_screen_buy_edit.txt", screen.mode + "\n" + screen.text);
  // With the security named in the request the order itself is not sent again.
  const TOrderScreenReply named = Screen(Ana(), {{"IdNetNrc", "101"}, {"SfVp", "13"}});
  EXPECT_FALSE(named.packets.Has("NETNRC"));
  EXPECT_EQ(named.Response("SfVp"), "13");
  EXPECT_EQ(named.Response("KatOsbComb"), "FALSE");
  EXPECT_EQ(named.Response("UstrProfil"), "FALSE");
}

TEST_P(OrderEntryScreenTest, AnExistingFundPurchaseShowsItsAmountsInTheFundsCurrency) {
  const TOrderScreenReply screen = Screen(Ana(), {{"IdNetNrc", "102"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  EXPECT_EQ(screen.Names(), "NETNRC VLT SFVPFILT SFVP2 RCN RCN2 " + kEnd);
  EXPECT_EQ(screen.Response("InvVrdNrc"), "985,22");
  EXPECT_EQ(screen.Response("VltDec"), "2");
  EXPECT_EQ(screen.Response("PvzPrjVrd"), "14,78");
  EXPECT_EQ(screen.Response("SfVPLkpEnota"), "EUR");
  EXPECT_EQ(screen.Response("PvzPrj"), "1,5");
  // A fund in a currency without decimals shows whole amounts.
  db_->Run(
      "UPDATE NETNRC SET SfVP = 21, VrdNrc = 123456, InvVrdNrc = 121035.29 "
      "WHERE IdNetNrc = 102");
  const TOrderScreenReply yen = Screen(Ana(), {{"IdNetNrc", "102"}});
  EXPECT_EQ(yen.Response("InvVrdNrc"), "121.035");
  EXPECT_EQ(yen.Response("VltDec"), "0");
  EXPECT_EQ(yen.Response("SfVPLkpEnota"), "JPY");
}

TEST_P(OrderEntryScreenTest, AnAccountOpeningOpensOnItsPackageOrItsContract) {
  const TOrderScreenReply edit = Screen(Ana(), {{"IdNetNrc", "103"}});
  ASSERT_FALSE(edit.reply.fault) << edit.reply.fault_string;
  EXPECT_EQ(edit.Column("NETPAKET", "IdNetPaket"), "10");
  EXPECT_EQ(edit.Column("OSB", "SfOsb"), "8");
  ExpectGolden("e2e/golden/order_screen_opening_edit.txt", edit.mode + "\n" + edit.text);
  const TOrderScreenReply browse = Screen(Ana(), {{"IdNetNrc", "108"}});
  ASSERT_FALSE(browse.reply.fault) << browse.reply.fault_string;
  EXPECT_EQ(browse.mode, "BROWSE");
  EXPECT_EQ(browse.Column("POG", "IdPog"), "3");
  ExpectGolden("e2e/golden/order_screen_opening_browse.txt", browse.mode + "\n" + browse.text);
}

TEST_P(OrderEntryScreenTest, ABrowsedTransferWithinTheBankShowsItsReceivingClient) {
  const TOrderScreenReply screen = Screen(Ana(), {{"IdNetNrc", "106"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  EXPECT_EQ(screen.mode, "BROWSE");
  EXPECT_EQ(screen.Names(), "NETNRC VLT OSB POGOSB " + kEnd);
  EXPECT_EQ(screen.Column("OSB", "SfOsb"), "8");
  EXPECT_EQ(screen.Column("POGOSB", "IdPog"), "4");
  EXPECT_EQ(screen.Response("SfOsb"), "8");
}

// A transfer to a client of the bank who is not a client of the house yet takes the
// client from the bank's register.
TEST_P(OrderEntryScreenTest, ATransferWithinTheBankImportsItsClientFromTheRegister) {
  const TOrderScreenReply screen =
      Screen(Ana(), {{"IdNetPaket", "5"}, {"Transakcija", "b"}, {"KrtBnk", "5001"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  const std::string person = Value("SELECT SfOsb FROM OSB WHERE KrtBnk = '5001'");
  ASSERT_FALSE(person.empty());
  EXPECT_EQ(Value("SELECT Nzv || ' ' || Ime FROM OSB WHERE SfOsb = " + person), "Zupan Mojca");
  EXPECT_EQ(screen.Response("SfOsb"), person);
  EXPECT_EQ(screen.Response("KrtBnk"), "5001");
  EXPECT_EQ(screen.Names(), "VLT SIFTRANSAKCIJA SFVP KatOsb POGOSB RCN RCN2 " + kEnd);
  ExpectGolden("e2e/golden/order_screen_transfer_import.txt", screen.mode + "\n" + screen.text);
}

struct TRefusalCase {
  std::string name;
  TRequestFields fields;
  std::string message;
};

TEST_P(OrderEntryScreenTest, RefusalsAnswerTheirMessageAndLeaveNoRow) {
  const TRefusalCase cases[] = {
      {"no kind",
       {{"IdNetPaket", "5"}, {"Transakcija", ""}},
       "Potrebno je izbrati vrsto transakcije !"},
      {"no kind field", {{"IdNetPaket", "5"}}, "Potrebno je izbrati vrsto transakcije !"},
      {"package not a number",
       {{"IdNetPaket", "5 OR 1=1"}, {"Transakcija", "N"}},
       "INTERNAL ERROR !"},
      {"no package field", {{"Transakcija", "N"}}, "INTERNAL ERROR !"},
      {"unknown kind", {{"IdNetPaket", "5"}, {"Transakcija", "Z"}}, "INTERNAL ERROR !"},
      {"kind of two letters", {{"IdNetPaket", "5"}, {"Transakcija", "NP"}}, "INTERNAL ERROR !"},
      {"unknown package", {{"IdNetPaket", "999"}, {"Transakcija", "N"}}, "INTERNAL ERROR !"},
      {"unknown order", {{"IdNetNrc", "999"}}, "INTERNAL ERROR !"},
      {"order not a number", {{"IdNetNrc", "101'"}}, "INTERNAL ERROR !"},
      {"consent refused",
       {{"IdNetPaket", "8"}, {"Transakcija", "N"}},
       "Za obstoječo pogodbo ne obstaja izrečno soglasje in naročila ni mogoče vnesti !"},
      {"consent refused, transfer",
       {{"IdNetPaket", "8"}, {"Transakcija", "b"}},
       "Za obstoječo pogodbo ne obstaja izrečno soglasje in naročila ni mogoče vnesti !"},
      // Refused after the new row was written: the call's transaction takes it back.
      {"account opening outside a package",
       {{"IdNetPaket", "0"}, {"Transakcija", "O"}},
       "INTERNAL ERROR !"},
      {"not in the register",
       {{"IdNetPaket", "5"}, {"Transakcija", "b"}, {"KrtBnk", "4040"}},
       "INTERNAL ERROR DADARU->OSB!"},
      {"register key not a number",
       {{"IdNetPaket", "5"}, {"Transakcija", "b"}, {"KrtBnk", "5001' OR '1'='1"}},
       "INTERNAL ERROR DADARU->OSB!"},
  };
  const std::string cookie = Ana();
  const std::string persons = Value("SELECT COUNT(*) FROM OSB");
  for (const TRefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TOrderScreenReply screen = Screen(cookie, c.fields);
    ASSERT_TRUE(screen.reply.fault);
    EXPECT_EQ(screen.reply.fault_string, c.message);
    EXPECT_EQ(OrderCount(), "8");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB"), persons);
  }
  // A request that is no packet.
  const TOrderScreenReply garbage =
      ScreenOf(Branch("GetTransaction", {{"AXMLDPREQUEST", ""}, {"AXMLMPDPRESPONSE", ""}}, cookie));
  EXPECT_EQ(garbage.reply.fault_string, "INTERNAL ERROR !");
  EXPECT_EQ(OrderCount(), "8");
}

// Fund orders and accession statements need no consent to the contract.
TEST_P(OrderEntryScreenTest, FundOrdersPassTheConsentCheck) {
  const std::string cookie = Ana();
  for (const std::string kind : {"S", "s", "X", "I"}) {
    SCOPED_TRACE(kind);
    const TOrderScreenReply screen = Screen(cookie, {{"IdNetPaket", "8"}, {"Transakcija", kind}});
    ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC WHERE IdNetPaket = 8"), "4");
}

TEST_P(OrderEntryScreenTest, WithTheConsentCheckOffEveryOrderMayBeEntered) {
  db_->Run("UPDATE INISET SET Vrednost = 'N' WHERE KLJUC = 'PreverjanjeSoglasja'");
  StartServer(10);
  const TOrderScreenReply screen = Screen(Ana(), {{"IdNetPaket", "8"}, {"Transakcija", "N"}});
  ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
  EXPECT_EQ(screen.mode, "INSERT");
}

// The client without a questionnaire suits nothing; the security's group decides for the
// client with one.
TEST_P(OrderEntryScreenTest, SuitabilityComesFromTheClientsSavedQuestionnaire) {
  const std::string cookie = Ana();
  struct TCase {
    std::string kind, security, expected;
  } cases[] = {{"N", "12", "TRUE"}, {"N", "13", "FALSE"}, {"P", "13", "FALSE"},
               {"N", "", "TRUE"},   {"S", "21", "TRUE"},  {"T", "13", "TRUE"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.kind + c.security);
    const TOrderScreenReply screen =
        Screen(cookie, {{"IdNetPaket", "5"}, {"Transakcija", c.kind}, {"SfVp", c.security}});
    ASSERT_FALSE(screen.reply.fault) << screen.reply.fault_string;
    EXPECT_EQ(screen.Response("UstrProfil"), c.expected);
  }
  db_->Run("UPDATE OSB SET ID_VPRASALNIK = NULL WHERE SfOsb = 7");
  EXPECT_EQ(Screen(cookie, {{"IdNetPaket", "5"}, {"Transakcija", "N"}, {"SfVp", "12"}})
                .Response("UstrProfil"),
            "FALSE");
}

// KatOsbComb: a categorisation for the instrument class, for all contracts or for the
// package's; a general one does not count.
TEST_P(OrderEntryScreenTest, KatOsbCombTellsWhetherTheClientIsCategorisedForTheInstrument) {
  const std::string cookie = Ana();
  auto comb = [&](const std::string& security) {
    return Screen(cookie, {{"IdNetPaket", "5"}, {"Transakcija", "N"}, {"SfVp", security}})
        .Response("KatOsbComb");
  };
  EXPECT_EQ(comb("12"), "TRUE");
  EXPECT_EQ(comb("13"), "FALSE");
  db_->Run(
      "INSERT INTO KATOSB (KATOSBID, SFOSB, IDPOG, SFCFI, SFPRO, SFPRI, DANOD) VALUES "
      "(2, 7, 3, 'DB', 'K', 'A', '2026-01-01 00:00:00'), "
      "(3, 7, NULL, NULL, 'K', 'A', '2026-01-01 00:00:00')");
  EXPECT_EQ(comb("13"), "TRUE");
  db_->Run("DELETE FROM KATOSB WHERE KATOSBID IN (1, 2)");
  EXPECT_EQ(comb("12"), "FALSE");
}

// The screen writes no START line: only the request and the end of the call.
TEST_P(OrderEntryScreenTest, TheScreenLogsTheRequestAndTheEndWithoutAStartLine) {
  const std::string cookie = Ana();
  const std::string lines = WithoutTimes(DebugLogOf([&] {
    Screen(cookie, {{"IdNetNrc", "101"}});
  }));
  EXPECT_EQ(lines,
            "USR=ana: TZORPoslovalnica.GetTransaction: SOAP Request received\r\n"
            "USR=ana: TZORPoslovalnica.GetTransaction: END\r\n");
}

INSTANTIATE_TEST_SUITE_P(Drivers, OrderEntryScreenTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
