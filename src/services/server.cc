#include "services/server.h"

#include <algorithm>

#include "services/services.h"
#include "settings/euro.h"

namespace zoras {
namespace {

// Descriptors one database connection may hold: a socket, or SQLite's database, journal
// and shared-memory files.
constexpr size_t kDescriptorsPerConnection = 3;

// Whether the pool lends a connection (within its own waits).
bool PoolLends(TPoolManager& pool) {
  try {
    TDM& module = pool.AcquireConnection();
    pool.ReleaseConnection(module);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

TZorasServer::TZorasServer(TPoolOptions pool, THttpServerOptions http, int session_timeout_minutes,
                           TConnectionFactory factory, std::chrono::milliseconds query_time_bound)
    : pool_(std::make_unique<TPoolManager>(std::move(pool), std::move(factory))),
      query_permits_(std::make_unique<TQueryPermits>(
          TQueryPermits::TotalFor(pool_->Options().max_connections))),
      env_{pool_.get(), session_timeout_minutes, query_time_bound, query_permits_.get()},
      registry_(TInvRegistry::Standard()) {
  RegisterServices(registry_, env_);
  TPoolManager* p = pool_.get();
  health_ = std::make_unique<THealthCheck>([p] { return PoolLends(*p); });
  app_ = std::make_unique<TWebApp>(registry_, http.port, health_.get(), http.portal_peers);
  http.limits.reserved_descriptors +=
      kDescriptorsPerConnection * static_cast<size_t>(std::max(0, p->Options().max_connections));
  // A stop past its grace cancels the database work still running (it rolls back), so
  // that the requests waiting on it end at once.
  if (!http.on_grace_expired) http.on_grace_expired = [p] { p->CancelRunning(); };
  TWebApp* app = app_.get();
  http_ = std::make_unique<TWSWBBridge>(
      std::move(http), [app](const TWebRequest& req) { return TWSMain(*app).Dispatch(req); },
      [](const TWebRequest& req) { return !TWSMain::IsSoapRequest(req); },
      [](const TWebRequest& req) { return TWSMain::IsHealthRequest(req); });
}

TZorasServer::~TZorasServer() { Stop(); }

void TZorasServer::Start() {
  pool_->StartPool(LoadSharedSettings);
  http_->Activate();
}

bool TZorasServer::Stop() { return http_->Stop(); }

}  // namespace zoras
