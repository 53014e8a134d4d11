// Money accounts of packages: the payment reference rules, accounts added, saved,
// refused, listed and offered, and transferred to the contract all or nothing; on both
// drivers.
#include "orders/netrcn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/persons_accounts_fixture.h"

namespace zoras {
namespace {

// ---- Payment reference

TEST(CheckReferenceTest, ValidReferences) {
  // Each pair is a model (Mdl) and a reference (Skl) that CheckReference must accept.
  struct Case {
    const char* mdl;
    const char* skl;
  } cases[] = {
      {"", ""},
      {"99", ""},
      {"00", "1"},
      {"00", "123-456-7890"},  // no control digits under 00
      {"11", "1236-4561"},     // 123 -> 6, 456 -> 1
      {"11", "0-0"},           // a one-digit group has the control digit 0
      {"05", "1236"},
      {"12", "1234567890125"},  // 13 digits allowed in the first part under 12
      {"01", "12-3-6"},         // the three parts joined: 1236
      {"02", "9-1236-4561"},    // the first part carries no control digit
      {"03", "1236-4561-0"},
      {"09", "12-36"},  // the first two joined
      {"18", "1236-4561"},
      {"28", "1236-4561"},
      {"55", "1236"},
      {"21", "123"},  // another model: the first part, no control digit
      {"01", "000000000000-0-0"},
  };
  for (const Case& c : cases) {
    // CheckReference is static: it needs no module or database and returns the verdict with its
    // text.
    const TReferenceCheck check = TNETRCNBODM::CheckReference(c.mdl, c.skl);
    EXPECT_TRUE(check.valid) << c.mdl << " " << c.skl << ": " << check.error;
    // A valid reference always comes with an empty error text.
    EXPECT_EQ(check.error, "");
  }
}

TEST(CheckReferenceTest, InvalidReferencesAndTheirTexts) {
  // Prefix shared by the hyphen-rule messages.
  const std::string hyphen = "Napačen sklic. ";
  struct Case {
    const char* mdl;
    const char* skl;
    std::string error;
  } cases[] = {
      {"00", "", "Napaka prazen Sklic."},
      {"11", "", "Napaka prazen Sklic."},
      {"", "1236", "Napačen Modul v Sklicni številki."},
      {"1", "1236", "Napačen Modul v Sklicni številki."},
      {"011", "1236", "Napačen Modul v Sklicni številki."},
      {"A1", "1236", "Napačen Modul v Sklicni številki."},
      {"00", "12345678901234567890123",
       "Napačen sklic. Sklic je predolg. Dolžina je 23 pri dovoljeni dolžini do 20 znakov."},
      {"00", "12 34", "Napačen sklic. Dovoljene so le številke in vezaj."},
      {"00", "12/34", "Napačen sklic. Dovoljene so le številke in vezaj."},
      {"00", "-1234", hyphen + "Na prvem ali zadnjem mestu ne sme biti vezaja."},
      {"00", "1234-", hyphen + "Na prvem ali zadnjem mestu ne sme biti vezaja."},
      {"00", "12--34", hyphen + "Dva vezaja skupaj nista dovoljena."},
      {"00", "1-2-3-4", hyphen + "Dovoljeni so največ trije sklopi."},
      {"00", "1234567890123",
       "Napačen sklic. Eden od sklopov sklica je predolg. (Dolžina Sklopa <=12 oz. <=13 pri "
       "Modulu 12)."},
      {"12", "1-1234567890123",
       "Napačen sklic. Eden od sklopov sklica je predolg. (Dolžina Sklopa <=12 oz. <=13 pri "
       "Modulu 12)."},
      {"01", "12-3", "Napačen sklic. Potrebni so vsi trije sklopi v sklicu."},
      {"11", "1236", "Napačen sklic. Potrebna sta vsaj dva sklopa v sklicu."},
      {"12", "1236-0", "Napačen sklic. Dovoljen je le en sklov v sklicu."},
      {"99", "1", "Napačen sklic. Sklic mora biti prazen."},
      {"11", "1230-4561", "Napaka. Napačna kontrolna številka v sklicu."},
      {"11", "1236-4560", "Napaka. Napačna kontrolna številka v sklicu."},
      {"01", "12-3-5", "Napaka. Napačna kontrolna številka v sklicu."},
      {"05", "1235", "Napaka. Napačna kontrolna številka v sklicu."},
  };
  for (const Case& c : cases) {
    const TReferenceCheck check = TNETRCNBODM::CheckReference(c.mdl, c.skl);
    EXPECT_FALSE(check.valid) << c.mdl << " " << c.skl;
    EXPECT_EQ(check.error, c.error) << c.mdl << " " << c.skl;
  }
}

// ---- The module

class NetRcnTest : public PersonsAccountsTest {
 protected:
  void SetUp() override {
    PersonsAccountsTest::SetUp();
    if (IsSkipped()) return;
    rcn_ = TBODM::CreateOnConnection<TNETRCNBODM>(*dm_);
  }
  void TearDown() override {
    rcn_.reset();
    PersonsAccountsTest::TearDown();
  }
  // An account request for package `paket`.
  static std::string Account(const std::string& paket, const std::string& rcn,
                             const std::string& mdl = "", const std::string& skl = "",
                             const std::string& rcn_poo = "") {
    return Request({{"IdNetPaket", paket},
                    {"Rcn", rcn},
                    {"SfOsbBnk", "9"},
                    {"Mdl", mdl},
                    {"Skl", skl},
                    {"RcnPoo", rcn_poo}});
  }
  // The package accounts as "IdNetRcn:IBAN:Rcn:Prenos:SfRcn", by key.
  std::string Accounts() {
    return Column(
        "SELECT IdNetRcn || ':' || COALESCE(IBAN, '-') || ':' || COALESCE(Rcn, '-') || ':' || "
        "COALESCE(Prenos, '-') || ':' || COALESCE(CAST(SfRcn AS VARCHAR(20)), '-') "
        "FROM NETRCN ORDER BY IdNetRcn");
  }

