// The market-data look-ups through their modules, on a large catalogue: the picker's
// search of a security by the start of its short code, a security's latest price, the
// portal's price list of a day (both variants; for a list of codes and for every
// security) and a client found by the bank's client key (KrtBnk). Each runs on SQLite and
// (when ZORAS_TEST_PG is set) PostgreSQL, at the full volume (10,000 securities with a
// year of daily prices, about 2.6 million TCN rows, and 100,000 clients) and at a tenth of
// it, so that the figures show whether a look-up grows with its tables.
//
// ZORAS_MARKET_BENCH_SECURITIES sets a smaller full volume for a quick run (the clients
// are ten times the securities, the days always 250). Loading is not measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_database.h"
#include "clients/osb.h"
#include "db/bodm.h"
#include "db/database.h"
#include "db/dm.h"
#include "db/schema_files.h"
#include "packet/packet_reader.h"
#include "securities/prices.h"
#include "securities/sfvp.h"

namespace zoras {
namespace {

constexpr int kTradingDays = 250;
// The last trading day, the date of every look-up.
const TDateTime kToday = TDateTime::Encode(2026, 6, 30);
// The codes of a price list restricted to some securities: the portal's watch list.
constexpr int kWatchListCodes = 20;
// Rows bound per INSERT when filling the number and day tables.
constexpr int kRowsPerInsert = 500;

// At least 100, so that the tenth still has a listing on each market; at most 30,000,
// below the range of SFVP's SMALLINT key.
int FullSecurities() {
  const char* text = std::getenv("ZORAS_MARKET_BENCH_SECURITIES");
  if (text == nullptr || *text == '\0') return 10'000;
  return std::clamp(std::atoi(text), 100, 30'000);
}

// Volume 0 is the full volume, 1 its tenth.
int SecuritiesOf(int volume) { return volume == 0 ? FullSecurities() : FullSecurities() / 10; }
int ClientsOf(int volume) { return SecuritiesOf(volume) * 10; }

// The security's short code: four letters, a bijection of its key (7919 is prime to
// 26^4), so that codes sharing a prefix are spread over the keys.
std::string CodeOf(int sf_vp) {
  int x = static_cast<int>((static_cast<int64_t>(sf_vp) * 7919) % 456'976);
  std::string code(4, 'A');
  for (int i = 0; i < 4; ++i, x /= 26) code[i] = static_cast<char>('A' + x % 26);
  return code;
}
// The same code computed by the database from the key column N.
constexpr const char* kCodeSql =
    "substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', 1 + (N * 7919 % 456976) % 26, 1) || "
    "substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', 1 + (N * 7919 % 456976) / 26 % 26, 1) || "
    "substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', 1 + (N * 7919 % 456976) / 676 % 26, 1) || "
    "substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', 1 + (N * 7919 % 456976) / 17576 % 26, 1)";

std::string KrtBnkOf(int sf_osb) { return "KB" + std::to_string(sf_osb * 31 + 100'000); }

// Helper tables of the load, dropped after it: the numbers 1..n and the trading days.
constexpr const char* kHelperTables =
    "CREATE TABLE BENCH_N (N INTEGER NOT NULL PRIMARY KEY);\n"
    "CREATE TABLE BENCH_DAN (N INTEGER NOT NULL PRIMARY KEY, Dan DATE);\n";
constexpr const char* kDropHelperTables = "DROP TABLE BENCH_N;\nDROP TABLE BENCH_DAN;\n";

// Markets: 8 and 44 domestic of kind "2" (the older price list shows only these), 3 a
// foreign one of kind "1", 5 a foreign one of kind "3".
constexpr const char* kReferenceRows =
    "INSERT INTO TRG (SfTrg, Nzv, Krt, SfTrz, SfDrzTrg) VALUES (8, 'Ljubljanska borza', "
    "'LJSE', '2', 'S');\n"
    "INSERT INTO TRG (SfTrg, Nzv, Krt, SfTrz, SfDrzTrg) VALUES (44, 'SI ENTER', 'SIBT', '2', "
    "'S');\n"
    "INSERT INTO TRG (SfTrg, Nzv, Krt, SfTrz, SfDrzTrg) VALUES (3, 'Prosti trg', 'OTC', '1', "
    "'D');\n"
    "INSERT INTO TRG (SfTrg, Nzv, Krt, SfTrz, SfDrzTrg) VALUES (5, 'Xetra', 'XETR', '3', 'D');\n"
    "INSERT INTO VLT (SFVLT, KRT, NZV, STV) VALUES ('E', 'EUR', 'Evro', 1);\n"
    "INSERT INTO VLT (SFVLT, KRT, NZV, STV) VALUES ('U', 'USD', 'Ameriški dolar', 1);\n"
    "INSERT INTO FIN (SfFin, NZV, SFLST) VALUES ('D', 'Delnice', 'L');\n"
    "INSERT INTO FIN (SfFin, NZV, SFLST) VALUES ('O', 'Obveznice', 'D');\n";

// Clients; the first 500 are also the issuers.
constexpr const char* kClients =
    "INSERT INTO OSB (SfOsb, Nzv, Ime, Krt, KrtBnk, SfSos, SfDrz, Mst, Akt)\n"
    "SELECT N, 'Priimek ' || N, 'Ime ' || N, 'K' || N, 'KB' || (N * 31 + 100000), 'F', 'S', "
    "'Ljubljana', 'D'\n"
    "FROM BENCH_N WHERE N <= :CLIENTS";
constexpr const char* kSecuritiesHead =
    "INSERT INTO SFVP (SfVP, SfOsbIzd, SfFin, SfGlvEnt, SfVltNmn, Krt, Nzv, GlvNmn, Isin, "
    "LOTEMS, NetPrikaz)\n"
    "SELECT N, 1 + N % 500, CASE WHEN N % 7 = 0 THEN 'O' ELSE 'D' END, CASE WHEN N % 4 = 3 "
    "THEN 'U' ELSE 'E' END, 'E', ";
constexpr const char* kSecuritiesTail =
    ", 'Vrednostni papir ' || N, 1, 'SI' || (1000000000 + N), 1, 'D'\n"
    "FROM BENCH_N WHERE N <= :SECURITIES";
// Each security is listed on one market; every twentieth on market 3 as well.
constexpr const char* kListings =
    "INSERT INTO KTC (SfKtc, SfVp, SfTrg, Dan, DanPrk)\n"
    "SELECT N, N, CASE N % 4 WHEN 0 THEN 8 WHEN 1 THEN 44 WHEN 2 THEN 3 ELSE 5 END, :LISTED, "
    "NULL\n"
    "FROM BENCH_N WHERE N <= :SECURITIES";
constexpr const char* kSecondListings =
    "INSERT INTO KTC (SfKtc, SfVp, SfTrg, Dan, DanPrk)\n"
    "SELECT 100000 + N, N, 3, :LISTED, NULL FROM BENCH_N WHERE N <= :SECURITIES AND N % 20 = 0";
// Every fifth security is valued on its first market.
constexpr const char* kValuations =
    "INSERT INTO VPKRO (SfVpKro, SfVp, SfTrgVrd, Dan, SfVrd)\n"
    "SELECT SfKtc, SfVp, SfTrg, Dan, 'D' FROM KTC WHERE SfKtc < 100000 AND SfVp % 5 = 0";
// A price on every trading day on every listing.
constexpr const char* kPrices =
    "INSERT INTO TCN (SfTrg, SfVp, Dan, Tcj, Spr, DanSpr, TcjMax, TcjMin, Prv, Zdn, IdTcn)\n"
    "SELECT K.SfTrg, K.SfVp, D.Dan, 10 + K.SfVp % 90 + D.N * 0.05, D.N % 7 - 3, D.Dan, "
    "11 + K.SfVp % 90 + D.N * 0.05, 9 + K.SfVp % 90 + D.N * 0.05, 10 + K.SfVp % 90, "
    "10 + K.SfVp % 90 + D.N * 0.05, K.SfKtc * 1000 + D.N\n"
    "FROM KTC K, BENCH_DAN D";

// Inserts the rows of `values` into `table` (`columns` "(A, B)") in multi-row statements
// with every value bound.
void InsertRows(TDbConnection& db, std::string_view table, std::string_view columns,
                const std::vector<std::vector<TValue>>& values) {
  for (size_t start = 0; start < values.size(); start += kRowsPerInsert) {
    const size_t end = std::min(values.size(), start + kRowsPerInsert);
    std::string sql = "INSERT INTO " + std::string(table) + " " + std::string(columns) + " VALUES ";
    TSqlParams params;
    for (size_t row = start; row < end; ++row) {
      sql += row == start ? "(" : ", (";
      for (size_t col = 0; col < values[row].size(); ++col) {
        const std::string name = "P" + std::to_string(row - start) + "_" + std::to_string(col);
        sql += (col == 0 ? ":" : ", :") + name;
        params.Set(name, values[row][col]);
      }
      sql += ")";
    }
    db.Execute(sql, params);
  }
}

std::vector<TDateTime> TradingDays() {
  std::vector<TDateTime> days;
  for (TDateTime day = kToday; static_cast<int>(days.size()) < kTradingDays;
       day = day.AddDays(-1)) {
    // 1 January 2024 was a Monday.
    const int64_t weekday = ((day.Days() - TDateTime::Encode(2024, 1, 1).Days()) % 7 + 7) % 7;
    if (weekday < 5) days.insert(days.begin(), day);
  }
  return days;
}

void Load(TDbConnection& db, int securities, int clients) {
  db.ExecuteScript(kHelperTables);
  db.Begin();
  std::vector<std::vector<TValue>> numbers;
  for (int n = 1; n <= std::max(securities, clients); ++n) numbers.push_back({TValue::Integer(n)});
  InsertRows(db, "BENCH_N", "(N)", numbers);
  std::vector<std::vector<TValue>> days;
  for (TDateTime day : TradingDays())
    days.push_back({TValue::Integer(static_cast<int64_t>(days.size()) + 1), TValue::Date(day)});
  InsertRows(db, "BENCH_DAN", "(N, Dan)", days);

  db.ExecuteScript(kReferenceRows);
  db.Execute(kClients, {{"CLIENTS", TValue::Integer(clients)}});
  const TSqlParams of_securities = {{"SECURITIES", TValue::Integer(securities)}};
  db.Execute(std::string(kSecuritiesHead) + kCodeSql + kSecuritiesTail, of_securities);
  const TSqlParams listed = {{"SECURITIES", TValue::Integer(securities)},
                             {"LISTED", TValue::Date(TDateTime::Encode(2020, 1, 1))}};
  db.Execute(kListings, listed);
  db.Execute(kSecondListings, listed);
  db.Execute(kValuations);
  db.Execute(kPrices);
  db.Commit();
  db.ExecuteScript(kDropHelperTables);
  // PostgreSQL's autovacuum would have gathered the statistics by the time anyone reads;
  // SQLite's server never analyses, so its plans must do without.
  if (db.Driver() == TDriverKind::kPostgreSQL) db.ExecuteScript("ANALYZE");
}

std::string SchemaText() {
  std::string ddl;
  for (const auto& [name, text] : SchemaFiles()) ddl += text + "\n";
  return ddl;
}

// One loaded database with a connection module and the modules on it.
struct TMarket {
  std::unique_ptr<TBenchDatabase> db;
  std::unique_ptr<TDM> dm;
  std::unique_ptr<TSFVPBODM> sfvp;
  std::unique_ptr<TTCNBODM> tcn;
  std::unique_ptr<TOSBBODM> osb;
  int securities = 0;
  int clients = 0;
  std::string watch_list;  // kWatchListCodes quoted codes spread over the catalogue

  ~TMarket() {
    osb.reset();
    tcn.reset();
    sfvp.reset();
    dm.reset();
  }
};

// The database of `driver` at `volume`, loaded at first use; null on PostgreSQL when it
// is not configured.
TMarket* Market(TDriverKind driver, int volume) {
  static std::map<std::pair<TDriverKind, int>, std::unique_ptr<TMarket>> markets;
  auto found = markets.find({driver, volume});
  if (found != markets.end()) return found->second.get();
  static const std::string schema = [] {
    std::string ddl = SchemaText();
    SetSchemaSpellings(ddl);
    return ddl;
  }();
  auto market = std::make_unique<TMarket>();
  market->db = std::make_unique<TBenchDatabase>(driver, schema);
  if (market->db->Connection() != nullptr) {
    market->securities = SecuritiesOf(volume);
    market->clients = ClientsOf(volume);
    Load(*market->db->Connection(), market->securities, market->clients);
    market->dm = std::make_unique<TDM>(market->db->Open(), "");
    market->sfvp = TBODM::CreateOnConnection<TSFVPBODM>(*market->dm);
    market->tcn = TBODM::CreateOnConnection<TTCNBODM>(*market->dm);
    market->osb = TBODM::CreateOnConnection<TOSBBODM>(*market->dm);
    for (int i = 0; i < kWatchListCodes; ++i) {
      if (!market->watch_list.empty()) market->watch_list += ",";
      market->watch_list +=
          "'" + CodeOf(1 + i * std::max(1, market->securities / kWatchListCodes)) + "'";
    }
  } else {
    market.reset();
  }
  return markets.emplace(std::make_pair(driver, volume), std::move(market)).first->second.get();
}

// The market, or null after marking the run skipped.
TMarket* MarketOrSkip(benchmark::State& state, TDriverKind driver) {
  TMarket* market = Market(driver, static_cast<int>(state.range(0)));
  if (market == nullptr) state.SkipWithError("ZORAS_TEST_PG is not set");
  return market;
}

double RowsOf(const std::string& packet) {
  return packet.empty() ? 0 : static_cast<double>(LoadPacket(packet).RecordCount());
}

void Counters(benchmark::State& state, const TMarket& market, double rows) {
  state.counters["securities"] = market.securities;
  state.counters["rows"] = rows;
}

// The picker: the securities whose short code starts with three letters a clerk typed
// (one or two securities), listed at the date.
void BM_SecuritySearch(benchmark::State& state, TDriverKind driver) {
  TMarket* market = MarketOrSkip(state, driver);
  if (market == nullptr) return;
  int sf_vp = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    sf_vp = sf_vp * 7 % market->securities + 1;
    const std::string packet = market->sfvp->SearchListedSecurities(CodeOf(sf_vp).substr(0, 3), "",
                                                                    "", "", kToday, "", "");
    if (packet.empty()) {
      state.SkipWithError("the search found nothing");
      return;
    }
    bytes += packet.size();
  }
  Counters(state, *market, 0);
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations());
}

// The latest price of a security on a market of kind "2".
void BM_LastPrice(benchmark::State& state, TDriverKind driver) {
  TMarket* market = MarketOrSkip(state, driver);
  if (market == nullptr) return;
  int step = 0;
  for (auto _ : state) {
    // Keys 4k and 4k+1 are listed on the markets of kind "2".
    step = (step * 7 + 1) % (market->securities / 4 - 1);
    const int sf_vp = 4 * (step + 1) + step % 2;
    const std::string packet = market->tcn->GetLastPrice("2", sf_vp, "", kToday);
    if (packet.empty()) {
      state.SkipWithError("no price");
      return;
    }
    benchmark::DoNotOptimize(packet);
  }
  Counters(state, *market, 1);
}

// The portal's price list of the day for a watch list of codes (range(1) 1: the V2
// variant, 0: the older one).
void BM_PriceListOfCodes(benchmark::State& state, TDriverKind driver) {
  TMarket* market = MarketOrSkip(state, driver);
  if (market == nullptr) return;
  const bool v2 = state.range(1) == 1;
  std::string packet;
  for (auto _ : state) {
    packet = v2 ? market->tcn->GetPriceListV2(market->watch_list, "", kToday)
                : market->tcn->GetPriceList(market->watch_list, "", kToday);
    benchmark::DoNotOptimize(packet);
  }
  Counters(state, *market, RowsOf(packet));
}

// The whole price list of the day: a row per security, so its cost grows with the
// catalogue, not with the days of prices stored.
void BM_PriceListOfDay(benchmark::State& state, TDriverKind driver) {
  TMarket* market = MarketOrSkip(state, driver);
  if (market == nullptr) return;
  const bool v2 = state.range(1) == 1;
  std::string packet;
  for (auto _ : state) {
    packet = v2 ? market->tcn->GetPriceListV2("", "", kToday)
                : market->tcn->GetPriceList("", "", kToday);
    benchmark::DoNotOptimize(packet);
  }
  const double rows = RowsOf(packet);
  Counters(state, *market, rows);
  state.counters["per_row"] = benchmark::Counter(
      rows * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A client by the bank's client key.
void BM_ClientByKrtBnk(benchmark::State& state, TDriverKind driver) {
  TMarket* market = MarketOrSkip(state, driver);
  if (market == nullptr) return;
  int sf_osb = 0;
  for (auto _ : state) {
    sf_osb = sf_osb * 7 % market->clients + 1;
    const std::string packet = market->osb->GetOsbByKrtBnk(KrtBnkOf(sf_osb));
    if (packet.empty()) {
      state.SkipWithError("the client was not found");
      return;
    }
    benchmark::DoNotOptimize(packet);
  }
  Counters(state, *market, 1);
}

// range(0): the volume (0 full, 1 a tenth); range(1) for the price lists: the variant.
void Volumes(benchmark::internal::Benchmark* b) {
  b->ArgName("tenth")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
void VolumesAndVariants(benchmark::internal::Benchmark* b) {
  b->ArgNames({"tenth", "v2"})
      ->ArgsProduct({{0, 1}, {1, 0}})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

BENCHMARK_CAPTURE(BM_SecuritySearch, SQLite, TDriverKind::kSQLite)->Apply(Volumes);
BENCHMARK_CAPTURE(BM_SecuritySearch, PostgreSQL, TDriverKind::kPostgreSQL)->Apply(Volumes);
BENCHMARK_CAPTURE(BM_LastPrice, SQLite, TDriverKind::kSQLite)->Apply(Volumes);
BENCHMARK_CAPTURE(BM_LastPrice, PostgreSQL, TDriverKind::kPostgreSQL)->Apply(Volumes);
BENCHMARK_CAPTURE(BM_PriceListOfCodes, SQLite, TDriverKind::kSQLite)->Apply(VolumesAndVariants);
BENCHMARK_CAPTURE(BM_PriceListOfCodes, PostgreSQL, TDriverKind::kPostgreSQL)
    ->Apply(VolumesAndVariants);
BENCHMARK_CAPTURE(BM_PriceListOfDay, SQLite, TDriverKind::kSQLite)->Apply(VolumesAndVariants);
BENCHMARK_CAPTURE(BM_PriceListOfDay, PostgreSQL, TDriverKind::kPostgreSQL)
    ->Apply(VolumesAndVariants);
BENCHMARK_CAPTURE(BM_ClientByKrtBnk, SQLite, TDriverKind::kSQLite)->Apply(Volumes);
BENCHMARK_CAPTURE(BM_ClientByKrtBnk, PostgreSQL, TDriverKind::kPostgreSQL)->Apply(Volumes);

}  // namespace
}  // namespace zoras

BENCHMARK_MAIN();
