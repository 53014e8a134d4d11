/*
 * Fills the code tables for third rights and two contracts at the depository. It then adds one
 * registered pledge with its security and beneficiary, and one pledge entered in an existing
 * package with its securities, beneficiaries and role holder, and finally updates that package's
 * summary. InsertDemoThirdRights fixes the order: the code tables go first, since the pledges name
 * their kinds, legal bases and services. The contracts come next, because their keys are carried
 * by the pledge rows. The pledges need at least two securities and one entered package of a
 * contract with SfDjv 'N', and are skipped without error otherwise. Pledge keys come from
 * per-table sequences through NextKey, while the contract keys continue the counter kept in table
 * ID.
 */
#include "tools/demo_third_rights.h"

#include <string>
#include <string_view>

#include "clients/packet_layout.h"
#include "orders/thirdright.h"
#include "tools/demo_rows.h"

namespace zoras {
namespace {

// The first entered package of a trading contract, with its client and contract.
constexpr std::string_view kPackageSql =
    "SELECT N.IdNetPaket, N.IdPog, N.Opis, N.SumNrc, P.SfDjv FROM NETPAKET N\n"
    "JOIN POG P ON P.IdPog = N.IdPog\n"
    "WHERE N.Status = 'V' AND P.SfDjv = 'N'\n"
    "ORDER BY N.IdNetPaket";
// Ordered by key, so the first two rows, which become the pledged securities, are the same on
// every run over the same data.
constexpr std::string_view kSecuritiesSql = "SELECT SfVP FROM SFVP ORDER BY SfVP";
// Row 1 of ID holds the last contract key handed out. InsertDepositoryContracts continues from it
// and writes the new value back through kSetContractCounterSql.
constexpr std::string_view kLastContractSql = "SELECT IdPog FROM ID WHERE Id = 1";
constexpr std::string_view kSetContractCounterSql = "UPDATE ID SET IdPog = :IDPOG WHERE Id = 1";
// Replaces the package's summary text and count with the values computed at the end of
// InsertDemoThirdRights.
constexpr std::string_view kSummarySql =
    "UPDATE NETPAKET SET Opis = :Opis, SumNrc = :SumNrc WHERE IdNetPaket = :IdNetPaket";
// The market of the central depository's members.
constexpr int64_t kDepositoryMarket = 8;
// The SFPT code of both pledges; it is the first kind InsertCodeTables inserts.
constexpr int64_t kPledge = 1;
// The legal basis both pledges name; it matches the key of the first SFPRTEM row InsertCodeTables
// writes.
constexpr std::string_view kPledgeContract = "2006-05-12";

using TRow = TDemoRow;

// Shorthands for building TValue; Day keeps only the date part of a date-and-time.
TValue Text(std::string_view text) { return TValue::Text(std::string(text)); }
TValue Int(int64_t value) { return TValue::Integer(value); }
TValue Float(double value) { return TValue::Float(value); }
TValue Day(TDateTime day) { return TValue::Date(day.DatePart()); }

// The next value of the sequence of `table`.`column`, as the module draws it.
int64_t NextKey(TDbConnection& db, std::string_view table, std::string_view column) {
  // The sequence name is built from table and column, so PT and IDPT give PT_IDPT_SEQ. Each call
  // draws a new value, so every inserted row gets its own key.
  return db
      .Query("SELECT NEXTVAL FOR " + std::string(table) + "_" + std::string(column) +
             "_SEQ AS NewId FROM SYSIBM.SYSDUMMY1")
      .FieldByName("NewId")
      .AsInteger();
}

void InsertCodeTables(TDbConnection& db) {
  // The keys are not consecutive; both pledges refer to kind 1 through kPledge.
  const std::pair<int64_t, std::string_view> kinds[] = {
      {1, "Zastava finančnih instrumentov"},
      {2, "Zastava poslovnega deleža"},
      {21, "Zastava poslovnega deleža - nadaljnja"},
      {3, "Užitek"},
      {4, "Predkupna pravica"},
      {5, "Prepoved razpolaganja"},
      {22, "Odkupna pravica"}};
  for (const auto& [sfpt, name] : kinds) {
    InsertDemoRow(db, "SFPT", {{"SFPT", Int(sfpt)}, {"NZV", Text(name)}, {"AKT", Text("D")}});
  }
  // The legal bases keep the date-and-time form of their key as text.
  const std::pair<std::string_view, std::string_view> bases[] = {
      {kPledgeContract, "Zastavna pogodba"},
      {"2008-01-15", "Notarski zapis"},
      {"2010-09-01", "Sklep sodišča"},
      {"1999-12-31", "Pogodba po prejšnjem zakonu"}};
  // The last basis of the list goes in inactive with AKT 'N'; the other three go in active.
  for (const auto& [key, name] : bases) {
    InsertDemoRow(db, "SFPRTEM",
                  {{"SFPRTEM", Text(key)},
                   {"NZV", Text(name)},
                   {"AKT", Text(key == "1999-12-31" ? "N" : "D")}});
  }
  // Three services carry SFDJV 'N', the contract kind kPackageSql selects, and one carries 'U'.
  // SFSTO 901 of both pledges refers to the first of them.
  struct TService {
    int64_t sfdog;
    std::string_view name, sfdjv;
  };
  const TService services[] = {{901, "Vpis zastavne pravice", "N"},
                               {902, "Izbris zastavne pravice", "N"},
                               {903, "Vpis užitka", "N"},
                               {911, "Vpis zastavne pravice (gospodarjenje)", "U"}};
  for (const TService& s : services) {
    InsertDemoRow(db, "SFDOG",
                  {{"SFDOG", Int(s.sfdog)},
                   {"NZV", Text(s.name)},
                   {"SFPDG", Text("S")},
                   {"SFDJV", Text(s.sfdjv)},
                   {"AKT", Text("D")}});
  }
}

// The depository contract and the depository member; returns their keys.
std::pair<int64_t, int64_t> InsertDepositoryContracts(TDbConnection& db, TDateTime today) {
  // An empty ID table or a null counter starts at 0, so the two contracts get keys 1 and 2. With
  // the counter at 40 they get 41 and 42, and 42 is written back.
  TMemTable last = db.Query(kLastContractSql);
  last.First();
  int64_t id_pog = last.Eof() || last.Field(0).IsNull() ? 0 : last.Field(0).AsInteger();
  const int64_t depository = ++id_pog;
  InsertDemoRow(db, "POG",
                {{"IdPog", Int(depository)},
                 {"SfOsbPog", Int(2)},
                 {"SfOrg", Int(1)},
                 {"SfDjv", Text("R")},
                 {"Krt", Text("R-" + std::to_string(10000 + depository))},
                 {"KrtKDD", Text("KDDSKRB01")},
                 {"Nzv", Text("SKRBNIŠKI RAČUN VREDNOSTNICE")},
                 {"DanPog", Day(today.AddDays(-900))}});
  // The member contract carries the depository market; its key goes into IDPOGTRP of both pledges.
  const int64_t member = ++id_pog;
  InsertDemoRow(db, "POG",
                {{"IdPog", Int(member)},
                 {"SfOsbPog", Int(2)},
                 {"SfOrg", Int(1)},
                 {"SfDjv", Text("A")},
                 {"Krt", Text("A-" + std::to_string(10000 + member))},
                 {"Nzv", Text("ČLAN KDD - VREDNOSTNICE D.D.")},
                 {"SfTrg", Int(kDepositoryMarket)},
                 {"DanPog", Day(today.AddDays(-900))}});
  // Writing the counter back keeps later contract keys from reusing the two just inserted.
  db.Execute(kSetContractCounterSql, {{"IDPOG", Int(id_pog)}});
  return {depository, member};
}

}  // namespace

// The code tables and the two contracts are inserted even when the pledges below are skipped.
void InsertDemoThirdRights(TDbConnection& db, TDateTime today) {
  InsertCodeTables(db);
  const auto [depository, member] = InsertDepositoryContracts(db, today);

  TMemTable securities = db.Query(kSecuritiesSql);
  TMemTable packages = db.Query(kPackageSql);
  // Fewer than two securities, or no entered package of an 'N' contract, ends here without an
  // error.
  if (securities.RecordCount() < 2 || packages.IsEmpty()) return;
  securities.First();
  // The first two securities in key order: the registered pledge uses only the first, the entered
  // pledge uses both.
  const TValue first = securities.FieldByName("SfVP").Value();
  securities.Next();
  const TValue second = securities.FieldByName("SfVP").Value();
  packages.First();
  // Only the first package row is used. Its key goes into every entered-pledge row, and its
  // contract and SfDjv also go into the registered pledge.
  const TValue paket = packages.FieldByName("IdNetPaket").Value();
  const TValue contract = packages.FieldByName("IdPog").Value();
  const TValue kind = packages.FieldByName("SfDjv").Value();

  // A pledge of the client's shares registered last year.
  const int64_t id_pt = NextKey(db, "PT", "IDPT");
  // Dated 300 days before today, with DANKNZ two days later and VELJADO 430 days ahead, so its
  // validity ends after the day the demo is built.
  InsertDemoRow(db, "PT",
                {{"IDPT", Int(id_pt)},
                 {"SFPT", Int(kPledge)},
                 {"IDPOG", contract},
                 {"IDPOGDPT", Int(depository)},
                 {"SFDJV", kind},
                 {"DAN", Day(today.AddDays(-300))},
                 {"DANKNZ", Day(today.AddDays(-298))},
                 {"NACINOBRACUNASTO", Text("K")},
                 {"IZBRIS", Text("N")},
                 {"SFPRTEM", Text(kPledgeContract)},
                 {"VELJADO", Day(today.AddDays(430))},
                 {"TIPUPRAVICENJA", Text("Z")},
                 {"PREDDOSP", Text("N")},
                 {"GLAVNICA", Float(15000)},
                 {"VRD", Float(18000)},
                 {"IDPOGTRP", Int(member)},
                 {"SFSTO", Int(901)}});
  // The one pledged security of the registered pledge: 120 of the first security, tied to it by
  // IDPT.
  InsertDemoRow(db, "PTVP",
                {{"IDPT", Int(id_pt)},
                 {"IDPTVP", Int(NextKey(db, "PTVP", "IDPTVP"))},
                 {"SFVP", first},
                 {"IDPOGDPT", Int(depository)},
                 {"LOT", Float(120)}});
  // The registered pledge has a single beneficiary, who holds DELEZ 100.
  InsertDemoRow(db, "PTUPR",
                {{"IDPT", Int(id_pt)},
                 {"IDPTUPR", Int(NextKey(db, "PTUPR", "IDPTUPR"))},
                 {"RCN", Text("SI56 0201 0001 2345 678")},
                 {"DELEZ", Float(100)},
                 {"NZV", Text("Banka Koper d.d.")},
                 {"NSL", Text("Pristaniška ulica 14")},
                 {"MTS", Text("Koper")}});

  // The pledge entered in the package, ready to send: two securities, two beneficiaries
  // sharing it, and the person who collects the dividends.
  const int64_t id_net_pt = NextKey(db, "NETPT", "IDNETPT");
  // STATUS 'V' matches the filter of kPackageSql, and IDNETPAKET ties the pledge to the package.
  // DAN and DANKNZ are today, and VELJADO lies 730 days ahead.
  InsertDemoRow(db, "NETPT",
                {{"IDNETPT", Int(id_net_pt)},
                 {"SFDJV", kind},
                 {"IDPOG", contract},
                 {"IDPOGDPT", Int(depository)},
                 {"DAN", Day(today)},
                 {"DANKNZ", Day(today)},
                 {"SFPT", Int(kPledge)},
                 {"NACINOBRACUNASTO", Text("K")},
                 {"SFSTO", Int(901)},
                 {"VELJADO", Day(today.AddDays(730))},
                 {"VRD", Float(25000)},
                 {"IZBRIS", Text("N")},
                 {"SFPRTEM", Text(kPledgeContract)},
                 {"IDNETPAKET", paket},
                 {"STATUS", Text("V")},
                 {"GLAVNICA", Float(20000)},
                 {"OBRESTI", Float(4.5)},
                 {"IDPOGTRP", Int(member)},
                 {"PREDDOSP", Text("D")},
                 {"TIPUPRAVICENJA", Text("Z")},
                 {"PRTEMOPOMBA", Text("Kreditna pogodba št. 2026/118")}});
  // 150 of the first security and 40 of the second; each row draws its own NETPTVP key.
  for (const auto& [sfvp, lot] : {std::pair{first, 150.0}, std::pair{second, 40.0}}) {
    InsertDemoRow(db, "NETPTVP",
                  {{"IDNETPT", Int(id_net_pt)},
                   {"IDNETPTVP", Int(NextKey(db, "NETPTVP", "IDNETPTVP"))},
                   {"IDNETPAKET", paket},
                   {"SFVP", sfvp},
                   {"IDPOGDPT", Int(depository)},
                   {"LOT", Float(lot)}});
  }
  struct TBeneficiary {
    std::string_view rcn, nzv, nsl, mts;
    double share;
  };
  // The shares 70 and 30 add up to 100.
  const TBeneficiary beneficiaries[] = {
      {"SI56 0201 0001 2345 678", "Banka Koper d.d.", "Pristaniška ulica 14", "Koper", 70},
      {"SI56 1010 0000 0012 345", "Hranilnica Celje d.d.", "Prešernova ulica 3", "Celje", 30}};
  // Beneficiaries and persons with a role draw their keys from one sequence.
  for (const TBeneficiary& b : beneficiaries) {
    // Drawing the beneficiary keys from the NETPTUPRDNS sequence means a beneficiary row and the
    // role holder row cannot get the same key.
    InsertDemoRow(db, "NETPTUPR",
                  {{"IDNETPT", Int(id_net_pt)},
                   {"IDNETPTUPR", Int(NextKey(db, "NETPTUPRDNS", "IDNETPTUPRDNS"))},
                   {"IDNETPAKET", paket},
                   {"RCN", Text(b.rcn)},
                   {"DELEZ", Float(b.share)},
                   {"NZV", Text(b.nzv)},
                   {"NSL", Text(b.nsl)},
                   {"MTS", Text(b.mts)}});
  }
  // The role holder's key is drawn after both beneficiaries' keys, from the same sequence.
  InsertDemoRow(db, "NETPTUPRDNS",
                {{"IDNETPT", Int(id_net_pt)},
                 {"IDNETPTUPRDNS", Int(NextKey(db, "NETPTUPRDNS", "IDNETPTUPRDNS"))},
                 {"IDNETPAKET", paket},
                 {"RCN", Text("SI56 0201 0001 2345 678")},
                 {"DELEZ", Float(100)},
                 {"NZV", Text("Banka Koper d.d.")},
                 {"NSL", Text("Pristaniška ulica 14")},
                 {"MTS", Text("Koper")},
                 {"SFUPRDNS", Text("D")}});

  // The package's summary counts the pledge after its orders.
  const std::string orders = FieldText(packages, "Opis");
  const TFieldView counted = packages.FieldByName("SumNrc");
  // The values were read from the package row before these inserts. A null SumNrc counts as 0, so
  // a count of n becomes n+1. An empty Opis becomes the pledge's group text alone; otherwise the
  // group text is appended after a comma, so "A,B" becomes "A,B," followed by the group text.
  db.Execute(kSummarySql,
             {{"Opis", Text(orders.empty() ? TTHIRDRIGHT::GroupText(kPledge)
                                           : orders + "," + TTHIRDRIGHT::GroupText(kPledge))},
              {"SumNrc", Int((counted.IsNull() ? 0 : counted.AsInteger()) + 1)},
              {"IdNetPaket", paket}});
}

}  // namespace zoras
