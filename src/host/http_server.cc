#include "host/http_server.h"

#include <sys/resource.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "base/thread_annotations.h"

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
// Bytes of read buffer an idle connection keeps (ten thousand of them: some 40 MB); a
// larger one, left by a large request, is given back.
constexpr size_t kKeptBufferBytes = 4096;
// Threads for the requests that run aside (health checks): each waits a second at most,
// counted from when its request arrived.
constexpr int kAsideThreads = 4;

class TThrottledReport {
 public:
  void Note(const std::string& what) EXCLUDES(mu_) {
    TMutexLock lock(mu_);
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
  TMutex mu_;
  unsigned long long count_ GUARDED_BY(mu_) = 0;
  bool reported_ GUARDED_BY(mu_) = false;
  steady_clock::time_point last_ GUARDED_BY(mu_);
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

// A pool of threads for the requests that run aside, with the count of requests waiting
// for one.
struct TLane {
  explicit TLane(int threads) : pool(static_cast<size_t>(std::max(1, threads))) {}
  asio::thread_pool pool;
  std::atomic<size_t> queued{0};
};

// The requests that may block (SOAP calls, which wait for the database): at most
// worker_threads run at once, each holding a seat; with every seat taken a request waits in
// a bounded queue (one more is answered 503), and a request that ends hands its seat to the
// first one waiting.
class TSeats {
 public:
  TSeats(size_t seats, size_t max_waiting) : seats_(seats), max_waiting_(max_waiting) {}

  enum class TAdmit { kRun, kQueued, kFull };
  // kRun: a seat is taken, the caller runs its request now and calls Release() after.
  // kQueued: the job `make_job()` returns will run, seated, when a seat frees (it is made
  // only then). kFull: neither.
  template <class MakeJob>
  TAdmit Admit(const MakeJob& make_job) EXCLUDES(mu_) {
    TMutexLock lock(mu_);
    if (taken_ < seats_) {
      ++taken_;
      return TAdmit::kRun;
    }
    if (waiting_.size() >= max_waiting_) return TAdmit::kFull;
    waiting_.emplace_back(make_job());
    return TAdmit::kQueued;
  }

  // A seated request has ended: its seat goes to the first waiting one, returned for the
  // caller to start (it must call Release() when done), or is given back.
  std::function<void()> Release() EXCLUDES(mu_) {
    TMutexLock lock(mu_);
    if (waiting_.empty()) {
      --taken_;
      return nullptr;
    }
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
  }

 private:
  // Constant after construction.
  const size_t seats_;
  const size_t max_waiting_;

  TMutex mu_;
  size_t taken_ GUARDED_BY(mu_) = 0;
  std::deque<std::function<void()>> waiting_ GUARDED_BY(mu_);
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

// The event loops, and how a request that may block runs on the thread that read it
// without holding up the other connections.
//
// Handing every call to a worker thread and its answer back costs two thread switches,
// more than the call itself when it needs no database. So each loop (an I/O context with
// its own connections) runs its requests itself, blocking ones included, and a loop that
// a blocking request holds up gets another thread instead: a watcher looks at every loop
// each kStallTick, and a loop whose threads are all inside blocking requests that were
// already running at its previous look gets a spare thread, which runs the loop's sockets,
// timers and other requests from then on. Whatever a request waits for, the other
// connections of its loop wait at most two ticks, once; the other loops not at all. A
// thread that is one more than its loop needs (another of its threads is free) goes back
// to the spares after its next handler. There are io_threads + worker_threads threads,
// and the seats bound the blocking requests to worker_threads, so a spare is always there
// when a loop needs one: a loop needs at most one free thread more than it has seated.
//
// Requests that do not wait cost no switch at all. Calls that wait for the database get
// threads of their own within two ticks, as many as are waiting, as the worker pool gave
// them; what a call costs the others of its loop is the first tick or two.
constexpr auto kStallTick = std::chrono::milliseconds(1);
// How long a loop that has just run a handler looks for the next one before it sleeps.
// Falling asleep and being woken by the next request costs a thread some tens of
// microseconds of kernel (and, on a virtual machine, hypervisor) time, more than a
// request that needs no database; a client that sends its next call right after the
// answer finds the loop awake. A loop looks only while its previous wait was shorter than
// this, so a server with gaps between its requests never spins, and it yields the CPU on
// each look to any thread that is ready to run.
constexpr auto kSpin = std::chrono::microseconds(50);

class TLoops {
 public:
  TLoops(int loops, int spares) : spares_wanted_(std::max(1, spares)) {
    for (int i = 0; i < std::max(1, loops); ++i) {
      loops_.push_back(std::make_unique<TLoop>());
      loops_.back()->work.emplace(loops_.back()->ioc.get_executor());
    }
  }
  // Waits for every thread (and so for the requests still running).
  ~TLoops() { Join(); }

  asio::io_context& First() { return loops_.front()->ioc; }
  // The loop a new connection goes to, in turn; called on one strand only.
  asio::io_context& Next() { return loops_[next_++ % loops_.size()]->ioc; }

  // Starts the loops' threads, the spares and the watcher.
  void Start() {
    for (auto& l : loops_) {
      l->attached = 1;
      threads_.emplace_back([this, loop = l.get()] { Serve(loop); });
    }
    for (int i = 0; i < spares_wanted_; ++i) threads_.emplace_back([this] { Serve(nullptr); });
    watcher_ = std::thread([this] { Watch(); });
  }

  // Called on a loop thread around a request that may block.
  static void EnterBlocking() {
    tl_loop->seated.fetch_add(1);
    tl_loop->entries.fetch_add(1, std::memory_order_relaxed);
  }
  static void LeaveBlocking() { tl_loop->seated.fetch_sub(1); }
  // The calling loop thread's loop.
  static asio::io_context& Current() { return tl_loop->ioc; }

  // Stops every loop: a thread leaves once the handler it runs returns.
  void Stop() EXCLUDES(mu_) {
    {
      TMutexLock lock(mu_);
      stopping_ = true;
    }
    spare_cv_.NotifyAll();
    watch_cv_.NotifyAll();
    for (auto& l : loops_) {
      l->work.reset();
      l->ioc.stop();
    }
    if (watcher_.joinable()) watcher_.join();
  }

  // After Stop: waits until every thread has left but those inside a blocking request.
  void WaitForThreadsOutsideRequests() EXCLUDES(mu_) {
    // Entering or leaving a request does not notify: look again often.
    TMutexLock lock(mu_);
    while (live_ > Seated()) left_cv_.WaitFor(mu_, std::chrono::milliseconds(5));
  }

  void Join() {
    if (watcher_.joinable()) watcher_.join();
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  struct TLoop {
    asio::io_context ioc;
    // Unused but for making the loop's event queue (descriptors) now: made when its first
    // connection came, it would fail when descriptors run out, as the connection does.
    asio::steady_timer reactor{ioc};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::atomic<int> attached{0};      // threads running ioc
    std::atomic<int> seated{0};        // of them, inside a request that may block
    std::atomic<uint64_t> entries{0};  // blocking requests begun here, ever
    uint64_t seen_entries = 0;         // the watcher's, at its previous look
    std::atomic<bool> spin{false};     // its previous wait was shorter than kSpin
  };
  static thread_local TLoop* tl_loop;

  size_t Seated() const {
    size_t n = 0;
    for (const auto& l : loops_) n += static_cast<size_t>(std::max(0, l->seated.load()));
    return n;
  }

  // Runs one handler of `loop`, waiting for one as long as it takes (see kSpin); false
  // when the loop is stopped.
  static bool RunOne(TLoop& loop) {
    if (loop.spin.load(std::memory_order_relaxed)) {
      const auto until = steady_clock::now() + kSpin;
      do {
        if (loop.ioc.poll_one() > 0) return true;
        std::this_thread::yield();
      } while (!loop.ioc.stopped() && steady_clock::now() < until);
    }
    const auto idle_from = steady_clock::now();
    if (loop.ioc.run_one() == 0) return false;
    loop.spin.store(steady_clock::now() - idle_from < kSpin, std::memory_order_relaxed);
    return true;
  }

  void Serve(TLoop* loop) EXCLUDES(mu_) {
    {
      TMutexLock lock(mu_);
      ++live_;
    }
    if (loop == nullptr) loop = WaitForLoop();
    while (loop != nullptr) {
      tl_loop = loop;
      if (!RunOne(*loop)) break;  // stopped
      if (loop->attached.load(std::memory_order_relaxed) -
                  loop->seated.load(std::memory_order_relaxed) >
              1 &&
          Leave(loop))
        loop = WaitForLoop();
    }
    tl_loop = nullptr;
    TMutexLock lock(mu_);
    --live_;
    left_cv_.NotifyAll();
  }

  // Leaves `loop` if another of its threads is free.
  bool Leave(TLoop* loop) EXCLUDES(mu_) {
    TMutexLock lock(mu_);
    if (stopping_ || loop->attached.load() - loop->seated.load() <= 1) return false;
    loop->attached.fetch_sub(1);
    return true;
  }

  // Waits as a spare until a loop needs this thread; nullptr when stopping.
  TLoop* WaitForLoop() EXCLUDES(mu_) {
    TMutexLock lock(mu_);
    ++spares_;
    while (!stopping_ && wanted_.empty()) spare_cv_.Wait(mu_);
    --spares_;
    if (stopping_) return nullptr;
    TLoop* loop = wanted_.front();
    wanted_.pop_front();
    return loop;
  }

  void Watch() EXCLUDES(mu_) {
    TMutexLock lock(mu_);
    while (!stopping_) {
      watch_cv_.WaitFor(mu_, kStallTick);
      if (stopping_) break;
      for (auto& l : loops_) {
        const uint64_t entries = l->entries.load(std::memory_order_relaxed);
        const bool stalled = l->seated.load() >= l->attached.load() && entries == l->seen_entries;
        l->seen_entries = entries;
        if (!stalled) continue;
        if (spares_ > wanted_.size()) {
          l->attached.fetch_add(1);
          wanted_.push_back(l.get());
          spare_cv_.NotifyOne();
          continue;
        }
        // No spare is waiting: the threads free in other loops beyond the one each needs
        // are idle in them; wake them so that they leave.
        for (auto& other : loops_)
          if (other->attached.load() - other->seated.load() > 1) asio::post(other->ioc, [] {});
      }
    }
  }

  // Constant after construction (the loops themselves change: their fields are atomics,
  // or the watcher's alone).
  const int spares_wanted_;
  std::vector<std::unique_ptr<TLoop>> loops_;

  size_t next_ = 0;  // on the acceptor's strand only

  TMutex mu_;
  TCondVar spare_cv_;
  TCondVar watch_cv_;
  TCondVar left_cv_;
  bool stopping_ GUARDED_BY(mu_) = false;
  size_t spares_ GUARDED_BY(mu_) = 0;          // threads waiting in WaitForLoop
  size_t live_ GUARDED_BY(mu_) = 0;            // threads not yet ended
  std::deque<TLoop*> wanted_ GUARDED_BY(mu_);  // loops a spare is to join

  // Set by Start(), then only joined (Stop, Join).
  std::vector<std::thread> threads_;
  std::thread watcher_;
};

thread_local TLoops::TLoop* TLoops::tl_loop = nullptr;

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
        loops_(options_.io_threads, options_.worker_threads),
        acceptor_(asio::make_strand(loops_.First())),
        accept_retry_(acceptor_.get_executor()),
        seats_(static_cast<size_t>(std::max(1, options_.worker_threads)),
               options_.limits.max_queued_requests),
        aside_(kAsideThreads) {}
  // Waits for the threads still inside requests (after a stop that gave up on them)
  // before the seats they hand on go.
  ~Impl() { loops_.Join(); }

  void Activate();
  bool Stop() EXCLUDES(mu_, answer_gate_);
  uint16_t Port() const { return port_; }
  size_t ConnectionCap() const { return cap_; }

  void Unregister(uint64_t id) EXCLUDES(mu_);
  bool Stopping() const { return stopping_.load(std::memory_order_acquire); }
  // Runs a whole request, called on the session's strand: on this thread when it does not
  // block or a seat is free (see TSeats), else once one frees, unless the queue is full
  // (then 503); health checks on the aside lane. `answer` gets the response on `executor`.
  template <class Executor, class Answer>
  void Run(std::shared_ptr<const TWebRequest> req, const Executor& executor, Answer answer);

  // Constant after construction.
  const THttpServerOptions options_;
  const THandler handler_;
  const TInlineTest runs_inline_;
  const TInlineTest runs_aside_;

  // Shared with the sessions, which may end after every thread is gone (when an I/O
  // context drops the handlers still queued): declared before, so destroyed after, the
  // loops and the lanes.
  TMutex mu_;
  TCondVar all_closed_;
  std::map<uint64_t, std::weak_ptr<Session>> sessions_ GUARDED_BY(mu_);
  TByteBudget bodies_;
  std::atomic<int> busy_{0};  // requests admitted to run aside or seated whose handler runs
  std::atomic<bool> stopping_{false};
  TThrottledReport cap_report_;
  TThrottledReport accept_report_;

 private:
  void DoAccept();
  void Admit(tcp::socket socket) EXCLUDES(mu_);
  // Runs a seated request, hands the answer on (on this thread when `in_session`, the
  // session's strand, else posted to `executor`) and passes the seat on.
  template <class Executor, class Answer>
  void RunSeated(const TWebRequest& req, const Executor& executor, Answer& answer, bool in_session)
      EXCLUDES(answer_gate_);
  // Waits until every session has ended or `timeout` has passed; true when they have.
  bool WaitAllClosed(std::chrono::milliseconds timeout) EXCLUDES(mu_);

  // Written by Activate before the threads start and by Stop, which the owner calls one
  // at a time; the acceptor only reads cap_.
  size_t cap_ = 0;
  uint16_t port_ = 0;
  uint64_t next_id_ = 1;  // used on the acceptor's strand only
  bool activated_ = false;
  bool stopped_ = false;
  bool finished_ = false;

  TLoops loops_;
  tcp::acceptor acceptor_;
  asio::steady_timer accept_retry_;
  // Held shared while a seated request's answer starts, exclusively while a stop that gave
  // up on the requests closes the sockets: no thread writes to a socket being closed.
  TSharedMutex answer_gate_;
  bool sockets_closed_ GUARDED_BY(answer_gate_) = false;
  // Declared after the members the queued requests' sessions use, so destroyed before.
  TSeats seats_;
  TLane aside_;
};

// One client connection: reads a request, answers it, and repeats while the client
// keeps the connection alive. Pipelined requests wait in the buffer and are answered in
// order.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket&& socket, TWSWBBridge::Impl& server, uint64_t id)
      : stream_(std::move(socket)), server_(server), id_(id) {
    beast::error_code ec;
    const tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
    if (!ec) peer_ = peer.address().to_string();
  }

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
    // The buffer keeps the size of the last request, so that the next one of its kind
    // arrives in one read; an idle connection does not keep a large one.
    if (buffer_.size() == 0 && buffer_.capacity() > kKeptBufferBytes) buffer_.shrink_to_fit();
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
    // The rest of an announced body in one read, not in pieces of the buffer's last size.
    if (announced <= Limits().max_body_bytes)
      buffer_.reserve(
          std::max(buffer_.capacity(), buffer_.size() + static_cast<size_t>(announced)));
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
    req->peer = peer_;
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

  // The status line and header are written by hand into one buffer and sent with the body
  // in one gather write: a response is always whole, so a serializer would only add field
  // allocations and passes.
  void Write(TWebResponse r) {
    reading_ = false;
    // The request's body has been handled and dropped.
    ReleaseBody();
    const bool keep = keep_alive_ && !server_.Stopping();
    out_head_.clear();
    out_head_ += version_ == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    out_head_ += std::to_string(r.status);
    out_head_ += ' ';
    const beast::string_view reason = http::obsolete_reason(static_cast<http::status>(r.status));
    out_head_.append(reason.data(), reason.size());
    out_head_ += "\r\nServer: ZORAS\r\n";
    if (!r.content_type.empty()) {
      out_head_ += "Content-Type: ";
      out_head_ += r.content_type;
      out_head_ += "\r\n";
    }
    // HTTP/1.1 keeps a connection open unless told, HTTP/1.0 closes it unless told.
    if (version_ >= 11 && !keep) out_head_ += "Connection: close\r\n";
    if (version_ < 11 && keep) out_head_ += "Connection: keep-alive\r\n";
    out_head_ += "Content-Length: ";
    out_head_ += std::to_string(r.body.size());
    out_head_ += "\r\n\r\n";
    out_body_ = head_ ? std::string() : std::move(r.body);
    stream_.expires_after(Limits().write_deadline);
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(out_head_),
                                                    asio::buffer(out_body_)};
    asio::async_write(stream_, buffers,
                      [self = shared_from_this(), keep](beast::error_code ec, size_t) {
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
  std::string peer_;      // the client's address, as TWebRequest::peer
  std::string out_head_;  // the response being written: status line and header
  std::string out_body_;  // and its body
  size_t charged_ = 0;    // bytes of the current body counted in the server's budget
  bool reading_ = false;  // a request is awaited or arriving
  bool keep_alive_ = true;
  bool head_ = false;
  unsigned version_ = 11;
};

template <class Executor, class Answer>
void TWSWBBridge::Impl::Run(std::shared_ptr<const TWebRequest> req, const Executor& executor,
                            Answer answer) {
  if (runs_aside_ && runs_aside_(*req)) {
    if (aside_.queued.fetch_add(1) >= options_.limits.max_queued_requests) {
      aside_.queued.fetch_sub(1);
      return answer(Overloaded());
    }
    busy_.fetch_add(1);
    asio::post(aside_.pool, [this, req = std::move(req), executor, answer]() mutable {
      aside_.queued.fetch_sub(1);
      TWebResponse res = handler_(*req);
      // Not busy any more: from here the session, which the answer holds, stands for the
      // request.
      busy_.fetch_sub(1);
      asio::post(executor, [answer = std::move(answer), res = std::move(res)]() mutable {
        answer(std::move(res));
      });
    });
    return;
  }
  if (runs_inline_(*req)) return answer(handler_(*req));
  busy_.fetch_add(1);
  const TSeats::TAdmit admit = seats_.Admit([&] {
    return [this, req, executor, answer]() mutable { RunSeated(*req, executor, answer, false); };
  });
  if (admit == TSeats::TAdmit::kFull) {
    busy_.fetch_sub(1);
    return answer(Overloaded());
  }
  if (admit == TSeats::TAdmit::kRun) RunSeated(*req, executor, answer, true);
}

template <class Executor, class Answer>
void TWSWBBridge::Impl::RunSeated(const TWebRequest& req, const Executor& executor, Answer& answer,
                                  bool in_session) {
  TLoops::EnterBlocking();
  TWebResponse res = handler_(req);
  // Not busy any more: from here the session, which the answer holds, stands for the
  // request.
  busy_.fetch_sub(1);
  {
    TReaderLock gate(answer_gate_);
    if (!sockets_closed_) {
      if (in_session) {
        answer(std::move(res));
      } else {
        asio::post(executor, [answer = std::move(answer), res = std::move(res)]() mutable {
          answer(std::move(res));
        });
      }
    }
    // From here this thread touches no socket: a stop may close them.
    TLoops::LeaveBlocking();
  }
  // The next waiting request runs on a free thread, not here: this thread may hold a
  // session's strand, whose write would wait behind it.
  if (std::function<void()> next = seats_.Release()) asio::post(TLoops::Current(), std::move(next));
}

void TWSWBBridge::Impl::Unregister(uint64_t id) {
  TMutexLock lock(mu_);
  sessions_.erase(id);
  if (sessions_.empty()) all_closed_.NotifyAll();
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
  DoAccept();
  loops_.Start();
}

void TWSWBBridge::Impl::DoAccept() {
  acceptor_.async_accept(asio::make_strand(loops_.Next()),
                         [this](beast::error_code ec, tcp::socket s) {
                           if (Stopping() || !acceptor_.is_open()) return;
                           if (!ec) {
                             Admit(std::move(s));
                           } else if (OutOfDescriptors(ec)) {
                             // The connection stays in the backlog: try again shortly, without
                             // holding the thread.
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
    TMutexLock lock(mu_);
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
  TMutexLock lock(mu_);
  const auto deadline = steady_clock::now() + timeout;
  while (!sessions_.empty() && all_closed_.WaitUntil(mu_, deadline)) {
  }
  return sessions_.empty();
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
      TMutexLock lock(mu_);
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
  loops_.Stop();
  if (!answered) {
    // Nothing runs the sockets any more: close what is left so that no client waits
    // for an answer that will not come. The threads still inside requests stay there
    // until those end; they no longer answer.
    loops_.WaitForThreadsOutsideRequests();
    TWriterLock gate(answer_gate_);
    sockets_closed_ = true;
    std::vector<std::shared_ptr<Session>> live;
    {
      TMutexLock lock(mu_);
      for (auto& [id, weak] : sessions_)
        if (auto s = weak.lock()) live.push_back(std::move(s));
    }
    for (auto& s : live) s->CloseSocket();
  }
  finished_ = busy_.load() == 0;
  if (finished_) {
    loops_.Join();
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
