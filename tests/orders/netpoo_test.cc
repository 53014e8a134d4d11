// Authorised persons of packages and contracts: added, refused, listed with the person's
// display fields, printed, and transferred to the contract all or nothing; on both
// drivers.
#include "orders/netpoo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/persons_accounts_fixture.h"

namespace zoras {
namespace {

constexpr const char* kAlreadyEntered = "Pooblaščena oseba je že vnešena.";

// Fixture for the authorised-person module: each test gets a module created on the base fixture's
// data module, and every TEST_P runs once per driver.
class NetPooTest : public PersonsAccountsTest {
 protected:
  void SetUp() override {
    PersonsAccountsTest::SetUp();
    // A skipped test never reaches its body, so the module is created only for tests that run and
    // poo_ stays null otherwise.
    if (IsSkipped()) return;
    poo_ = TBODM::CreateOnConnection<TNETPOOBODM>(*dm_);
  }
  void TearDown() override {
    // Released before the base teardown, so the module does not outlive the data module it was
    // created on.
    poo_.reset();
    PersonsAccountsTest::TearDown();
  }
  // The package persons as "IdNetPoo:SfOsb:IdPog:IdPoo", by key.
  std::string PackageRows() {
    // Ordering by key keeps the string the same on both drivers, whatever order each returns rows
    // in.
    TMemTable rows =
        dm_->dbZor().Query("SELECT IdNetPoo, SfOsb, IdPog, IdPoo FROM NETPOO ORDER BY IdNetPoo");
    std::string out;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      if (!out.empty()) out += ",";
      for (size_t i = 0; i < 4; ++i) {
        // A NULL column prints as "-", so a row not yet transferred reads "1:8:-:-" (no IdPog, no
        // IdPoo) and a transferred one reads like "1:8:3:101".
        out += (i > 0 ? ":" : "") + (rows.Field(i).IsNull() ? "-" : rows.Field(i).AsString());
      }
    }
    return out;
  }

