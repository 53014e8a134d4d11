#include "host/http_server.h"

#include <sys/resource.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"

namespace zoras {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using std::chrono::steady_clock;

namespace {

// A condition that can repeat many times a second (a full server, no descriptors left)
// goes to standard error at most once a minute, with how often it happened.
constexpr auto kReportInterval = std::chrono::seconds(60);
// After on_grace_expired, the requests it ended get this long to be answered.
constexpr auto kAfterCancelWait = std::chrono::seconds(2);
// Out of descriptors, the acceptor tries again after this pause.
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);
// Threads for the requests that run aside (health checks): each waits a second at most,
// counted from when its request arrived.
constexpr int kAsideThreads = 4;

class TThrottledReport {
 public:
  void Note(const std::string& what) {
    std::lock_guard<std::mutex> lock(mu_);
    ++count_;
    const auto now = steady_clock::now();
    if (reported_ && now - last_ < kReportInterval) return;
    if (reported_)
      std::fprintf(stderr, "zoras: %s (%llu times since the last report)\n", what.c_str(), count_);
    else
      std::fprintf(stderr, "zoras: %s (reported at most once a minute)\n", what.c_str());
    std::fflush(stderr);
    reported_ = true;
    last_ = now;
    count_ = 0;
  }

 private:
  std::mutex mu_;
  unsigned long long count_ = 0;   // guarded by mu_
  bool reported_ = false;          // guarded by mu_
  steady_clock::time_point last_;  // guarded by mu_
};

// Bytes shared by every connection: Take() refuses rather than go past the limit.
class TByteBudget {
 public:
  explicit TByteBudget(size_t limit) : limit_(limit) {}
  bool Take(size_t n) {
    size_t used = used_.load();
    do {
      if (n > limit_ - used) return false;
    } while (!used_.compare_exchange_weak(used, used + n));
    return true;
  }
  void Give(size_t n) { used_.fetch_sub(n); }

 private:
  const size_t limit_;
  std::atomic<size_t> used_{0};
};

// A pool of threads for blocking requests, with the count of requests waiting for one.
struct TLane {
  explicit TLane(int threads) : pool(static_cast<size_t>(std::max(1, threads))) {}
  asio::thread_pool pool;
  std::atomic<size_t> queued{0};
};

bool OutOfDescriptors(const beast::error_code& ec) {
  if (ec.category() != boost::system::system_category()) return false;
  const int e = ec.value();
  return e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM;
}

// The connection cap the open-file limit allows.
size_t EffectiveConnectionCap(const THttpLimits& limits) {
  size_t cap = limits.max_connections;
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    const size_t open_files = static_cast<size_t>(rl.rlim_cur);
    const size_t left =
        open_files > limits.reserved_descriptors ? open_files - limits.reserved_descriptors : 1;
    cap = std::min(cap, left);
  }
  return std::max<size_t>(cap, 1);
}

TWebResponse Overloaded() {
  return {503, "text/plain; charset=utf-8", Msg(msg::ecServerError) + "\n"};
}

}  // namespace

class Session;

class TWSWBBridge::Impl {
 public:
  Impl(THttpServerOptions options, THandler handler, TInlineTest runs_inline,
       TInlineTest runs_aside)
      : options_(std::move(options)),
        handler_(std::move(handler)),
        runs_inline_(std::move(runs_inline)),
        runs_aside_(std::move(runs_aside)),
        bodies_(options_.limits.max_body_bytes_in_flight),
        acceptor_(asio::make_strand(ioc_)),
        accept_retry_(acceptor_.get_executor()),
        workers_(options_.worker_threads),
        aside_(kAsideThreads) {}

  void Activate();
  bool Stop();
  uint16_t Port() const { return port_; }
  size_t ConnectionCap() const { return cap_; }

  void Unregister(uint64_t id);
  bool Stopping() const { return stopping_.load(std::memory_order_acquire); }
  // Runs a whole request: on this thread when it does not block, else on a worker lane,
  // unless that lane's queue is full (then 503). `answer` gets the response on `executor`.
  template <class Executor, class Answer>
  void Run(std::shared_ptr<const TWebRequest> req, const Executor& executor, Answer answer);

  // Constant after construction.
  const THttpServerOptions options_;
  const THandler handler_;
  const TInlineTest runs_inline_;
  const TInlineTest runs_aside_;

