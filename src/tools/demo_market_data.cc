/*
 * Fills the reference and market tables that the demo needs: code lists, countries, currencies,
 * banks, brokers, sectors, instrument kinds and markets, then issuers, securities with their
 * listings and bond coupons, a year of daily prices, exchange rates and forty clients with their
 * categories. InsertDemoMarketData runs these steps in a fixed order with one generator seeded by
 * a constant. Each step's draws therefore depend on all earlier draws, and reordering the calls or
 * adding a draw changes every later figure. Securities are first built in memory without prices.
 * InsertSecurities then draws their starting prices and bond maturities, and InsertPrices walks
 * from those prices. The bond terms collected along the way feed the index and theoretical values.
 */
#include "tools/demo_market_data.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demo_bonds.h"
#include "tools/demo_register.h"
#include "tools/demo_rows.h"

namespace zoras {
namespace {

using TInsert = TDemoInsert;

TValue Text(std::string_view text) { return TValue::Text(std::string(text)); }
TValue Int(int64_t value) { return TValue::Integer(value); }
TValue Num(double value) { return TValue::Float(value); }
TValue Day(TDateTime day) { return TValue::Date(day); }
TValue Null() { return TValue(); }

// Prices rounded as the exchange quotes them.
double Round(double value, int decimals) {
  // std::round rounds halves away from zero: Round(12.345678, 2) scales to 1234.5678, rounds to
  // 1235 and returns 12.35.
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// 1 January 2024 was a Monday.
bool IsBusinessDay(TDateTime day) {
  // The weekday counts from that Monday; the +7 keeps days before 2024 in range 0..6, and only 5
  // and 6 (the weekend) are rejected.
  const int64_t weekday = ((day.Days() - TDateTime::Encode(2024, 1, 1).Days()) % 7 + 7) % 7;
  return weekday < 5;
}

// The business days of the year up to and including `today` (or its last business day).
std::vector<TDateTime> BusinessYear(TDateTime today) {
  // Covers the 365 calendar days ending today (today minus 364 through today), which gives 260 or
  // 261 business days; if today falls on a weekend, the last element is the Friday before.
  std::vector<TDateTime> days;
  for (TDateTime day = today.AddDays(-364); day <= today; day = day.AddDays(1))
    if (IsBusinessDay(day)) days.push_back(day);
  return days;
}

// Always moves forward at least one day, so a Friday gives the Monday after; each price uses it as
// the day up to which it holds.
TDateTime NextBusinessDay(TDateTime day) {
  do day = day.AddDays(1);
  while (!IsBusinessDay(day));
  return day;
}

// One code of a list: its key, short name, name and an optional bank code, where empty means null.
struct TCode {
  std::string_view sif, krt, nzv, idbnk;
};
struct TCodeList {
  std::string_view ssf;
  std::vector<TCode> codes;
};

void InsertCodeLists(TDbConnection& db) {
  const std::vector<TCodeList> lists = {
      {"DEL",
       {{"B", "BPO", "Borzno posredovanje", ""},
        {"U", "UPR", "Upravljanje premoženja", ""},
        {"S", "SKR", "Skrbniške storitve", ""}}},
      {"SGS",
       {{"D", "DA", "Soglaša z obdelavo podatkov", ""},
        {"N", "NE", "Ne soglaša z obdelavo podatkov", ""}}},
      {"PRO",
       {{"N", "NEP", "Neprofesionalna stranka", ""},
        {"P", "PRO", "Profesionalna stranka", ""},
        {"K", "KNS", "Primerna nasprotna stranka", ""}}},
      {"PRI",
       {{"N", "NIZ", "Nizka pripravljenost na tveganje", ""},
        {"S", "SRE", "Srednja pripravljenost na tveganje", ""},
        {"V", "VIS", "Visoka pripravljenost na tveganje", ""}}},
      {"SOS",
       {{"F", "FO", "Fizična oseba", ""},
        {"P", "PO", "Pravna oseba", ""},
        {"S", "SP", "Samostojni podjetnik", ""}}},
      {"KDL", {{"R", "REZ", "Rezident", ""}, {"N", "NER", "Nerezident", ""}}},
      {"BON",
       {{"A", "A", "Odlična bonitetna ocena", ""},
        {"B", "B", "Dobra bonitetna ocena", ""},
        {"C", "C", "Slabša bonitetna ocena", ""}}},
      {"OSD",
       {{"O", "OI", "Osebna izkaznica", "1"},
        {"P", "PL", "Potni list", "2"},
        {"V", "VD", "Vozniško dovoljenje", "3"}}},
      {"SPO", {{"P", "P", "Pooblaščenec", ""}, {"Z", "Z", "Zakoniti zastopnik", ""}}},
      {"RAZZAV",
       {{"1", "NEP", "Nepopolni podatki naročila", ""},
        {"2", "KRI", "Ni kritja", ""},
        {"3", "ZAH", "Na zahtevo stranke", ""},
        {"4", "ROK", "Potek veljavnosti", ""}}},
      {"NRCTCJ", {{"T", "TRŽ", "Tržno naročilo", ""}, {"L", "LIM", "Limitirano naročilo", ""}}},
      {"NRCTRM",
       {{"D", "DAN", "Veljavno za dan", ""},
        {"P", "PRE", "Veljavno do preklica", ""},
        {"R", "ROK", "Veljavno do datuma", ""}}},
      {"NRCPGJ",
       {{"N", "BRP", "Brez posebnih pogojev", ""},
        {"V", "VAN", "Vse ali nič", ""},
        {"T", "TAK", "Takoj ali prekliči", ""}}},
      {"PIR",
       {{"N", "NAJ", "Najboljša izvršitev", ""}, {"T", "TRG", "Izvršitev na izbranem trgu", ""}}},
      // A price unit is the currency of a price per piece, or "%" of the nominal value.
      {"ENT",
       {{"E", "EUR", "Evro", ""},
        {"U", "USD", "Ameriški dolar", ""},
        {"%", "%", "Cena v odstotku nominale", ""}}},
      {"POS", {{"N", "NER", "Nerazporejeno", ""}, {"R", "REZ", "Rezervirano", ""}}},
      {"TIPUPRPT",
       {{"Z", "ZAS", "Zastavna pravica", ""},
        {"U", "UŽI", "Užitek", ""},
        {"P", "PRE", "Prepoved razpolaganja", ""}}},
      {"UPRDNS",
       {{"D", "DIV", "Izplačilo dividende", ""},
        {"O", "OBR", "Izplačilo obresti", ""},
        {"G", "GLV", "Vračilo glavnice", ""},
        {"S", "SKU", "Glasovanje na skupščini", ""}}},
  };
  // Every code goes in as active ("D") under its list key; only the OSD codes carry a bank code,
  // and all others get null there.
  TInsert sif(db, "SIF", {"SSF", "SIF", "KRT", "NZV", "AKT", "IDBNK"});
  for (const TCodeList& list : lists)
    for (const TCode& c : list.codes)
      sif.Run({Text(list.ssf), Text(c.sif), Text(c.krt), Text(c.nzv), Text("D"),
               c.idbnk.empty() ? Null() : Text(c.idbnk)});
}

// Countries, currencies, banks, brokers, sectors, kinds of instruments and markets.
void InsertReference(TDbConnection& db) {
  // Countries are keyed by one letter, and those letters are what SfDrz and SfDrzNsl name in the
  // issuer and client rows.
  TInsert drz(db, "DRZ", {"SfDrz", "NZV", "SfDrzBnk"});
  for (const auto& [sf, nzv, bnk] : std::initializer_list<std::array<std::string_view, 3>>{
           {"S", "Slovenija", "705"},
           {"A", "Avstrija", "040"},
           {"H", "Hrvaška", "191"},
           {"N", "Nemčija", "276"},
           {"U", "Združene države Amerike", "840"},
           {"V", "Velika Britanija", "826"},
           {"C", "Švica", "756"}})
    drz.Run({Text(sf), Text(nzv), Text(bnk)});

  // The tolar ("S") is the home currency before the changeover, the euro after it.
  TInsert vlt(db, "VLT", {"SFVLT", "SFBIS", "SFKDD", "KRT", "NZV", "STV", "ST", "AKT", "DEC"});
  // The short name fills both SFKDD and KRT, and every currency gets unit 1 and two decimals; only
  // the tolar and the kuna are written with AKT "N".
  for (const auto& [sf, bis, krt, nzv, akt] :
       std::initializer_list<std::array<std::string_view, 5>>{
           {"E", "978", "EUR", "Evro", "D"},
           {"S", "705", "SIT", "Slovenski tolar", "N"},
           {"U", "840", "USD", "Ameriški dolar", "D"},
           {"C", "756", "CHF", "Švicarski frank", "D"},
           {"G", "826", "GBP", "Britanski funt", "D"},
           {"H", "191", "HRK", "Hrvaška kuna", "N"}})
    vlt.Run({Text(sf), Text(bis), Text(krt), Text(krt), Text(nzv), Num(1), Text("1"), Text(akt),
             Int(2)});

  // The three banks differ in SfPmt, SfPvz and Akt, and the third has "N" in all three.
  TInsert bnt(db, "BNT", {"SfBnt", "Krt", "Nzv", "SfPmt", "SfPvz", "Akt"});
  bnt.Run({Int(1), Text("SVB"), Text("Savinjska banka d.d."), Text("D"), Text("D"), Text("D")});
  bnt.Run({Int(2), Text("PKB"), Text("Primorska komercialna banka d.d."), Text("D"), Text("N"),
           Text("D")});
  bnt.Run(
      {Int(3), Text("GHB"), Text("Gorenjska hranilnica d.d."), Text("N"), Text("N"), Text("N")});

  // The third broker carries SfDel "U", a code of the DEL list, where the other two carry "B".
  TInsert brk(db, "BRK", {"SfBrk", "Krt", "Nzv", "KrtBis", "SfDel"});
  brk.Run(
      {Int(1), Text("LBP"), Text("Lipov borzni posrednik d.o.o."), Text("LIPBSI22"), Text("B")});
  brk.Run({Int(2), Text("KBH"), Text("Kraška borzna hiša d.d."), Text("KRBHSI2X"), Text("B")});
  brk.Run(
      {Int(3), Text("DPD"), Text("Dolenjski posredniški dom d.o.o."), Text("DOPDSI21"), Text("U")});

  // The issuers draw their sectors from these codes (S.11, S.12, S.13), and every client gets
  // S.14.
  TInsert sek(db, "Sektorizacija", {"Sektorizacija", "NZV"});
  for (const auto& [code, nzv] :
       std::initializer_list<std::array<std::string_view, 2>>{{"S.11", "Nefinančne družbe"},
                                                              {"S.12", "Finančne družbe"},
                                                              {"S.13", "Država"},
                                                              {"S.14", "Gospodinjstva"},
                                                              {"S.15", "NPISG"},
                                                              {"S.2", "Tujina"}})
    sek.Run({Text(code), Text(nzv)});

  // Fiscal kinds: securities, bank instruments, money. The listing class decides what a
  // kind is: "L" shares, "D" and "K" debt the coupon engine values, anything else neither.
  TInsert fis(db, "FIS", {"SfFis", "NZV"});
  TInsert fin(db, "FIN", {"SfFin", "NZV", "SFLST", "SFFIS"});
  fis.Run({Text("P"), Text("Vrednostni papirji")});
  fis.Run({Text("B"), Text("Bančni instrumenti")});
  fis.Run({Text("G"), Text("Denarna sredstva")});
  fin.Run({Text("D"), Text("Delnice"), Text("L"), Text("P")});
  fin.Run({Text("O"), Text("Obveznice"), Text("D"), Text("P")});
  fin.Run({Text("Z"), Text("Zakladne menice"), Text("K"), Text("P")});
  fin.Run({Text("S"), Text("Vzajemni skladi"), Text("S"), Text("P")});
  // Shares, bonds, bills and funds all have fiscal kind "P"; only money has "G", and its listing
  // class "G" makes it neither a share nor debt that the coupon engine values.
  fin.Run({Text(kDemoMoneyKind), Text("Denarna sredstva"), Text("G"), Text("G")});

  // Markets 8 and 44 are the exchange's two quotations; kind "S" is the funds' market.
  TInsert trg(db, "TRG", {"SfTrg", "Nzv", "Krt", "SfTrz", "SfDrzTrg"});
  trg.Run({Int(8), Text("Osrednja borza, prva kotacija"), Text("OBPK"), Text("2"), Text("S")});
  trg.Run(
      {Int(44), Text("Osrednja borza, standardna kotacija"), Text("OBSK"), Text("2"), Text("S")});
  trg.Run({Int(9), Text("Prosti trg"), Text("PT"), Text("1"), Text("S")});
  trg.Run({Int(50), Text("Trg enot vzajemnih skladov"), Text("VS"), Text("S"), Text("S")});
  // Markets 60 and 61 lie in countries A and H and take the second listings that InsertSecurities
  // gives some shares.
  trg.Run({Int(60), Text("Podonavska borza"), Text("PDB"), Text("2"), Text("A")});
  trg.Run({Int(61), Text("Jadranska borza"), Text("JDB"), Text("2"), Text("H")});
}

// Selects the starting price range, the daily volatility, the price decimals and the SFVP kind
// fields of a security.
enum class TKind { kShare, kBond, kFund };

struct TIssuer {
  std::string_view nzv, krt, nsl, pst, mst;
};

// Invented issuers; each gives one security, the bonds' issuers a share as well.
constexpr std::array<TIssuer, 30> kIssuers = {{
    {"Alpska energija d.d.", "ALPE", "Savska cesta 14", "4000", "Kranj"},
    {"Bistra farmacija d.d.", "BIFA", "Zdravniška ulica 3", "8000", "Novo mesto"},
    {"Cvetlične mlekarne d.d.", "CVML", "Mlekarska pot 8", "3000", "Celje"},
    {"Dravske elektrarne d.d.", "DREL", "Obrežna ulica 22", "2000", "Maribor"},
    {"Emonska zavarovalnica d.d.", "EMZA", "Rimska cesta 9", "1000", "Ljubljana"},
    {"Fužinar jeklo d.d.", "FUJE", "Železarska cesta 1", "2380", "Slovenj Gradec"},
    {"Gozdarstvo Pohorje d.d.", "GOPO", "Lesna ulica 5", "2310", "Slovenska Bistrica"},
    {"Hmeljarna Savinja d.d.", "HMSA", "Hmeljarska cesta 12", "3310", "Žalec"},
    {"Istrska luka d.d.", "ISLU", "Pristaniška ulica 2", "6000", "Koper"},
    {"Jadranska plovba d.d.", "JAPL", "Ladjedelniška cesta 7", "6330", "Piran"},
    {"Kraški kamnolomi d.d.", "KRKA", "Kamnoseška pot 4", "6210", "Sežana"},
    {"Lipa pohištvo d.d.", "LIPO", "Mizarska ulica 16", "1370", "Logatec"},
    {"Mura tekstil d.d.", "MUTE", "Tkalska ulica 30", "9000", "Murska Sobota"},
    {"Notranjska gradnja d.d.", "NOGR", "Gradbeniška cesta 11", "1380", "Cerknica"},
    {"Obsotelje vina d.d.", "OBVI", "Vinogradniška pot 6", "3250", "Rogaška Slatina"},
    {"Panonski mlini d.d.", "PAMI", "Mlinska ulica 19", "9220", "Lendava"},
    {"Ribniška suha roba d.d.", "RISR", "Obrtniška cesta 3", "1310", "Ribnica"},
    {"Soška telekomunikacije d.d.", "SOTE", "Ulica talcev 10", "5000", "Nova Gorica"},
    {"Triglavska turistika d.d.", "TRTU", "Alpska cesta 40", "4260", "Bled"},
    {"Unija trgovina d.d.", "UNTR", "Trgovska ulica 1", "1000", "Ljubljana"},
    {"Velenjski premog d.d.", "VEPR", "Rudarska cesta 6", "3320", "Velenje"},
    {"Zasavska kemija d.d.", "ZAKE", "Kemijska pot 2", "1420", "Trbovlje"},
    {"Banka Savinja d.d.", "BASA", "Bančna ulica 4", "3000", "Celje"},
    {"Vipavski vrtovi d.d.", "VIVR", "Sadjarska cesta 9", "5271", "Vipava"},
    {"Republiška agencija za infrastrukturo", "RAI", "Dunajska cesta 100", "1000", "Ljubljana"},
    {"Kolpa logistika d.d.", "KOLO", "Skladiščna ulica 15", "8340", "Črnomelj"},
    {"Družba za upravljanje Lipica d.o.o.", "DULI", "Borzna ulica 1", "1000", "Ljubljana"},
    {"Družba za upravljanje Kras d.o.o.", "DUKR", "Naložbena ulica 7", "6000", "Koper"},
    {"Pohorski hoteli d.d.", "POHO", "Hotelska cesta 2", "2000", "Maribor"},
    {"Gorenjske pekarne d.d.", "GOPE", "Pekovska ulica 8", "4000", "Kranj"},
}};

// The 30 issuers take OSB keys 20 to 49 and the clients 100 to 139, so the two ranges never meet.
constexpr int kFirstIssuer = 20;   // OSB keys of the issuers
constexpr int kFirstClient = 100;  // OSB keys of the clients
constexpr int kClients = 40;
// Client i writes register key kDemoFirstClientRegisterKey + i into KrtBnk; the assertion stops
// the build if the 40 keys run past the register's range.
static_assert(kDemoFirstClientRegisterKey >= kDemoRegisterFirstKey &&
                  kDemoFirstClientRegisterKey + kClients <=
                      kDemoRegisterFirstKey + kDemoRegisterPersons,
              "every demo client is a natural person of the demo register");
// The 40 securities get keys 1 to 40 in this order: shares 1 to 24, bonds 25 to 34 and funds 35 to
// 40.
constexpr int kShares = 24;
constexpr int kBonds = 10;
constexpr int kFunds = 6;

struct TSecurity {
  int sf_vp;
  TKind kind;
  std::string krt, nzv;
  int issuer;  // OSB key
  int market;  // the market of its prices
  // Zero until InsertSecurities draws the starting price that InsertPrices walks from.
  double price;
  TDateTime maturity;  // zero for shares and funds
};

// Share i takes issuer i and its ticker is the issuer's short name plus "G"; every third share (i
// % 3 == 2, keys 3, 6, 9 and so on) is quoted on market 44, the rest on 8.
std::vector<TSecurity> Securities() {
  std::vector<TSecurity> list;
  int sf_vp = 0;
  for (int i = 0; i < kShares; ++i) {
    const TIssuer& is = kIssuers[i];
    list.push_back({++sf_vp,
                    TKind::kShare,
                    std::string(is.krt) + "G",
                    "Delnica " + std::string(is.nzv),
                    kFirstIssuer + i,
                    i % 3 == 2 ? 44 : 8,
                    0,
                    {}});
  }
  // Bonds of the share issuers 0..4 and of the agency (24); the agency issues several.
  for (int i = 0; i < kBonds; ++i) {
    // Bonds 0 to 4 come from issuers 0 to 4, and bonds 5 to 9 all come from issuer 24; the ticker
    // appends i + 1, so bond 6 is issuer 24's short name followed by 7.
    const int issuer = i < 5 ? i : 24;
    const TIssuer& is = kIssuers[issuer];
    list.push_back({++sf_vp,
                    TKind::kBond,
                    std::string(is.krt) + std::to_string(i + 1),
                    std::to_string(i + 1) + ". izdaja obveznic " + std::string(is.nzv),
                    kFirstIssuer + issuer,
                    8,
                    0,
                    {}});
  }
  for (int i = 0; i < kFunds; ++i) {
    // Funds alternate between issuer indexes 26 and 27 (OSB keys 46 and 47), and all are priced on
    // market 50.
    const int issuer = 26 + i % 2;
    static constexpr std::array<std::string_view, kFunds> kFundNames = {
        "Lipica delniški", "Kras obvezniški", "Lipica uravnoteženi",
        "Kras globalni",   "Lipica denarni",  "Kras rastoči trgi"};
    static constexpr std::array<std::string_view, kFunds> kFundCodes = {
        "LIPDEL", "KRAOBV", "LIPURA", "KRAGLO", "LIPDEN", "KRARTR"};
    list.push_back({++sf_vp,
                    TKind::kFund,
                    std::string(kFundCodes[i]),
                    "Vzajemni sklad " + std::string(kFundNames[i]),
                    kFirstIssuer + issuer,
                    50,
                    0,
                    {}});
  }
  return list;
}

void InsertIssuers(TDbConnection& db) {
  TInsert osb(db, "OSB",
              {"SfOsb", "SfDrz", "Nzv", "Nsl", "Pst", "Mst", "SfSos", "Krt", "SfDrzNsl", "Akt",
               "Sektorizacija"});
  for (size_t i = 0; i < kIssuers.size(); ++i) {
    const TIssuer& is = kIssuers[i];
    osb.Run({Int(kFirstIssuer + static_cast<int>(i)), Text("S"), Text(is.nzv), Text(is.nsl),
             Text(is.pst), Text(is.mst), Text("P"), Text(is.krt), Text("S"), Text("D"),
             Text(i == 24 ? "S.13" : (i == 22 ? "S.12" : "S.11"))});
  }
}

// The valuation listing of every security names the market of its prices; one share was
// taken out of the valuation (flag "0") three months ago.
constexpr int kUnvaluedShare = 6;

// Walks the securities in key order, drawing each starting price from the shared generator, so the
// order of Securities() fixes every price. For bonds it also writes the KPN coupon rows and
// appends the bond's key and terms to `bonds`. Every security then gets its SFVP row, at least one
// KTC listing and one VPKRO valuation listing, and each fund gets an SFVPSKL row.
void InsertSecurities(TDbConnection& db, std::vector<TSecurity>& securities, TDateTime today,
                      std::mt19937& random, std::vector<std::pair<int, TDemoBondTerms>>& bonds) {
  TInsert sfvp(
      db, "SFVP",
      {"SfVP", "SfOsbIzd", "SfFin", "SfGlvEnt", "SfVln", "Krt", "Nzv", "GlvNmn", "SfVltNmn",
       "ZpdVp", "Isin", "KrtKDD", "SfGlvEntTrg", "LOTEMS", "CFI", "NetPrikaz"});
  TInsert ktc(db, "KTC", {"SfKtc", "SfVp", "SfTrg", "Dan", "DanPrk"});
  TInsert kpn(
      db, "KPN",
      {"SfKpn",     "SfVp",        "StKpn",       "PrvDan", "ZdnDan",   "PrvDanTrg", "ZdnDanTrg",
       "ZdnKpn",    "Glv",         "GlvObr",      "SfObr",  "ObrObr",   "ObrPrc",    "SfObd",
       "SfObm",     "SfObmTrg",    "SfInx",       "InxObr", "SfInxObr", "SfInxInx",  "ObrPrpPrc",
       "InxPrpPrc", "SfFrqObrPrp", "SfFrqInxPrp", "SFZKR",  "USEDTVO",  "INXVRD"});
  TInsert skl(db, "SFVPSKL", {"SfVP", "PvzIn", "PvzOut", "SpIzj", "STOPNKP"});
  TInsert vpkro(db, "VPKRO", {"SfVpKro", "SfVp", "SfTrgVrd", "Dan", "SfVrd"});
  const TDateTime listed = TDateTime::Encode(2015, 3, 2);
  const auto optional_text = [](std::string_view text) {
    return text.empty() ? Null() : Text(text);
  };
  const auto optional_day = [](TDateTime day) { return day.IsZero() ? Null() : Day(day); };
  // Each table's keys count from 1 across all securities, while `bond` counts only bonds and so
  // passes 0 to 9 to DemoBondTerms.
  int sf_ktc = 0, sf_kpn = 0, sf_vp_kro = 0, bond = 0;
  for (TSecurity& s : securities) {
    // Key 3 gives "SI00" + 31100021; keys up to 40 keep the number at eight digits (at most
    // 31100280).
    const std::string isin = "SI00" + std::to_string(31100000 + s.sf_vp * 7);
    TValue maturity = Null();
    TValue nominal = Null();
    // Shares and funds are priced per piece in euro, bonds in percent of the nominal.
    std::string_view fin = "D", ent = "E", cfi = "ESVUFR";
    if (s.kind == TKind::kShare) {
      s.price = Round(std::uniform_real_distribution<double>(4.0, 180.0)(random), 2);
    } else if (s.kind == TKind::kFund) {
      fin = "S";
      cfi = "EUOMSR";
      s.price = Round(std::uniform_real_distribution<double>(5.0, 40.0)(random), 4);
    } else {
      fin = "O";
      ent = "%";
      cfi = "DBFTFB";
      nominal = Num(1000);
      TDemoBondTerms terms = DemoBondTerms(bond, today);
      maturity = Day(terms.maturity);
      s.maturity = terms.maturity;
      for (const TDemoCoupon& c : terms.coupons) {
        kpn.Run({Int(++sf_kpn),
                 Int(s.sf_vp),
                 Int(c.st_kpn),
                 Day(c.prv_dan),
                 Day(c.zdn_dan),
                 optional_day(c.prv_dan_trg),
                 optional_day(c.zdn_dan_trg),
                 Text(c.last ? "D" : "N"),
                 Num(c.glv),
                 Num(c.glv_obr),
                 Text(c.sf_obr),
                 Num(c.obr_obr),
                 Num(c.obr_prc),
                 Int(c.sf_obd),
                 Text(c.sf_obm),
                 Text(c.sf_obm_trg),
                 optional_text(c.sf_inx),
                 Num(0),
                 Null(),
                 Null(),
                 Num(0),
                 Num(0),
                 Text("0"),
                 Text("0"),
                 optional_text(c.sfzkr),
                 Text(c.usedtvo),
                 Num(0)});
      }
      // The bond's price is drawn after its coupons are written, so adding coupon rows does not
      // shift the generator.
      s.price = Round(std::uniform_real_distribution<double>(96.0, 104.0)(random), 2);
      // A zero coupon trades at its discount: three percent a year to maturity.
      if (terms.coupons.size() == 1) {
        const double years = static_cast<double>(terms.maturity.Days() - today.Days()) / 365.25;
        s.price = Round(s.price * std::pow(1.03, -years), 2);
      }
      // The terms are moved only after their last use by the coupon loop and the size check above.
      bonds.emplace_back(s.sf_vp, std::move(terms));
      ++bond;
    }
    sfvp.Run({Int(s.sf_vp), Int(s.issuer), Text(fin), Text(ent), Text("F"), Text(s.krt),
              Text(s.nzv), nominal, Text("E"), maturity, Text(isin), Text(s.krt), Text(ent), Num(1),
              Text(cfi), Text("D")});
    // Every security gets a listing on its own market from the fixed listing day, with no end
    // date.
    ktc.Run({Int(++sf_ktc), Int(s.sf_vp), Int(s.market), Day(listed), Null()});
    // A few shares are listed abroad as well; one moved from the standard to the first
    // quotation a year ago, so its old listing has ended.
    if (s.kind == TKind::kShare && s.sf_vp % 8 == 1)
      ktc.Run({Int(++sf_ktc), Int(s.sf_vp), Int(60 + s.sf_vp % 2), Day(listed), Null()});
    // Share 4 is quoted on market 8, and its older market-44 listing runs from 2010 to the day
    // before `listed`.
    if (s.kind == TKind::kShare && s.sf_vp == 4)
      ktc.Run({Int(++sf_ktc), Int(s.sf_vp), Int(44), Day(TDateTime::Encode(2010, 1, 4)),
               Day(listed.AddDays(-1))});
    // Funds with odd keys (35, 37, 39) get an entry charge of 3.0 and the others 2.0; all get 1.0
    // on exit.
    if (s.kind == TKind::kFund)
      skl.Run({Int(s.sf_vp), Num(s.sf_vp % 2 ? 3.0 : 2.0), Num(1.0), Text("mesečno"), Text("N")});
    vpkro.Run({Int(++sf_vp_kro), Int(s.sf_vp), Int(s.market), Day(listed), Text("1")});
    if (s.sf_vp == kUnvaluedShare)
      vpkro.Run(
          {Int(++sf_vp_kro), Int(s.sf_vp), Int(s.market), Day(today.AddDays(-90)), Text("0")});
  }
}

// A random walk per security over the business days; the last price holds until the
// next business day, so it is still valid today.
void InsertPrices(TDbConnection& db, const std::vector<TSecurity>& securities,
                  const std::vector<TDateTime>& days, std::mt19937& random) {
  // For each security, walks from its starting price over `days`, one TCN row per day. The first
  // day's change and Zdn compare with that starting price, and each later day compares with the
  // previous rounded price.
  TInsert tcn(db, "TCN",
              {"IdTcn", "SfTrg", "SfVp", "Dan", "Tcj", "Spr", "DanSpr", "TcjBid", "TcjOff",
               "TcjMax", "TcjMin", "Prv", "PmtLot", "Zdn"});
  std::normal_distribution<double> step(0.0, 1.0);
  std::uniform_int_distribution<int> lots(0, 5000);
  int id = 0;
  for (const TSecurity& s : securities) {
    const double volatility = s.kind == TKind::kShare  ? 0.018
                              : s.kind == TKind::kFund ? 0.006
                                                       : 0.002;
    const int decimals = s.kind == TKind::kFund ? 4 : 2;
    double price = s.price, previous = s.price;
    for (TDateTime day : days) {
      // Shares and funds have a zero maturity and trade every day; a bond stops after its maturity
      // day.
      if (!s.maturity.IsZero() && day > s.maturity) break;  // no trading after repayment
      // The walk continues from the unrounded price, so rounding never builds up, and the floor
      // keeps it positive.
      price = std::max(0.01, price * (1.0 + volatility * step(random)));
      const double tcj = Round(price, decimals);
      // For a share at 50.00 the spread is 0.20, giving bid 49.80, offer 50.20, high 50.50 and low
      // 49.50; funds have no spread.
      const double spread = s.kind == TKind::kFund ? 0 : Round(tcj * 0.004, decimals);
      // Funds draw no lot, so their days consume one generator draw fewer than shares and bonds.
      const int lot = s.kind == TKind::kFund ? 0 : lots(random);
      // Spr is the percent change from the previous price: 50.00 to 50.60 gives 1.2; Prv is the
      // price times the lots.
      tcn.Run({Int(++id), Int(s.market), Int(s.sf_vp), Day(day), Num(tcj),
               Num(Round((tcj / previous - 1.0) * 100.0, 2)), Day(NextBusinessDay(day)),
               Num(tcj - spread), Num(tcj + spread), Num(Round(tcj * 1.01, decimals)),
               Num(Round(tcj * 0.99, decimals)), Num(Round(tcj * lot, 2)), Num(lot),
               Num(previous)});
      previous = tcj;
    }
  }
}

// Units of the foreign currency for one euro: the middle rate ("0"), the buying ("s") and
// selling ("S") rates around it, and the lists of value orders for natural persons ("F")
// and for the others ("P").
void InsertRates(TDbConnection& db, const std::vector<TDateTime>& days, std::mt19937& random) {
  // Writes three currencies (U, C, G), each walking from its start rate across the business days.
  TInsert vln(db, "VLN", {"SfVlt", "SfVln", "Dan", "Tcj", "Stv"});
  std::normal_distribution<double> step(0.0, 0.003);
  struct TStart {
    std::string_view sf;
    double rate;
  };
  struct TList {
    std::string_view sf_vln;
    double margin;
  };
  constexpr std::array<TList, 5> kLists = {
      {{"0", 1.0}, {"s", 1.005}, {"S", 0.995}, {"F", 1.003}, {"P", 1.002}}};
  for (const TStart& c : {TStart{"U", 1.0850}, TStart{"C", 0.9420}, TStart{"G", 0.8560}}) {
    double rate = c.rate;
    for (TDateTime day : days) {
      // Each day moves the middle rate by a normal step with a 0.3 percent deviation.
      rate *= 1.0 + step(random);
      // All five lists come from the same day's rate: 1.0850 gives a buying rate of 1.0904 and a
      // selling rate of 1.0796.
      for (const TList& list : kLists)
        vln.Run(
            {Text(c.sf), Text(list.sf_vln), Day(day), Num(Round(rate * list.margin, 4)), Num(1)});
    }
  }
  // The last tolar rates before the changeover, so look-ups of old days find one.
  for (int d = 18; d <= 29; ++d) {
    const TDateTime day = TDateTime::Encode(2006, 12, d);
    if (!IsBusinessDay(day)) continue;
    vln.Run({Text("E"), Text("0"), Day(day), Num(239.64), Num(1)});
    vln.Run({Text("U"), Text("0"), Day(day), Num(Round(182.0 + 0.1 * d, 4)), Num(1)});
  }
}

// Writes the 40 clients with OSB keys 100 to 139, one or two KATOSB categories each. The ID row is
// then left at the last client key.
void InsertClients(TDbConnection& db, TDateTime today, std::mt19937& random) {
  static constexpr std::array<std::string_view, 10> kNames = {
      "Ana", "Boštjan", "Cvetka", "Domen", "Eva", "Franc", "Gaja", "Hinko", "Irena", "Jure"};
  static constexpr std::array<std::string_view, 8> kSurnames = {
      "Lesjak", "Mrak", "Oblak", "Podgoršek", "Rožanc", "Sever", "Tomažin", "Vrhovec"};
  static constexpr std::array<std::array<std::string_view, 2>, 4> kTowns = {
      {{"1000", "Ljubljana"}, {"2000", "Maribor"}, {"3000", "Celje"}, {"6000", "Koper"}}};
  TInsert osb(db, "OSB",
              {"SfOsb", "SfDrz",    "Ime",      "Nzv",   "Nsl",           "Pst",   "Mst",
               "SfSos", "Roj",      "RojSfDrz", "SfOsd", "StOsd",         "Dvs",   "KrtBnk",
               "SfKdl", "SfDrzNsl", "EMail",    "Akt",   "Sektorizacija", "SfSgs", "SgsTime"});
  TInsert kat(db, "KATOSB",
              {"KATOSBID", "SFOSB", "IDPOG", "SFCFI", "SFPRO", "SFPRI", "DANOD", "DANDO"});
  std::uniform_int_distribution<int> age(20 * 365, 75 * 365);
  // The keys come from the sequence the categories' module draws from, so its next row
  // follows these.
  const auto next_katosb = [&db] {
    return db.Query("SELECT NEXTVAL FOR KATOSB_KATOSBID_SEQ AS NewId FROM SYSIBM.SYSDUMMY1")
        .FieldByName("NewId")
        .AsInteger();
  };
  for (int i = 0; i < kClients; ++i) {
    const int sf_osb = kFirstClient + i;
    const std::string_view ime = kNames[i % kNames.size()];
    // The surname index shifts with each round of first names: client 10 gets (30 + 1) % 8 = 7.
    const std::string_view nzv = kSurnames[(i * 3 + i / kNames.size()) % kSurnames.size()];
    const auto& town = kTowns[i % kTowns.size()];
    char tax[16], document[16];
    // Client 2 gets tax number 10002462 and document PA1000622; client 39 still fits eight and
    // seven digits.
    std::snprintf(tax, sizeof tax, "%08d", 10000000 + i * 1231);
    std::snprintf(document, sizeof document, "PA%07d", 1000000 + i * 311);
    std::string email = std::string(ime) + "." + std::string(nzv) + "@primer.si";
    // Lowercases byte by byte.
    for (char& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Every fifth client has not (yet) answered on the consent.
    const bool answered = i % 5 != 4;
    osb.Run({Int(sf_osb),
             Text("S"),
             Text(ime),
             Text(nzv),
             Text("Vrtna ulica " + std::to_string(1 + i)),
             Text(town[0]),
             Text(town[1]),
             Text("F"),
             Day(today.AddDays(-age(random))),
             Text("S"),
             Text("O"),
             Text(document),
             Text(tax),
             Text(std::to_string(kDemoFirstClientRegisterKey + i)),
             Text("R"),
             Text("S"),
             Text(email),
             Text("D"),
             Text("S.14"),
             answered ? Text(i % 3 ? "D" : "N") : Null(),
             answered ? TValue::DateTime(today.AddDays(-30 - i).AddMs(9 * 3600000)) : Null()});
    // Categories: every client a current one; every fourth was re-categorised this year,
    // and the earlier row was never closed, so the newest must win.
    const std::string_view pro = i % 10 == 9 ? "P" : "N";
    static constexpr std::array<std::string_view, 3> kRisk = {"N", "S", "V"};
    // The first category starts 11 × i days after 1 January 2020 and has no end date.
    kat.Run({Int(next_katosb()), Int(sf_osb), Null(), Null(), Text(pro), Text(kRisk[i % 3]),
             TValue::DateTime(TDateTime::Encode(2020, 1, 1).AddDays(i * 11)), Null()});
    // The second row moves the risk level one step: client 0 goes from N to S, client 4 from S to
    // V.
    if (i % 4 == 0)
      kat.Run({Int(next_katosb()), Int(sf_osb), Null(), Null(), Text(pro), Text(kRisk[(i + 1) % 3]),
               TValue::DateTime(today.AddDays(-100 + i)), Null()});
  }
  // Records the highest client key, 139.
  db.Execute("UPDATE ID SET SfOsb = :SFOSB WHERE Id = 1",
             {{"SFOSB", Int(kFirstClient + kClients - 1)}});
}

}  // namespace

// Client 102 (i = 2) gets "SI56 2030 0000 1074 102"; the first group cycles through 2010, 2020 and
// 2030.
std::string DemoClientAccount(int64_t sf_osb) {
  const int64_t i = sf_osb - kFirstClient;
  char account[32];
  std::snprintf(account, sizeof account, "SI56 %04d 0000 %04d %03d",
                static_cast<int>(2010 + 10 * (i % 3)), static_cast<int>(1000 + i * 37),
                static_cast<int>(100 + i));
  return account;
}

void InsertDemoMarketData(TDbConnection& db, TDateTime today) {
  // Dropping the time keeps listing, price and rate days free of a time of day, and with the fixed
  // seed one day always yields the same rows.
  today = today.DatePart();
  std::mt19937 random(20070101);
  InsertCodeLists(db);
  InsertReference(db);
  InsertIssuers(db);
  std::vector<TSecurity> securities = Securities();
  std::vector<std::pair<int, TDemoBondTerms>> bonds;
  InsertSecurities(db, securities, today, random, bonds);
  const std::vector<TDateTime> days = BusinessYear(today);
  InsertPrices(db, securities, days, random);
  // This step is not passed the generator, so it draws nothing and leaves the rates and clients
  // that follow unchanged.
  InsertDemoIndexAndTheoreticalValues(db, today, bonds, days);
  InsertRates(db, days, random);
  // The clients come last, so their birthdays depend on every draw made before them.
  InsertClients(db, today, random);
}

}  // namespace zoras