  std::unique_ptr<TNETPOOBODM> poo_;
};

// Runs every TEST_P of this fixture against SQLite and PostgreSQL; DriverTestName names the two
// instances.
INSTANTIATE_TEST_SUITE_P(Drivers, NetPooTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// ---- Adding, finding, deleting

TEST_P(NetPooTest, AddNetPooStoresTheRowWithTheNextGeneratorKeyAndTrailsIt) {
  // Keys come from the NETPOO.IDNETPOO generator, 1 then 2; a new row has no contract or contract
  // person yet, as PackageRows shows.
  EXPECT_EQ(poo_->AddNetPoo("1", "8", "P"), 1);
  EXPECT_EQ(poo_->AddNetPoo("1", "6", "Z"), 2);
  EXPECT_EQ(PackageRows(), "1:8:-:-,2:6:-:-");
  EXPECT_EQ(Column("SELECT SfSpo FROM NETPOO ORDER BY IdNetPoo"), "P,Z");
  EXPECT_EQ(Value("SELECT ID FROM GENID WHERE GenName = 'NETPOO.IDNETPOO'"), "2");
  // Each insert leaves one trail entry of the form "+ table key".
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ NETPOO 1", "+ NETPOO 2"}));
  EXPECT_TRUE(poo_->LocateNetPoo(2));
  // Key 3 was never issued, so nothing is found.
  EXPECT_FALSE(poo_->LocateNetPoo(3));
}

// Each case has exactly one bad argument: empty, zero, non-numeric ("eins", "8x") or fractional
// ("1.5") for package or person, or an empty kind.
TEST_P(NetPooTest, AddNetPooWithAMissingArgumentWritesNothing) {
  struct Case {
    const char* paket;
    const char* sf_osb;
    const char* sf_spo;
  } cases[] = {{"", "8", "P"},  {"0", "8", "P"},  {"eins", "8", "P"}, {"1", "", "P"},
               {"1", "0", "P"}, {"1", "8x", "P"}, {"1", "8", ""},     {"1.5", "8", "P"}};
  for (const Case& c : cases) {
    EXPECT_EQ(poo_->AddNetPoo(c.paket, c.sf_osb, c.sf_spo), 0)
        << c.paket << "/" << c.sf_osb << "/" << c.sf_spo;
  }
  // A refused add writes no row and no trail entry.
  EXPECT_EQ(Count("NETPOO"), 0);
  EXPECT_TRUE(Trail().empty());
}

TEST_P(NetPooTest, AddNetPooRefusesAPersonThePackageOrItsContractHasAlready) {
  ASSERT_EQ(poo_->AddNetPoo("1", "8", "P"), 1);
  // Once per package: the same person may go on another package of the same contract.
  EXPECT_EQ(Refusal([&] { poo_->AddNetPoo("1", "8", "Z"); }), kAlreadyEntered);
  // Person 6 is already an authorised person of contract 3, the contract of package 2, so adding
  // it to package 2 is refused even though the package itself has no such row.
  Run("INSERT INTO POO (IdPoo, IdPog, SfOsb, SfSpo) VALUES (40, 3, 6, 'P')");
  EXPECT_EQ(Refusal([&] { poo_->AddNetPoo("2", "6", "P"); }), kAlreadyEntered);
  // Person 9 is not entered anywhere, so this refusal comes from the kind being two characters
  // where one is allowed.
  EXPECT_EQ(Refusal([&] { poo_->AddNetPoo("2", "9", "PZ"); }),
            "Vrednost polja SfSpo je predolga (največ 1 znakov).");
  // A package without a contract checks the package alone.
  EXPECT_EQ(poo_->AddNetPoo("4", "6", "P"), 2);
  EXPECT_EQ(PackageRows(), "1:8:-:-,2:6:-:-");
}

// Deleting a key that does not exist, or one already deleted, returns false.
TEST_P(NetPooTest, DeleteNetPooRemovesAnExistingRowOnly) {
  ASSERT_EQ(poo_->AddNetPoo("1", "8", "P"), 1);
  EXPECT_FALSE(poo_->DeleteNetPoo(2));
  EXPECT_TRUE(poo_->DeleteNetPoo(1));
  EXPECT_FALSE(poo_->DeleteNetPoo(1));
  EXPECT_EQ(Count("NETPOO"), 0);
  // A delete leaves its own "- table key" trail entry.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ NETPOO 1", "- NETPOO 1"}));
}

// ---- Lists

TEST_P(NetPooTest, PackagePersonListCarriesTheKindNameAndThePersonFields) {
  ASSERT_EQ(poo_->AddNetPoo("1", "6", "P"), 1);
  ASSERT_EQ(poo_->AddNetPoo("1", "8", "X"), 2);
  // With only a package given, the list holds that package's persons not yet transferred.
  const std::string packet = poo_->GetPooList("1", "", "", false);
  std::vector<std::string> names = FieldNames(packet);
  // The first nine fields are fixed; the person's display fields follow, ending with OsbEmail.
  ASSERT_GE(names.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 9),
            (std::vector<std::string>{"IdNetPoo", "IdNetPaket", "IdPog", "IdPoo", "SfOsb", "Nzv",
                                      "SfSpo", "SfSpoLKP", "OsbKrtBnkLkp"}));
  EXPECT_EQ(names.back(), "OsbEmail");
  // 37 fields in all: the eight package fields, then 29 person fields starting at OsbKrtBnkLkp.
  EXPECT_EQ(names.size(), 8u + 29u);
  // Kind "P" before "X" (by kind, descending, is "X" first).
  EXPECT_EQ(Fields(packet, "IdNetPoo"), "2,1");
  // Kind "X" has no lookup text, so its name is null; kind "P" gets its text.
  EXPECT_EQ(Fields(packet, "SfSpoLKP"), "<null>,Pooblaščenec");
  EXPECT_EQ(Fields(packet, "OsbNzvImeLkp"), "Horvat Maja,Auer Anton");
  EXPECT_EQ(Fields(packet, "OsbImeNzvLkp"), "Maja Horvat,Anton Auer");
  // A person without an address gets an empty string, not null; "<null>" marks a real NULL.
  EXPECT_EQ(Fields(packet, "OsbNslLkp"), "Cesta 5,");
  EXPECT_EQ(Fields(packet, "OsbKrtBnkLkp"), ",5150");
  EXPECT_EQ(Fields(packet, "OsbSfDrzLkp"), ",Avstrija");
  // A person of another country is not resident; one without a country is.
  EXPECT_EQ(Fields(packet, "OsbRezident"), "D,N");
  // The last row is key 1, person 6.
  TMemTable rows = LoadPacket(packet);
  rows.Last();
  // The birth date arrives in the packet as a date-time value, not as text.
  EXPECT_EQ(rows.FieldByName("OsbRojLkp").AsDateTime(), TDateTime::Encode(1970, 5, 4, 0, 0, 0));
}

TEST_P(NetPooTest, PersonFieldsOfAMissingPersonStayEmpty) {
  // Person 77 has no person record: the row is still listed, but every person field is null.
  Run("INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, SfSpo) VALUES (1, 1, 77, 'P')");
  const std::string packet = poo_->GetPooList("1", "", "", false);
  EXPECT_EQ(Fields(packet, "OsbNzvImeLkp") + "/" + Fields(packet, "OsbRezident"), "<null>/<null>");
}

TEST_P(NetPooTest, GetPooListChoosesBySfOsbThenContractThenPackage) {
  // Contract 3 has three authorised persons: 40 and 42 of kind "Z", 41 of kind "P".
  Run("INSERT INTO POO (IdPoo, IdPog, SfOsb, Nzv, SfSpo) VALUES (40, 3, 6, 'Auer Anton', 'Z'), "
      "(41, 3, 8, 'Horvat Maja', 'P'), (42, 3, 7, 'Kovač Žiga', 'Z')");
  // Package row 1 (person 8) is not transferred; row 2 (person 6) is already transferred to
  // contract 3 as POO 40.
  Run("INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, SfSpo, IdPog, IdPoo) VALUES "
      "(1, 1, 8, 'P', NULL, NULL), (2, 1, 6, 'P', 3, 40)");
  struct Case {
    const char* paket;
    const char* pog;
    const char* sf_osb;
    bool own;
    // Also tells which shape came back: "IdNetPoo" for a package packet, "IdPoo" for a contract
    // packet.
    const char* key;       // the packet's first field
    const char* expected;  // its values
  } cases[] = {
      // With the person: the package's untransferred row first, the contract's otherwise.
      {"1", "3", "8", false, "IdNetPoo", "1"},
      {"1", "3", "6", false, "IdPoo", "40"},
      {"1", "3", "9", false, "IdPoo", ""},
      // The contract's persons by kind descending, then key.
      {"1", "3", "", false, "IdPoo", "40,42,41"},
      {"", "3", "", true, "IdPoo", "40,42,41"},  // the contract has no own person yet
      // The package's untransferred persons.
      {"1", "", "", false, "IdNetPoo", "1"},
      {"1", "-x", "", false, "IdNetPoo", "1"},
      {"4", "", "", false, "IdNetPoo", ""},
  };
  for (const Case& c : cases) {
    // A case whose expected value is "" may return an empty string, so the field-name check below
    // runs only on a non-empty packet.
    const std::string packet = poo_->GetPooList(c.paket, c.pog, c.sf_osb, c.own);
    EXPECT_EQ(Fields(packet, c.key), c.expected) << c.paket << "/" << c.pog << "/" << c.sf_osb;
    if (!packet.empty()) {
      // Shows which table the answer came from, since the two packets begin with different keys.
      EXPECT_EQ(FieldNames(packet).front(), c.key);
    }
  }
  // Once the contract has its own person, own=true narrows the list to POO 42, while own=false
  // still lists all three.
  Run("UPDATE POG SET IdPoo = 42 WHERE IdPog = 3");
  EXPECT_EQ(Fields(poo_->GetPooList("", "3", "", true), "IdPoo"), "42");
  EXPECT_EQ(Fields(poo_->GetPooList("", "3", "", false), "IdPoo"), "40,42,41");
}

// POO 40 and NETPOO 3 end on or before today and are dropped; POO 41 and NETPOO 4 end later and
// stay; POO 43 belongs to contract 4.
TEST_P(NetPooTest, GetCurrentPooDropsAuthorisationsEndingTodayOrEarlier) {
  Run("INSERT INTO POO (IdPoo, IdPog, SfOsb, SfSpo, DANPGK) VALUES "
      "(40, 3, 6, 'P', '2026-03-16'), (41, 3, 8, 'P', '2026-03-17'), (42, 3, 7, 'Z', NULL), "
      "(43, 4, 7, 'Z', NULL)");
  Run("INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, SfSpo, IdPog, IdPoo, DANPGK) VALUES "
      "(1, 1, 9, 'P', NULL, NULL, NULL), (2, 1, 6, 'P', 3, 40, NULL), "
      "(3, 1, 8, 'P', NULL, NULL, '2026-03-15'), (4, 1, 2, 'Z', NULL, NULL, '2026-03-17')");
  // The package's persons (without IdPoo) first, by person; then the contract's, newest
  // first.
  struct Case {
    // Zero or a negative value leaves that part out, so {0, 0} and {-1, -1} return no rows.
    int64_t paket, pog;
    // For {1, 3}: package rows without IdPoo are 1 (9), 3 (8, ended) and 4 (2), giving "2,9";
    // NETPOO 2 has IdPoo 40, which has ended; the contract adds 42 (7) and 41 (8), newest first.
    const char* expected;  // SfOsb of each row
  } cases[] = {{1, 3, "2,9,7,8"}, {0, 3, "7,8"}, {1, 0, "2,9"}, {0, 0, ""}, {-1, -1, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(Fields(poo_->GetCurrentPoo(c.paket, c.pog), "SfOsb"), c.expected)
        << c.paket << "/" << c.pog;
  }
  // The sixth field of the current list is the kind's lookup text.
  EXPECT_EQ(FieldNames(poo_->GetCurrentPoo(0, 3))[5], "SfSpoLKP");
}

// Each packet is handed to the fixture's cross-driver comparison under its label, so names, types
// and values must not depend on the driver.
TEST_P(NetPooTest, ListsAreTheSameOnBothDrivers) {
  Run("INSERT INTO POO (IdPoo, IdPog, SfOsb, Nzv, SfSpo) VALUES (40, 3, 6, 'Auer Anton', 'P')");
  Run("INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, SfSpo) VALUES (1, 1, 8, 'P')");
  ExpectSameOnBothDrivers("package", poo_->GetPooList("1", "", "", false));
  ExpectSameOnBothDrivers("contract", poo_->GetPooList("", "3", "", false));
  ExpectSameOnBothDrivers("current", poo_->GetCurrentPoo(1, 3));
  ExpectSameOnBothDrivers("details", poo_->GetPooDetails("", "3", "P", false));
  ExpectSameOnBothDrivers("holder", poo_->GetHolderAndPooDetails(3, 1));
}

// ---- Printed order

TEST_P(NetPooTest, GetPooDetailsListsThePersonColumnsThenTheDerivedFields) {
  // Two persons of kind "P" (8 and 6) and one of kind "Z" (7) on package 1, none transferred.
  Run("INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, SfSpo) VALUES "
      "(1, 1, 8, 'P'), (2, 1, 6, 'P'), (3, 1, 7, 'Z')");
  const std::string packet = poo_->GetPooDetails("1", "", "P", false);
  const std::vector<std::string> names = FieldNames(packet);
  // 46 person columns, SFOSB to OSDIZDAN, followed by 17 derived fields from DRZ to OsbImeNzvLkp.
  ASSERT_EQ(names.size(), 46u + 17u);
  EXPECT_EQ(names[0], "SFOSB");
  EXPECT_EQ(names[45], "OSDIZDAN");
  EXPECT_EQ(names[46], "DRZ");
  EXPECT_EQ(names.back(), "OsbImeNzvLkp");
  const TMemTable rows = LoadPacket(packet);
  // The person key arrives as an 8-byte float (kR8), not an integer.
  EXPECT_EQ(rows.FieldDefs()[0].type, TFieldType::kR8);
  EXPECT_EQ(rows.FieldByName("ROJ").Def().type, TFieldType::kDateTime);
  EXPECT_EQ(rows.FieldByName("IZOBRAZBA").Def().width, 100);
  // Only kind "P" rows, in key order: person 8 then person 6.
  EXPECT_EQ(Fields(packet, "SFOSB"), "8,6");
  EXPECT_EQ(Fields(packet, "OsbNzvImeLkp"), "Horvat Maja,Auer Anton");
  // The printed birth date is text as day.month.year; person 8 has none, so it is null.
  EXPECT_EQ(Fields(packet, "OSBROJLKP"), "<null>,04.05.1970");
  // DRZ is never set; the country names are set, empty, for a person without one.
  EXPECT_EQ(Fields(packet, "OsbSfDrzLkp") + "/" + Fields(packet, "DRZ"), ",Avstrija/<null>,<null>");
  // Asking for kind "Z" gives only person 7.
  EXPECT_EQ(Fields(poo_->GetPooDetails("1", "", "Z", false), "SFOSB"), "7");
  // The kind is a value, never part of the statement.
  EXPECT_EQ(poo_->GetPooDetails("1", "", "P' OR 'a'='a", false), "");
}

TEST_P(NetPooTest, GetPooDetailsOfAContractTakesItsOwnPersonWhenAsked) {
  Run("INSERT INTO POO (IdPoo, IdPog, SfOsb, SfSpo) VALUES (40, 3, 6, 'P'), (41, 3, 8, 'P')");
  // The contract has no own person yet, so own=true still lists both "P" persons.
  EXPECT_EQ(Fields(poo_->GetPooDetails("", "3", "P", true), "SFOSB"), "6,8");
  Run("UPDATE POG SET IdPoo = 41 WHERE IdPog = 3");
  // With POG.IdPoo set to 41, own=true gives only person 8, the person of POO 41.
  EXPECT_EQ(Fields(poo_->GetPooDetails("", "3", "P", true), "SFOSB"), "8");
  EXPECT_EQ(Fields(poo_->GetPooDetails("", "3", "P", false), "SFOSB"), "6,8");
  // No "Z" person on the contract gives an empty string rather than an empty packet.
  EXPECT_EQ(poo_->GetPooDetails("", "3", "Z", false), "");
}

TEST_P(NetPooTest, GetHolderAndPooDetailsSortsTheHolderAndThePackagePersonsByName) {
  // The contract's client (7, Kovač) appears through a current authorisation of kind "P".
  Run("INSERT INTO POO (IdPoo, IdPog, SfOsb, SfSpo, DANPGK) VALUES (40, 3, 9, 'P', NULL)");
  // Package 1: persons 8 and 6 qualify; 2 has kind "Z", 9 is already on contract 3, and the second
  // row for 2 has ended.
  Run("INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, SfSpo, IdPog, DANPGK) VALUES "
      "(1, 1, 8, 'P', NULL, NULL), (2, 1, 6, 'P', NULL, NULL), (3, 1, 2, 'Z', NULL, NULL), "
      "(4, 1, 9, 'P', 3, NULL), (5, 1, 2, 'P', NULL, '2026-03-16')");
  // Holder and package persons are merged into one list sorted by surname.
  EXPECT_EQ(Fields(poo_->GetHolderAndPooDetails(3, 1), "NZV"), "Auer,Horvat,Kovač");
  // Contract 0 leaves out the holder, so only the two package persons remain.
  EXPECT_EQ(Fields(poo_->GetHolderAndPooDetails(0, 1), "NZV"), "Auer,Horvat");
  // Ending every contract authorisation removes the holder; package 4 has no persons, so nothing
  // is left.
  Run("UPDATE POO SET DANPGK = '2026-03-10'");
  EXPECT_EQ(Fields(poo_->GetHolderAndPooDetails(3, 4), "NZV"), "");
}

// ---- Transfer to the contract

TEST_P(NetPooTest, TransferAddsNewPersonsMatchesKnownOnesAndSetsTheContractPersonOnce) {
  // Person 6 is already authorised on contract 3, as POO 40 with kind "Z".
  Run("INSERT INTO POO (IdPoo, IdPog, SfOsb, Nzv, SfSpo) VALUES (40, 3, 6, 'Auer Anton', 'Z')");
  // With the POO counter at 100, the first new POO row gets key 101.
  Run("UPDATE ID SET IDPOO = 100");
  Run("INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, SfSpo) VALUES "
      "(1, 1, 8, 'P'), (2, 1, 6, 'P'), (3, 1, 9, 'Z'), (4, 2, 7, 'P')");
  // Package 1 belongs to contract 3; its three rows are transferred and package 2's row 4 stays
  // untouched.
  poo_->TransferPaketPoo("1");
  // Person 6 is matched to the existing POO 40 and not added again; persons 8 and 9 become POO 101
  // and 102.
  EXPECT_EQ(PackageRows(), "1:8:3:101,2:6:3:40,3:9:3:102,4:7:-:-");
  // The matched POO 40 keeps its kind "Z"; the new rows take the package row's kind and the
  // person's name as Nzv.
  EXPECT_EQ(Column("SELECT IdPoo || ':' || SfOsb || ':' || Nzv || ':' || SfSpo FROM POO "
                   "ORDER BY IdPoo"),
            "40:6:Auer Anton:Z,101:8:Horvat Maja:P,102:9:Banka Koper d.d. :Z");
  // The first person added became the contract's authorised person.
  EXPECT_EQ(Value("SELECT IdPoo FROM POG WHERE IdPog = 3"), "101");
  // Per row: a new POO row if needed, then the NETPOO update; the contract's own person is set
  // once, after the first new person.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ POO 101", "^ NETPOO 1", "^ POG 3", "^ NETPOO 2",
                                               "+ POO 102", "^ NETPOO 3"}));

  // The package's list holds only persons not transferred yet.
  EXPECT_EQ(poo_->GetPooList("1", "", "", false), "");

  // Again: nothing left to transfer. A later package does not replace the contract's
  // authorised person.
  poo_->TransferPaketPoo("1");
  // The second transfer finds no untransferred rows and adds no trail entry.
  EXPECT_EQ(Trail().size(), 6u);
  // Package 2 is on the same contract: person 7 becomes POO 103, and POG.IdPoo stays at 101.
  poo_->TransferPaketPoo("2");
  EXPECT_EQ(PackageRows(), "1:8:3:101,2:6:3:40,3:9:3:102,4:7:3:103");
  EXPECT_EQ(Value("SELECT IdPoo FROM POG WHERE IdPog = 3"), "101");
}

