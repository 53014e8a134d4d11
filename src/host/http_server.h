// TWSWBBridge: the HTTP/1.1 server. Asynchronous I/O on a few event loops with a deadline
// per request; each loop's thread runs the requests it reads, and a loop held up by a call
// that blocks (waiting for the database) gets another thread within milliseconds, so such
// a call never holds up the I/O or the other requests for longer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/limits.h"
#include "host/peer_filter.h"
#include "host/web_module.h"

namespace zoras {

struct THttpServerOptions {
  // Address to listen on; the server serves every interface by default.
  std::string address = "0.0.0.0";
  // TCP port (ASPORT); 0 lets the system choose (tests).
  uint16_t port = 0;
  // Event loops, each with a thread that runs its sockets and the requests it reads. Two
  // match the machines the server is sized for.
  int io_threads = 2;
  // Requests that may block (SOAP calls) running at once, and the spare threads that take
  // over a loop such a request holds up. Enough that requests waiting for a database
  // connection (at most REQTO seconds each) leave room for the others.
  int worker_threads = 32;
  THttpLimits limits;
  // PORTALHOSTS: the peers whose calls to the portal interface are served; any other
  // peer's call is answered 403 before it runs. Empty: every peer's.
  TPeerFilter portal_peers;
  // Called once, on the stopping thread, when a stop has waited the whole shutdown grace
  // and requests are still running: it should end what they wait for (the database
  // work), so that they fail at once. The server then waits a moment more and ends.
  std::function<void()> on_grace_expired;
};

class TWSWBBridge {
 public:
  // Answers one request, on the thread of the loop that read it. When `runs_inline` says
  // so it must not block; otherwise it may, and counts as one of worker_threads. Must not
  // throw.
  using THandler = std::function<TWebResponse(const TWebRequest&)>;
  using TInlineTest = std::function<bool(const TWebRequest&)>;

  // `runs_aside` picks the requests that wait briefly (at most a second) and must not wait
  // behind the SOAP calls: they run on a few threads of their own.
  TWSWBBridge(THttpServerOptions options, THandler handler, TInlineTest runs_inline,
              TInlineTest runs_aside = nullptr);
  // Stops the server if it is still serving.
  ~TWSWBBridge();

  TWSWBBridge(const TWSWBBridge&) = delete;
  TWSWBBridge& operator=(const TWSWBBridge&) = delete;

  // Binds, listens and starts the threads. Throws EZoras when the port cannot be bound.
  void Activate();
  // The port actually bound (after Activate).
  uint16_t Port() const;
  // The most connections served at once (after Activate): max_connections, lowered to
  // what the open-file limit leaves.
  size_t ConnectionCap() const;
  // Stops accepting, closes the connections that have not delivered a whole request, and
  // lets the requests in flight finish and be answered, up to the shutdown grace; then
  // calls on_grace_expired and waits a moment more. Returns true when every request has
  // ended and every thread is joined; false when some still run on a worker: the process
  // should then end without destroying the server, whose destructor waits for them.
  // Idempotent (a second call returns the first one's answer).
  bool Stop();

  class Impl;  // defined with the connection code

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zoras
