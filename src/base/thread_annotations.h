// Locking rules the compiler checks. A field marked GUARDED_BY(mu_) may be read or written
// only with mu_ held, a function marked REQUIRES(mu_) only be called with it held; clang's
// -Wthread-safety reports every place that breaks them. Other compilers see plain code.
//
// The analysis knows only mutexes declared as capabilities, so the server's locks are the
// types below (thin wrappers of the standard ones, no cost) and never a bare std::mutex.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#if defined(__clang__)
#define ZORAS_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZORAS_THREAD_ANNOTATION(x)
#endif

// A type whose objects are locks.
#define CAPABILITY(x) ZORAS_THREAD_ANNOTATION(capability(x))
// A type whose objects hold a lock from construction to destruction.
#define SCOPED_CAPABILITY ZORAS_THREAD_ANNOTATION(scoped_lockable)
// The field is accessed only with the lock held (shared for reading).
#define GUARDED_BY(x) ZORAS_THREAD_ANNOTATION(guarded_by(x))
// What the pointer field points to is accessed only with the lock held.
#define PT_GUARDED_BY(x) ZORAS_THREAD_ANNOTATION(pt_guarded_by(x))
// The caller holds the lock(s) exclusively, or at least shared.
#define REQUIRES(...) ZORAS_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) ZORAS_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
// The function takes the lock(s) and returns holding them.
#define ACQUIRE(...) ZORAS_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) ZORAS_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
// The function gives up lock(s) the caller held.
#define RELEASE(...) ZORAS_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) ZORAS_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
// The caller must not hold the lock(s): the function takes them itself.
#define EXCLUDES(...) ZORAS_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function is not checked; for code whose locking the analysis cannot follow.
#define NO_THREAD_SAFETY_ANALYSIS ZORAS_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace zoras {

class TCondVar;

// A std::mutex the analysis knows. Not recursive.
class CAPABILITY("mutex") TMutex {
 public:
  TMutex() = default;
  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;

  void Lock() ACQUIRE() { mu_.lock(); }
  void Unlock() RELEASE() { mu_.unlock(); }

 private:
  friend class TCondVar;
  std::mutex mu_;
};

// Holds a TMutex from construction to the end of the scope.
class SCOPED_CAPABILITY TMutexLock {
 public:
  explicit TMutexLock(TMutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.Lock(); }
  ~TMutexLock() RELEASE() { mu_.Unlock(); }

  TMutexLock(const TMutexLock&) = delete;
  TMutexLock& operator=(const TMutexLock&) = delete;

 private:
  TMutex& mu_;
};

// A condition variable used with a TMutex the caller holds. A wait gives the mutex up
// while it sleeps and holds it again when it returns; it may return without a notify, so
// callers wait in a loop on their condition:
//   while (!ready_ && cv_.WaitUntil(mu_, deadline)) {}
class TCondVar {
 public:
  TCondVar() = default;
  TCondVar(const TCondVar&) = delete;
  TCondVar& operator=(const TCondVar&) = delete;

  void Wait(TMutex& mu) REQUIRES(mu) {
    std::unique_lock<std::mutex> lock(mu.mu_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();  // the caller's TMutexLock still owns it
  }
  // False once `deadline` has passed.
  bool WaitUntil(TMutex& mu, std::chrono::steady_clock::time_point deadline) REQUIRES(mu) {
    std::unique_lock<std::mutex> lock(mu.mu_, std::adopt_lock);
    const bool woken = cv_.wait_until(lock, deadline) == std::cv_status::no_timeout;
    lock.release();
    return woken;
  }
  // False once `timeout` has passed.
  template <class Rep, class Period>
  bool WaitFor(TMutex& mu, std::chrono::duration<Rep, Period> timeout) REQUIRES(mu) {
    return WaitUntil(mu, std::chrono::steady_clock::now() + timeout);
  }

  void NotifyOne() { cv_.notify_one(); }
  void NotifyAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

// A std::shared_mutex the analysis knows: many readers or one writer.
class CAPABILITY("shared mutex") TSharedMutex {
 public:
  TSharedMutex() = default;
  TSharedMutex(const TSharedMutex&) = delete;
  TSharedMutex& operator=(const TSharedMutex&) = delete;

  void Lock() ACQUIRE() { mu_.lock(); }
  void Unlock() RELEASE() { mu_.unlock(); }
  void LockShared() ACQUIRE_SHARED() { mu_.lock_shared(); }
  void UnlockShared() RELEASE_SHARED() { mu_.unlock_shared(); }

 private:
  std::shared_mutex mu_;
};

// Holds a TSharedMutex exclusively for the scope.
class SCOPED_CAPABILITY TWriterLock {
 public:
  explicit TWriterLock(TSharedMutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.Lock(); }
  ~TWriterLock() RELEASE() { mu_.Unlock(); }

  TWriterLock(const TWriterLock&) = delete;
  TWriterLock& operator=(const TWriterLock&) = delete;

 private:
  TSharedMutex& mu_;
};

// Holds a TSharedMutex shared for the scope.
class SCOPED_CAPABILITY TReaderLock {
 public:
  explicit TReaderLock(TSharedMutex& mu) ACQUIRE_SHARED(mu) : mu_(mu) { mu_.LockShared(); }
  ~TReaderLock() RELEASE() { mu_.UnlockShared(); }

  TReaderLock(const TReaderLock&) = delete;
  TReaderLock& operator=(const TReaderLock&) = delete;

 private:
  TSharedMutex& mu_;
};

}  // namespace zoras
