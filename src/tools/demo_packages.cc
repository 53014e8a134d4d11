#include "tools/demo_packages.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/regional.h"

namespace zoras {
namespace {

// The contracts of a kind, in key order.
constexpr std::string_view kContractsSql =
    "SELECT IdPog, SfOsb, PogDmc, PogTT FROM POG WHERE SfDjv = :SFDJV AND SfOsb IS NOT NULL "
    "ORDER BY IdPog";
constexpr std::string_view kInsertPackageSql =
    "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, IdPog, Opis, SumNrc, "
    "SumRefNrc, Status, Krt, SfDjv, PogDMC, PogTT, UsrPrj, Spr, TxtNsl, SfSgs)\n"
    "VALUES (:IdNetPaket, :Usr, :Vneseno, :SfOrg, :SfOsb, :IdPog, :Opis, :SumNrc, :SumRefNrc, "
    ":Status, :Krt, :SfDjv, :PogDMC, :PogTT, :UsrPrj, :Spr, :TxtNsl, :SfSgs)";
// Every demo client has given the explicit consent that order entry asks for.
constexpr std::string_view kConsentGiven = "D";
constexpr std::string_view kSetGeneratorSql = "INSERT INTO GENID (GENNAME, ID) VALUES (:N, :ID)";

// The statuses a contract's packages go through, oldest first: closed ones, then one in
// processing, sent, entered and new.
constexpr std::string_view kStatuses[] = {"Z", "Z", "O", "P", "V", "0"};
// The branch clerks of the demo users, their units and the kind of contract their
// packages are for: one each that the clerk may see (novak sees asset management only).
struct TClerk {
  std::string_view usr;
  int sf_org;
  std::string_view sf_djv;
};
constexpr TClerk kClerks[] = {{"ana", 1, "N"}, {"novak", 2, "U"}};
constexpr std::string_view kHeadquartersUser = "centrala";
// Contracts of each clerk that get packages: enough for a few of each status.
constexpr int64_t kContractsPerClerk = 2;

TValue Text(std::string_view text) {
  return text.empty() ? TValue() : TValue::Text(std::string(text));
}

}  // namespace

void InsertDemoPackages(TDbConnection& db, TDateTime today) {
  int64_t id = 0;
  int64_t n = 0;        // contracts given packages so far
  TValue first_client;  // the client of the first contract
  for (const TClerk& clerk : kClerks) {
    TMemTable contracts = db.Query(kContractsSql, {{"SFDJV", Text(clerk.sf_djv)}});
    int64_t taken = 0;
    for (contracts.First(); !contracts.Eof() && taken < kContractsPerClerk;
         contracts.Next(), ++taken, ++n) {
      if (n == 0) first_client = contracts.FieldByName("SfOsb").Value();
      for (size_t s = 0; s < std::size(kStatuses); ++s) {
        const std::string_view status = kStatuses[s];
        // One package a day, the newest today; a sent one was sent the day after entry.
        const int64_t days_back = static_cast<int64_t>(std::size(kStatuses) - 1 - s) + n;
        const TDateTime entered = today.DatePart().AddDays(-days_back).AddMs((9 + n) * 3600000);
        const bool sent = status == "P" || status == "O" || status == "Z";
        const TSqlParams params = {
            {"IdNetPaket", TValue::Integer(++id)},
            {"Usr", Text(clerk.usr)},
            {"Vneseno", TValue::DateTime(entered)},
            {"SfOrg", TValue::Integer(clerk.sf_org)},
            {"SfOsb", contracts.FieldByName("SfOsb").Value()},
            {"IdPog", contracts.FieldByName("IdPog").Value()},
            {"Opis", TValue()},
            {"SumNrc", TValue::Integer(0)},
            {"SumRefNrc", TValue::Integer(0)},
            {"Status", Text(status)},
            {"Krt", TValue()},
            {"SfDjv", TValue()},
            {"PogDMC", contracts.FieldByName("PogDmc").Value()},
            {"PogTT", contracts.FieldByName("PogTT").Value()},
            {"UsrPrj", Text(status == "O" ? kHeadquartersUser : "")},
            {"Spr",
             sent ? TValue::Date(entered.DatePart().AddDays(days_back > 0 ? 1 : 0)) : TValue()},
            {"TxtNsl", TValue()},
            {"SfSgs", Text(kConsentGiven)}};
        db.Execute(kInsertPackageSql, params);
      }
    }
  }
  // A package of the first client that opens a new trading contract, numbered by its
  // branch's generator.
  if (n > 0) {
    const std::string year = regional::FormatDateTimePattern("yyyy", today);
    const TSqlParams params = {{"IdNetPaket", TValue::Integer(++id)},
                               {"Usr", Text(kClerks[0].usr)},
                               {"Vneseno", TValue::DateTime(today.DatePart().AddMs(8 * 3600000))},
                               {"SfOrg", TValue::Integer(kClerks[0].sf_org)},
                               {"SfOsb", first_client},
                               {"IdPog", TValue::Integer(-1)},
                               {"Opis", TValue()},
                               {"SumNrc", TValue::Integer(0)},
                               {"SumRefNrc", TValue::Integer(0)},
                               {"Status", Text("V")},
                               {"Krt", Text("LJ-" + year + "/1")},
                               {"SfDjv", Text("N")},
                               {"PogDMC", Text("D")},
                               {"PogTT", Text("N")},
                               {"UsrPrj", TValue()},
                               {"Spr", TValue()},
                               {"TxtNsl", Text("Slovenska cesta 1\r\n1000 Ljubljana")},
                               {"SfSgs", Text(kConsentGiven)}};
    db.Execute(kInsertPackageSql, params);
    db.Execute(kSetGeneratorSql, {{"N", Text("OE-LJ.IDKRT")}, {"ID", TValue::Integer(1)}});
  }
  if (id > 0) {
    db.Execute(kSetGeneratorSql, {{"N", Text("NETPAKET.IDNETPAKET")}, {"ID", TValue::Integer(id)}});
  }
}

}  // namespace zoras
