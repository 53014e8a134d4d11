// Headquarters through the whole server (loopback HTTP, session check, operation frame):
// GetOrders, one page of the packages sent in the last ten days (statuses 'P','O',
// ordered by the day sent, every unit) with 10,000 and with 100,000 packages in the
// table; and ChangeTransactionStatus "ACCEPT" of an account opening, which creates the
// contract with its positions and credit-rating rows and carries the package's money
// account and authorised person over to it, in one transaction, one package after
// another. Both drivers; PostgreSQL only when ZORAS_TEST_PG names the test database.
//
// Packages are sent at 100 a day from two branches, so the last ten days hold the same
// packages at either size: the listing must not grow with the table (it reads the sent
// days through NETPAKET_STATUS (Status, Spr)).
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
// The account openings waiting for acceptance: enough for three repetitions of
// kAcceptances.
constexpr int64_t kOpenings = 1000;
constexpr int64_t kAcceptances = 300;
// Their keys, clear of the listing's packages.
constexpr int64_t kOpeningBase = 5'000'000;
const TDateTime kToday = TDateTime::Encode(2026, 12, 11, 12, 0, 0);

TDriverKind Driver(const benchmark::State& state) {
  return state.range(0) == 0 ? TDriverKind::kSQLite : TDriverKind::kPostgreSQL;
}

// `count` sent packages, the newest sent today; the older than kOpenDays are closed.
void SeedPackages(TDbConnection& c, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const int64_t age = (count - 1 - i) / kPerDay;  // days before today
    const TDateTime day = kToday.DatePart().AddDays(-age);
    const TDateTime entered = day.AddMs((8 * 60 + (i % kPerDay) * 5) * 60000);
    const std::string status = age > kOpenDays ? "Z" : std::string(1, "POZ"[i % 3]);
    c.Execute(
        "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, Spr, SfOrg, SfOsb, IdPog, Status, "
        "SumNrc, Opis) VALUES (:ID, 'bench', :V, :SPR, :O, :S, :S, :ST, 1, 'Nakup VP')",
        {{"ID", TValue::Integer(i + 1)},
         {"V", TValue::DateTime(entered)},
         {"SPR", TValue::Date(day)},
         {"O", TValue::Integer(i % 2 + 1)},
         {"S", TValue::Integer(1 + i % 5000)},
         {"ST", TValue::Text(status)}});
  }
}

// kOpenings packages of firm 2 in processing by the benchmark's user, each opening a
// trading contract: its account opening, a package money account and an authorised
// person.
void SeedOpenings(TDbConnection& c) {
  for (int64_t k = 0; k < kOpenings; ++k) {
    const int64_t id = kOpeningBase + k;
    const TValue key = TValue::Integer(id);
    c.Execute(
        "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, Spr, SfOrg, SfOsb, IdPog, Status, "
        "UsrPrj, Krt, SfDjv, PogDMC, PogTT, SfPri, SfPro) VALUES (:ID, 'bench', :V, :SPR, 1, 2, "
        "-1, 'O', 'bench', :KRT, 'N', 'D', 'N', 'A', 'K')",
        {{"ID", key},
         {"V", TValue::DateTime(kToday)},
         {"SPR", TValue::Date(kToday.DatePart())},
         {"KRT", TValue::Text("LJ-2026/" + std::to_string(id))}});
    c.Execute(
        "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfSnr, TxtNsl) "
        "VALUES (:ID, :ID, :V, 'O', 'V', 'O', 'Slovenska 1, Ljubljana')",
        {{"ID", key}, {"V", TValue::DateTime(kToday)}});
    c.Execute(
        "INSERT INTO NETRCN (IdNetRcn, SfRcv, Rcn, SfOsbBnk, Prenos, IdNetPaket, IBAN) VALUES "
        "(:ID, 'T', :RCN, 3, 'N', :ID, 'SI56')",
        {{"ID", key}, {"RCN", TValue::Text("0510-0000-" + std::to_string(id))}});
    c.Execute(
        "INSERT INTO NETPOO (IdNetPoo, IdNetPaket, SfOsb, Nzv, SfSpo) VALUES "
        "(:ID, :ID, 1, 'Kovač Ana', 'P')",
        {{"ID", key}});
  }
}

