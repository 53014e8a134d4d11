// The connection pool: one per process. It opens connections on short-lived creator
// threads, lends each to one request at a time, takes them back and retires the ones left
// idle too long. Two counting semaphores count what can be lent (AvailableCount) and what
// may still be opened (FreeSlots); PoolLock guards the list.
//
// At rest: AvailableCount + lent items = items in the list, and FreeSlots + items in the
// list = MAXCON. A request that finds nothing idle waits `first_acquire_wait` before one
// more connection is asked for, so a busy pool grows by at most one connection per
// waiting request. While it waits on, it asks again whenever its last attempt has failed
// and the pool has room, so the pool refills soon after the database comes back.
//
// Waiters are served in the order they came, so under a steady load no wait lasts a
// second and that rule alone would never grow the pool past MINCON: requests would queue
// for the few connections while MAXCON allowed more. So a request that has to queue
// behind lent connections asks for one more at once, when the pool has room and no other
// opening is under way; the pool grows one connection at a time while requests queue, up
// to MAXCON, and the clean-up retires what is left idle. An empty pool (MINCON = 0, or
// every connection closed) still waits `first_acquire_wait` first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/datetime.h"
#include "base/thread_annotations.h"
#include "db/dm.h"

namespace zoras {

// The pool's sizes and times. The start-up code fills them from the boot settings; the
// pool never reads the boot file itself.
struct TPoolOptions {
  // MAXCON: the most connections the pool holds at once.
  int max_connections = 5;
  // MINCON: connections opened at start and kept by the clean-up. With 0 the first
  // connection is closed again once the start hook has run.
  int min_connections = 1;
  // REQTO: how long a request waits for a connection after the first wait.
  std::chrono::milliseconds request_timeout = std::chrono::seconds(10);
  // IDLETO: a connection idle (not lent) for longer than this is closed by the clean-up.
  std::chrono::milliseconds idle_timeout = std::chrono::minutes(10);
  // CLEANUP: time between two clean-up passes; zero or less counts as one second.
  std::chrono::milliseconds cleanup_interval = std::chrono::minutes(60);
  // STMTTO: the bound on each statement of every connection (see
  // TDbConnection::SetStatementTimeout); zero for none.
  std::chrono::milliseconds statement_timeout = std::chrono::seconds(30);
  // ALIAS: the alias every connection opens (see OpenZorConnection).
  std::string alias;
  // How long a request waits for an idle connection before it asks for a new one.
  std::chrono::milliseconds first_acquire_wait = std::chrono::milliseconds(1000);
  // How long a waiting request lets pass before it asks again after a failed attempt.
  std::chrono::milliseconds retry_interval = std::chrono::milliseconds(500);
  // How long the start and each creator thread wait for a free slot, and how long the
  // clean-up waits to take the count of a connection it closed.
  std::chrono::milliseconds semaphore_wait = std::chrono::milliseconds(1000);
};

// One pooled connection. Destroying the item closes its connection. Its times and flags
// are read and written under the manager's PoolLock; the connection itself belongs to the
// thread it is lent to.
struct TPoolItem {
  explicit TPoolItem(std::unique_ptr<TDM> module);

  std::unique_ptr<TDM> dm;
  TDateTime created;    // when it was added to the pool
  TDateTime last_used;  // when it was last lent or given back
  bool in_use = false;  // lent to a request
  bool retire = false;  // closed, not kept, when given back (CancelRunning)
};

// The ordered list of pooled connections; it owns its items.
class TPoolList {
 public:
  void Add(std::unique_ptr<TPoolItem> item) { items_.push_back(std::move(item)); }
  // Takes item `index` out of the list; the caller closes it by dropping it.
  std::unique_ptr<TPoolItem> Remove(size_t index);
  // The item that owns `module`, or nullptr.
  TPoolItem* Find(const TDM* module) const;
  // The position of `item`, or size() when it is not in the list.
  size_t IndexOf(const TPoolItem* item) const;
  size_t size() const { return items_.size(); }
  TPoolItem& operator[](size_t index) const { return *items_[index]; }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TPoolItem>> items_;
};

// A counting semaphore whose waiters are served in the order they came: a count given
// back goes to the longest waiting request, never to one that arrived later. (With
// std::counting_semaphore any waiter, or a newcomer, may take it, so under a steady load a
// request could wait its whole bound while later ones were served.)
class TPoolSemaphore {
 public:
  explicit TPoolSemaphore(int initial);

