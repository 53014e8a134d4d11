// The bank's client register: the paged search by every criterion with its bound values
// and refusals, and the import of an entry into the persons with the translation tables
// and the trail, on both drivers.
#include "clients/bank_register.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "clients/clients_fixture.h"
#include "support/error_of.h"
#include "support/file_modes.h"
#include "support/golden.h"
#include "support/read_file.h"

namespace zoras {
namespace {

// Runs every test below on both drivers, with the register object `register_` created on the
// fixture's connection and every trace line it reports collected in `trace_`.
class BankRegisterTest : public ClientsTest {
 protected:
  void SetUp() override {
    ClientsTest::SetUp();
    // A skipped test returns before any statement and before `register_` is created, so
    // `register_` stays null and TearDown's reset does nothing.
    if (IsSkipped()) return;
    // The register's country and document codes, and an activity name.
    Run("UPDATE DRZ SET SfDrzBnk = '705' WHERE SfDrz = 'S'");
    // Codes the register's country numbers map to: 705 becomes 'S' and 40 becomes 'A'. AddPerson's
    // DOMICIL 705 and DRZ_ROJ 40 are why the import expects SfDrz 'S' and RojSfDrz 'A'.
    Run("UPDATE DRZ SET SfDrzBnk = '40' WHERE SfDrz = 'A'");
    // AddPerson's DOKUMENT_ID 'PL' is read back through this row, so the imported person's SfOsd
    // is 'P'.
    Run("UPDATE SIF SET IDBNK = 'PL' WHERE SSF = 'OSD' AND SIF = 'P'");
    // AddFirm's SIF_DEJ_SKD 'K64.19' is looked up here, giving the imported firm's Dejavnost text.
    Run("INSERT INTO BK_SIFDEJSKD (Krt, Nzv) VALUES ('K64.19', 'Drugo denarno posredništvo')");
    register_ = TBODM::CreateOnConnection<TBKDadAruBodm>(*dm_);
    // Tests read `trace_` to see which statements ran; an empty `trace_` means the call stopped
    // before any statement.
    register_->SetTrace([this](std::string_view line) { trace_.emplace_back(line); });
  }
  void TearDown() override {
    // `register_` was created on `dm_`, so it is released before the base's teardown runs.
    register_.reset();
    ClientsTest::TearDown();
  }

