/*
 * Writes a demo client register: a fixed list of activity codes, then kDemoRegisterPersons persons
 * and kDemoRegisterFirms firms. Each person or firm is an entry in KOMITENT plus a row in OBCANI,
 * joined by EMSO, or in PODJETJA, joined by UDS. Every field is computed from the index i by
 * picking from the constant lists modulo their size and by fixed arithmetic, so the same counts
 * always give the same rows. Person keys start at kDemoRegisterFirstKey and firm keys follow right
 * after the last person, so the two ranges never overlap.
 */
#include "tools/demo_register.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/datetime.h"
#include "db/sql_params.h"

namespace zoras {
namespace {

constexpr std::string_view kInsertEntry =
    "INSERT INTO KOMITENT (KOMITENT_ID, VR_KOM_ISKOM, VR_KOM, DAVC_ZAVEZ, DDV_ID, DAVCNA, KRAJ, "
    "EMSO, UDS, MAT_ST_OE, SEKTOR, DOMICIL, KLASIFIKACIJA, SKIS_ID, DRZ_ROJ, KOM_STAT) VALUES "
    "(:ID, :ISKOM, :VRKOM, :DZ, :DDV, :DAVCNA, :KRAJ, :EMSO, :UDS, :OE, :SEKTOR, :DOMICIL, "
    ":KLAS, :SKIS, :DRZROJ, :STAT)";
constexpr std::string_view kInsertCitizen =
    "INSERT INTO OBCANI (EMSO, PRIIMEK, IME, ULICA, PTT, KRAJ, DRZ_NSL_ID, TEL, E_MAIL, DAT_ROJ, "
    "ZPSINT, DOKUMENT_ID, ST_DOKUMENTA, IZDAJATELJ, IZOBRAZBA_OPIS, POKLIC_OPIS, KRAJ_ROJSTVA) "
    "VALUES (:EMSO, :PRIIMEK, :IME, :ULICA, :PTT, :KRAJ, :DRZ, :TEL, :EMAIL, :ROJ, 'N', :DOK, "
    ":STDOK, :IZD, :IZOBR, :POKLIC, :KRAJROJ)";
constexpr std::string_view kInsertFirm =
    "INSERT INTO PODJETJA (UDS, MAT_ST_OE, KOM_STAT, FIRMA, ULICA, PTT, KRAJ, DRZ_NSL_ID, TEL, "
    "E_MAIL, FAX, SWIFT, STAT_BON, SEKTOR, SIF_DEJ_SKD) VALUES (:UDS, '000', '1', :FIRMA, "
    ":ULICA, :PTT, :KRAJ, :DRZ, :TEL, :EMAIL, :FAX, :SWIFT, :BON, :SEKTOR, :SKD)";
constexpr std::string_view kInsertActivity =
    "INSERT INTO BK_SIFDEJSKD (Krt, Nzv) VALUES (:KRT, :NZV)";

constexpr std::array<std::string_view, 12> kFirstNames = {"Ana",   "Boštjan", "Cvetka",   "Domen",
                                                          "Eva",   "Franc",   "Gaja",     "Hinko",
                                                          "Irena", "Jure",    "Katarina", "Luka"};
constexpr std::array<std::string_view, 16> kSurnames = {
    "Novak", "Horvat", "Kovačič", "Krajnc", "Zupančič", "Potočnik", "Kovač", "Mlakar",
    "Kos",   "Vidmar", "Golob",   "Turk",   "Božič",    "Kralj",    "Zupan", "Šinkovec"};
constexpr std::array<std::string_view, 10> kFirmWords = {
    "Alpina",  "Belinka",  "Cinkarna", "Dolenjka",  "Elektro",
    "Fructal", "Gorenjka", "Hmezad",   "Istrabenz", "Jelovica"};
constexpr std::array<std::string_view, 3> kFirmForms = {"d.o.o.", "d.d.", "s.p."};
struct TTown {
  std::string_view ptt, name;
};
constexpr std::array<TTown, 5> kTowns = {{{"1000", "Ljubljana"},
                                          {"2000", "Maribor"},
                                          {"3000", "Celje"},
                                          {"4000", "Kranj"},
                                          {"6000", "Koper"}}};
// The register's country codes (as DRZ.SfDrzBnk holds them): mostly home, some abroad.
constexpr std::array<int, 4> kCountries = {705, 705, 705, 276};
struct TActivity {
  std::string_view code, name;
};
constexpr std::array<TActivity, 4> kActivities = {
    {{"C10.11", "Proizvodnja mesa"},
     {"G47.11", "Trgovina na drobno v nespecializiranih prodajalnah"},
     {"K64.19", "Drugo denarno posredništvo"},
     {"M69.20", "Računovodske, knjigovodske in revizijske dejavnosti"}}};

TValue Text(std::string_view text) { return TValue::Text(std::string(text)); }
TValue Int(int64_t value) { return TValue::Integer(value); }

// Formats one integer into a 64-byte buffer and returns it as a string; every format used here
// prints a single long long.
std::string Formatted(const char* format, long long value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void InsertPerson(TDbConnection& db, int i) {
  const int key = kDemoRegisterFirstKey + i;
  // The number is zero-padded to 13 digits: i = 1 gives 101950507919, printed as "0101950507919".
  // The step of 7919 keeps each person's EMSO distinct, so the KOMITENT and OBCANI rows pair one
  // to one.
  const std::string emso = Formatted("%013lld", 101950500000LL + i * 7919);
  const int country = kCountries[i % kCountries.size()];
  const TTown& town = kTowns[i % kTowns.size()];
  const std::string_view first = kFirstNames[i % kFirstNames.size()];
  // Since 5 and 16 share no factor, i * 5 runs through all 16 surnames every 16 people, and i / 16
  // shifts each round by one, so names don't repeat with the same first name: i = 3 gives
  // "Šinkovec", i = 16 gives "Horvat".
  const std::string_view surname = kSurnames[(i * 5 + i / kSurnames.size()) % kSurnames.size()];
  TSqlParams entry;
  entry.Set("ID", Int(key));
  entry.Set("ISKOM", Text("2"));
  entry.Set("VRKOM", TValue());
  entry.Set("DZ", Text("N"));
  // Home persons have no VAT id; a person abroad gets "DE" plus 10000000 + i, so i = 3 gives
  // "DE10000003".
  entry.Set("DDV", country == 705 ? TValue() : Text(Formatted("DE%08lld", 10000000 + i)));
  entry.Set("DAVCNA", Text(Formatted("%08lld", 30000000 + i * 4111)));
  entry.Set("KRAJ", Text(town.name));
  entry.Set("EMSO", Text(emso));
  entry.Set("UDS", TValue());
  entry.Set("OE", TValue());
  entry.Set("SEKTOR", TValue::Float(14));
  entry.Set("DOMICIL", TValue::Float(country));
  entry.Set("KLAS", Text(i % 3 == 0 ? "A" : "B"));
  entry.Set("SKIS", Text("S.14"));
  entry.Set("DRZROJ", TValue::Float(i % 9 == 0 ? 191 : 705));
  // Every 40th entry was closed by the bank: the search and the import skip it.
  entry.Set("STAT", Text(i % 40 == 39 ? "0" : "1"));
  db.Execute(kInsertEntry, entry);

  // The key keeps addresses distinct even when first names repeat every 12 people.
  std::string email = std::string(first) + "." + std::to_string(key) + "@primer.si";
  TSqlParams citizen;
  citizen.Set("EMSO", Text(emso));
  citizen.Set("PRIIMEK", Text(surname));
  citizen.Set("IME", Text(first));
  citizen.Set("ULICA", Text("Cesta " + std::to_string(1 + i % 60) + ". maja " + std::to_string(i)));
  citizen.Set("PTT", Text(town.ptt));
  citizen.Set("KRAJ", Text(town.name));
  citizen.Set("DRZ", TValue::Float(country));
  citizen.Set("TEL", Text(Formatted("041 %06lld", 100000 + i * 37)));
  citizen.Set("EMAIL", Text(email));
  // Days stay at or below 28, so every year and month give a valid date: i = 13 is born on 14
  // February 1953.
  citizen.Set("ROJ", TValue::Date(TDateTime::Encode(1940 + i % 60, 1 + i % 12, 1 + i % 28)));
  citizen.Set("DOK", Text(i % 2 == 0 ? "1" : "2"));
  citizen.Set("STDOK", Text(Formatted("PA%07lld", 2000000 + i * 13)));
  citizen.Set("IZD", Text("UE " + std::string(town.name)));
  citizen.Set("IZOBR", Text(i % 4 == 0 ? "univerzitetna" : "srednja"));
  citizen.Set("POKLIC", Text(i % 4 == 0 ? "ekonomist" : "tehnik"));
  citizen.Set("KRAJROJ", Text(kTowns[(i + 2) % kTowns.size()].name));
  db.Execute(kInsertCitizen, citizen);
}

void InsertFirm(TDbConnection& db, int i) {
  // Firm keys continue right after the last person key.
  const int key = kDemoRegisterFirstKey + kDemoRegisterPersons + i;
  const std::string uds = Formatted("%07lld", 5000000 + i * 1733);
  const int country = kCountries[(i + 1) % kCountries.size()];
  const TTown& town = kTowns[(i + 3) % kTowns.size()];
  // The name joins a word (i % 10), a town (i / 10, cycled over the five towns) and a legal form
  // (i % 3): i = 13 gives "Dolenjka Maribor d.d.".
  const std::string name = std::string(kFirmWords[i % kFirmWords.size()]) + " " +
                           std::string(kTowns[i / kFirmWords.size() % kTowns.size()].name) + " " +
                           std::string(kFirmForms[i % kFirmForms.size()]);
  TSqlParams entry;
  entry.Set("ID", Int(key));
  entry.Set("ISKOM", Text("1"));
  // Every fifth firm, from i = 0, gets "B" here and a SWIFT code below, so both fall on the same
  // firms.
  entry.Set("VRKOM", Text(i % 5 == 0 ? "B" : "O"));
  entry.Set("DZ", Text("D"));
  // A home firm's VAT id is "SI" plus its tax number; a firm abroad gets "DE" plus 20000000 + i.
  entry.Set("DDV", Text(country == 705 ? Formatted("SI%08lld", 40000000 + i * 2221)
                                       : Formatted("DE%08lld", 20000000 + i)));
  entry.Set("DAVCNA", Text(Formatted("%08lld", 40000000 + i * 2221)));
  entry.Set("KRAJ", Text(town.name));
  entry.Set("EMSO", TValue());
  entry.Set("UDS", Text(uds));
  // kInsertFirm writes MAT_ST_OE '000' and KOM_STAT '1' as fixed values, the same ones set in this
  // entry.
  entry.Set("OE", Text("000"));
  entry.Set("SEKTOR", TValue::Float(11));
  entry.Set("DOMICIL", TValue::Float(country));
  entry.Set("KLAS", Text("A"));
  entry.Set("SKIS", Text("S.11"));
  entry.Set("DRZROJ", TValue());
  entry.Set("STAT", Text("1"));
  db.Execute(kInsertEntry, entry);

  TSqlParams firm;
  firm.Set("UDS", Text(uds));
  firm.Set("FIRMA", Text(name));
  firm.Set("ULICA", Text("Industrijska cesta " + std::to_string(1 + i)));
  firm.Set("PTT", Text(town.ptt));
  firm.Set("KRAJ", Text(town.name));
  firm.Set("DRZ", TValue::Float(country));
  firm.Set("TEL", Text(Formatted("01 %07lld", 2000000 + i * 53)));
  firm.Set("EMAIL", Text("info" + std::to_string(key) + "@podjetje.si"));
  firm.Set("FAX", Text(Formatted("01 %07lld", 3000000 + i * 53)));
  firm.Set("SWIFT", i % 5 == 0 ? Text(Formatted("BANKSI%02lld", i)) : TValue());
  firm.Set("BON", Text(i % 2 == 0 ? "A" : "B"));
  firm.Set("SEKTOR", TValue::Float(11));
  // The activity codes come from kActivities, which InsertDemoRegister writes to BK_SIFDEJSKD
  // before any firm.
  firm.Set("SKD", Text(kActivities[i % kActivities.size()].code));
  db.Execute(kInsertFirm, firm);
}

}  // namespace

void InsertDemoRegister(TDbConnection& db) {
  // Activities go in first, so each code a firm names is already in BK_SIFDEJSKD when that firm is
  // inserted.
  for (const TActivity& a : kActivities) {
    TSqlParams params;
    params.Set("KRT", Text(a.code));
    params.Set("NZV", Text(a.name));
    db.Execute(kInsertActivity, params);
  }
  for (int i = 0; i < kDemoRegisterPersons; ++i) InsertPerson(db, i);
  for (int i = 0; i < kDemoRegisterFirms; ++i) InsertFirm(db, i);
}

}  // namespace zoras
