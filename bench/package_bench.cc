// The order package module on a table of realistic shape: one page of the package
// listing as the branch and headquarters services ask for it (the open statuses of the
// last ten days, newest first; a client-name prefix; headquarters by the day sent), with
// 10,000 and with 100,000 packages in the table, and a new package entered and saved
// (NewPackage + SavePackage, one transaction each, as the service frame runs them). Both
// drivers; PostgreSQL only when ZORAS_TEST_PG names the test database.
//
// Packages come at 100 a day from two branches for 5,000 clients, so a tenth of the table
// is a tenth of the history: the last ten days hold the same packages either way, and a
// listing that reads only them costs the same at both sizes. Packages older than twenty
// days are closed, as they are in a working database.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/clock.h"
#include "bench_database.h"
#include "db/dm.h"
#include "db/schema_files.h"
#include "db/transaction.h"
#include "orders/netpaket.h"
#include "packet/text_packet.h"

namespace zoras {
namespace {

constexpr int64_t kPerDay = 100;
constexpr int64_t kClients = 5000;
constexpr int64_t kOpenDays = 20;
constexpr const char* kSurnames[] = {"Novak",    "Horvat", "Kovačič", "Krajnc", "Zupančič",
                                     "Potočnik", "Kovač",  "Mlakar",  "Kos",    "Vidmar"};
const TDateTime kToday = TDateTime::Encode(2026, 12, 11, 12, 0, 0);

TDriverKind Driver(const benchmark::State& state) {
  return state.range(0) == 0 ? TDriverKind::kSQLite : TDriverKind::kPostgreSQL;
}

struct TPackages {
  TPackages(TDriverKind driver, int64_t count) : db(driver, SchemaScript()) {
    if (db.Connection() == nullptr) return;
    TDbConnection& c = *db.Connection();
    RunInTransaction(c, [&] {
      for (int64_t k = 1; k <= kClients; ++k) {
        c.Execute("INSERT INTO OSB (SfOsb, Nzv, Ime, KrtBnk) VALUES (:S, :N, :I, :K)",
                  {{"S", TValue::Integer(k)},
                   {"N", TValue::Text(std::string(kSurnames[k % 10]) + " " + std::to_string(k))},
                   {"I", TValue::Text("Ime")},
                   {"K", TValue::Text(std::to_string(100000 + k))}});
      }
      c.Execute("INSERT INTO USR (Usr, SfOsb) VALUES ('ana', 1), ('novak', 2)");
      for (int64_t i = 0; i < count; ++i) {
        const int64_t age = (count - 1 - i) / kPerDay;  // days before today
        const TDateTime day = kToday.DatePart().AddDays(-age);
        const TDateTime entered = day.AddMs((8 * 60 + (i % kPerDay) * 5) * 60000);
        const std::string status = age > kOpenDays ? "Z" : std::string(1, "0VPOZ"[i % 5]);
        const bool sent = status == "P" || status == "O" || status == "Z";
        c.Execute(
            "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, IdPog, Status, Spr, "
            "SumNrc, Opis) VALUES (:ID, :U, :V, :O, :S, :P, :ST, :SPR, 1, 'Nakup VP')",
            {{"ID", TValue::Integer(i + 1)},
             {"U", TValue::Text(i % 2 == 0 ? "ana" : "novak")},
             {"V", TValue::DateTime(entered)},
             {"O", TValue::Integer(i % 2 + 1)},
             {"S", TValue::Integer(1 + (i * 7919) % kClients)},
             {"P", TValue::Integer(1 + i % kClients)},
             {"ST", TValue::Text(status)},
             {"SPR", sent && age > 0 ? TValue::Date(day.AddDays(1)) : TValue()}});
      }
      c.Execute("INSERT INTO GENID (GENNAME, ID) VALUES ('NETPAKET.IDNETPAKET', :ID)",
                {{"ID", TValue::Integer(count)}});
    });
    dm = std::make_unique<TDM>(db.Open(), "");
    dm->CallContext().Usr = "ana";
    dm->CallContext().SfOrg = 1;
  }
  TBenchDatabase db;
  std::unique_ptr<TDM> dm;
};

// The database of `count` packages on the benchmark's driver, made once.
TPackages& Packages(const benchmark::State& state, int64_t count) {
  static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<TPackages>> made;
  auto& p = made[{state.range(0), count}];
  if (!p) p = std::make_unique<TPackages>(Driver(state), count);
  return *p;
}

struct TListing {
  const char* app;
  const char* statuses;
  const char* name;
  const char* sort;
};

void List(benchmark::State& state, const TListing& l) {
  SetClockForTesting(kToday);
  TPackages& p = Packages(state, state.range(1));
  if (!p.dm) {
    state.SkipWithError("ZORAS_TEST_PG is not set");
    return;
  }
  p.dm->CallContext().SfApp = l.app;
  auto paket = TBODM::CreateOnConnection<TNETPaketBODM>(*p.dm);
  const TDateTime from = kToday.DatePart().AddDays(-9);
  int64_t pages = 0;
  for (auto _ : state) {
    const TPackageList list =
        paket->ListPackages(l.statuses, "", l.name, 1, from, kToday.DatePart(), l.sort);
    pages = list.pages;
    benchmark::DoNotOptimize(list.packet);
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.SetItemsProcessed(state.iterations());
  ResetClockForTesting();
}

void BM_ListBranchOpen(benchmark::State& state) {
  List(state, {"P", "'V','P','O'", "", "N.VNESENO DESC"});
}
void BM_ListBranchByName(benchmark::State& state) {
  List(state, {"P", "'0','V','P','O','Z'", "Potoč", "N.VNESENO DESC"});
}
void BM_ListHeadquartersSent(benchmark::State& state) {
  List(state, {"C", "'P','O'", "", "N.SPR"});
}

void BM_NewAndSavePackage(benchmark::State& state) {
  SetClockForTesting(kToday);
  TPackages& p = Packages(state, 1000);
  if (!p.dm) {
    state.SkipWithError("ZORAS_TEST_PG is not set");
    return;
  }
  p.dm->CallContext().SfApp = "P";
  auto paket = TBODM::CreateOnConnection<TNETPaketBODM>(*p.dm);
  int64_t n = 0;
  for (auto _ : state) {
    RunInTransaction(p.dm->dbZor(), [&] {
      const int64_t id = paket->NewPackage();
      TNameValueList values;
      values.Add("IdNetPaket", std::to_string(id));
      values.Add("SfOsb", std::to_string(1 + ++n % kClients));
      values.Add("IdPog", std::to_string(1 + n % kClients));
      values.Add("Status", "V");
      values.Add("Opis", "Nakup VP");
      paket->SavePackage(
          AppendTextRow({"IdNetPaket", "SfOsb", "IdPog", "Status", "Opis"}, {}, values, "", ""));
    });
  }
  state.SetItemsProcessed(state.iterations());
  ResetClockForTesting();
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t driver : {0, 1}) {
    for (int64_t count : {10000, 100000}) b->Args({driver, count});
  }
  b->ArgNames({"pg", "packages"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_ListBranchOpen)->Apply(Sizes);
BENCHMARK(BM_ListBranchByName)->Apply(Sizes);
BENCHMARK(BM_ListHeadquartersSent)->Apply(Sizes);
BENCHMARK(BM_NewAndSavePackage)
    ->Args({0, 0})
    ->Args({1, 0})
    ->ArgNames({"pg", ""})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zoras

BENCHMARK_MAIN();
