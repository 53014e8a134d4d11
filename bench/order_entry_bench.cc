// The branch's order save through the whole server: SaveTransaction round trips by 1 and
// by 16 concurrent clients, each a clerk with a session of its own saving a buy order of
// its own package again and again, on its own keep-alive connection. The server runs in
// this process over loopback HTTP with a pool of MAXCON = 20, on SQLite and (when
// ZORAS_TEST_PG is set) PostgreSQL.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench_database.h"
#include "db/schema_files.h"
#include "packet/base64.h"
#include "packet/text_packet.h"
#include "services/server.h"
#include "support/soap_client.h"

namespace zoras {
namespace {

constexpr int kMaxConnections = 20;
// One package and one buy order per client thread: package kFirstId + i, order the same.
constexpr int kClients = 16;
constexpr int kFirstId = 1000;

// A server over a database holding the clerk, a client with a contract, a security, the
// order code lists, and a package with one new buy order for each client thread.
struct TBenchServer {
  explicit TBenchServer(TDriverKind driver) : db(driver, SchemaScript()) {
    if (db.Connection() == nullptr) return;
    std::string password;
    AppendBase64(password, "Klop2026!");
    std::string script =
        "INSERT INTO SFRGT (SFRGT, NZV) VALUES ('063', 'Prijava v poslovalnico');\n"
        "INSERT INTO INI (IDINI, MinGsl, SprGslDni, SfVlnF, SfVlnP) VALUES (1, 6, 90, '0', "
        "'0');\n"
        "INSERT INTO ORG (SfOrg, Krt, Nzv) VALUES (1, 'LJ', 'Poslovalnica Ljubljana');\n"
        "INSERT INTO USR (Usr, Gsl, Akt, GslNap, DanSprGsl, SfOrg) VALUES ('bench', '" +
        password +
        "', 'D', 0, CURRENT_DATE, 1);\n"
        "INSERT INTO RGT (IdRgt, Usr, SfRgt) VALUES (1, 'bench', '063');\n"
        "INSERT INTO OSB (SfOsb, Nzv, Ime, Akt, SfSos) VALUES (200, 'Novak', 'Janez', 'D', "
        "'F');\n"
        "INSERT INTO POG (IdPog, SfOsb, SfDjv, Krt, KrtKDD, Nzv) VALUES "
        "(3, 200, 'N', '1001', 'K-1001', 'Novak Janez');\n"
        "INSERT INTO SFVP (SfVP, Krt, Nzv, SfGlvEnt, SfVltNmn) VALUES (12, 'KRKG', 'Krka', 'E', "
        "'E');\n"
        "INSERT INTO VLT (SFVLT, KRT, NZV, DEC) VALUES ('E', 'EUR', 'Evro', 2);\n"
        "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES ('NRCTCJ', 'L', 'L', 'Limitirano'), "
        "('NRCTRM', 'O', 'O', 'Odprto'), ('ENT', 'E', 'EUR', 'Evro');\n";
    for (int i = 0; i < kClients; ++i) {
      const std::string id = std::to_string(kFirstId + i);
      script +=
          "INSERT INTO NETPAKET (IdNetPaket, Usr, SfOrg, Vneseno, SfOsb, IdPog, Status) "
          "VALUES (" +
          id +
          ", 'bench', 1, CURRENT_TIMESTAMP, 200, 3, 'V');\n"
          "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfSnr) "
          "VALUES (" +
          id + ", " + id + ", CURRENT_TIMESTAMP, 'N', '0', 'O');\n";
    }
    db.Connection()->ExecuteScript(script);
    TPoolOptions pool;
    pool.max_connections = kMaxConnections;
    pool.min_connections = 1;
    THttpServerOptions http;
    http.address = "127.0.0.1";
    const TBenchDatabase* source = &db;
    server = std::make_unique<TZorasServer>(pool, http, 10, [source] { return source->Open(); });
    server->Start();
  }
  TBenchDatabase db;
  std::unique_ptr<TZorasServer> server;
};

TBenchServer* Server(TDriverKind driver) {
  static std::map<TDriverKind, std::unique_ptr<TBenchServer>> servers;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  auto& s = servers[driver];
  if (!s) s = std::make_unique<TBenchServer>(driver);
  return s->server ? s.get() : nullptr;
}

// One call on the client's connection; false (and the benchmark stopped) on a fault.
bool Call(benchmark::State& state, testing::RawConnection& c, const std::string& request,
          testing::TSoapReply* reply) {
  if (!c.Send(request)) {
    state.SkipWithError("the request could not be sent");
    return false;
  }
  *reply = testing::ParseSoapReply(c.ReadResponse());
  if (reply->fault) {
    state.SkipWithError(("unexpected fault: " + reply->fault_string).c_str());
    return false;
  }
  return true;
}

// The save request of the thread's order with `lots` lots. The mode is not "SAVE", which
// would skip an order already entered: every round trip stores the order, summarises its
// package and writes the activity trail.
std::string SaveRequest(int order, int lots) {
  const std::vector<std::string> names = {"IdNetNrc", "TRANSAKCIJA", "SF",     "SfVp",
                                          "Lot",      "SfNrcTcj",    "GlvTcj", "SfNrcTrm"};
  TNameValueList values;
  values.Add("IdNetNrc", std::to_string(order));
  values.Add("TRANSAKCIJA", "N");
  values.Add("SF", "SAVEORDER");
  values.Add("SfVp", "12");
  values.Add("Lot", std::to_string(lots));
  values.Add("SfNrcTcj", "L");
  values.Add("GlvTcj", "25");
  values.Add("SfNrcTrm", "O");
  return AppendTextRow(names, {}, values, "", "");
}

void BM_SaveTransaction(benchmark::State& state, TDriverKind driver) {
  TBenchServer* s = Server(driver);
  if (s == nullptr) {
    state.SkipWithError("ZORAS_TEST_PG is not set");
    return;
  }
  testing::RawConnection c(s->server->Port());
  testing::TSoapReply reply;
  if (!Call(state, c,
            testing::SoapRequest("IZORPoslovalnica", "Login",
                                 {{"AUsername", "bench"}, {"APassword", "Klop2026!"}}),
            &reply))
    return;
  const std::string cookie = testing::Cookie(testing::SidOf(reply.Result()), "bench");
  const int order = kFirstId + state.thread_index();
  // Two requests that alternate the lots, so every save changes the row.
  const std::string requests[] = {
      testing::SoapRequest("IZORPoslovalnica", "SaveTransaction",
                           {{"AXMLDPREQUEST", SaveRequest(order, 10)}}, cookie),
      testing::SoapRequest("IZORPoslovalnica", "SaveTransaction",
                           {{"AXMLDPREQUEST", SaveRequest(order, 20)}}, cookie)};
  int64_t n = 0;
  for (auto _ : state) {
    if (!Call(state, c, requests[n++ % 2], &reply)) return;
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    state.counters["connections"] = s->server->Pool().Stats().items;
  }
}

BENCHMARK_CAPTURE(BM_SaveTransaction, SQLite, TDriverKind::kSQLite)
    ->Threads(1)
    ->Threads(kClients)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SaveTransaction, PostgreSQL, TDriverKind::kPostgreSQL)
    ->Threads(1)
    ->Threads(kClients)
    ->UseRealTime();

}  // namespace
}  // namespace zoras

BENCHMARK_MAIN();
