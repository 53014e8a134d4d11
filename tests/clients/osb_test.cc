// Persons: the person packet and its derived fields, the know-your-client save with its
// copy rule and trail, the bank list and the portal's consent, on both drivers.
#include "clients/osb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "clients/clients_fixture.h"
#include "support/error_of.h"
#include "support/golden.h"
#include "support/packet_view.h"

namespace zoras {
namespace {

// Fixture for the person tests: one TOSBBODM per test, created on the base fixture's connection,
// run once per database driver.
class OsbTest : public ClientsTest {
 protected:
  // The base set-up runs first so that dm_ exists. When it marks the test skipped, osb_ stays null
  // and gtest does not run the test body.
  void SetUp() override {
    ClientsTest::SetUp();
    if (IsSkipped()) return;
    osb_ = TBODM::CreateOnConnection<TOSBBODM>(*dm_);
  }
  // osb_ was created on *dm_, so it is released before the base tear-down runs.
  void TearDown() override {
    osb_.reset();
    ClientsTest::TearDown();
  }

  // A person with the columns `columns` (SQL text) and `values` (SQL literals).
  void AddPerson(int sf_osb, const std::string& columns, const std::string& values) {
    // The text is joined straight into the statement, so `values` must already be SQL literals
    // with their own quotes. For example, AddPerson(5, "KrtBnk", "'55'") runs INSERT INTO OSB
    // (SfOsb, KrtBnk) VALUES (5, '55').
    Run("INSERT INTO OSB (SfOsb, " + columns + ") VALUES (" + std::to_string(sf_osb) + ", " +
        values + ")");
  }
  // SQL NULL becomes "<null>", so an assertion can tell a NULL field apart from an empty text.
  std::string Text(const TMemTable& row, const std::string& name) {
    const TFieldView f = row.FieldByName(name);
    return f.IsNull() ? "<null>" : f.AsString();
  }

