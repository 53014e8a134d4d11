// The bank register's search by name through its module, on a large register: a clerk
// types the first three letters of a surname or firm name and gets the first page. Runs on
// SQLite and (when ZORAS_TEST_PG is set) PostgreSQL, at the full volume (1,000,000 register
// entries, four in five natural persons, the rest firms) and at a tenth of it, so that the
// figures show whether the search grows with the register (it must not read it whole).
//
// ZORAS_REGISTER_BENCH_ROWS sets a smaller full volume for a quick run. Loading is not
// measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "bench_database.h"
#include "clients/bank_register.h"
#include "db/bodm.h"
#include "db/database.h"
#include "db/dm.h"
#include "db/schema_files.h"
#include "packet/packet_reader.h"

namespace zoras {
namespace {

int FullRows() {
  const char* text = std::getenv("ZORAS_REGISTER_BENCH_ROWS");
  if (text == nullptr || *text == '\0') return 1'000'000;
  return std::clamp(std::atoi(text), 1'000, 5'000'000);
}
// Volume 0 is the full volume, 1 its tenth.
int RowsOf(int volume) { return volume == 0 ? FullRows() : FullRows() / 10; }

// Three capital letters of entry N, a bijection of N modulo 26^3 (7919 is prime to it),
// so that names sharing a prefix are spread over the keys.
std::string PrefixOf(int n) {
  int x = static_cast<int>((static_cast<int64_t>(n) * 7919) % 17'576);
  std::string prefix(3, 'A');
  for (int i = 0; i < 3; ++i, x /= 26) prefix[i] = static_cast<char>('A' + x % 26);
  return prefix;
}
// The same letters computed by the database from the key column N (reduced first, so that
// the product stays within PostgreSQL's INTEGER).
constexpr const char* kPrefixSql =
    "substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', 1 + (N % 17576 * 7919 % 17576) % 26, 1) || "
    "substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', 1 + (N % 17576 * 7919 % 17576) / 26 % 26, 1) || "
    "substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', 1 + (N % 17576 * 7919 % 17576) / 676 % 26, 1)";

constexpr const char* kNumbers =
    "INSERT INTO BENCH_N (N) WITH RECURSIVE S (N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM S "
    "WHERE N < :ROWS) SELECT N FROM S";
// Every fifth entry is a firm.
constexpr const char* kEntries =
    "INSERT INTO KOMITENT (KOMITENT_ID, VR_KOM_ISKOM, DAVC_ZAVEZ, DAVCNA, EMSO, UDS, MAT_ST_OE, "
    "DOMICIL, KLASIFIKACIJA, SKIS_ID, KOM_STAT)\n"
    "SELECT N, CASE WHEN N % 5 = 0 THEN '1' ELSE '2' END, 'N', '' || (10000000 + N), "
    "CASE WHEN N % 5 = 0 THEN NULL ELSE 'E' || N END, CASE WHEN N % 5 = 0 THEN 'U' || N END, "
    "CASE WHEN N % 5 = 0 THEN '000' END, 705, 'A', 'S.14', '1' FROM BENCH_N";
std::string Citizens() {
  return std::string("INSERT INTO OBCANI (EMSO, PRIIMEK, IME, ULICA, PTT, KRAJ)\n") +
         "SELECT 'E' || N, " + kPrefixSql +
         " || 'ovič', 'Ime ' || N, 'Cesta ' || N, '1000', 'Ljubljana' FROM BENCH_N WHERE N % 5 <> "
         "0";
}
std::string Firms() {
  return std::string("INSERT INTO PODJETJA (UDS, MAT_ST_OE, KOM_STAT, FIRMA, ULICA, PTT, KRAJ)\n") +
         "SELECT 'U' || N, '000', '1', " + kPrefixSql +
         " || ' d.o.o.', 'Cesta ' || N, '2000', 'Maribor' FROM BENCH_N WHERE N % 5 = 0";
}

struct TRegister {
  std::unique_ptr<TBenchDatabase> db;
  std::unique_ptr<TDM> dm;
  std::unique_ptr<TBKDadAruBodm> bodm;
  int rows = 0;

  ~TRegister() {
    bodm.reset();
    dm.reset();
  }
};

// The register of `driver` at `volume`, loaded at first use; null on PostgreSQL when it
// is not configured.
TRegister* Register(TDriverKind driver, int volume) {
  static std::map<std::pair<TDriverKind, int>, std::unique_ptr<TRegister>> registers;
  auto found = registers.find({driver, volume});
  if (found != registers.end()) return found->second.get();
  static const std::string schema = [] {
    std::string ddl;
    for (const auto& [name, text] : SchemaFiles()) ddl += text + "\n";
    SetSchemaSpellings(ddl);
    return ddl;
  }();
  auto reg = std::make_unique<TRegister>();
  reg->db = std::make_unique<TBenchDatabase>(driver, schema);
  if (TDbConnection* db = reg->db->Connection()) {
    reg->rows = RowsOf(volume);
    db->ExecuteScript("CREATE TABLE BENCH_N (N INTEGER NOT NULL PRIMARY KEY);");
    TSqlParams rows;
    rows.Set("ROWS", TValue::Integer(reg->rows));
    db->Execute(kNumbers, rows);
    db->Execute(kEntries);
    db->Execute(Citizens());
    db->Execute(Firms());
    db->ExecuteScript("DROP TABLE BENCH_N;");
    // PostgreSQL's planner figures, as a live register has them; SQLite goes without, as
    // the server never runs ANALYZE there.
    if (driver == TDriverKind::kPostgreSQL)
      db->ExecuteScript("ANALYZE KOMITENT; ANALYZE OBCANI; ANALYZE PODJETJA;");
    reg->dm = std::make_unique<TDM>(reg->db->Open(), "");
    reg->bodm = TBODM::CreateOnConnection<TBKDadAruBodm>(*reg->dm);
  } else {
    reg.reset();
  }
  return registers.emplace(std::make_pair(driver, volume), std::move(reg)).first->second.get();
}

// The clerk's search: the first page of the entries whose surname or firm name starts
// with three letters (about one entry in 17,576 of the register).
void BM_RegisterSearchByName(benchmark::State& state, TDriverKind driver) {
  TRegister* reg = Register(driver, static_cast<int>(state.range(0)));
  if (reg == nullptr) {
    state.SkipWithError("ZORAS_TEST_PG is not set");
    return;
  }
  int n = 0;
  double rows = 0;
  int64_t searches = 0;
  for (auto _ : state) {
    n = n * 7 % reg->rows + 1;
    int pages = 0;
    const std::string packet = reg->bodm->SearchRegister({.name = PrefixOf(n)}, 1, &pages);
    if (packet.empty()) {
      state.SkipWithError("the search found nothing");
      return;
    }
    rows += static_cast<double>(LoadPacket(packet).RecordCount());
    ++searches;
  }
  state.counters["register"] = reg->rows;
  state.counters["rows"] = searches == 0 ? 0 : rows / static_cast<double>(searches);
}

void Volumes(benchmark::internal::Benchmark* b) {
  b->ArgName("tenth")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_RegisterSearchByName, SQLite, TDriverKind::kSQLite)->Apply(Volumes);
BENCHMARK_CAPTURE(BM_RegisterSearchByName, PostgreSQL, TDriverKind::kPostgreSQL)->Apply(Volumes);

}  // namespace
}  // namespace zoras

BENCHMARK_MAIN();