  // Takes one count, waiting at most `timeout` behind the requests already waiting. False
  // when none came in that time.
  bool TryAcquireFor(std::chrono::milliseconds timeout) EXCLUDES(mutex_);
  // Gives one count back: to the first waiting request, else to the semaphore.
  void Release() EXCLUDES(mutex_);
  int Count() const EXCLUDES(mutex_);
  // How many requests wait.
  size_t Waiting() const EXCLUDES(mutex_);

 private:
  // One waiting request; `granted` is written under the semaphore's mutex_.
  struct TWaiter {
    TCondVar cv;
    bool granted = false;
  };
  mutable TMutex mutex_;
  int count_ GUARDED_BY(mutex_);
  std::deque<TWaiter*> waiting_ GUARDED_BY(mutex_);  // in arrival order
};

// An automatic-reset event: a wait consumes the signal.
class TPoolEvent {
 public:
  void Set() EXCLUDES(mutex_);
  // True when the event was signalled within `timeout`, false when the time ran out.
  bool WaitFor(std::chrono::milliseconds timeout) EXCLUDES(mutex_);

 private:
  TMutex mutex_;
  TCondVar cv_;
  bool signalled_ GUARDED_BY(mutex_) = false;
};

// The pool's counts at one moment, for tests and diagnostics.
struct TPoolStats {
  int items = 0;            // connections in the list
  int lent = 0;             // of them lent to requests
  int available_count = 0;  // AvailableCount
  int free_slots = 0;       // FreeSlots
  int creator_threads = 0;  // creator threads that have not finished yet
};

class TPoolManager;

// Opens one connection for the pool and ends. The manager joins it.
class TPoolItemCreatorThread {
 public:
  explicit TPoolItemCreatorThread(TPoolManager* pool);
  ~TPoolItemCreatorThread();  // joins

  bool Done() const { return done_->load(); }
  // Set when the thread has finished; outlives the thread object.
  std::shared_ptr<const std::atomic<bool>> DoneFlag() const { return done_; }

 private:
  std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

// Runs a clean-up pass every `cleanup_interval` until the manager stops it.
class TPoolCleanUpThread {
 public:
  explicit TPoolCleanUpThread(TPoolManager* pool);
  ~TPoolCleanUpThread();  // tells it to stop, signals CleanUpEvent, joins

 private:
  TPoolManager* const pool_;
  std::thread thread_;
};

class TPoolManager {
 public:
  // Starts the clean-up thread; opens nothing yet. `factory` opens each connection (the
  // modules are then named after options.alias as given); without one connections are
  // opened by OpenZorConnection(options.alias). Either way the statements of the
  // connections are recorded when recording is on (RecordStatementsOf).
  explicit TPoolManager(TPoolOptions options, TConnectionFactory factory = nullptr);
  // Stops the clean-up thread, waits for the creator threads and closes every
  // connection, lent or not: no module may still be in use.
  ~TPoolManager();

  TPoolManager(const TPoolManager&) = delete;
  TPoolManager& operator=(const TPoolManager&) = delete;

  // Opens the first connection and runs `start_hook` on it (the process-wide settings
  // are loaded there), then keeps it (MINCON > 0) or closes it (MINCON = 0) and asks for
  // MINCON - 1 more. Throws the opener's or the hook's failure, or EZoras "Internal
  // Error on PoolManager Init !" when no slot is free; the pool is then unchanged.
  void StartPool(const std::function<void(TDM&)>& start_hook = nullptr);