  // The object under test. It is owned by the fixture and stays null in skipped tests.
  std::unique_ptr<TOSBBODM> osb_;
};

// Every TEST_P of OsbTest runs on SQLite and on PostgreSQL, and DriverTestName names each run by
// its driver.
INSTANTIATE_TEST_SUITE_P(Drivers, OsbTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// Checks the shape of the person packet: the OSB columns come first, starting with SfDrz; the
// derived fields follow right after Akt in a fixed order; then come a few trailing fields.
TEST_P(OsbTest, PersonPacketHasColumnsThenDerivedFieldsInOrder) {
  AddPerson(7,
            "SfDrz, Nzv, Ime, Nsl, Pst, Mst, SfSos, Dvs, DZ, Roj, RojSfDrz, SfOsd, SfBon, "
            "SfKdl, Poklic, SfSgs, EML, KrtBnk, Akt",
            "'S', 'Novak', 'Janez', 'Cesta 1', '1000', 'Ljubljana', 'F', '12345678', 'D', "
            "'1980-05-01', 'A', 'P', 'A', 'K', 'Učitelj', 'D', 'j@x.si', '4711', 'D'");
  // An empty packet would mean the person was not found, so the test stops here rather than
  // reading a missing row.
  const std::string packet = osb_->GetOsb(7);
  ASSERT_NE(packet, "");
  const TMemTable row = Row(packet);

  const std::vector<std::string> names = FieldNames(row);
  // Gives a field's position in the packet. A missing name yields names.size(), so an order check
  // that involves it fails.
  auto at = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_EQ(names.front(), "SfDrz");
  // The first derived field must sit immediately after the last table column.
  EXPECT_EQ(at("Akt") + 1, at("OsbNzvIme"));
  const std::vector<std::string> derived = {
      "OsbNzvIme",   "OsbNslPstMst", "OsbPstMst",   "SfSosLKP",
      "SfBonLkp",    "SfKdlLkp",     "SfOsdLkp",    "DejavnostPoklicLkp",
      "DvsEU",       "SfDrzLkp",     "RojSfDrzLkp", "DURSNZV",
      "OSDIZDAN",    "Izobrazba",    "SfSgs",       "SfSgsLkp",
      "OSBIMENZV",   "AGE",          "EML",         "SgsTime",
      "IzjavaEmail", "ID_VPRASALNIK"};
  // Compares neighbouring positions pairwise, so this proves order only, not adjacency.
  for (size_t i = 1; i < derived.size(); ++i) {
    EXPECT_LT(at(derived[i - 1]), at(derived[i])) << derived[i];
  }
  // An index of size - 4 means exactly three fields follow ID_VPRASALNIK.
  EXPECT_EQ(static_cast<size_t>(at("ID_VPRASALNIK")), names.size() - 4);  // then PARTIJA...

  // The two name fields join surname and first name with one space, in opposite orders.
  EXPECT_EQ(Text(row, "OsbNzvIme"), "Novak Janez");
  EXPECT_EQ(Text(row, "OSBIMENZV"), "Janez Novak");
  // The full address is street, comma, postcode and place. OsbPstMst drops the street.
  EXPECT_EQ(Text(row, "OsbNslPstMst"), "Cesta 1, 1000 Ljubljana");
  EXPECT_EQ(Text(row, "OsbPstMst"), "1000 Ljubljana");
  // Each code column is resolved to its text from a code list. Unknown codes give NULL (see the
  // next test).
  EXPECT_EQ(Text(row, "SfSosLKP"), "Fizična oseba");
  EXPECT_EQ(Text(row, "SfBonLkp"), "Boniteta A");
  EXPECT_EQ(Text(row, "SfKdlLkp"), "Komitent");
  EXPECT_EQ(Text(row, "SfOsdLkp"), "Potni list");
  EXPECT_EQ(Text(row, "SfSgsLkp"), "Soglaša");
  EXPECT_EQ(Text(row, "SfDrzLkp"), "Slovenija");
  EXPECT_EQ(Text(row, "RojSfDrzLkp"), "Avstrija");
  EXPECT_EQ(Text(row, "DejavnostPoklicLkp"), "Učitelj");
  // The VAT field is "SI" followed by Dvs. This holds here because SfDrz is 'S' and DZ is 'D';
  // DvsEuOnlyForHomePersonsRegisteredForVat covers the other combinations.
  EXPECT_EQ(Text(row, "DvsEU"), "SI12345678");
  // The age comes from Roj measured against the fixture's kToday.
  // AgeCountsYearsOf365AndAQuarterDays shows how it is counted.
  EXPECT_EQ(Text(row, "AGE"), "45");
  EXPECT_EQ(Text(row, "EML"), "j@x.si");

  // Byte for byte the same packet on every driver.
  ExpectGolden("clients/golden/person.txt", packet);

  // A lookup by register key (KrtBnk) yields the same packet text, and Locate makes that person
  // the current row.
  EXPECT_EQ(osb_->GetOsbByKrtBnk("4711"), packet);
  EXPECT_TRUE(osb_->LocateOsbByKrtBnk("4711"));
  EXPECT_EQ(osb_->CurrentOsb().FieldByName("SfOsb").AsInteger(), 7);
}

// A firm: Ime is NULL, SfDrz is outside the country list, the codes are unknown and there is no
// birth date.
TEST_P(OsbTest, FirmWithoutFirstNameAndUnknownCodesLeaveLookupsUnset) {
  AddPerson(8, "SfDrz, Nzv, SfSos, SfBon, Dejavnost, Poklic",
            "'X', 'Firma d.o.o.', 'Q', 'Z', "
            "'Trgovina', 'Učitelj'");
  const TMemTable row = Row(osb_->GetOsb(8));
  // A NULL first name counts as empty, so the joining space stays: trailing in one field, leading
  // in the other.
  EXPECT_EQ(Text(row, "OsbNzvIme"), "Firma d.o.o. ");
  EXPECT_EQ(Text(row, "OSBIMENZV"), " Firma d.o.o.");
  // Every lookup whose code has no match, plus DvsEU and AGE, comes out NULL rather than empty.
  for (const char* name :
       {"SfSosLKP", "SfBonLkp", "SfDrzLkp", "SfOsdLkp", "SfSgsLkp", "DvsEU", "AGE"}) {
    EXPECT_EQ(Text(row, name), "<null>") << name;
  }
  // Dejavnost and Poklic are both set here, and Dejavnost wins. In the first test only Poklic was
  // set, and it was used.
  EXPECT_EQ(Text(row, "DejavnostPoklicLkp"), "Trgovina");
}

// Each case is a triple of SQL literals. Only home country 'S' with DZ 'D' gives "SI"+Dvs. Another
// country or a DZ other than 'D' gives an empty text. A NULL or empty Dvs gives NULL whatever the
// other two are.
TEST_P(OsbTest, DvsEuOnlyForHomePersonsRegisteredForVat) {
  struct Case {
    const char* sf_drz;
    const char* dz;
    const char* dvs;
    const char* expected;
  } cases[] = {{"'S'", "'D'", "'123'", "SI123"}, {"'A'", "'D'", "'123'", ""},
               {"'S'", "'N'", "'123'", ""},      {"'S'", "NULL", "'123'", ""},
               {"'S'", "'D'", "NULL", "<null>"}, {"'S'", "'D'", "''", "<null>"}};
  // Keys 101, 102 and so on give each case a fresh row.
  int key = 100;
  for (const Case& c : cases) {
    AddPerson(++key, "SfDrz, DZ, Dvs", std::string(c.sf_drz) + ", " + c.dz + ", " + c.dvs);
    // The streamed literals identify the failing case.
    EXPECT_EQ(Text(Row(osb_->GetOsb(key)), "DvsEU"), c.expected)
        << c.sf_drz << " " << c.dz << " " << c.dvs;
  }
}

// Age is whole elapsed years of 365.25 days, cut down. Born exactly 30 such years back gives 30.
// Born one day later gives 29.99…, which is cut to 29. Born today gives 0.
TEST_P(OsbTest, AgeCountsYearsOf365AndAQuarterDays) {
  // kToday is at noon: 30 × 365.25 days back is midnight of a day.
  const TDateTime thirty = kToday.AddMs(-static_cast<int64_t>(30 * 365.25 * 86'400'000));
  // Stops the test if the instant is not a midnight, because the day written below would not be
  // exactly 30 years back.
  ASSERT_EQ(thirty.MsOfDay(), 0);
  struct Case {
    TDateTime roj;
    const char* expected;
  } cases[] = {{thirty, "30"}, {thirty.AddDays(1), "29"}, {kToday.DatePart(), "0"}};
  int key = 200;
  for (const Case& c : cases) {
    const TDateParts p = c.roj.Decode();
    char date[32];
    // Writes the birth date as a quoted ISO date literal for AddPerson.
    std::snprintf(date, sizeof date, "'%04d-%02d-%02d'", p.year, p.month, p.day);
    AddPerson(++key, "Roj", date);
    EXPECT_EQ(Text(Row(osb_->GetOsb(key)), "AGE"), c.expected) << date;
  }
  // With no birth date, AGE is NULL rather than 0.
  AddPerson(++key, "Nzv", "'Brez rojstva'");
  EXPECT_EQ(Text(Row(osb_->GetOsb(key)), "AGE"), "<null>");
}

// Two persons share register key 55. Key 9 is inserted before key 3, so finding 3 shows the lowest
// key wins whatever the insertion order.
TEST_P(OsbTest, SharedRegisterKeyFindsTheLowestPersonKey) {
  AddPerson(9, "KrtBnk, Nzv", "'55', 'Drugi'");
  AddPerson(3, "KrtBnk, Nzv", "'55', 'Prvi'");
  ASSERT_TRUE(osb_->LocateOsbByKrtBnk("55"));
  EXPECT_EQ(Text(osb_->CurrentOsb(), "Nzv"), "Prvi");
}

// OsbNzvIme is cut to 120 characters: 80 'N' plus a space plus 40 'I' is 121, so one 'I' is lost.
// OSBIMENZV is cut to 90: 40 'I', a space and 49 'N'.
TEST_P(OsbTest, DerivedTextsAreCutToTheirWidth) {
  const std::string long_name(80, 'N');
  AddPerson(9, "Nzv, Ime", "'" + long_name + "', '" + std::string(40, 'I') + "'");
  const TMemTable row = Row(osb_->GetOsb(9));
  EXPECT_EQ(Text(row, "OsbNzvIme"), long_name + " " + std::string(39, 'I'));
  EXPECT_EQ(Text(row, "OSBIMENZV").size(), 90u);
}

// An unknown key gives an empty packet, a failed Locate and no active current row.
TEST_P(OsbTest, UnknownPersonGivesEmptyPacketAndQuotesNeverReachSql) {
  AddPerson(1, "KrtBnk", "'1'");
  EXPECT_EQ(osb_->GetOsb(999), "");
  EXPECT_FALSE(osb_->LocateOsb(999));
  EXPECT_FALSE(osb_->CurrentOsb().Active());
  // Register keys with quotes are treated as values, so each lookup simply finds nothing.
  for (const char* key : {"", "x' OR '1'='1", "1'; DELETE FROM OSB; --"}) {
    EXPECT_EQ(osb_->GetOsbByKrtBnk(key), "") << key;
  }
  // The row count is still 1, so the delete text in the key was never run as SQL.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB"), "1");
}

// The save writes only request fields that match saved columns, ignoring case (SFOSB, poklic, tel,
// osdizdan). An empty value writes NULL, and columns not sent keep their values. Nzv is not a
// saved field and is ignored.
TEST_P(OsbTest, SaveCopiesSentFieldsClearsEmptyOnesAndLeavesTheRest) {
  AddPerson(5, "Nzv, Poklic, Izkusnje, Namen, Tel, OSDIZDAN",
            "'Novak', 'Učitelj', 'Veliko', 'Varčevanje', '01 111', '2010-01-02'");
  const std::string request = Request({{"SFOSB", "5"},
                                       {"poklic", ""},  // sent empty: cleared
                                       {"Delodajalec", "O'Brien & Sin \"d.o.o.\""},
                                       {"tel", "02 222"},
                                       {"osdizdan", "03.04.2020"},
                                       {"Nzv", "Ne shrani"}});  // not a saved field
  // The save returns the key of the person it saved.
  EXPECT_EQ(osb_->SaveOsbFromPacket(request), 5);
  // Poklic was sent empty, so it is cleared to NULL rather than set to an empty text.
  EXPECT_EQ(Value("SELECT Poklic FROM OSB WHERE SfOsb = 5"), "<null>");
  EXPECT_EQ(Value("SELECT Izkusnje FROM OSB WHERE SfOsb = 5"), "Veliko");  // not sent
  EXPECT_EQ(Value("SELECT Namen FROM OSB WHERE SfOsb = 5"), "Varčevanje");
  // Quotes and ampersands are stored exactly as sent.
  EXPECT_EQ(Value("SELECT Delodajalec FROM OSB WHERE SfOsb = 5"), "O'Brien & Sin \"d.o.o.\"");
  EXPECT_EQ(Value("SELECT Tel FROM OSB WHERE SfOsb = 5"), "02 222");
  EXPECT_EQ(Value("SELECT Nzv FROM OSB WHERE SfOsb = 5"), "Novak");
  // The dd.mm.yyyy text sent is parsed as a date and reads back in the same form.
  EXPECT_EQ(Value("SELECT OSDIZDAN FROM OSB WHERE SfOsb = 5"), "03.04.2020");
  // One edit gives one trail entry: "^" marks an edit, just as "+" marks an insert in the contract
  // tests.
  EXPECT_EQ(Trail(), std::vector<std::string>{"^ OSB 5"});
  // The saved person is the current one again.
  EXPECT_EQ(Text(osb_->CurrentOsb(), "Delodajalec"), "O'Brien & Sin \"d.o.o.\"");
  // With both Dejavnost and Poklic now empty, the lookup is an empty text, not NULL.
  EXPECT_EQ(Text(osb_->CurrentOsb(), "DejavnostPoklicLkp"), "");
}

// Column width is counted in characters. 220 'č' take 440 UTF-8 bytes and still fit; SaveFailures
// shows 221 characters refused.
TEST_P(OsbTest, TextAsLongAsItsColumnFits) {
  AddPerson(5, "Nzv", "'Novak'");
  std::string poklic;
  for (int i = 0; i < 220; ++i) poklic += "č";
  EXPECT_EQ(osb_->SaveOsbFromPacket(Request({{"SfOsb", "5"}, {"Poklic", poklic}})), 5);
  EXPECT_EQ(Value("SELECT Poklic FROM OSB WHERE SfOsb = 5"), poklic);
}

// The first consent time is written. A later save changes SfSgs but leaves SgsTime as it was.
TEST_P(OsbTest, FirstConsentTimeIsKeptByLaterSaves) {
  AddPerson(5, "Nzv", "'Novak'");
  EXPECT_EQ(osb_->SaveOsbFromPacket(
                Request({{"SfOsb", "5"}, {"SfSgs", "D"}, {"SgsTime", "01.02.2026 10:11:12"}})),
            5);
  EXPECT_EQ(Value("SELECT SgsTime FROM OSB WHERE SfOsb = 5"), "01.02.2026 10:11:12");
  EXPECT_EQ(osb_->SaveOsbFromPacket(
                Request({{"SfOsb", "5"}, {"SfSgs", "N"}, {"SgsTime", "05.03.2026 08:00:00"}})),
            5);
  EXPECT_EQ(Value("SELECT SgsTime FROM OSB WHERE SfOsb = 5"), "01.02.2026 10:11:12");
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 5"), "N");
  // An empty time sets nothing.
  AddPerson(6, "Nzv", "'Kranjc'");
  // An empty time on a person with no time leaves the column NULL.
  osb_->SaveOsbFromPacket(Request({{"SfOsb", "6"}, {"SgsTime", ""}}));
  EXPECT_EQ(Value("SELECT SgsTime FROM OSB WHERE SfOsb = 6"), "<null>");
}

// An empty request returns 0 without throwing. Every other bad request throws before anything is
// written.
TEST_P(OsbTest, SaveFailures) {
  AddPerson(5, "Nzv", "'Novak'");
  // Each case throws a message with no partial write. An unknown or empty key gives a generic
  // message. A non-number key, a missing SfOsb field or an impossible date (day 31 of February)
  // each gives its own message. A value longer than its column is refused with the column's limit.
  EXPECT_EQ(osb_->SaveOsbFromPacket(""), 0);
  struct Case {
    std::string request;
    std::string message;
  } cases[] = {{Request({{"SfOsb", "999"}, {"Poklic", "x"}}), "INTERNAL ERROR !"},
               {Request({{"SfOsb", ""}, {"Poklic", "x"}}), "INTERNAL ERROR !"},
               {Request({{"SfOsb", "5'"}}), "'5'' is not a valid integer value"},
               {Request({{"Poklic", "x"}}), "Field 'SfOsb' not found"},
               {Request({{"SfOsb", "5"}, {"Poklic", "x"}, {"OSDIZDAN", "31.02.2020"}}),
                "'31.02.2020' is not a valid date"},
               // Too long for its column: refused alike on both databases.
               {Request({{"SfOsb", "5"}, {"SfSos", "FF"}}),
                "Vrednost polja SfSos je predolga (največ 1 znakov)."},
               {Request({{"SfOsb", "5"}, {"Poklic", std::string(221, 'x')}}),
                "Vrednost polja Poklic je predolga (največ 220 znakov)."}};
  // ErrorOf gives the thrown message text, so each case is compared by its wording.
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { osb_->SaveOsbFromPacket(c.request); }), c.message);
  }
  // Every case carried Poklic "x", yet none of them reached the row.
  EXPECT_EQ(Value("SELECT Poklic FROM OSB WHERE SfOsb = 5"), "<null>");
  // No failed save leaves a trail entry.
  EXPECT_TRUE(Trail().empty());
}

