/*
 * Bounds the running caller queries with one mutex-guarded set of user names. Acquire checks that
 * the user is absent and that the set is below total_, inserts the name and returns a TPermit. The
 * permit's destructor calls Release, which erases the name. So the set's size is the number of
 * permits held, and each user holds at most one.
 */
#include "settings/query_permits.h"

#include <algorithm>
#include <utility>

#include "base/errors.h"
#include "base/messages.h"

namespace zoras {

namespace {
// More would let a few clerks keep the cores busy with queries while everyone else waits,
// however large the pool.
constexpr int kMostAtOnce = 2;
}  // namespace

int TQueryPermits::TotalFor(int max_connections) {
  // MAXCON 10 gives min(2, 5) = 2; MAXCON 3 gives min(2, 1) = 1; MAXCON 1 gives 0, which is raised
  // to 1.
  return std::max(1, std::min(kMostAtOnce, max_connections / 2));
}

TQueryPermits::TQueryPermits(int total) : total_(std::max(1, total)) {}

TQueryPermits::TPermit::TPermit(TQueryPermits* owner, std::string user)
    : owner_(owner), user_(std::move(user)) {}

TQueryPermits::TPermit::TPermit(TPermit&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), user_(std::move(other.user_)) {}

TQueryPermits::TPermit::~TPermit() {
  if (owner_ != nullptr) owner_->Release(user_);
}

TQueryPermits::TPermit TQueryPermits::Acquire(std::string_view user) {
  TMutexLock lock(mutex_);
  if (users_.contains(user)) throw EZoras(Msg(msg::ecQueryAlreadyRunning));
  if (static_cast<int>(users_.size()) >= total_)
    throw EZoras(Msg(msg::ecQueriesAtLimit, {std::to_string(total_)}));
  users_.emplace(user);
  return TPermit(this, std::string(user));
}

void TQueryPermits::RefuseWhenFull() const {
  TMutexLock lock(mutex_);
  if (static_cast<int>(users_.size()) >= total_)
    throw EZoras(Msg(msg::ecQueriesAtLimit, {std::to_string(total_)}));
}

int TQueryPermits::Held() const {
  TMutexLock lock(mutex_);
  return static_cast<int>(users_.size());
}

void TQueryPermits::Release(const std::string& user) {
  TMutexLock lock(mutex_);
  users_.erase(user);
}

}  // namespace zoras
