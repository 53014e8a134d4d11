#include "db/pool.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "db/statement_record.h"

namespace zoras {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A creator thread waits for its slot in short steps so that releasing the manager does
// not have to sit out a whole wait.
constexpr milliseconds kCreatorWaitStep{20};
// The clean-up interval in place of none (CLEANUP=0 or less), which would keep the
// clean-up thread spinning.
constexpr milliseconds kCleanupIntervalForNone{1000};

milliseconds Remaining(steady_clock::time_point deadline) {
  const auto left = deadline - steady_clock::now();
  return left.count() > 0 ? std::chrono::duration_cast<milliseconds>(left) : milliseconds(0);
}

}  // namespace

// ---- TPoolItem, TPoolList

TPoolItem::TPoolItem(std::unique_ptr<TDM> module)
    : dm(std::move(module)), created(Now()), last_used(created) {}

std::unique_ptr<TPoolItem> TPoolList::Remove(size_t index) {
  std::unique_ptr<TPoolItem> item = std::move(items_[index]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return item;
}

TPoolItem* TPoolList::Find(const TDM* module) const {
  for (const auto& item : items_)
    if (item->dm.get() == module) return item.get();
  return nullptr;
}

size_t TPoolList::IndexOf(const TPoolItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return i;
  return items_.size();
}

// ---- TPoolSemaphore, TPoolEvent

TPoolSemaphore::TPoolSemaphore(int initial) : count_(std::max(initial, 0)) {}

bool TPoolSemaphore::TryAcquireFor(milliseconds timeout) {
  TMutexLock lock(mutex_);
  if (count_ > 0 && waiting_.empty()) {
    --count_;
    return true;
  }
  TWaiter waiter;
  waiting_.push_back(&waiter);
  const auto deadline = steady_clock::now() + timeout;
  while (!waiter.granted && waiter.cv.WaitUntil(mutex_, deadline)) {
  }
  if (waiter.granted) return true;
  // Not granted, so still queued: leave the queue.
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &waiter));
  return false;
}

void TPoolSemaphore::Release() {
  TMutexLock lock(mutex_);
  if (waiting_.empty()) {
    ++count_;
    return;
  }
  TWaiter* first = waiting_.front();
  waiting_.pop_front();
  first->granted = true;
  first->cv.NotifyOne();
}

int TPoolSemaphore::Count() const {
  TMutexLock lock(mutex_);
  return count_;
}

size_t TPoolSemaphore::Waiting() const {
  TMutexLock lock(mutex_);
  return waiting_.size();
}

void TPoolEvent::Set() {
  {
    TMutexLock lock(mutex_);
    signalled_ = true;
  }
  cv_.NotifyOne();
}

bool TPoolEvent::WaitFor(milliseconds timeout) {
  TMutexLock lock(mutex_);
  const auto deadline = steady_clock::now() + timeout;
  while (!signalled_ && cv_.WaitUntil(mutex_, deadline)) {
  }
  if (!signalled_) return false;
  signalled_ = false;
  return true;
}

// ---- Threads

TPoolItemCreatorThread::TPoolItemCreatorThread(TPoolManager* pool)
    : thread_([this, pool] {
        pool->RunCreator(*done_);
        done_->store(true);
      }) {}

TPoolItemCreatorThread::~TPoolItemCreatorThread() { thread_.join(); }

TPoolCleanUpThread::TPoolCleanUpThread(TPoolManager* pool)
    : pool_(pool), thread_([pool] { pool->RunCleanUp(); }) {}

TPoolCleanUpThread::~TPoolCleanUpThread() {
  pool_->stopping_.store(true);
  pool_->CleanUpEvent.Set();
  thread_.join();
}

// ---- TPoolManager

TPoolManager::TPoolManager(TPoolOptions options, TConnectionFactory factory)
    : options_(std::move(options)),
      factory_(std::move(factory)),
      AvailableCount(0),
      FreeSlots(options_.max_connections),
      cleanup_thread_(std::make_unique<TPoolCleanUpThread>(this)) {}

TPoolManager::~TPoolManager() {
  cleanup_thread_.reset();  // sets stopping_ first, so no creator starts after this
  std::list<std::unique_ptr<TPoolItemCreatorThread>> creators;
  {
    TMutexLock lock(creators_mutex_);
    creators.swap(creators_);
  }
  creators.clear();  // joins them; each gives up its wait within kCreatorWaitStep
  TMutexLock lock(PoolLock);
  items_.Clear();
}