  // Shared with the sessions, which may end after every thread is gone (when the I/O
  // context drops the handlers still queued): declared before, so destroyed after, the
  // I/O context and the worker lanes.
  std::mutex mu_;
  std::condition_variable all_closed_;
  std::map<uint64_t, std::weak_ptr<Session>> sessions_;  // guarded by mu_
  TByteBudget bodies_;
  std::atomic<int> busy_{0};  // requests posted to a lane whose handler has not returned
  std::atomic<bool> stopping_{false};
  TThrottledReport cap_report_;
  TThrottledReport accept_report_;

 private:
  void DoAccept();
  void Admit(tcp::socket socket);
  // Waits until every session has ended or `timeout` has passed; true when they have.
  bool WaitAllClosed(std::chrono::milliseconds timeout);

  size_t cap_ = 0;
  uint16_t port_ = 0;
  uint64_t next_id_ = 1;  // used on the acceptor's strand only
  bool activated_ = false;
  bool stopped_ = false;
  bool finished_ = false;

  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  asio::steady_timer accept_retry_;
  // Keeps the I/O threads running while requests are only on the workers (after the
  // acceptor has closed, nothing else would).
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::vector<std::thread> io_threads_;
  TLane workers_;
  TLane aside_;
};

// One client connection: reads a request, answers it, and repeats while the client
// keeps the connection alive. Pipelined requests wait in the buffer and are answered in
// order.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket&& socket, TWSWBBridge::Impl& server, uint64_t id)
      : stream_(std::move(socket)), server_(server), id_(id) {}

  ~Session() {
    ReleaseBody();
    server_.Unregister(id_);
  }

  void Start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

  // Called on a stopping server: a connection that has not delivered a whole request
  // (idle between requests, or still sending one) closes now; a busy one closes once its
  // request is answered.
  void CloseIfReading() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      if (self->reading_) self->Close();
    });
  }

  // For a stopped server whose I/O threads are gone: closes the socket from any thread.
  void CloseSocket() {
    beast::error_code ec;
    stream_.socket().close(ec);
  }

 private:
  const THttpLimits& Limits() const { return server_.options_.limits; }

  void ReadHeader() {
    ReleaseBody();
    if (server_.Stopping()) return Close();
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(Limits().max_header_bytes));
    parser_->body_limit(Limits().max_body_bytes);
    // One deadline for the whole request: a client that trickles bytes gains nothing.
    stream_.expires_after(Limits().request_deadline);
    reading_ = true;
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return OnReadError(ec);
    const auto& req = parser_->get();
    size_t fields = 0;
    size_t content_lengths = 0;
    for (const auto& f : req) {
      ++fields;
      if (f.name() == http::field::content_length) ++content_lengths;
    }
    if (fields > Limits().max_header_fields)
      return Refuse(http::status::request_header_fields_too_large, "Too many header fields");
    // A body framed two ways is how requests are smuggled past proxies: refuse it.
    if (content_lengths > 0 && req.count(http::field::transfer_encoding) > 0)
      return Refuse(http::status::bad_request,
                    "Content-Length and Transfer-Encoding must not both be given");
    if (content_lengths > 1) {
      return Refuse(http::status::bad_request, "Content-Length is given more than once");
    }
    // An announced body is counted whole before a byte of it is read (the parser
    // reserves that much); a chunked one as it arrives.
    const uint64_t announced = parser_->content_length().value_or(0);
    if (announced <= Limits().max_body_bytes && !ChargeBody(static_cast<size_t>(announced)))
      return Refuse(http::status::service_unavailable, Msg(msg::ecServerError));
    if (beast::iequals(req[http::field::expect], "100-continue")) {
      auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                     req.version());
      http::async_write(stream_, *cont,
                        [self = shared_from_this(), cont](beast::error_code ec, size_t) {
                          if (ec) return self->Close();
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    if (parser_->is_done()) return OnRead();
    http::async_read_some(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnBodyPart(ec); });
  }

  void OnBodyPart(beast::error_code ec) {
    if (ec) return OnReadError(ec);
    if (!ChargeBody(parser_->get().body().size()))
      return Refuse(http::status::service_unavailable, Msg(msg::ecServerError));
    ReadBody();
  }

  // Counts the body as at least `bytes` in the server's budget; false when that would
  // go past it.
  bool ChargeBody(size_t bytes) {
    if (bytes <= charged_) return true;
    if (!server_.bodies_.Take(bytes - charged_)) return false;
    charged_ = bytes;
    return true;
  }

  void ReleaseBody() {
    if (charged_ > 0) server_.bodies_.Give(charged_);
    charged_ = 0;
  }

  void OnReadError(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
        ec == asio::error::eof || ec == asio::error::bad_descriptor)
      return Close();
    if (ec == http::error::body_limit)
      return Refuse(
          http::status::payload_too_large,
          "The request body is larger than " + std::to_string(Limits().max_body_bytes) + " bytes");
    if (ec == http::error::header_limit)
      return Refuse(http::status::request_header_fields_too_large,
                    "The request header is larger than " +
                        std::to_string(Limits().max_header_bytes) + " bytes");
    if (ec == http::error::partial_message) return Close();
    Refuse(http::status::bad_request, "Malformed HTTP request: " + ec.message());
  }

  void OnRead() {
    reading_ = false;
    stream_.expires_never();
    auto& msg = parser_->get();
    keep_alive_ = msg.keep_alive();
    version_ = msg.version();
    head_ = msg.method() == http::verb::head;
    auto req = std::make_shared<TWebRequest>();
    req->received = steady_clock::now();
    req->method = std::string(msg.method_string());
    req->target = std::string(msg.target());
    req->host = std::string(msg[http::field::host]);
    req->soap_action = std::string(msg["SOAPAction"]);
    req->body = std::move(msg.body());
    parser_.reset();
    server_.Run(std::move(req), stream_.get_executor(),
                [self = shared_from_this()](TWebResponse res) { self->Write(std::move(res)); });
  }

  void Refuse(http::status status, std::string text) {
    keep_alive_ = false;
    head_ = false;
    version_ = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
    parser_.reset();
    ReleaseBody();
    Write({static_cast<unsigned>(status), "text/plain; charset=utf-8", std::move(text) + "\n"});
  }

  void Write(TWebResponse r) {
    reading_ = false;
    // The request's body has been handled and dropped.
    ReleaseBody();
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(r.status), version_);
    res->set(http::field::server, "ZORAS");
    if (!r.content_type.empty()) res->set(http::field::content_type, r.content_type);
    const bool keep = keep_alive_ && !server_.Stopping();
    res->keep_alive(keep);
    const size_t length = r.body.size();
    if (!head_) res->body() = std::move(r.body);
    res->content_length(length);
    stream_.expires_after(Limits().write_deadline);
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res, keep](beast::error_code ec, size_t) {
                        if (ec || !keep) return self->Close();
                        self->ReadHeader();
                      });
  }

  void Close() {
    reading_ = false;
    ReleaseBody();
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  TWSWBBridge::Impl& server_;
  const uint64_t id_;
  size_t charged_ = 0;    // bytes of the current body counted in the server's budget
  bool reading_ = false;  // a request is awaited or arriving
  bool keep_alive_ = true;
  bool head_ = false;
  unsigned version_ = 11;
};