// A server over a database of `packages` listed packages and the account openings, with
// the headquarters user "bench" able to log in.
struct THqServer {
  THqServer(TDriverKind driver, int64_t packages) : db(driver, SchemaScript()) {
    if (db.Connection() == nullptr) return;
    TDbConnection& c = *db.Connection();
    std::string password;
    AppendBase64(password, "Klop2026!");
    RunInTransaction(c, [&] {
      c.ExecuteScript(
          "INSERT INTO SFRGT (SFRGT, NZV) VALUES ('061', 'Prijava v centralo');\n"
          "INSERT INTO INI (IDINI, MinGsl, SprGslDni) VALUES (1, 6, 0);\n"
          "INSERT INTO ORG (SfOrg, Krt, Nzv) VALUES (1, 'LJ', 'Poslovalnica Ljubljana'), "
          "(2, 'KP', 'Poslovalnica Koper');\n"
          "INSERT INTO OSB (SfOsb, Nzv, Ime, SfSos, KrtBnk, Akt) VALUES "
          "(1, 'Kovač', 'Ana', 'F', '1001', 'D'), (2, 'Ilirika d.d.', NULL, 'P', '2002', 'D'), "
          "(3, 'NLB d.d.', NULL, 'B', NULL, 'D');\n"
          "INSERT INTO USR (Usr, Gsl, Akt, GslNap, DanSprGsl, SfOrg, SfOsb) VALUES ('bench', '" +
          password +
          "', 'D', 0, CURRENT_DATE, 1, 1);\n"
          "INSERT INTO RGT (IdRgt, Usr, SfRgt) VALUES (1, 'bench', '061');\n"
          "INSERT INTO VLT (SFVLT, KRT, NZV, DEC) VALUES ('E', 'EUR', 'Evro', 2);\n"
          "INSERT INTO RCV (SfRcv, Krt, Nzv) VALUES ('T', 'TRR', 'Transakcijski račun');\n"
          "INSERT INTO BNT (SfBnt, Krt, Nzv, Akt) VALUES (3, 'A', 'Skupina A', 'D');\n"
          "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES "
          "('PRO', 'K', 'K', 'Konzervativen'), ('PRI', 'A', 'A', 'Neprofesionalna stranka'), "
          "('POS', 'S', 'S', 'Vrednostni papir'), ('POS', 'N', 'N', 'Nakupi'), "
          "('POS', 'R', 'R', 'Registrski');\n"
          "UPDATE ID SET IdPog = 100, IdPos = 100, SfRcn = 100, IDPOO = 100;\n");
      SeedPackages(c, packages);
      SeedOpenings(c);
    });
    c.ExecuteScript(driver == TDriverKind::kSQLite ? "ANALYZE"
                                                   : "ANALYZE NETPAKET; ANALYZE NETNRC");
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

// One server per driver and size, made once: the acceptance consumes its openings.
THqServer* Server(const benchmark::State& state, int64_t packages) {
  static std::map<std::tuple<int64_t, int64_t>, std::unique_ptr<THqServer>> made;
  auto& s = made[{state.range(0), packages}];
  if (!s) s = std::make_unique<THqServer>(Driver(state), packages);
  return s->server ? s.get() : nullptr;
}

std::string RequestPacket(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::vector<std::string> names;
  TNameValueList values;
  for (const auto& [name, value] : fields) {
    names.push_back(name);
    values.Add(name, EscapeXmlAttr(value));
  }
  return AppendTextRow(names, {}, values, "", "");
}

// A keep-alive connection with the headquarters user logged in.
struct THqClient {
  explicit THqClient(THqServer& s) : c(s.server->Port()) {
    c.Send(testing::SoapRequest("IZORCentrala", "Login",
                                {{"AUsername", "bench"}, {"APassword", "Klop2026!"}}));
    const testing::TSoapReply reply = testing::ParseSoapReply(c.ReadResponse());
    cookie = testing::Cookie(testing::SidOf(reply.Result()), "bench");
  }
  testing::TSoapReply Call(const std::string& op,
                           const std::vector<std::pair<std::string, std::string>>& params) {
    c.Send(testing::SoapRequest("IZORCentrala", op, params, cookie));
    return testing::ParseSoapReply(c.ReadResponse());
  }
  testing::RawConnection c;
  std::string cookie;
};

void BM_HqGetOrders(benchmark::State& state) {
  SetClockForTesting(kToday);
  THqServer* s = Server(state, state.range(1));
  if (s == nullptr) {
    state.SkipWithError("ZORAS_TEST_PG is not set");
    ResetClockForTesting();
    return;
  }
  THqClient client(*s);
  const std::vector<std::pair<std::string, std::string>> params = {
      {"AXMLDPRequest", RequestPacket({{"STATUSLIST", "'P','O'"}})}, {"AXMLMPDPResponse", ""}};
  testing::TSoapReply reply;
  for (auto _ : state) {
    reply = client.Call("GetOrders", params);
    if (reply.fault) {
      state.SkipWithError(("unexpected answer: " + reply.fault_string).c_str());
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(reply.body.size());
  state.SetItemsProcessed(state.iterations());
  ResetClockForTesting();
}

// Each iteration accepts the next waiting account opening under a depository account of
// its own; the openings are numbered on across repetitions.
void BM_AcceptAccountOpening(benchmark::State& state) {
  SetClockForTesting(kToday);
  THqServer* s = Server(state, 1000);
  if (s == nullptr) {
    state.SkipWithError("ZORAS_TEST_PG is not set");
    ResetClockForTesting();
    return;
  }
  THqClient client(*s);
  static std::map<int64_t, int64_t> next_of;
  int64_t& next = next_of.try_emplace(state.range(0), kOpeningBase).first->second;
  for (auto _ : state) {
    const std::string id = std::to_string(next++);
    const testing::TSoapReply reply = client.Call(
        "ChangeTransactionStatus",
        {{"AStatus", "ACCEPT"},
         {"AXMLDPREQUEST",
          RequestPacket(
              {{"IdNetPaket", id}, {"IdNetNrc", id}, {"PogKrtKDD", "K-" + id}, {"SfBnt", "3"}})}});
    if (reply.fault) {
      state.SkipWithError(("unexpected answer: " + reply.fault_string).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  ResetClockForTesting();
}

BENCHMARK(BM_HqGetOrders)
    ->ArgsProduct({{0, 1}, {10'000, 100'000}})
    ->ArgNames({"pg", "packages"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
// Every opening is accepted once, so the run is a fixed number of acceptances. The server
// does the work: the rates are of wall time.
BENCHMARK(BM_AcceptAccountOpening)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("pg")
    ->Iterations(kAcceptances)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zoras

BENCHMARK_MAIN();