// A save that throws on its bad date must leave no pending field behind. The next save writes Tel
// only, and the Poklic of the failed request stays NULL.
TEST_P(OsbTest, RegressionFailedSaveLeavesNothingForTheNextSave) {
  AddPerson(5, "Nzv", "'Novak'");
  EXPECT_THROW(
      osb_->SaveOsbFromPacket(Request({{"SfOsb", "5"}, {"Poklic", "x"}, {"OSDIZDAN", "x"}})),
      EZoras);
  EXPECT_EQ(osb_->SaveOsbFromPacket(Request({{"SfOsb", "5"}, {"Tel", "01 111"}})), 5);
  EXPECT_EQ(Value("SELECT Poklic FROM OSB WHERE SfOsb = 5"), "<null>");
  EXPECT_EQ(Value("SELECT Tel FROM OSB WHERE SfOsb = 5"), "01 111");
}

// Only rows with SfSos 'B', Akt 'D' and SfDrz 'S' are listed, ordered by Nzv. That is why "Banka
// Čopova", inserted second, comes first. The inactive, foreign and non-bank rows are left out.
TEST_P(OsbTest, BanksAreTheActiveHomeBanksByName) {
  AddPerson(1, "SfSos, Akt, SfDrz, Nzv, Ime, Krt", "'B', 'D', 'S', 'Zadnja banka', NULL, 'ZB'");
  AddPerson(2, "SfSos, Akt, SfDrz, Nzv, Ime, Krt", "'B', 'D', 'S', 'Banka Čopova', NULL, 'BC'");
  AddPerson(3, "SfSos, Akt, SfDrz, Nzv", "'B', 'N', 'S', 'Neaktivna banka'");
  AddPerson(4, "SfSos, Akt, SfDrz, Nzv", "'B', 'D', 'A', 'Tuja banka'");
  AddPerson(5, "SfSos, Akt, SfDrz, Nzv", "'F', 'D', 'S', 'Ne banka'");
  TMemTable banks = LoadPacket(osb_->GetBanks());
  std::vector<std::string> names;
  // Collects Nzv row by row in packet order.
  for (banks.First(); !banks.Eof(); banks.Next()) names.push_back(Text(banks, "Nzv"));
  EXPECT_EQ(names, (std::vector<std::string>{"Banka Čopova", "Zadnja banka"}));
  // The bank packet starts with SfDrz, ends with Akt followed by five derived fields.
  const std::vector<std::string> fields = FieldNames(banks);
  const std::vector<std::string> tail(fields.end() - 5, fields.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"OSDIZDAN", "DURSNZV", "Izobrazba", "OSBIMENZV", "SfSgs"}));
  EXPECT_EQ(fields.front(), "SfDrz");
  EXPECT_EQ(fields[fields.size() - 6], "Akt");
  // The first row has a NULL Ime. Its OSBIMENZV in this list is an empty text, unlike the person
  // packet, which keeps the joining space.
  banks.First();
  EXPECT_EQ(Text(banks, "OSBIMENZV"), "");

  // With no rows, the bank list is an empty string rather than an empty packet.
  Run("DELETE FROM OSB");
  EXPECT_EQ(osb_->GetBanks(), "");
}

