// TQueryPermits: how many callers' own queries (GetSQL) run at once. Each holds a pool
// connection and a core for up to its time bound, so a flood of them must not leave the
// logins and ordinary calls without a connection: one query at a time per user, and a few
// in all. A query past either is refused at once, never queued behind the others.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "base/thread_annotations.h"

namespace zoras {

class TQueryPermits {
 public:
  // How many may run at once beside a pool of `max_connections` (MAXCON): two, but never
  // more than half the pool, and at least one.
  static int TotalFor(int max_connections);

  // `total` at once in all (at least 1).
  explicit TQueryPermits(int total);
  TQueryPermits(const TQueryPermits&) = delete;
  TQueryPermits& operator=(const TQueryPermits&) = delete;

  // One running query's permit, given back when it is destroyed (on every path). Must not
  // outlive its TQueryPermits.
  class TPermit {
   public:
    TPermit(TPermit&& other) noexcept;
    TPermit& operator=(TPermit&&) = delete;
    ~TPermit();

   private:
    friend class TQueryPermits;
    TPermit(TQueryPermits* owner, std::string user);
    TQueryPermits* owner_;  // null once moved from
    std::string user_;
  };

  // A permit for a query of `user`, the session's user. Throws EZoras "Vaša prejšnja
  // poizvedba še teče. ..." when that user holds one already, "Strežnik že izvaja največ
  // poizvedb hkrati (N). ..." when all are held; it never waits.
  TPermit Acquire(std::string_view user) EXCLUDES(mutex_);

  // Throws as Acquire does when all permits are held, so that a call can be refused before
  // it takes a connection for its session check. Takes nothing: a later Acquire may still
  // be refused.
  void RefuseWhenFull() const EXCLUDES(mutex_);

  int Total() const { return total_; }
  // How many are held now.
  int Held() const EXCLUDES(mutex_);

 private:
  void Release(const std::string& user) EXCLUDES(mutex_);

  // Constant after construction.
  const int total_;

  mutable TMutex mutex_;
  std::set<std::string, std::less<>> users_ GUARDED_BY(mutex_);  // one permit each
};

}  // namespace zoras
