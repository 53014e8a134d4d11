// The web module: routes one HTTP request to the SOAP dispatcher (paths soap*), the
// WSDL publisher (paths wsdl*), the health check (/health) or the HTML overview
// (everything else).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "base/thread_annotations.h"
#include "host/peer_filter.h"
#include "host/soap_registry.h"

namespace zoras {

struct TWebRequest {
  std::string method;       // GET, POST, ...
  std::string target;       // path and query as sent
  std::string host;         // Host header
  std::string soap_action;  // SOAPAction header, as sent
  std::string peer;         // the client's IP address as text; empty when unknown
  std::string body;
  // When the whole request had arrived.
  std::chrono::steady_clock::time_point received = std::chrono::steady_clock::now();
};

struct TWebResponse {
  unsigned status = 200;
  std::string content_type;
  std::string body;
};

// The check behind GET /health. The probe (can the database lend a connection?) may
// block for long on a dead database, so it runs on a thread of its own, one at a time;
// callers arriving while it runs share its answer, and none waits longer than it asks.
class THealthCheck {
 public:
  // `probe` answers whether the server can do its work; it may block, must not throw.
  explicit THealthCheck(std::function<bool()> probe) : probe_(std::move(probe)) {}
  // Waits for a probe still running.
  ~THealthCheck();

  THealthCheck(const THealthCheck&) = delete;
  THealthCheck& operator=(const THealthCheck&) = delete;

  // True when a probe (the one running, or a new one) answered yes within `wait`.
  bool Healthy(std::chrono::milliseconds wait) EXCLUDES(mu_);

 private:
  // Constant after construction.
  const std::function<bool()> probe_;

  TMutex mu_;
  TCondVar done_;
  std::thread thread_ GUARDED_BY(mu_);  // the last probe's thread
  bool running_ GUARDED_BY(mu_) = false;
  uint64_t started_ GUARDED_BY(mu_) = 0;      // probes started
  uint64_t finished_ GUARDED_BY(mu_) = 0;     // probes finished
  bool last_answer_ GUARDED_BY(mu_) = false;  // the answer of probe number finished_
};

// What all requests share: the registry, the published port, the health check and the
// peers allowed to call the portal. Constant after construction except for the WSDL
// cache, which has its own lock.
class TWebApp {
 public:
  // Without a health check, /health answers that the server is up. A call to the portal
  // interface from a peer `portal_peers` does not allow is answered 403 and not run.
  TWebApp(const TInvRegistry& registry, unsigned port, THealthCheck* health = nullptr,
          TPeerFilter portal_peers = {})
      : registry_(registry), port_(port), health_(health), portal_peers_(std::move(portal_peers)) {}

  const TInvRegistry& Registry() const { return registry_; }
  unsigned Port() const { return port_; }
  THealthCheck* Health() const { return health_; }
  const TPeerFilter& PortalPeers() const { return portal_peers_; }

  // The WSDL text of an interface for a base URL, built once per pair.
  std::string Wsdl(const TInterfaceDef& intf, const std::string& base_url) EXCLUDES(mu_);

 private:
  // Constant after construction.
  const TInvRegistry& registry_;
  const unsigned port_;
  THealthCheck* const health_;
  const TPeerFilter portal_peers_;

  TMutex mu_;
  std::map<std::string, std::string> wsdl_cache_ GUARDED_BY(mu_);  // bounded in size
};

// One per request, as the HTTP server hands them out.
class TWSMain {
 public:
  explicit TWSMain(TWebApp& app) : app_(app) {}

  // SOAP calls run operations that may block on the database: they are counted as such
  // (see TWSWBBridge). Everything else but the health check never blocks.
  static bool IsSoapRequest(const TWebRequest& req);
  // The health check answers within kHealthWait of the request's arrival: it runs on
  // threads of its own, neither on the I/O threads nor behind the SOAP calls.
  static bool IsHealthRequest(const TWebRequest& req);
  static constexpr std::chrono::milliseconds kHealthWait{1000};

  // Never throws: every failure becomes a fault or an error page.
  TWebResponse Dispatch(const TWebRequest& req);

 private:
  TWebResponse DispatchSoap(const TWebRequest& req, std::string_view path);
  TWebResponse DispatchWsdl(const TWebRequest& req, std::string_view path);
  TWebResponse DispatchHealth(const TWebRequest& req);

  TWebApp& app_;
};

// The path of a request target without its query, percent-decoding not applied.
std::string_view TargetPath(std::string_view target);

}  // namespace zoras