  std::unique_ptr<TNETRCNBODM> rcn_;
};

// Runs every TEST_P of this fixture against SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Drivers, NetRcnTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(NetRcnTest, AddNetRcnSplitsTheIbanAndDefaultsTheOwner) {
  // The entered number is split: its first four characters go to IBAN and the rest to Rcn.
  EXPECT_EQ(rcn_->AddNetRcn(Account("1", "SI56020100012345678", "11", "1236-4561")), 1);
  // An owner kind "D" is kept as given; the first account, sent with none, is stored as "N".
  EXPECT_EQ(rcn_->AddNetRcn(Account("1", "SI56101000000000000", "", "", "D")), 2);
  EXPECT_EQ(Accounts(), "1:SI56:020100012345678:-:-,2:SI56:101000000000000:-:-");
  EXPECT_EQ(Column("SELECT RcnPoo FROM NETRCN ORDER BY IdNetRcn"), "N,D");
  EXPECT_EQ(Column("SELECT Mdl || '/' || Skl || '/' || SfOsbBnk FROM NETRCN WHERE IdNetRcn = 1"),
            "11/1236-4561/9");
  EXPECT_EQ(Value("SELECT ID FROM GENID WHERE GenName = 'NETRCN.IDNETRCN'"), "2");
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ NETRCN 1", "+ NETRCN 2"}));
  // After an add, the current row is the account just added.
  EXPECT_EQ(Text(rcn_->CurrentNetRcn(), "IdNetRcn"), "2");
}

TEST_P(NetRcnTest, AddNetRcnRefusesAndWritesNothing) {
  ASSERT_EQ(rcn_->AddNetRcn(Account("1", "SI56020100012345678")), 1);
  struct Case {
    std::string request;
    std::string message;
  } cases[] = {
      {Account("1", "SI56101000000000000", "11", "1230-4561"),
       "Napaka. Napačna kontrolna številka v sklicu."},
      {Account("1", "SI56101000000000000", "00", ""), "Napaka prazen Sklic."},
      {Account("1", "SI56" + std::string(41, '1')),
       "Vrednost polja Rcn je predolga (največ 40 znakov)."},
      {Account("x", "SI56101000000000000"), "'x' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal([&] { rcn_->AddNetRcn(c.request); }), c.message);
  }
  // None of the refused adds wrote a row or a trail entry.
  EXPECT_EQ(Accounts(), "1:SI56:020100012345678:-:-");
  EXPECT_EQ(Trail().size(), 1u);
  // Another package may have the same number.
  EXPECT_EQ(rcn_->AddNetRcn(Account("2", "SI56020100012345678")), 2);
}

TEST_P(NetRcnTest, AccountNumberEnteredInFullAgainIsRecognisedAsPresent) {
  ASSERT_EQ(rcn_->AddNetRcn(Account("1", "SI56020100012345678")), 1);
  // The number is compared without its IBAN characters, as it is stored; the same account
  // under other IBAN characters is the same account.
  for (const char* entered : {"SI56020100012345678", "XX00020100012345678"}) {
    // The message repeats the number as it was entered, IBAN characters included.
    EXPECT_EQ(Refusal([&] { rcn_->AddNetRcn(Account("1", entered)); }),
              "Račun " + std::string(entered) + " že obstaja.");
  }
  EXPECT_EQ(Count("NETRCN"), 1);
}

// Package 1 gets two accounts, keys 1 and 2.
TEST_P(NetRcnTest, SaveNetRcnCopiesSplitsAndCannotBringInANumberThePackageHas) {
  ASSERT_EQ(rcn_->AddNetRcn(Account("1", "SI56020100012345678")), 1);
  ASSERT_EQ(rcn_->AddNetRcn(Account("1", "SI56101000000000000")), 2);
  // Its own number again, with a reference.
  EXPECT_EQ(rcn_->SaveNetRcn(Request({{"IdNetRcn", "1"},
                                      {"Rcn", "SI56020100012345678"},
                                      {"Mdl", "11"},
                                      {"Skl", "1236-4561"}})),
            1);
  // A field not sent, RcnPoo, keeps its stored value "N".
  EXPECT_EQ(Column("SELECT Mdl || '/' || Skl || '/' || RcnPoo FROM NETRCN WHERE IdNetRcn = 1"),
            "11/1236-4561/N");
  // A new number is split again; a field not sent stays.
  EXPECT_EQ(rcn_->SaveNetRcn(Request({{"IdNetRcn", "1"}, {"Rcn", "DE44500105175407324931"}})), 1);
  EXPECT_EQ(Accounts(), "1:DE44:500105175407324931:-:-,2:SI56:101000000000000:-:-");
  EXPECT_EQ(Value("SELECT Skl FROM NETRCN WHERE IdNetRcn = 1"), "1236-4561");

  struct Case {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string message;
  } cases[] = {
      {{{"IdNetRcn", "1"}, {"Rcn", "SI56101000000000000"}},
       "Račun SI56101000000000000 že obstaja."},
      {{{"IdNetRcn", "1"}, {"Skl", "1236-4560"}}, "Napaka. Napačna kontrolna številka v sklicu."},
      {{{"IdNetRcn", "7"}, {"Mdl", "99"}}, "INTERNAL ERROR !"},
      {{{"IdNetRcn", "eins"}, {"Mdl", "99"}}, "INTERNAL ERROR !"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Refusal([&] { rcn_->SaveNetRcn(Request(c.fields)); }), c.message);
  EXPECT_EQ(Accounts(), "1:DE44:500105175407324931:-:-,2:SI56:101000000000000:-:-");
  // An empty request and a packet whose IdNetRcn carries no value return 0 without writing.
  EXPECT_EQ(rcn_->SaveNetRcn(""), 0);
  EXPECT_EQ(rcn_->SaveNetRcn(NewTextPacket({"IdNetRcn"}, "")), 0);
  // Only the two successful saves added "^" entries; the refused ones wrote nothing.
  EXPECT_EQ(Trail(),
            (std::vector<std::string>{"+ NETRCN 1", "+ NETRCN 2", "^ NETRCN 1", "^ NETRCN 1"}));
}

TEST_P(NetRcnTest, DeleteAndLocate) {
  ASSERT_EQ(rcn_->AddNetRcn(Account("1", "SI56020100012345678")), 1);
  ASSERT_EQ(rcn_->AddNetRcn(Account("1", "SI56101000000000000")), 2);
  Run("UPDATE NETRCN SET SfRcn = 50 WHERE IdNetRcn = 2");
  // The search compares with Rcn as stored, without IBAN characters, so the full entered number is
  // not found.
  EXPECT_TRUE(rcn_->LocateNetRcnByRcn("101000000000000", "1"));
  EXPECT_EQ(Text(rcn_->CurrentNetRcn(), "IdNetRcn"), "2");
  EXPECT_FALSE(rcn_->LocateNetRcnByRcn("SI56101000000000000", "1"));
  // A non-numeric package finds nothing rather than refusing.
  EXPECT_FALSE(rcn_->LocateNetRcnByRcn("101000000000000", "x"));
  // Package 1's first account is key 1; package 2 has none.
  EXPECT_TRUE(rcn_->LocateFirstNetRcn(1));
  EXPECT_EQ(Text(rcn_->CurrentNetRcn(), "IdNetRcn"), "1");
  EXPECT_FALSE(rcn_->LocateFirstNetRcn(2));
  // Finds the package account linked to contract account 50, which is account 2.
  EXPECT_TRUE(rcn_->LocateNetRcnBySfRcn(1, 50));
  EXPECT_EQ(Text(rcn_->CurrentNetRcn(), "IdNetRcn"), "2");
  // SfRcn 50 belongs to package 1, so package 2 does not find it.
  EXPECT_FALSE(rcn_->LocateNetRcnBySfRcn(2, 50));

  EXPECT_TRUE(rcn_->DeleteNetRcn(1));
  EXPECT_FALSE(rcn_->DeleteNetRcn(1));
  EXPECT_EQ(Count("NETRCN"), 1);
  EXPECT_EQ(Trail().back(), "- NETRCN 1");
}

// ---- Lists

TEST_P(NetRcnTest, PackageAccountPacketsNameTheBankKindAndOwner) {
  // Five accounts: four on package 1 with different kinds, banks, marks and owners, one on package
  // 2.
  Run("INSERT INTO NETRCN (IdNetRcn, IdNetPaket, SfRcv, Rcn, IBAN, SfOsbBnk, Prenos, Mdl, Skl, "
      "SfRcn, RcnPoo) VALUES "
      "(1, 1, 'Q', '0201', 'SI56', 9, 'D', '00', '1', 50, 'N'), "
      "(2, 1, NULL, '0202', 'SI56', 77, NULL, NULL, NULL, NULL, 'D'), "
      "(3, 1, 'Z', '0203', 'SI56', NULL, '', NULL, NULL, NULL, 'N'), "
      "(4, 1, NULL, '0204', 'SI56', NULL, 'N', NULL, NULL, NULL, NULL), "
      "(5, 2, NULL, '0205', 'SI56', NULL, NULL, NULL, NULL, NULL, 'N')");
  // An empty mark lists every account of the package.
  const std::string all = rcn_->GetPaketRcns(1, "");
  EXPECT_EQ(FieldNames(all),
            (std::vector<std::string>{"IdNetRcn", "SfRcv", "Rcn", "SfOsbBnk", "Prenos", "SfRcvLKP",
                                      "SfOsbBnkLKP", "Skl", "IdNetPaket", "Mdl", "SfRcn", "RcnPoo",
                                      "RcnPooLkp", "IBAN"}));
  EXPECT_EQ(Fields(all, "IdNetRcn"), "1,2,3,4");
  // Only account 1's kind has its own text; the other three, with no kind or kind "Z", share one.
  EXPECT_EQ(Fields(all, "SfRcvLKP"),
            "Prenesen račun,TRANSAKCIJSKI RAČUN,TRANSAKCIJSKI RAČUN,TRANSAKCIJSKI RAČUN");
  // Bank 77 is not a known person, so its name is null like that of the accounts without a bank.
  EXPECT_EQ(Fields(all, "SfOsbBnkLKP"), "Banka Koper d.d. ,<null>,<null>,<null>");
  // Owner "D" gets one text; "N" and NULL both get the client text.
  EXPECT_EQ(Fields(all, "RcnPooLkp"), "Komitent,Poobl. oseba,Komitent,Komitent");

  struct Case {
    const char* prenos;
    const char* expected;
  } cases[] = {
      {"D", "1"},
      {"N", "2,3,4"},  // see UntransferredListingFindsAccountsNeverMarked
      {"X", ""},
      {"' OR '1'='1", "1,2,3,4"},  // no one-character mark: every account
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fields(rcn_->GetPaketRcns(1, c.prenos), "IdNetRcn"), c.expected) << c.prenos;
  }
  // Package 0 gives an empty string, not an empty packet.
  EXPECT_EQ(rcn_->GetPaketRcns(0, ""), "");

  const std::string one = rcn_->GetNetRcn(1);
  // Same fields as the list, with Mdl before Skl and IdNetPaket after it.
  EXPECT_EQ(FieldNames(one),
            (std::vector<std::string>{"IdNetRcn", "SfRcv", "Rcn", "SfOsbBnk", "Prenos", "SfRcvLKP",
                                      "SfOsbBnkLKP", "Mdl", "Skl", "IdNetPaket", "SfRcn", "RcnPoo",
                                      "RcnPooLkp", "IBAN"}));
  EXPECT_EQ(rcn_->GetNetRcn(9), "");

  // Lists only accounts with owner "D", with fewer fields.
  const std::string poo = rcn_->GetPaketPooRcns(1);
  EXPECT_EQ(FieldNames(poo), (std::vector<std::string>{"IdNetRcn", "Rcn", "SfOsbBnk", "SfOsbBnkLKP",
                                                       "SfRcv", "SfRcvLKP", "IBAN"}));
  EXPECT_EQ(Fields(poo, "IdNetRcn") + "/" + Fields(poo, "SfRcvLKP"), "2/TRANSAKCIJSKI RAČUN");
  EXPECT_EQ(rcn_->GetPaketPooRcns(0), "");
  // Package 2's only account has owner "N", so nothing is listed.
  EXPECT_EQ(rcn_->GetPaketPooRcns(2), "");
}

TEST_P(NetRcnTest, UntransferredListingFindsAccountsNeverMarked) {
  // The server never writes "N": an account waits for its transfer unmarked.
  Run("INSERT INTO NETRCN (IdNetRcn, IdNetPaket, Rcn, Prenos, RcnPoo) VALUES "
      "(1, 1, '0201', NULL, 'N'), (2, 1, '0202', '', 'N'), (3, 1, '0203', 'N', 'N'), "
      "(4, 1, '0204', 'D', 'N')");
  // Listing "N" catches NULL, empty and "N"; only the account marked "D" is left out.
  EXPECT_EQ(Fields(rcn_->GetPaketRcns(1, "N"), "IdNetRcn"), "1,2,3");
  // Sets the generator past the inserted rows, so the next key is 5.
  Run("INSERT INTO GENID (GENNAME, ID) VALUES ('NETRCN.IDNETRCN', 4)");
  ASSERT_EQ(rcn_->AddNetRcn(Account("1", "SI56020100012345678")), 5);
  // An account added through the module carries no mark and is listed as untransferred.
  EXPECT_EQ(Fields(rcn_->GetPaketRcns(1, "N"), "IdNetRcn"), "1,2,3,5");
}

TEST_P(NetRcnTest, AccountChoicesListThePackageFirstAndTheContractDefaultLast) {
  // Account 2 is already linked to contract account 60, so it is not offered; accounts 1 and 3,
  // any owner, are.
  Run("INSERT INTO NETRCN (IdNetRcn, IdNetPaket, Rcn, SfOsbBnk, SfRcn, RcnPoo) VALUES "
      "(1, 1, '0201', 9, NULL, 'N'), (2, 1, '0202', NULL, 60, 'N'), (3, 1, '0203', NULL, NULL, "
      "'D')");
  Run("INSERT INTO RCN (SfRcn, IdPog, Rcn, SfRcv, Akt) VALUES (50, 3, '7777', 'Q', 'D'), "
      "(51, 3, '8888', 'Q', 'N')");
  // Contract 3's default account is 50, which is active.
  Run("UPDATE POG SET SfRcn = 50 WHERE IdPog = 3");
  struct Case {
    const char* paket;
    const char* pog;
    const char* uids;
    int64_t rows;
  } cases[] = {
      {"1", "-1", "N3,N1", 2}, {"1", "", "N3,N1", 2}, {"1", "3", "N3,N1,R50", 3},
      {"", "3", "", 0},        {"x", "3", "R50", 1},  {"4", "3", "R50", 1},
  };
  for (const Case& c : cases) {
    const TAccountChoices choices = rcn_->GetAccountChoices(c.paket, c.pog);
    EXPECT_EQ(Fields(choices.packet, "UIDRCN"), c.uids) << c.paket << "/" << c.pog;
    // rows counts the offered accounts.
    EXPECT_EQ(choices.rows, c.rows);
  }
  const std::string packet = rcn_->GetAccountChoices("1", "3").packet;
  EXPECT_EQ(FieldNames(packet),
            (std::vector<std::string>{"SfRcn", "IdNetRcn", "SfRcv", "Rcn", "SfOsbBnk", "SfRcvLKP",
                                      "SfOsbBnkLKP", "Skl", "Mdl", "UIDRCN"}));
  // The package rows carry SfRcn 0 and the contract row IdNetRcn 0, so every row has both keys
  // set.
  EXPECT_EQ(Fields(packet, "SfRcn") + "/" + Fields(packet, "IdNetRcn"), "0,0,50/3,1,0");
  EXPECT_EQ(Fields(packet, "SfOsbBnkLKP"), "<null>,Banka Koper d.d. ,<null>");
  // A contract default account that is no longer active is not offered.
  Run("UPDATE POG SET SfRcn = 51 WHERE IdPog = 3");
  // Account 51 is not active ("N"), so the contract part drops out.
  EXPECT_EQ(Fields(rcn_->GetAccountChoices("1", "3").packet, "UIDRCN"), "N3,N1");
}

TEST_P(NetRcnTest, PacketsAreTheSameOnBothDrivers) {
  // Account 1 has a reference and a bank, account 2 is an owner "D" account without either.
  Run("INSERT INTO NETRCN (IdNetRcn, IdNetPaket, SfRcv, Rcn, IBAN, SfOsbBnk, Mdl, Skl, RcnPoo) "
      "VALUES (1, 1, 'Q', '0201', 'SI56', 9, '11', '1236-4561', 'N'), "
      "(2, 1, NULL, '0202', 'SI56', NULL, NULL, NULL, 'D')");
  Run("INSERT INTO RCN (SfRcn, IdPog, Rcn, SfRcv, SfOsbBnk, Akt) VALUES (50, 3, '7777', 'Q', 9, "
      "'D')");
  Run("UPDATE POG SET SfRcn = 50 WHERE IdPog = 3");
  ExpectSameOnBothDrivers("one", rcn_->GetNetRcn(1));
  ExpectSameOnBothDrivers("list", rcn_->GetPaketRcns(1, ""));
  ExpectSameOnBothDrivers("attorney", rcn_->GetPaketPooRcns(1));
  ExpectSameOnBothDrivers("choices", rcn_->GetAccountChoices("1", "3").packet);
}

TEST_P(NetRcnTest, DefaultAccountIsAClientAccountOfThePackage) {
  // Accounts 2 and 3 are client accounts of package 1 (owner "N" or NULL); 1 has owner "D"; 4
  // belongs to package 2.
  Run("INSERT INTO NETRCN (IdNetRcn, IdNetPaket, Rcn, RcnPoo) VALUES "
      "(1, 1, '0201', 'D'), (2, 1, '0202', 'N'), (3, 1, '0203', NULL), (4, 2, '0204', 'N')");
  struct Case {
    int64_t paket, id;
    const char* expected;
  } cases[] = {{1, 3, "3"}, {1, 2, "2"}, {1, 1, "2"}, {1, 4, "2"},
               {1, 0, "2"}, {2, 0, "4"}, {4, 0, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(rcn_->GetDefaultNetRcn(c.paket, c.id), c.expected) << c.paket << "/" << c.id;
  }
}

// ---- Transfer to the contract

TEST_P(NetRcnTest, TransferAddsOrUpdatesContractAccountsAndMakesTheLastTheDefault) {
  // With the RCN counter at 100, the first new contract account gets key 101.
  Run("UPDATE ID SET SfRcn = 100");
  // Contract account 50 has the same number as package account 2, but no IBAN, kind "T" and is
  // inactive.
  Run("INSERT INTO RCN (SfRcn, IdPog, SfOsb, Rcn, IBAN, SfRcv, Akt) VALUES "
      "(50, 3, 7, '101000000000000', NULL, 'T', 'N')");
  ASSERT_EQ(rcn_->AddNetRcn(Account("1", "SI56020100012345678", "11", "1236-4561")), 1);
  ASSERT_EQ(rcn_->AddNetRcn(Account("1", "SI56101000000000000")), 2);
  ASSERT_EQ(rcn_->AddNetRcn(Account("2", "SI56030000000000001")), 3);
  Run("DELETE FROM ACT");
  // Only package 1's accounts are transferred; account 3 belongs to package 2.
  rcn_->TransferPaketRcns("1");
  // Both accounts are marked "D" and linked: account 1 to the new 101, account 2 to the existing
  // 50.
  EXPECT_EQ(Accounts(),
            "1:SI56:020100012345678:D:101,2:SI56:101000000000000:D:50,"
            "3:SI56:030000000000001:-:-");
  // Account 50 is updated, not duplicated: it takes the IBAN, kind "Q", bank 9 and is active
  // again; 101 carries the model and reference.
  EXPECT_EQ(Column("SELECT SfRcn || ':' || IdPog || ':' || SfOsb || ':' || SfOsbBnk || ':' || "
                   "Rcn || ':' || IBAN || ':' || SfRcv || ':' || Akt || ':' || "
                   "COALESCE(Mdl, '') || ':' || COALESCE(Skl, '') FROM RCN ORDER BY SfRcn"),
            "50:3:7:9:101000000000000:SI56:Q:D::,101:3:7:9:020100012345678:SI56:Q:D:11:1236-4561");
  // The last account transferred is the contract's default account.
  EXPECT_EQ(Value("SELECT SfRcn FROM POG WHERE IdPog = 3"), "50");
  // Per account: add or update the contract account, set the contract default, then mark the
  // package account.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ RCN 101", "^ POG 3", "^ NETRCN 1", "^ RCN 50",
                                               "^ POG 3", "^ NETRCN 2"}));
  // Again: nothing left to transfer.
  rcn_->TransferPaketRcns("1");
  // A second run finds only accounts marked "D" and writes nothing.
  EXPECT_EQ(Trail().size(), 6u);
  EXPECT_EQ(Count("RCN"), 2);
}