template <class Executor, class Answer>
void TWSWBBridge::Impl::Run(std::shared_ptr<const TWebRequest> req, const Executor& executor,
                            Answer answer) {
  TLane* lane = nullptr;
  if (runs_aside_ && runs_aside_(*req))
    lane = &aside_;
  else if (!runs_inline_(*req))
    lane = &workers_;
  if (lane == nullptr) return answer(handler_(*req));
  if (lane->queued.fetch_add(1) >= options_.limits.max_queued_requests) {
    lane->queued.fetch_sub(1);
    return answer(Overloaded());
  }
  busy_.fetch_add(1);
  asio::post(lane->pool, [this, lane, req = std::move(req), executor, answer]() mutable {
    lane->queued.fetch_sub(1);
    TWebResponse res = handler_(*req);
    // Not busy any more: from here the session, which the answer holds, stands for the
    // request.
    busy_.fetch_sub(1);
    asio::post(executor, [answer = std::move(answer), res = std::move(res)]() mutable {
      answer(std::move(res));
    });
  });
}

void TWSWBBridge::Impl::Unregister(uint64_t id) {
  std::lock_guard<std::mutex> lock(mu_);
  sessions_.erase(id);
  if (sessions_.empty()) all_closed_.notify_all();
}

void TWSWBBridge::Impl::Activate() {
  beast::error_code ec;
  const auto address = asio::ip::make_address(options_.address, ec);
  if (ec) throw EZoras("Invalid listening address '" + options_.address + "'");
  const tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw EZoras("Cannot listen on port " + std::to_string(options_.port) + ": " + ec.message());
  port_ = acceptor_.local_endpoint().port();
  cap_ = EffectiveConnectionCap(options_.limits);
  activated_ = true;
  work_.emplace(ioc_.get_executor());
  DoAccept();
  for (int i = 0; i < std::max(1, options_.io_threads); ++i)
    io_threads_.emplace_back([this] { ioc_.run(); });
}