std::unique_ptr<TDM> TPoolManager::OpenModule() {
  std::unique_ptr<TDM> module;
  if (!factory_) {
    module = TDM::Open(options_.alias);  // recorded there
  } else {
    std::unique_ptr<TDbConnection> connection = factory_();
    if (connection == nullptr) throw EZoras(Msg(msg::ecInternalError));
    module = std::make_unique<TDM>(RecordStatementsOf(std::move(connection)), options_.alias);
  }
  module->dbZor().SetStatementTimeout(options_.statement_timeout);
  return module;
}

void TPoolManager::StartPool(const std::function<void(TDM&)>& start_hook) {
  auto first = std::make_unique<TPoolItem>(OpenModule());
  // The hook runs before the connection is in the list, so no request can be lent it
  // while the process-wide settings are still loading.
  if (start_hook) start_hook(*first->dm);
  if (options_.min_connections == 0) return;  // `first` closes here; the pool starts empty
  if (!FreeSlots.TryAcquireFor(options_.semaphore_wait))
    throw EZoras(Msg(msg::ecInternalErrorPoolManagerInit));
  AddConnection(std::move(first));
  for (int i = 1; i < options_.min_connections; ++i) StartCreatorThread();
}

void TPoolManager::AddConnection(std::unique_ptr<TPoolItem> item, std::atomic<bool>* finished) {
  {
    TMutexLock lock(PoolLock);
    item->in_use = false;
    item->created = item->last_used = Now();
    items_.Add(std::move(item));
  }
  // The creator counts as finished before its connection can be taken: a request that
  // comes after the count is taken must see no creator running, or it would start none
  // and wait out its first wait.
  if (finished != nullptr) finished->store(true);
  AvailableCount.Release();
}

TPoolItem* TPoolManager::TakeIdleItem() {
  TMutexLock lock(PoolLock);
  for (size_t i = 0; i < items_.size(); ++i) {
    TPoolItem& item = items_[i];
    if (item.in_use) continue;
    item.last_used = Now();
    item.in_use = true;
    return &item;
  }
  return nullptr;
}

std::unique_ptr<TPoolItem> TPoolManager::RemoveLentItem(TPoolItem* item) {
  std::unique_ptr<TPoolItem> removed;
  {
    TMutexLock lock(PoolLock);
    removed = items_.Remove(items_.IndexOf(item));
  }
  // The item was lent, so AvailableCount holds no count for it: only its slot comes back.
  FreeSlots.Release();
  return removed;
}

TDM& TPoolManager::AcquireConnection() {
  const auto deadline =
      steady_clock::now() + options_.first_acquire_wait + options_.request_timeout;
  // The opening this request asked for last. A failed one (the database is down) is
  // tried again after retry_interval, so the request is served soon after the database
  // is back, not only by requests that come later.
  std::shared_ptr<const std::atomic<bool>> opening;
  bool counted = AvailableCount.TryAcquireFor(milliseconds(0));
  if (!counted) {
    opening = GrowForQueue();
    counted = AvailableCount.TryAcquireFor(options_.first_acquire_wait);
  }
  for (;;) {
    while (!counted && Remaining(deadline).count() > 0) {
      if ((opening == nullptr || opening->load()) && FreeSlots.Count() > 0)
        opening = StartCreatorThread();
      counted =
          AvailableCount.TryAcquireFor(std::min(options_.retry_interval, Remaining(deadline)));
    }
    if (!counted) throw EZoras(Msg(msg::ecServerError));
    TPoolItem* item = TakeIdleItem();
    // The count stood for a connection the clean-up has closed meanwhile.
    if (item == nullptr) throw EZoras(Msg(msg::ecServerError));
    // Checked outside PoolLock: the item is marked lent, so it is this thread's alone.
    if (item->dm->dbZor().IsAlive()) {
      item->dm->ClearCallContext();
      return *item->dm;
    }
    RemoveLentItem(item).reset();
    counted = false;  // the wait above asks for a new one at once: a slot is free now
    opening = nullptr;
  }
}

void TPoolManager::ReleaseConnection(TDM& module) {
  bool retire = false;
  {
    TMutexLock lock(PoolLock);
    const TPoolItem* item = items_.Find(&module);
    // A second give-back must not add a second count.
    if (item == nullptr || !item->in_use) return;
    retire = item->retire;
  }
  // The module is still marked lent, so only this thread touches it here.
  module.ClearCallContext();
  bool alive = !retire && module.dbZor().IsAlive();
  if (alive && module.dbZor().InTransaction()) {
    // Work a request did not commit must not reach the next request's transaction.
    try {
      module.dbZor().Rollback();
    } catch (const std::exception&) {
      alive = false;
    }
  }
  TPoolItem* item = nullptr;
  {
    TMutexLock lock(PoolLock);
    item = items_.Find(&module);
    if (alive) {
      item->last_used = Now();
      item->in_use = false;
    }
  }
  if (alive) {
    AvailableCount.Release();
    return;
  }
  RemoveLentItem(item).reset();
  bool refill = false;
  {
    TMutexLock lock(PoolLock);
    refill = static_cast<int>(items_.size()) < options_.min_connections;
  }
  if (refill) StartCreatorThread();
}