// Package 5 exists only through this NETPOO row.
TEST_P(NetPooTest, TransferRefusesAMissingPackageOrContract) {
  Run("INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, SfSpo) VALUES (1, 5, 8, 'P')");
  struct Case {
    const char* paket;
    const char* message;
  } cases[] = {{"77", "INTERNAL ERROR! IdNetPaket not found."},
               {"x", "INTERNAL ERROR! IdNetPaket not found."},
               {"4", "INTERNAL ERROR! IdPog not found."},
               {"5", "INTERNAL ERROR !"}};
  for (const Case& c : cases) {
    EXPECT_EQ(
        Refusal([&] { RunInTransaction(dm_->dbZor(), [&] { poo_->TransferPaketPoo(c.paket); }); }),
        c.message)
        << c.paket;
  }
  // No refused transfer leaves a POO row or changes the NETPOO row.
  EXPECT_EQ(Count("POO"), 0);
  EXPECT_EQ(PackageRows(), "1:8:-:-");
}

TEST_P(NetPooTest, TransferFailingLateLeavesNothingBehind) {
  Run("INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, SfSpo) VALUES (1, 1, 8, 'P'), (2, 1, 6, "
      "'P')");
  // The contract's update comes after the first person's POO and NETPOO rows are written.
  auto connection = FaultyConnection("UPDATE POG");
  // A module on the faulty connection, so only this transfer meets the failing statement.
  auto poo = TBODM::CreateOnConnection<TNETPOOBODM>(*connection);
  EXPECT_THROW(RunInTransaction(connection->dbZor(), [&] { poo->TransferPaketPoo("1"); }),
               EDatabaseError);
  // The POO and NETPOO writes made before the failure are rolled back, and so are their trail
  // entries.
  EXPECT_EQ(Count("POO"), 0);
  EXPECT_EQ(PackageRows(), "1:8:-:-,2:6:-:-");
  EXPECT_EQ(Value("SELECT IdPoo FROM POG"), "<null>");
  EXPECT_TRUE(Trail().empty());
}

TEST_P(NetPooTest, TransferJoinsTheCallersTransaction) {
  Run("INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, SfSpo) VALUES (1, 1, 8, 'P')");
  // The caller's own later step fails: the transfer it made is undone with it.
  EXPECT_THROW(RunInTransaction(dm_->dbZor(),
                                [&] {
                                  poo_->TransferPaketPoo("1");
                                  // Thrown after the transfer has returned, inside the same
                                  // transaction.
                                  throw EZoras("later step");
                                }),
               EZoras);
  // The transfer is rolled back with the caller's failure, so it did not commit on its own.
  EXPECT_EQ(Count("POO"), 0);
  EXPECT_EQ(PackageRows(), "1:8:-:-");
}

}  // namespace
}  // namespace zoras