void TWSWBBridge::Impl::DoAccept() {
  acceptor_.async_accept(asio::make_strand(ioc_), [this](beast::error_code ec, tcp::socket s) {
    if (Stopping() || !acceptor_.is_open()) return;
    if (!ec) {
      Admit(std::move(s));
    } else if (OutOfDescriptors(ec)) {
      // The connection stays in the backlog: try again shortly, without holding the
      // thread.
      accept_report_.Note("accept failed: " + ec.message());
      accept_retry_.expires_after(kAcceptRetry);
      accept_retry_.async_wait([this](beast::error_code) {
        if (!Stopping()) DoAccept();
      });
      return;
    }
    DoAccept();
  });
}

void TWSWBBridge::Impl::Admit(tcp::socket socket) {
  std::shared_ptr<Session> session;
  size_t open = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    open = sessions_.size();
    if (open < cap_) {
      const uint64_t id = next_id_++;
      session = std::make_shared<Session>(std::move(socket), *this, id);
      sessions_.emplace(id, session);
    }
  }
  if (session) return session->Start();
  // Full: a short answer now rather than a client left waiting in the backlog. The
  // request is not read; what has arrived of it is drained so that the close is a
  // clean one and the answer is not lost to a reset.
  static const std::string kBusy = [] {
    const std::string text = Msg(msg::ecServerError) + "\n";
    return "HTTP/1.1 503 Service Unavailable\r\nServer: ZORAS\r\nContent-Type: text/plain; "
           "charset=utf-8\r\nConnection: close\r\nContent-Length: " +
           std::to_string(text.size()) + "\r\n\r\n" + text;
  }();
  beast::error_code ec;
  socket.non_blocking(true, ec);
  socket.write_some(asio::buffer(kBusy), ec);
  socket.shutdown(tcp::socket::shutdown_send, ec);
  char drain[4096];
  for (int i = 0; i < 16 && !ec; ++i) socket.read_some(asio::buffer(drain), ec);
  socket.close(ec);
  cap_report_.Note("connection refused: " + std::to_string(open) +
                   " connections are open, the most allowed");
}

bool TWSWBBridge::Impl::WaitAllClosed(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mu_);
  return all_closed_.wait_for(lock, timeout, [this] { return sessions_.empty(); });
}

bool TWSWBBridge::Impl::Stop() {
  if (stopped_) return finished_;
  stopped_ = true;
  bool answered = true;
  if (activated_) {
    stopping_.store(true, std::memory_order_release);
    asio::dispatch(acceptor_.get_executor(), [this] {
      beast::error_code ec;
      acceptor_.close(ec);
      accept_retry_.cancel();
    });
    std::vector<std::shared_ptr<Session>> live;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (auto& [id, weak] : sessions_)
        if (auto s = weak.lock()) live.push_back(std::move(s));
    }
    for (auto& s : live) s->CloseIfReading();
    live.clear();
    answered = WaitAllClosed(options_.limits.shutdown_grace);
    if (!answered) {
      if (options_.on_grace_expired) options_.on_grace_expired();
      answered = WaitAllClosed(kAfterCancelWait);
    }
  }
  work_.reset();
  ioc_.stop();
  for (auto& t : io_threads_) t.join();
  io_threads_.clear();
  if (!answered) {
    // Nothing runs the sockets any more: close what is left so that no client waits
    // for an answer that will not come.
    std::vector<std::shared_ptr<Session>> live;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (auto& [id, weak] : sessions_)
        if (auto s = weak.lock()) live.push_back(std::move(s));
    }
    for (auto& s : live) s->CloseSocket();
  }
  finished_ = busy_.load() == 0;
  if (finished_) {
    workers_.pool.join();
    aside_.pool.join();
  }
  return finished_;
}

TWSWBBridge::TWSWBBridge(THttpServerOptions options, THandler handler, TInlineTest runs_inline,
                         TInlineTest runs_aside)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler), std::move(runs_inline),
                                   std::move(runs_aside))) {}

TWSWBBridge::~TWSWBBridge() { Stop(); }

void TWSWBBridge::Activate() { impl_->Activate(); }
uint16_t TWSWBBridge::Port() const { return impl_->Port(); }
size_t TWSWBBridge::ConnectionCap() const { return impl_->ConnectionCap(); }
bool TWSWBBridge::Stop() { return impl_->Stop(); }

}  // namespace zoras
