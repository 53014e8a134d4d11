// The orders module on a table of realistic shape: a buy order entered and saved
// (NewOrder + SaveOrder, one transaction each, as the service frame runs them) by 1 and
// by 16 clients at once, the listing of a package's orders (1,000 in the package), and
// the open sell lots of a contract in one security, with 100,000 and 1,000,000 orders in
// the table. Both drivers; PostgreSQL only when ZORAS_TEST_PG names the test database.
//
// Orders come 1,000 to a package, packages belong to 500 contracts, 50 securities share
// the orders; half of them sells, in every status. The open sell lots are those of
// contract 8 in security 4: the sells of one package at 100,000 orders, of two at
// 1,000,000.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bench_database.h"
#include "db/dm.h"
#include "db/schema_files.h"
#include "db/transaction.h"
#include "orders/netnrc.h"
#include "packet/text_packet.h"

namespace zoras {
namespace {

constexpr int64_t kPerPackage = 1000;
constexpr int64_t kContracts = 500;
constexpr int64_t kSecurities = 50;
const TDateTime kToday = TDateTime::Encode(2026, 12, 11, 12, 0, 0);

TDriverKind Driver(const benchmark::State& state) {
  return state.range(0) == 0 ? TDriverKind::kSQLite : TDriverKind::kPostgreSQL;
}

// The orders are made by the database itself: a million single inserts would take
// longer than the measurements.
constexpr std::string_view kFillOrdersSql =
    "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfVP, Lot, Dan, "
    "SfNrcTcj, SfNrcTrm, SfSnr, StNrcInt)\n"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :COUNT)\n"
    "SELECT i, (i - 1) / 1000 + 1, '2026-12-10 10:00:00', "
    "CASE WHEN i % 2 = 0 THEN 'N' ELSE 'P' END, substr('VPZRBDS', i % 7 + 1, 1), i % 50 + 1, "
    "i % 97 + 1, '2026-12-10', 'T', 'O', 'O', 'LJ-2026/' || i FROM n";
constexpr std::string_view kFillPackagesSql =
    "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, IdPog, Status)\n"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :COUNT)\n"
    "SELECT i, 'ana', '2026-12-10 09:00:00', 1, i % 500 + 1, 'V' FROM n";
constexpr std::string_view kFillSecuritiesSql =
    "INSERT INTO SFVP (SfVP, Krt, Nzv, SfGlvEnt, SfVltNmn)\n"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)\n"
    "SELECT i, 'VP' || i, 'Papir ' || i, 'E', 'E' FROM n";

struct TOrders {
  TOrders(TDriverKind driver, int64_t count) : db(driver, SchemaScript()) {
    if (db.Connection() == nullptr) return;
    TDbConnection& c = *db.Connection();
    RunInTransaction(c, [&] {
      c.Execute("INSERT INTO ORG (SfOrg, Krt, Nzv) VALUES (1, 'LJ', 'Ljubljana')");
      c.Execute("INSERT INTO VLT (SFVLT, KRT, NZV, DEC) VALUES ('E', 'EUR', 'Evro', 2)");
      c.Execute(
          "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES ('NRCTCJ', 'L', 'L', 'Limitirano'), "
          "('NRCTCJ', 'T', 'T', 'Tržno'), ('NRCTRM', 'O', 'O', 'Odprto'), "
          "('ENT', 'E', 'EUR', 'Evro')");
      c.Execute(kFillSecuritiesSql, {});
      c.Execute(kFillPackagesSql, {{"COUNT", TValue::Integer(count / kPerPackage + 1)}});
      c.Execute(kFillOrdersSql, {{"COUNT", TValue::Integer(count)}});
      c.Execute("INSERT INTO GENID (GENNAME, ID) VALUES ('NETNRC.IDNETNRC', :ID)",
                {{"ID", TValue::Integer(count)}});
    });
    c.ExecuteScript(driver == TDriverKind::kSQLite ? "ANALYZE"
                                                   : "ANALYZE NETNRC; ANALYZE NETPAKET");
    packages = count / kPerPackage + 1;
  }
  // A connection of the branch unit LJ.
  std::unique_ptr<TDM> Connection() {
    auto dm = std::make_unique<TDM>(db.Open(), "");
    dm->CallContext().Usr = "ana";
    dm->CallContext().SfOrg = 1;
    dm->CallContext().SfApp = "P";
    return dm;
  }
  TBenchDatabase db;
  int64_t packages = 0;
};