  // Lends a connection for the caller's exclusive use, its call context cleared; give it
  // back with ReleaseConnection. Asks for a new connection at once when it has to queue
  // behind lent ones (see the top of this file), else waits first_acquire_wait, then
  // asks for a new connection and waits request_timeout more, asking again every retry_interval
  // while the last attempt has failed and the pool holds fewer than MAXCON; throws EZoras "Strežnik
  // je preobremenjen. Poskusite znova." when none came. A broken connection found on the way is
  // closed, not lent.
  TDM& AcquireConnection() EXCLUDES(PoolLock);

  // Takes back a lent connection, clearing its call context and rolling back a
  // transaction left open. A module the pool does not own, or one not lent, is ignored;
  // a broken or cancelled one is closed, which rolls back what it left open.
  void ReleaseConnection(TDM& module) EXCLUDES(PoolLock);

  // For the server's stop: cancels what runs on every lent connection (see
  // TDbConnection::Cancel), so that its transaction rolls back and nothing more commits
  // on it, and marks those connections to be closed when given back. Returns within a
  // few seconds, also when the database does not answer.
  void CancelRunning() noexcept EXCLUDES(PoolLock);

  // Appends a newly opened connection, idle, and counts it as available; sets `finished`,
  // when given, just before the count. The caller has taken a FreeSlots count for it.
  void AddConnection(std::unique_ptr<TPoolItem> item, std::atomic<bool>* finished = nullptr)
      EXCLUDES(PoolLock);

  TPoolStats Stats() const EXCLUDES(PoolLock, creators_mutex_);
  const TPoolOptions& Options() const { return options_; }

 private:
  friend class TPoolItemCreatorThread;
  friend class TPoolCleanUpThread;

  std::unique_ptr<TDM> OpenModule();
  // Starts a creator thread; returns its done flag, or nullptr when the pool is stopping.
  std::shared_ptr<const std::atomic<bool>> StartCreatorThread() EXCLUDES(creators_mutex_);
  // Opens one connection when a slot is free; sets `finished` as the connection becomes
  // available.
  void RunCreator(std::atomic<bool>& finished) EXCLUDES(PoolLock);
  void RunCleanUp() EXCLUDES(PoolLock);
  void CleanUpPass() EXCLUDES(PoolLock);
  // Marks the first idle item lent and returns it; nullptr when none is idle.
  TPoolItem* TakeIdleItem() EXCLUDES(PoolLock);
  // Takes a lent item out of the list and frees its slot. Returns it for closing.
  std::unique_ptr<TPoolItem> RemoveLentItem(TPoolItem* item) EXCLUDES(PoolLock);

  // Constant after construction.
  const TPoolOptions options_;
  const TConnectionFactory factory_;

  // Guards the list and every item's flags and times (TPoolItem). Taken before a
  // semaphore's own lock, never while one is held.
  mutable TMutex PoolLock;
  TPoolList items_ GUARDED_BY(PoolLock);

  TPoolSemaphore AvailableCount;  // one count per idle connection
  TPoolSemaphore FreeSlots;       // one count per connection that may still be opened

  // Wakes the clean-up thread early; signalled only when the manager is released.
  TPoolEvent CleanUpEvent;
  std::atomic<bool> stopping_{false};

  mutable TMutex creators_mutex_;
  std::list<std::unique_ptr<TPoolItemCreatorThread>> creators_ GUARDED_BY(creators_mutex_);

  // Starts a creator thread for a request that has to queue behind lent connections:
  // when the pool holds at least one connection, has room for another and no creator
  // thread is running. Its done flag, or null when none was started.
  std::shared_ptr<const std::atomic<bool>> GrowForQueue() EXCLUDES(PoolLock, creators_mutex_);
  // Creator threads that have not finished yet.
  int RunningCreators() const EXCLUDES(creators_mutex_);

  // Last, so it starts when everything it uses exists.
  std::unique_ptr<TPoolCleanUpThread> cleanup_thread_;
};

}  // namespace zoras