std::shared_ptr<const std::atomic<bool>> TPoolManager::StartCreatorThread() {
  TMutexLock lock(creators_mutex_);
  if (stopping_.load()) return nullptr;
  creators_.remove_if([](const auto& creator) { return creator->Done(); });
  creators_.push_back(std::make_unique<TPoolItemCreatorThread>(this));
  return creators_.back()->DoneFlag();
}

std::shared_ptr<const std::atomic<bool>> TPoolManager::GrowForQueue() {
  {
    TMutexLock lock(PoolLock);
    if (items_.size() == 0) return nullptr;  // an empty pool keeps the first wait
  }
  if (FreeSlots.Count() == 0 || RunningCreators() > 0) return nullptr;
  return StartCreatorThread();
}

void TPoolManager::CancelRunning() noexcept {
  // PoolLock keeps every lent item in the list, and so its connection open, while the
  // cancels run; the requests that give them back meanwhile wait for it.
  TMutexLock lock(PoolLock);
  std::vector<std::thread> cancels;
  for (size_t i = 0; i < items_.size(); ++i) {
    TPoolItem& item = items_[i];
    if (!item.in_use) continue;
    item.retire = true;
    TDbConnection& connection = item.dm->dbZor();
    // In parallel: a database that does not answer holds each cancel a few seconds.
    try {
      cancels.emplace_back([&connection] { connection.Cancel(); });
    } catch (...) {
      connection.Cancel();
    }
  }
  for (std::thread& cancel : cancels) cancel.join();
}

void TPoolManager::RunCreator(std::atomic<bool>& finished) {
  const auto deadline = steady_clock::now() + options_.semaphore_wait;
  bool slot = false;
  do {
    if (stopping_.load()) return;
    slot = FreeSlots.TryAcquireFor(std::min(kCreatorWaitStep, Remaining(deadline)));
  } while (!slot && Remaining(deadline).count() > 0);
  if (!slot) return;  // the pool already holds MAXCON connections
  if (stopping_.load()) {
    FreeSlots.Release();
    return;
  }
  try {
    AddConnection(std::make_unique<TPoolItem>(OpenModule()), &finished);
  } catch (...) {
    // Not reported: the waiting request runs into its time-out instead.
    FreeSlots.Release();
  }
}

void TPoolManager::RunCleanUp() {
  for (;;) {
    const milliseconds interval =
        options_.cleanup_interval.count() > 0 ? options_.cleanup_interval : kCleanupIntervalForNone;
    if (CleanUpEvent.WaitFor(interval) || stopping_.load()) return;
    try {
      CleanUpPass();
    } catch (...) {
      // The next pass tries again.
    }
  }
}

void TPoolManager::CleanUpPass() {
  std::vector<std::unique_ptr<TPoolItem>> retired;
  int items = 0;
  {
    TMutexLock lock(PoolLock);
    const int64_t now = Now().Ms();
    for (size_t i = 0; i < items_.size();) {
      const TPoolItem& item = items_[i];
      if (item.in_use || now - item.last_used.Ms() <= options_.idle_timeout.count()) {
        ++i;
        continue;
      }
      retired.push_back(items_.Remove(i));
      FreeSlots.Release();
      // The one wait under PoolLock. It fails only when a request has just taken this
      // item's count; that request then finds no idle item and fails.
      AvailableCount.TryAcquireFor(options_.semaphore_wait);
    }
    items = static_cast<int>(items_.size());
  }
  retired.clear();  // closes the connections, outside PoolLock
  // The walk ignores MINCON; the pool then grows back to it, so a quiet server still
  // answers its next request without the first wait.
  for (int n = items; n < options_.min_connections; ++n) StartCreatorThread();
}

TPoolStats TPoolManager::Stats() const {
  TPoolStats stats;
  {
    TMutexLock lock(PoolLock);
    stats.items = static_cast<int>(items_.size());
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].in_use) ++stats.lent;
    stats.available_count = AvailableCount.Count();
    stats.free_slots = FreeSlots.Count();
  }
  stats.creator_threads = RunningCreators();
  return stats;
}

int TPoolManager::RunningCreators() const {
  TMutexLock lock(creators_mutex_);
  int running = 0;
  for (const auto& creator : creators_)
    if (!creator->Done()) ++running;
  return running;
}

}  // namespace zoras
