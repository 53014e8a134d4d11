// The branch's order queries through the whole server (loopback HTTP, session check,
// operation frame): GetOrders, one page of the unit's open packages of the last ten days,
// with 10,000 and with 100,000 packages in the table; and GetRevision of a package with
// 1,000 recorded saves among 100,000 and among 1,000,000 trail rows. Both drivers;
// PostgreSQL only when ZORAS_TEST_PG names the test database.
//
// Packages come at 100 a day from two branches, so the last ten days hold the same
// packages at either size; the trail's other rows belong to 50,000 rows of three tables.
// Neither answer may grow with the table: the listing reads the unit's days by
// NETPAKET_SFORG_VNESENO, the history one row's saves by ACT_TBL_ID.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "bench_database.h"
#include "db/schema_files.h"
#include "db/transaction.h"
#include "packet/base64.h"
#include "packet/text_packet.h"
#include "services/server.h"
#include "support/raw_http.h"
#include "support/soap_client.h"

namespace zoras {
namespace {

constexpr int64_t kPerDay = 100;
constexpr int64_t kOpenDays = 20;
constexpr int64_t kRevisedPackage = 9'000'001;
constexpr int64_t kRevisionSaves = 1000;
constexpr int64_t kTrailIds = 50'000;
// The seeded trail's keys, clear of those the server draws for its own rows (the login).
constexpr int64_t kTrailBase = 100'000'000;
const TDateTime kToday = TDateTime::Encode(2026, 12, 11, 12, 0, 0);

TDriverKind Driver(const benchmark::State& state) {
  return state.range(0) == 0 ? TDriverKind::kSQLite : TDriverKind::kPostgreSQL;
}

// The packages of the listing: `count` of them, the newest entered today.
void SeedPackages(TDbConnection& c, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const int64_t age = (count - 1 - i) / kPerDay;  // days before today
    const TDateTime day = kToday.DatePart().AddDays(-age);
    const TDateTime entered = day.AddMs((8 * 60 + (i % kPerDay) * 5) * 60000);
    const std::string status = age > kOpenDays ? "Z" : std::string(1, "0VPOZ"[i % 5]);
    c.Execute(
        "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, IdPog, Status, SumNrc, "
        "Opis) VALUES (:ID, 'bench', :V, :O, :S, :S, :ST, 1, 'Nakup VP')",
        {{"ID", TValue::Integer(i + 1)},
         {"V", TValue::DateTime(entered)},
         {"O", TValue::Integer(i % 2 + 1)},
         {"S", TValue::Integer(1 + i % 5000)},
         {"ST", TValue::Text(status)}});
  }
}

// `count` trail rows, of which the package kRevisedPackage has kRevisionSaves, one a
// minute; the others are saves of other rows. Made by one statement on each driver.
void SeedTrail(TDbConnection& c, TDriverKind driver, int64_t count) {
  const std::string numbers =
      driver == TDriverKind::kSQLite
          ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :N) "
            "SELECT i FROM n"
          : "SELECT i FROM generate_series(1, :N) AS g(i)";
  const std::string others =
      "INSERT INTO ACT (IdAct, SfAct, Tbl, Usr, Cas, Id, Cnt, SfApp, SfOrg) "
      "SELECT :BASE + i, '^', CASE i % 3 WHEN 0 THEN 'NETPAKET' WHEN 1 THEN 'NETNRC' ELSE 'OSB' "
      "END, "
      "'bench', :CAS, CAST(i % " +
      std::to_string(kTrailIds) +
      " AS VARCHAR(20)), "
      "'V#|Status#|bench#|Usr#|Nakup VP#|Opis#|', 'P', 1 FROM (" +
      numbers + ") AS numbers";
  c.Execute(others, {{"BASE", TValue::Integer(kTrailBase)},
                     {"N", TValue::Integer(count - kRevisionSaves)},
                     {"CAS", TValue::DateTime(kToday.AddDays(-30))}});
  for (int64_t k = 0; k < kRevisionSaves; ++k) {
    c.Execute(
        "INSERT INTO ACT (IdAct, SfAct, Tbl, Usr, Cas, Id, Cnt, SfApp, SfOrg) VALUES "
        "(:ID, '^', 'NETPAKET', 'bench', :CAS, :KEY, :CNT, 'P', 1)",
        {{"ID", TValue::Integer(kTrailBase + count - kRevisionSaves + k + 1)},
         {"CAS", TValue::DateTime(kToday.AddDays(-1).AddMs(k * 60000))},
         {"KEY", TValue::Text(std::to_string(kRevisedPackage))},
         {"CNT", TValue::Text(std::string(1, "VPO"[k % 3]) + "#|Status#|bench#|Usr#|")}});
  }
}

