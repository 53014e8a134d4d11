// What the Slovenian collation (COLLATE zoras_sl, ICU with ties broken by bytes) costs on
// SQLite against the built-in byte order: sorting a listing of 10,000 names, a point
// lookup through an index, and reading one page of 20 rows from a position in the index.
// Each figure runs through the driver, so it includes reading the rows into a TMemTable.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "db/database.h"
#include "db/dialect.h"

namespace zoras {
namespace {

constexpr int kRows = 10'000;

// NAME gets the collation from the DDL translation; NAME_B keeps the byte order.
constexpr const char* kSchema = R"sql(
CREATE TABLE BENCH_NAMES (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(40),
  NAME_B VARCHAR(40) COLLATE BINARY,
  KEY_NAME VARCHAR(40),
  KEY_NAME_B VARCHAR(40) COLLATE BINARY
);
CREATE INDEX BENCH_NAMES_KEY ON BENCH_NAMES (KEY_NAME);
CREATE INDEX BENCH_NAMES_KEY_B ON BENCH_NAMES (KEY_NAME_B);
)sql";

// Surname-like names with Slovenian letters and mixed case, the same every run.
std::vector<std::string> Names() {
  static const char* const kParts[] = {"Novak",    "horvat", "Kovačič", "Krajnc", "zupan", "Štern",
                                       "Potočnik", "Žagar",  "kos",     "Vidmar", "Golob", "Černej",
                                       "Mašek",    "turk",   "Bizjak",  "Žnidar"};
  std::mt19937 random(42);
  std::vector<std::string> names;
  names.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    names.push_back(std::string(kParts[random() % std::size(kParts)]) + " " +
                    kParts[random() % std::size(kParts)] + " " + std::to_string(random() % 1000));
  }
  return names;
}

struct TFixture {
  std::unique_ptr<TBenchDatabase> db;
  std::vector<std::string> names;
};

TFixture& Fixture() {
  static TFixture* fixture = [] {
    auto* f =
        new TFixture{std::make_unique<TBenchDatabase>(TDriverKind::kSQLite, kSchema), Names()};
    TDbConnection* conn = f->db->Connection();
    conn->Begin();
    for (int id = 0; id < kRows; ++id) {
      const TValue name = TValue::Text(f->names[id]);
      conn->Execute(
          "INSERT INTO BENCH_NAMES (ID, NAME, NAME_B, KEY_NAME, KEY_NAME_B) "
          "VALUES (:ID, :N, :N, :N, :N)",
          {{"ID", TValue::Integer(id)}, {"N", name}});
    }
    conn->Commit();
    return f;
  }();
  return *fixture;
}

// Arg 0: the byte order; arg 1: the Slovenian collation.
const char* Column(const benchmark::State& state, const char* collated, const char* bytes) {
  return state.range(0) == 1 ? collated : bytes;
}

void BM_OrderByName(benchmark::State& state) {
  TDbConnection* conn = Fixture().db->Connection();
  const std::string column = Column(state, "NAME", "NAME_B");
  const std::string sql = "SELECT ID, " + column + " FROM BENCH_NAMES ORDER BY " + column;
  for (auto _ : state) benchmark::DoNotOptimize(conn->Query(sql).RecordCount());
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OrderByName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IndexLookup(benchmark::State& state) {
  TFixture& f = Fixture();
  const std::string column = Column(state, "KEY_NAME", "KEY_NAME_B");
  const std::string sql = "SELECT ID FROM BENCH_NAMES WHERE " + column + " = :N";
  size_t i = 0;
  for (auto _ : state) {
    const TSqlParams params{{"N", TValue::Text(f.names[i++ % f.names.size()])}};
    benchmark::DoNotOptimize(f.db->Connection()->Query(sql, params).RecordCount());
  }
}
BENCHMARK(BM_IndexLookup)->Arg(0)->Arg(1);

void BM_PageFromIndex(benchmark::State& state) {
  TFixture& f = Fixture();
  const std::string column = Column(state, "KEY_NAME", "KEY_NAME_B");
  TSqlParams params;
  const std::string sql = AppendPageClause(
      "SELECT ID, " + column + " FROM BENCH_NAMES WHERE " + column + " >= :N ORDER BY " + column,
      20, 0, &params);
  size_t i = 0;
  for (auto _ : state) {
    params.Set("N", TValue::Text(f.names[i++ % f.names.size()]));
    benchmark::DoNotOptimize(f.db->Connection()->Query(sql, params).RecordCount());
  }
}
BENCHMARK(BM_PageFromIndex)->Arg(0)->Arg(1);

}  // namespace
}  // namespace zoras

BENCHMARK_MAIN();