  // A current natural person's entry.
  void AddPerson(int id, const std::string& emso, const std::string& surname,
                 const std::string& first_name, const std::string& status = "1") {
    // The values are pasted into the SQL unescaped, so a caller passes quotes already doubled (see
    // "O''Brien"). DAVCNA is 10000000 + id, e.g. id 4711 gives '10004711', the Dvs the import
    // expects. DDV_ID is 'SI' + id.
    Run("INSERT INTO KOMITENT (KOMITENT_ID, VR_KOM_ISKOM, DAVC_ZAVEZ, DDV_ID, DAVCNA, EMSO, "
        "DOMICIL, KLASIFIKACIJA, SKIS_ID, DRZ_ROJ, KOM_STAT) VALUES (" +
        std::to_string(id) + ", '2', 'N', 'SI" + std::to_string(id) + "', '" +
        std::to_string(10000000 + id) + "', '" + emso + "', 705, 'A', 'S.14', 40, '" + status +
        "')");
    // Joined to the KOMITENT row by EMSO; the fixed values are the ones the import tests expect
    // back in OSB.
    Run("INSERT INTO OBCANI (EMSO, PRIIMEK, IME, ULICA, PTT, KRAJ, DRZ_NSL_ID, TEL, E_MAIL, "
        "DAT_ROJ, DOKUMENT_ID, ST_DOKUMENTA, IZDAJATELJ, IZOBRAZBA_OPIS, POKLIC_OPIS, "
        "KRAJ_ROJSTVA) VALUES ('" +
        emso + "', '" + surname + "', '" + first_name +
        "', 'Slovenska cesta 1', '1000', 'Ljubljana', 705, '01 123 45 67', 'x@y.si', "
        "'1980-05-01 00:00:00', 'PL', 'PA123', 'UE Ljubljana', 'univerzitetna', 'Učitelj', "
        "'Gradec')");
  }
  // A current firm's entry; `kind` is its VR_KOM.
  void AddFirm(int id, const std::string& uds, const std::string& name,
               const std::string& kind = "O") {
    // DDV_ID is 'ATU' + id, the firm's expected Dvs; UDS is the registration number the identity
    // search matches.
    Run("INSERT INTO KOMITENT (KOMITENT_ID, VR_KOM_ISKOM, VR_KOM, DAVC_ZAVEZ, DDV_ID, DAVCNA, "
        "UDS, MAT_ST_OE, DOMICIL, KLASIFIKACIJA, SKIS_ID, KOM_STAT) VALUES (" +
        std::to_string(id) + ", '1', '" + kind + "', 'D', 'ATU" + std::to_string(id) + "', '" +
        std::to_string(20000000 + id) + "', '" + uds + "', '000', 40, 'B', 'S.11', '1')");
    // Joined to KOMITENT by UDS and MAT_ST_OE '000'; DRZ_NSL_ID 40 becomes SfDrzNsl 'A'.
    Run("INSERT INTO PODJETJA (UDS, MAT_ST_OE, KOM_STAT, FIRMA, ULICA, PTT, KRAJ, DRZ_NSL_ID, "
        "TEL, SWIFT, STAT_BON, SEKTOR, SIF_DEJ_SKD) VALUES ('" +
        uds + "', '000', '1', '" + name +
        "', 'Dunajska 5', '1010', 'Wien', 40, '+43 1 234', 'ABCDATWW', 'C', 11, 'K64.19')");
  }

  // The KRTBNK of every row of a search packet, in order.
  static std::vector<int64_t> Keys(const std::string& packet) {
    std::vector<int64_t> keys;
    // A search with no criterion or no match returns "", which LoadPacket is never given.
    if (packet.empty()) return keys;
    TMemTable rows = LoadPacket(packet);
    for (rows.First(); !rows.Eof(); rows.Next())
      keys.push_back(rows.FieldByName("KRTBNK").AsInteger());
    return keys;
  }
  std::vector<int64_t> Search(const TRegisterSearch& criteria, int page = 1) {
    int pages = -1;
    // The page count is written but ignored here.
    return Keys(register_->SearchRegister(criteria, page, &pages));
  }
  std::string Person(int64_t sf_osb, const std::string& column) {
    return Value("SELECT " + column + " FROM OSB WHERE SfOsb = " + std::to_string(sf_osb));
  }