// A server over a database of `packages` packages and `trail` trail rows, with the
// benchmark's clerk logged in.
struct TQueryServer {
  TQueryServer(TDriverKind driver, int64_t packages, int64_t trail) : db(driver, SchemaScript()) {
    if (db.Connection() == nullptr) return;
    TDbConnection& c = *db.Connection();
    std::string password;
    AppendBase64(password, "Klop2026!");
    RunInTransaction(c, [&] {
      c.ExecuteScript(
          "INSERT INTO SFRGT (SFRGT, NZV) VALUES ('063', 'Prijava v poslovalnico');\n"
          "INSERT INTO INI (IDINI, MinGsl, SprGslDni) VALUES (1, 6, 0);\n"
          "INSERT INTO ORG (SfOrg, Krt, Nzv) VALUES (1, 'LJ', 'Poslovalnica Ljubljana');\n"
          "INSERT INTO OSB (SfOsb, Nzv, Ime) VALUES (1, 'Kovač', 'Ana');\n"
          "INSERT INTO USR (Usr, Gsl, Akt, GslNap, DanSprGsl, SfOrg, SfOsb) VALUES ('bench', '" +
          password +
          "', 'D', 0, CURRENT_DATE, 1, 1);\n"
          "INSERT INTO RGT (IdRgt, Usr, SfRgt) VALUES (1, 'bench', '063');\n");
      SeedPackages(c, packages);
      c.Execute(
          "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, Status) VALUES "
          "(:ID, 'bench', :V, 1, 1, 'O')",
          {{"ID", TValue::Integer(kRevisedPackage)}, {"V", TValue::DateTime(kToday.AddDays(-2))}});
      if (trail > 0) SeedTrail(c, driver, trail);
    });
    c.ExecuteScript(driver == TDriverKind::kSQLite ? "ANALYZE" : "ANALYZE NETPAKET; ANALYZE ACT");
    TPoolOptions pool;
    pool.max_connections = 4;
    pool.min_connections = 1;
    THttpServerOptions http;
    http.address = "127.0.0.1";
    const TBenchDatabase* source = &db;
    server = std::make_unique<TZorasServer>(pool, http, 600, [source] { return source->Open(); });
    server->Start();
  }
  TBenchDatabase db;
  std::unique_ptr<TZorasServer> server;
};

TQueryServer* Server(const benchmark::State& state, int64_t packages, int64_t trail) {
  static std::map<std::tuple<int64_t, int64_t, int64_t>, std::unique_ptr<TQueryServer>> made;
  auto& s = made[{state.range(0), packages, trail}];
  if (!s) s = std::make_unique<TQueryServer>(Driver(state), packages, trail);
  return s->server ? s.get() : nullptr;
}

// Calls `request` over `c` as long as the benchmark runs; the answer's size as a counter.
void Run(benchmark::State& state, TQueryServer* s, const std::string& op,
         const std::vector<std::pair<std::string, std::string>>& params) {
  if (s == nullptr) {
    state.SkipWithError("ZORAS_TEST_PG is not set");
    return;
  }
  testing::RawConnection c(s->server->Port());
  c.Send(testing::SoapRequest("IZORPoslovalnica", "Login",
                              {{"AUsername", "bench"}, {"APassword", "Klop2026!"}}));
  testing::TSoapReply reply = testing::ParseSoapReply(c.ReadResponse());
  const std::string cookie = testing::Cookie(testing::SidOf(reply.Result()), "bench");
  const std::string request = testing::SoapRequest("IZORPoslovalnica", op, params, cookie);
  for (auto _ : state) {
    c.Send(request);
    reply = testing::ParseSoapReply(c.ReadResponse());
    if (reply.fault) {
      state.SkipWithError(("unexpected answer: " + reply.fault_string).c_str());
      return;
    }
  }
  state.counters["bytes"] = static_cast<double>(reply.body.size());
  state.SetItemsProcessed(state.iterations());
}

void BM_GetOrders(benchmark::State& state) {
  SetClockForTesting(kToday);
  TNameValueList fields;
  fields.Add("STATUSLIST", EscapeXmlAttr("'V','P','O'"));
  const std::string request = AppendTextRow({"STATUSLIST"}, {}, fields, "", "");
  Run(state, Server(state, state.range(1), 0), "GetOrders",
      {{"AXMLDPRequest", request}, {"AXMLMPDPResponse", ""}});
  ResetClockForTesting();
}

void BM_GetRevision(benchmark::State& state) {
  SetClockForTesting(kToday);
  Run(state, Server(state, 1000, state.range(1)), "GetRevision",
      {{"AIdNetPaket", std::to_string(kRevisedPackage)}, {"AXMLMPDPRESPONSE", ""}});
  ResetClockForTesting();
}

BENCHMARK(BM_GetOrders)
    ->ArgsProduct({{0, 1}, {10'000, 100'000}})
    ->ArgNames({"pg", "packages"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetRevision)
    ->ArgsProduct({{0, 1}, {100'000, 1'000'000}})
    ->ArgNames({"pg", "trail"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zoras

BENCHMARK_MAIN();