// The database of `count` orders on the benchmark's driver, made once.
TOrders& Orders(const benchmark::State& state, int64_t count) {
  static std::mutex mutex;
  static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<TOrders>> made;
  std::lock_guard lock(mutex);
  auto& o = made[{state.range(0), count}];
  if (!o) o = std::make_unique<TOrders>(Driver(state), count);
  return *o;
}

std::string BuyOrder(int64_t id, int64_t n) {
  TNameValueList values;
  values.Add("IdNetNrc", std::to_string(id));
  values.Add("Status", "V");
  values.Add("SfVp", std::to_string(n % kSecurities + 1));
  values.Add("Lot", std::to_string(n % 90 + 10));
  values.Add("SfNrcTcj", "L");
  values.Add("GlvTcj", "25");
  values.Add("SfNrcTrm", "O");
  return AppendTextRow({"IdNetNrc", "Status", "SfVp", "Lot", "SfNrcTcj", "GlvTcj", "SfNrcTrm"}, {},
                       values, "", "");
}

void BM_SaveBuyOrder(benchmark::State& state) {
  TOrders& o = Orders(state, state.range(1));
  if (o.db.Connection() == nullptr) {
    state.SkipWithError("ZORAS_TEST_PG is not set");
    return;
  }
  auto dm = o.Connection();
  auto nrc = TBODM::CreateOnConnection<TNETNRCBODM>(*dm);
  int64_t n = state.thread_index();
  for (auto _ : state) {
    RunInTransaction(dm->dbZor(), [&] {
      const int64_t id = nrc->NewOrder(1 + n % o.packages, "N");
      nrc->SaveOrder(BuyOrder(id, n));
    });
    n += state.threads();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ListPackageOrders(benchmark::State& state) {
  TOrders& o = Orders(state, state.range(1));
  if (o.db.Connection() == nullptr) {
    state.SkipWithError("ZORAS_TEST_PG is not set");
    return;
  }
  auto dm = o.Connection();
  auto nrc = TBODM::CreateOnConnection<TNETNRCBODM>(*dm);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string packet = nrc->ListPackageOrders(7, "'V','Z','P','B','D','S','N','R'", "");
    bytes = packet.size();
    benchmark::DoNotOptimize(packet);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations());
}

void BM_GetOpenSellLots(benchmark::State& state) {
  TOrders& o = Orders(state, state.range(1));
  if (o.db.Connection() == nullptr) {
    state.SkipWithError("ZORAS_TEST_PG is not set");
    return;
  }
  auto dm = o.Connection();
  auto nrc = TBODM::CreateOnConnection<TNETNRCBODM>(*dm);
  double lots = 0;
  for (auto _ : state) {
    lots = nrc->GetOpenSellLots(8, 4, kToday);
    benchmark::DoNotOptimize(lots);
  }
  state.counters["lots"] = lots;
  state.SetItemsProcessed(state.iterations());
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t driver : {0, 1}) {
    for (int64_t count : {100000, 1000000}) b->Args({driver, count});
  }
  b->ArgNames({"pg", "orders"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_SaveBuyOrder)
    ->Args({0, 1000000})
    ->Args({1, 1000000})
    ->ArgNames({"pg", "orders"})
    ->Threads(1)
    ->Threads(16)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListPackageOrders)->Apply(Sizes);
BENCHMARK(BM_GetOpenSellLots)->Apply(Sizes);

}  // namespace
}  // namespace zoras

BENCHMARK_MAIN();