  std::unique_ptr<TBKDadAruBodm> register_;
  std::vector<std::string> trace_;
};

// Each TEST_P runs once per driver; DriverTestName names the two runs.
INSTANTIATE_TEST_SUITE_P(Drivers, BankRegisterTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// Each criteria set is refused with its message, the page count keeps its preset 4 and no
// statement is traced. "Č" is one character but two UTF-8 bytes, so the check counts characters.
TEST_P(BankRegisterTest, OneLetterNamesAreRefusedBeforeAnyStatement) {
  struct TCase {
    TRegisterSearch criteria;
    std::string message;
  };
  const TCase cases[] = {
      {{.first_name = "Janez", .name = "N"}, Msg(msg::ecWarningSearchByName1)},
      {{.name = "Č"}, Msg(msg::ecWarningSearchByName1)},
      {{.first_name = "J", .name = "Novak"}, Msg(msg::ecWarningSearchByName2)},
      {{.key = "1", .first_name = "Š"}, Msg(msg::ecWarningSearchByName2)},
  };
  for (const TCase& c : cases) {
    int pages = 4;
    EXPECT_EQ(ErrorOf([&] { register_->SearchRegister(c.criteria, 1, &pages); }), c.message)
        << c.criteria.name << "/" << c.criteria.first_name;
    EXPECT_EQ(pages, 4);
  }
  EXPECT_TRUE(trace_.empty());
}

// With no criterion the call returns "" without running anything and without touching the page
// count.
TEST_P(BankRegisterTest, NoCriterionRunsNothingAndKeepsThePageCount) {
  AddPerson(1, "0101990500001", "Novak", "Janez");
  int pages = 7;
  EXPECT_EQ(register_->SearchRegister({}, 1, &pages), "");
  EXPECT_EQ(pages, 7);
  EXPECT_TRUE(trace_.empty());
}

TEST_P(BankRegisterTest, EveryCriterionFindsItsCurrentEntries) {
  AddPerson(11, "0101990500001", "Novak", "Janez");
  AddPerson(12, "0202985505002", "Novakovič", "Ana");
  AddPerson(13, "0303970500003", "Čeh", "Janko");
  // Status "0" leaves Jože out of every case, whether searched by key 14 or by the prefix "Nov".
  AddPerson(14, "0404960500004", "Novak", "Jože", "0");  // no longer current
  AddFirm(21, "5012345", "Novaks d.o.o.");
  AddFirm(22, "5023456", "Banka Celje d.d.");
  struct TCase {
    const char* what;
    TRegisterSearch criteria;
    std::vector<int64_t> keys;
  };
  // The tax number matches DAVCNA ('10000013') or DDV_ID ('ATU22', 'SI11'). In "wildcards as
  // typed", '_' stands for the 'o' and '%' for "ovi" of "Novakovič", so only 12 matches. "every
  // criterion" fills the fields in declaration order.
  const TCase cases[] = {
      {"key", {.key = "12"}, {12}},
      {"key of an entry no longer current", {.key = "14"}, {}},
      {"key that is not a number", {.key = "12 OR 1=1"}, {}},
      {"surname and firm name prefix", {.name = "No"}, {11, 12, 21}},
      {"firm name prefix", {.name = "Banka"}, {22}},
      {"prefix is case sensitive", {.name = "no"}, {}},
      {"prefix with a letter beyond ASCII", {.name = "Če"}, {13}},
      {"wildcards as typed", {.name = "N_vak%č"}, {12}},
      {"first name", {.first_name = "Jan"}, {11, 13}},
      {"surname and first name", {.first_name = "An", .name = "Nov"}, {12}},
      {"domestic tax number", {.tax_number = "10000013"}, {13}},
      {"foreign tax number", {.tax_number = "ATU22"}, {22}},
      {"identity number", {.identity = "0202985505002"}, {12}},
      {"registration number", {.identity = "5012345"}, {21}},
      {"every criterion", {"11", "Jan", "Nov", "0101990500001", "SI11"}, {11}},
      {"criteria that exclude each other", {.key = "11", .identity = "5012345"}, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Search(c.criteria), c.keys) << c.what;
}

TEST_P(BankRegisterTest, HostileTextIsMatchedAsTypedNeverRunAsSql) {
  // The doubled quote is a SQL literal, so the stored surname is O'Brien and the prefix "O'Br"
  // finds it.
  AddPerson(1, "0101990500001", "O''Brien", "Seán");
  AddPerson(2, "0202985505002", "Novak", "Ana");
  struct TCase {
    TRegisterSearch criteria;
    std::vector<int64_t> keys;
  };
  const TCase cases[] = {
      {{.name = "O'Br"}, {1}},
      {{.name = "x') OR 1=1 --"}, {}},
      {{.first_name = "' OR ''='"}, {}},
      {{.tax_number = "1 OR 1=1"}, {}},
      {{.identity = "' OR K.KOMITENT_ID > 0 --"}, {}},
      {{.key = "1; DELETE FROM KOMITENT"}, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Search(c.criteria), c.keys) << c.criteria.name;
  // Two rows remain, so the "DELETE" text in a key was never run.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM KOMITENT"), "2");
}

TEST_P(BankRegisterTest, PagesFollowTheKeyAndNeverOverlapOrSkip) {
  // Entered out of key order, so that the storage order is not the key order.
  std::vector<int64_t> all;
  for (int i = 0; i < 25; ++i) {
    // 7 and 25 share no factor, so i = 0..24 gives each id 100..124 exactly once, in the order
    // 100, 107, 114, 121, 103, and so on.
    const int id = 100 + (i * 7) % 25;
    char emso[14];
    // 8 fixed digits plus 5 give the 13 characters of an EMSO; the buffer holds 14 for the
    // terminator.
    std::snprintf(emso, sizeof emso, "01019905%05d", id);
    AddPerson(id, emso, "Kos", "Ana");
    all.push_back(id);
  }
  std::sort(all.begin(), all.end());

  int pages = 0;
  std::vector<int64_t> seen;
  for (int page = 1; page <= 3; ++page) {
    const std::vector<int64_t> keys =
        Keys(register_->SearchRegister({.name = "Kos"}, page, &pages));
    // 25 rows at 10 per page give 10, 10 and 5 rows, hence 3 pages.
    EXPECT_EQ(keys.size(), page < 3 ? 10u : 5u) << page;
    seen.insert(seen.end(), keys.begin(), keys.end());
  }
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(seen, all);
  // Page 0 is served as page 1.
  EXPECT_EQ(Search({.name = "Kos"}, 0), Search({.name = "Kos"}, 1));
  const std::string past_end = register_->SearchRegister({.name = "Kos"}, 4, &pages);
  // A page past the end still gives a packet, with no rows, unlike the "" of a search matching
  // nothing.
  EXPECT_NE(past_end, "");
  EXPECT_TRUE(Keys(past_end).empty());
  // The largest int page gives no rows and no failure.
  EXPECT_EQ(Search({.name = "Kos"}, 2147483647), std::vector<int64_t>{});

  pages = 9;
  // A name matching nothing returns "" and leaves the page count as it was.
  EXPECT_EQ(register_->SearchRegister({.name = "Zajc"}, 1, &pages), "");
  EXPECT_EQ(pages, 9);
}

TEST_P(BankRegisterTest, SearchPacketHasTheRegisterFieldsAndTheDerivedOnes) {
  AddPerson(31, "0101990500001", "Novak-Kovačič", "Marija Terezija");
  AddFirm(32, "5012345", "Novi trgovski center d.o.o. Ljubljana");
  int pages = 0;
  const std::string packet = register_->SearchRegister({.name = "Nov"}, 1, &pages);
  TMemTable rows = LoadPacket(packet);
  ASSERT_EQ(rows.RecordCount(), 2u);
  rows.First();
  // "Novak-Kovačič Marija" is 13 + 1 + 6 = 20 characters but more bytes, so the cut counts
  // characters.
  EXPECT_EQ(rows.FieldByName("NZV").AsString(), "Novak-Kovačič Marija");  // cut to 20 characters
  EXPECT_EQ(rows.FieldByName("MTSGRP").AsString(), "0101990500001");
  EXPECT_EQ(rows.FieldByName("DVS").AsString(), "");
  rows.Next();
  EXPECT_EQ(rows.FieldByName("NZV").AsString(), "Novi trgovski center");
  // MTSGRP holds the EMSO for a person and the UDS for a firm.
  EXPECT_EQ(rows.FieldByName("MTSGRP").AsString(), "5012345");
  EXPECT_EQ(rows.FieldByName("KRTBNK").AsInteger(), 32);
  // The whole packet is compared with the stored golden text.
  ExpectGolden("clients/golden/register_search.txt", packet);
}

TEST_P(BankRegisterTest, ImportCreatesANaturalPersonThenRefreshesIt) {
  // The EMSO ends in 'X'; Mts is expected to hold only its first 12 characters.
  AddPerson(4711, "010199050001X", "Novak", "Janez");
  const int64_t sf_osb = register_->ImportClient("4711");
  EXPECT_GT(sf_osb, 0);
  struct TExpected {
    const char* column;
    const char* value;
  };
  const TExpected created[] = {
      {"KrtBnk", "4711"},
      {"Akt", "D"},
      {"IzjavaEmail", "N"},
      {"SfSos", "F"},
      {"Mts", "010199050001"},
      {"Nzv", "Novak"},
      {"Ime", "Janez"},
      {"Dvs", "10004711"},
      {"DZ", "N"},
      {"SfBon", "A"},
      {"SfDrz", "S"},
      {"SfDrzNsl", "S"},
      {"RojSfDrz", "A"},
      {"RojMst", "Gradec"},
      {"SfOsd", "P"},
      {"StOsd", "PA123"},
      {"OsdIzd", "UE Ljubljana"},
      {"Izobrazba", "univerzitetna"},
      {"Poklic", "Učitelj"},
      {"Sektorizacija", "S.14"},
      {"Nsl", "Slovenska cesta 1"},
      {"Pst", "1000"},
      {"Mst", "Ljubljana"},
      {"Tel", "01 123 45 67"},
      {"EMail", "x@y.si"},
      {"Fax", "<null>"},
  };
  for (const TExpected& e : created) EXPECT_EQ(Person(sf_osb, e.column), e.value) << e.column;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB WHERE Roj = '1980-05-01'"), "1");

  // IzjavaEmail is changed locally and the surname in the register, to show what a refresh
  // overwrites and what it keeps.
  Run("UPDATE OSB SET IzjavaEmail = 'D' WHERE SfOsb = " + std::to_string(sf_osb));
  Run("UPDATE OBCANI SET PRIIMEK = 'Novak Kranjc' WHERE EMSO = '010199050001X'");
  EXPECT_EQ(register_->ImportClient("4711"), sf_osb);
  EXPECT_EQ(Person(sf_osb, "Nzv"), "Novak Kranjc");
  EXPECT_EQ(Person(sf_osb, "IzjavaEmail"), "D");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB"), "1");
  const std::string id = std::to_string(sf_osb);
  // The first import inserts ("+") and the second updates ("^") the same row.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ OSB " + id, "^ OSB " + id}));
}

TEST_P(BankRegisterTest, ImportOfAFirmTranslatesItsCodes) {
  AddFirm(815, "5012345", "Trgovina d.o.o.");
  const int64_t sf_osb = register_->ImportClient("815");
  struct TExpected {
    const char* column;
    const char* value;
  };
  const TExpected expected[] = {
      {"SfSos", "P"},
      {"Mts", "5012345"},
      {"Nzv", "Trgovina d.o.o."},
      {"Ime", "<null>"},
      {"Dvs", "ATU815"},
      {"SfBon", "C"},
      {"SfDrz", "A"},
      {"SfDrzNsl", "A"},
      {"Swift", "ABCDATWW"},
      {"Dejavnost", "Drugo denarno posredništvo"},
      {"ZpsInt", "N"},
      {"Sektorizacija", "S.11"},
      {"Nsl", "Dunajska 5"},
      {"Mst", "Wien"},
      {"Roj", "<null>"},
      {"SfOsd", "<null>"},
  };
  for (const TExpected& e : expected) EXPECT_EQ(Person(sf_osb, e.column), e.value) << e.column;
}

TEST_P(BankRegisterTest, ImportOfAnUnknownOrUnfitEntryStoresNothing) {
  AddPerson(1, "0101990500001", "Novak", "Janez", "0");
  // The kind "DD" is two characters while SfSos holds one, so the import is refused.
  AddFirm(2, "5012345", "Trgovina d.o.o.", "DD");  // a kind wider than the person's column
  struct TCase {
    std::string key, message;
  };
  const TCase cases[] = {
      {"99", Msg(msg::ecErrorMissingKomitentInDadAru, {"99"})},
      {"1", Msg(msg::ecErrorMissingKomitentInDadAru, {"1"})},
      {"1 OR 1=1", Msg(msg::ecErrorMissingKomitentInDadAru, {"1 OR 1=1"})},
      {"", Msg(msg::ecErrorMissingKomitentInDadAru, {""})},
      {"2", Msg(msg::ecValueTooLong, {"SfSos", "1"})},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ErrorOf([&] { register_->ImportClient(c.key); }), c.message) << c.key;
  }
  // Neither OSB nor the trail gains a row, even for the case refused only at the SfSos value.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB"), "0");
  EXPECT_TRUE(Trail().empty());
}

// A key typed with leading zeros names the same entry, so it must refresh the same person.
TEST_P(BankRegisterTest, ImportByAKeyWithLeadingZerosRefreshesTheSamePerson) {
  AddPerson(42, "0101990500001", "Novak", "Janez");
  const int64_t sf_osb = register_->ImportClient("42");
  // "0042" names entry 42, so the import refreshes the person already made instead of adding one.
  EXPECT_EQ(register_->ImportClient("0042"), sf_osb);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB"), "1");
}

TEST_P(BankRegisterTest, TraceFollowsTheStatementsAndNeverFailsTheCall) {
  AddPerson(7, "0101990500001", "Novak", "Janez");
  register_->ImportClient("7");
  // Each statement is traced as a Before/After pair; the last two lines are a Start/End pair.
  ASSERT_EQ(trace_.size(), 6u);
  EXPECT_EQ(trace_[0].rfind("Before  SELECT K.KOMITENT_ID", 0), 0u) << trace_[0];
  EXPECT_EQ(trace_[1], "After ");
  EXPECT_EQ(trace_[2], "Before KRTBNK = '7'");
  EXPECT_EQ(trace_[3], "After ");
  EXPECT_EQ(trace_[4], "Start ");
  EXPECT_EQ(trace_[5], "End ");

  trace_.clear();
  int pages = 0;
  register_->SearchRegister({.name = "No"}, 1, &pages);
  ASSERT_EQ(trace_.size(), 4u);
  // The search traces two statements, the first counting the rows for the page count.
  EXPECT_EQ(trace_[0].rfind("Before  SELECT COUNT(*) AS RECORDCOUNT", 0), 0u) << trace_[0];

  // A trace that throws is tried next, to show that trace failures leave the calls' results
  // intact.
  register_->SetTrace([](std::string_view) { throw std::runtime_error("disk full"); });
  EXPECT_EQ(Keys(register_->SearchRegister({.name = "No"}, 1, &pages)), std::vector<int64_t>{7});
  EXPECT_GT(register_->ImportClient("7"), 0);
}

TEST(RegisterLogFile, AppendsDatedLinesAndNeverThrows) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zoras_register_log_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // A fixed clock makes the date on each line known.
  SetClockForTesting(TDateTime::Encode(2026, 3, 16, 9, 5, 7));
  {
    // Even with umask 0 the file is expected to be created with mode 0600.
    const TUmaskGuard umask(0);  // the file is the owner's only all the same
    AppendRegisterLogLine(folder, "Before x");
  }
  // Runs after the guard ends and appends to the same file.
  AppendRegisterLogLine(folder, "After ");
  ResetClockForTesting();
  EXPECT_EQ(ReadFile(folder / "ZorAS_Log.txt"),
            "16.03.2026 09:05:07 : Before x\n16.03.2026 09:05:07 : After \n");
  EXPECT_EQ(ModeOf(folder / "ZorAS_Log.txt"), "0600");
  std::filesystem::remove_all(folder);
  // Logging into a missing folder neither throws nor creates it, so the removed folder stays
  // absent.
  AppendRegisterLogLine(folder / "missing" / "folder", "lost");  // reported, not thrown
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace zoras