TEST_P(NetRcnTest, TransferTakesAccountsMarkedUntransferred) {
  Run("UPDATE ID SET SfRcn = 100");
  Run("INSERT INTO NETRCN (IdNetRcn, IdNetPaket, Rcn, IBAN, Prenos, RcnPoo) VALUES "
      "(1, 1, '0201', 'SI56', 'N', 'N'), (2, 1, '0202', 'SI56', '', 'N'), "
      "(3, 1, '0203', 'SI56', 'D', 'N')");
  rcn_->TransferPaketRcns("1");
  // Marks "N" and empty are transferred and get keys 101 and 102; the account already marked "D"
  // is skipped and stays unlinked.
  EXPECT_EQ(Accounts(), "1:SI56:0201:D:101,2:SI56:0202:D:102,3:SI56:0203:D:-");
}

TEST_P(NetRcnTest, TransferRefusesAMissingPackageOrContract) {
  // Package 5 exists only through this account.
  Run("INSERT INTO NETRCN (IdNetRcn, IdNetPaket, Rcn, RcnPoo) VALUES (1, 5, '0201', 'N')");
  struct Case {
    const char* paket;
    const char* message;
  } cases[] = {{"77", "INTERNAL ERROR! IdNetPaket not found."},
               {"", "INTERNAL ERROR! IdNetPaket not found."},
               {"4", "INTERNAL ERROR! IdPog not found."},
               {"5", "INTERNAL ERROR !"}};
  for (const Case& c : cases) {
    EXPECT_EQ(
        Refusal([&] { RunInTransaction(dm_->dbZor(), [&] { rcn_->TransferPaketRcns(c.paket); }); }),
        c.message)
        << c.paket;
  }
  EXPECT_EQ(Count("RCN"), 0);
  // IBAN is NULL for this inserted row; nothing was written by any refused transfer.
  EXPECT_EQ(Accounts(), "1:-:0201:-:-");
}