// The client register id 4711 is matched to the person whose KrtBnk is '4711'. Only SfSgs is
// changed, and SgsTime stays NULL.
TEST_P(OsbTest, ConsentByRegisterKeySetsTheCodeButNotItsTime) {
  Run("INSERT INTO KOMITENT (KOMITENT_ID) VALUES (4711), (4712)");
  AddPerson(5, "KrtBnk, SfSgs", "'4711', 'N'");
  AddPerson(6, "KrtBnk", "'999'");
  EXPECT_TRUE(osb_->SetConsentByKomitent(4711, "D"));
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 5"), "D");
  EXPECT_EQ(Value("SELECT SgsTime FROM OSB WHERE SfOsb = 5"), "<null>");
  // Both misses return false without touching any row, as the check on person 6 confirms.
  EXPECT_FALSE(osb_->SetConsentByKomitent(4712, "D"));  // in the register, no person
  EXPECT_FALSE(osb_->SetConsentByKomitent(999, "D"));   // a person, not in the register
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 6"), "<null>");
}

// The consent code is checked against its list before any statement runs. Every refused code,
// including the empty one and a lone quote, names itself in the message.
TEST_P(OsbTest, ConsentCodeOutsideTheListIsRefusedBeforeAnyStatement) {
  Run("INSERT INTO KOMITENT (KOMITENT_ID) VALUES (4711)");
  AddPerson(5, "KrtBnk, SfSgs", "'4711', 'N'");
  // The loop variable is a std::string, so the empty literal and the quote are built into the
  // expected message as they are.
  for (const std::string code : {"X", "", "DD", "'", "F"}) {  // F: a code of another list
    EXPECT_EQ(ErrorOf([&] { osb_->SetConsentByKomitent(4711, code); }),
              "Neznana koda soglasja '" + code + "'.");
  }
  // None of the refused codes changed the stored code.
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 5"), "N");
}

}  // namespace
}  // namespace zoras
