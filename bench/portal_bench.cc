// The portal operation through the whole server: PrepareResponse round trips answered by
// the protocol alone (a request whose handler is not built yet: the document is read, the
// request found in the table, error document 2000 written and encoded for transport), and
// beside them the plain SOAP fault path (a call of an operation the portal interface does
// not have, refused by the SOAP layer before anything runs). By 1 and by 16 concurrent
// clients, each on its own keep-alive connection, the server in this process over
// loopback HTTP. Neither touches the database; the server still needs one to start. And
// PrepareResponse alone, in the process.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

#include "bench_database.h"
#include "db/schema_files.h"
#include "packet/portal_document.h"
#include "packet/portal_transport.h"
#include "services/portal/portal_service.h"
#include "services/server.h"
#include "support/soap_client.h"

namespace zoras {
namespace {

constexpr std::string_view kRequest =
    "<Request><RequestUserData><UserId>42</UserId></RequestUserData></Request>";

struct TBenchServer {
  TBenchServer() : db(TDriverKind::kSQLite, SchemaScript()) {
    TPoolOptions pool;
    pool.max_connections = 4;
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

TZorasServer& Server() {
  static std::once_flag once;
  static TBenchServer* server = nullptr;
  std::call_once(once, [] { server = new TBenchServer(); });
  return *server->server;
}

// Sends `request` on the client's connection until the benchmark ends; `check` says
// whether a reply is the expected one.
template <class Check>
void RoundTrips(benchmark::State& state, const std::string& request, Check check) {
  testing::RawConnection c(Server().Port());
  for (auto _ : state) {
    if (!c.Send(request)) {
      state.SkipWithError("the request could not be sent");
      return;
    }
    const testing::TSoapReply reply = testing::ParseSoapReply(c.ReadResponse());
    if (!check(reply)) {
      state.SkipWithError(("unexpected answer: " + reply.body).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PortalNotBuiltYet(benchmark::State& state) {
  const std::string expected = PortalError2000("Request RequestUserData is not implemented yet");
  const std::string request =
      testing::SoapRequest("IRAVOravuv", "PrepareResponse", {{"ARequest", std::string(kRequest)}});
  RoundTrips(state, request, [&](const testing::TSoapReply& reply) {
    return !reply.fault && DecodePortalTransport(reply.Result()) == expected;
  });
}

void BM_SoapFault(benchmark::State& state) {
  const std::string request =
      testing::SoapRequest("IRAVOravuv", "PrepareAnswer", {{"ARequest", std::string(kRequest)}});
  RoundTrips(state, request, [](const testing::TSoapReply& reply) {
    return reply.fault && reply.fault_code == "SOAP-ENV:Client";
  });
}

// The protocol's own share of a round trip: PrepareResponse called in the process, without
// HTTP or SOAP.
void BM_PrepareResponseInProcess(benchmark::State& state) {
  const TServiceEnv env;  // the protocol alone borrows no connection
  const std::string expected = PortalError2000("Request RequestUserData is not implemented yet");
  for (auto _ : state) {
    const std::string response = PrepareResponse(env, kRequest);
    if (response.size() != expected.size()) {
      state.SkipWithError(("unexpected answer: " + response).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PrepareResponseInProcess);
BENCHMARK(BM_PortalNotBuiltYet)->Threads(1)->Threads(16)->UseRealTime();
BENCHMARK(BM_SoapFault)->Threads(1)->Threads(16)->UseRealTime();

}  // namespace
}  // namespace zoras

BENCHMARK_MAIN();