TEST_P(NetRcnTest, TransferFailingLateLeavesNothingBehind) {
  Run("INSERT INTO NETRCN (IdNetRcn, IdNetPaket, Rcn, IBAN, RcnPoo) VALUES "
      "(1, 1, '0201', 'SI56', 'N'), (2, 1, '0202', 'SI56', 'N')");
  // The package account's mark is the last write of each account.
  auto connection = FaultyConnection("UPDATE NETRCN");
  // A module on the faulty connection, so only this transfer meets the failing mark.
  auto rcn = TBODM::CreateOnConnection<TNETRCNBODM>(*connection);
  EXPECT_THROW(RunInTransaction(connection->dbZor(), [&] { rcn->TransferPaketRcns("1"); }),
               EDatabaseError);
  // The contract account and the contract default written before the failing mark are rolled back,
  // and so are their trail entries.
  EXPECT_EQ(Count("RCN"), 0);
  EXPECT_EQ(Value("SELECT SfRcn FROM POG WHERE IdPog = 3"), "<null>");
  EXPECT_EQ(Accounts(), "1:SI56:0201:-:-,2:SI56:0202:-:-");
  EXPECT_TRUE(Trail().empty());
}

TEST_P(NetRcnTest, TransferRefusingAStoredInvalidReferenceLeavesNothingBehind) {
  // A reference stored by another part of the back office is checked again on the mark.
  Run("INSERT INTO NETRCN (IdNetRcn, IdNetPaket, Rcn, IBAN, Mdl, Skl, RcnPoo) VALUES "
      "(1, 1, '0201', 'SI56', '11', '1230-4561', 'N')");
  // The refusal undoes everything written before the check, so no contract account remains.
  EXPECT_EQ(Refusal([&] { RunInTransaction(dm_->dbZor(), [&] { rcn_->TransferPaketRcns("1"); }); }),
            "Napaka. Napačna kontrolna številka v sklicu.");
  EXPECT_EQ(Count("RCN"), 0);
  EXPECT_EQ(Accounts(), "1:SI56:0201:-:-");
}

}  // namespace
}  // namespace zoras
