// The connection module and the pool on real threads and real databases.
#include "db/pool.h"

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/aliases.h"
#include "db/connection_settings.h"
#include "db/dm_test_util.h"

namespace zoras {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The error text a request gets when the pool gives it no connection within its bounds; the
// full-pool test compares the thrown message with it word for word.
constexpr const char* kOverloaded = "Strežnik je preobremenjen. Poskusite znova.";

// Elapsed steady-clock time in seconds as a double, so timing checks can compare against fractions
// such as 1.9 or 0.95 without converting units.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The two resting invariants of the pool.
void ExpectBalanced(const TPoolStats& s, int max_connections) {
  // Each item is either idle in the list or lent. For example, 3 items with 1 lent must show 2
  // available.
  EXPECT_EQ(s.available_count + s.lent, s.items) << "AvailableCount + lent = items";
  // Every slot up to max_connections is either free or taken by an item. With MAXCON 5 and 2 items
  // there must be 3 free slots. These are resting counts, which is why most callers take them from
  // Settled.
  EXPECT_EQ(s.free_slots + s.items, max_connections) << "FreeSlots + items = MAXCON";
}

// Gives each test a fresh SQLite test database and one probe that sees every connection the test's
// pools open. Tests can then compare the pool's counts with the connections really open.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skip;
    // MakeTestDatabase returns null and puts the reason in skip; the assert then ends the test
    // with that reason.
    db_ = MakeTestDatabase(TDriverKind::kSQLite, &skip);
    ASSERT_NE(db_, nullptr) << skip;
  }

  // Short waits, so only the tests about the waits pay for them.
  static TPoolOptions Fast() {
    TPoolOptions o;
    // With these bounds a full pool gives up after about 50 + 500 ms. The full-pool test shows
    // that a failed request waits the first wait plus the request time-out.
    o.first_acquire_wait = milliseconds(50);
    o.semaphore_wait = milliseconds(200);
    o.request_timeout = milliseconds(500);
    return o;
  }

  std::unique_ptr<TPoolManager> MakePool(const TPoolOptions& options) {
    // Each pool built here opens its connections through ProbedFactory over the fixture database.
    // So probe_ counts opens, breaks and still-open connections for every pool in the test.
    return std::make_unique<TPoolManager>(options, ProbedFactory(*db_, probe_));
  }

  // Waits until no creator thread is running, then returns the counts.
  static TPoolStats Settled(const TPoolManager& pool) {
    // EXPECT rather than ASSERT: a timeout is reported, but the counts are still returned and
    // checked by the caller.
    EXPECT_TRUE(WaitUntil([&] { return pool.Stats().creator_threads == 0; }));
    return pool.Stats();
  }

  // Owns the database all pools of the test connect to; it is set in SetUp and is never null after
  // it.
  std::unique_ptr<TTestDatabase> db_;
  // Shared with each factory made in MakePool, so its counters (opened, open_now, fail) span the
  // whole test.
  std::shared_ptr<TConnectionProbe> probe_ = std::make_shared<TConnectionProbe>();
};

// Waiting requests are served in the order they came, and a count given back never goes
// to a newcomer while one waits: under a steady load a request once waited its whole bound
// (hundreds of milliseconds) while later ones were served. One that gives up leaves the
// queue, and the next count goes to the one behind it.
TEST(PoolSemaphoreTest, RegressionWaitersAreServedInTheOrderTheyCame) {
  // The semaphore starts with no counts, so every TryAcquireFor blocks until a Release or until
  // its bound ends.
  TPoolSemaphore sem(0);
  std::mutex mu;
  std::vector<int> served;
  std::vector<std::thread> waiters;
  // Starts a waiter thread with its own bound. It then blocks until the queue has grown by one, so
  // the queue order is the order of the calls.
  auto wait = [&](int id, milliseconds bound) {
    const size_t before = sem.Waiting();
    waiters.emplace_back([&, id, bound] {
      if (!sem.TryAcquireFor(bound)) return;
      std::lock_guard<std::mutex> lock(mu);
      served.push_back(id);
    });
    // Each is queued before the next one comes.
    ASSERT_TRUE(WaitUntil([&] { return sem.Waiting() == before + 1; }));
  };
  auto served_count = [&] {
    std::lock_guard<std::mutex> lock(mu);
    return served.size();
  };
  wait(1, milliseconds(10000));
  wait(2, milliseconds(10000));
  wait(3, milliseconds(10000));
  // Its 50 ms bound runs out while no count is given, so it returns without being served.
  wait(4, milliseconds(50));  // gives up before any count comes
  // The queue drops back to 3 only once waiter 4 has given up and left it. So the three releases
  // below can only reach waiters 1, 2 and 3.
  ASSERT_TRUE(WaitUntil([&] { return sem.Waiting() == 3; }));
  for (size_t i = 1; i <= 3; ++i) {
    // Each count must go to the head of the queue. The zero-wait try from this thread must find
    // nothing, and then exactly i ids are served. For i = 1, served becomes {1}.
    sem.Release();
    EXPECT_FALSE(sem.TryAcquireFor(milliseconds(0))) << "a newcomer took a waiter's count";
    ASSERT_TRUE(WaitUntil([&] { return served_count() == i; }));
  }
  // Joined before the order check, so served is no longer written when it is read.
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(served, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(sem.Waiting(), 0u);
  // With nobody waiting, a Release is kept as a count (0 becomes 1), and a zero-wait acquire takes
  // it.
  EXPECT_EQ(sem.Count(), 0);
  sem.Release();
  EXPECT_EQ(sem.Count(), 1);
  EXPECT_TRUE(sem.TryAcquireFor(milliseconds(0)));
}

TEST_F(PoolTest, FullPoolFailsAfterFirstWaitPlusRequestTimeout) {
  TPoolOptions o;  // the real 1000 ms first wait
  // One slot: once it is lent, the next request can neither take nor open a connection.
  o.max_connections = 1;
  o.request_timeout = std::chrono::seconds(1);
  auto pool = MakePool(o);
  pool->StartPool();
  TDM& held = pool->AcquireConnection();

  const auto start = Clock::now();
  // The second request waits the 1 s first wait plus the 1 s request time-out, hence the 1.9 to
  // 3.0 s window.
  EXPECT_EQ(ErrorOf([&] { pool->AcquireConnection(); }), kOverloaded);
  const double waited = SecondsSince(start);
  EXPECT_GE(waited, 1.9);
  EXPECT_LT(waited, 3.0);

  const TPoolStats s = Settled(*pool);
  EXPECT_EQ(s.items, 1);
  EXPECT_EQ(s.lent, 1);
  ExpectBalanced(s, 1);
  // The failed request opened nothing, since no slot was free.
  EXPECT_EQ(probe_->opened, 1);

  pool->ReleaseConnection(held);
  // The given-back connection is the very object lent next.
  EXPECT_EQ(&pool->AcquireConnection(), &held);
}

TEST_F(PoolTest, MinConOpensThatManySoonAfterStart) {
  TPoolOptions o = Fast();
  o.min_connections = 3;
  auto pool = MakePool(o);
  const auto start = Clock::now();
  pool->StartPool();
  // MINCON 3 must be reached within a second of StartPool, with no request asking for a
  // connection.
  ASSERT_TRUE(WaitUntil([&] { return pool->Stats().items == 3; }, milliseconds(2000)));
  EXPECT_LT(SecondsSince(start), 1.0);
  const TPoolStats s = Settled(*pool);
  EXPECT_EQ(s.items, 3);
  EXPECT_EQ(s.available_count, 3);
  // Five is the max_connections these tests use whenever the options leave it unset.
  ExpectBalanced(s, 5);
  EXPECT_EQ(probe_->opened, 3);
}

TEST_F(PoolTest, MinConZeroStartsEmptyAndFirstAcquireWaitsAboutOneSecond) {
  TPoolOptions o;  // the real 1000 ms first wait
  o.min_connections = 0;
  auto pool = MakePool(o);
  int hook_runs = 0;
  // The hook gets the first connection. With MINCON 0 that connection is closed after the hook, so
  // one open happened but none stays open.
  pool->StartPool([&](TDM& first) {
    ++hook_runs;
    first.dbZor().Query("SELECT 1 AS One");
  });
  EXPECT_EQ(hook_runs, 1);
  EXPECT_EQ(probe_->opened, 1);
  EXPECT_EQ(probe_->open_now, 0) << "the first connection is closed again";
  ExpectBalanced(pool->Stats(), 5);

  const auto start = Clock::now();
  // The pool is empty, so the request first waits the full first wait (about a second) before a
  // new connection is opened for it.
  TDM& dm = pool->AcquireConnection();
  const double waited = SecondsSince(start);
  EXPECT_GE(waited, 0.95);
  EXPECT_LT(waited, 2.0);
  // Id 2 is the second connection this factory opened; the hook's connection was the first.
  EXPECT_EQ(Probe(dm).Id(), 2);
  const TPoolStats s = Settled(*pool);
  EXPECT_EQ(s.items, 1);
  EXPECT_EQ(s.lent, 1);
  ExpectBalanced(s, 5);
  pool->ReleaseConnection(dm);
}

// Waiters are served in turn, so under a steady load no wait reached the first wait's
// second and the pool stayed at MINCON while requests queued and MAXCON allowed more: at
// 16 clients one connection served what five could. A request that has to queue behind
// lent connections now asks for one more at once, up to MAXCON.
TEST_F(PoolTest, RegressionRequestQueuedBehindLentConnectionsOpensOneMoreAtOnce) {
  TPoolOptions o;  // the real 1000 ms first wait
  o.max_connections = 3;
  auto pool = MakePool(o);
  pool->StartPool();
  // The 2nd and 3rd requests queue behind lent connections. Each must get a newly opened one in
  // under half a second, not after the 1 s first wait.
  std::vector<TDM*> lent{&pool->AcquireConnection()};
  for (int n = 2; n <= 3; ++n) {
    const auto start = Clock::now();
    lent.push_back(&pool->AcquireConnection());
    EXPECT_LT(SecondsSince(start), 0.5) << "connection " << n << " waited for the first wait";
  }
  // Three distinct pointers: no connection was lent twice.
  EXPECT_EQ(std::set<TDM*>(lent.begin(), lent.end()).size(), 3u);
  TPoolStats s = Settled(*pool);
  EXPECT_EQ(s.items, 3);
  ExpectBalanced(s, 3);

  // At MAXCON a queued request is served by the next connection given back.
  std::thread giver([&] {
    // Gives the main thread's acquire time to queue before the connection comes back.
    std::this_thread::sleep_for(milliseconds(100));
    pool->ReleaseConnection(*lent[0]);
  });
  // The queued request gets exactly the connection given back, and nothing new is opened (opened
  // stays 3).
  EXPECT_EQ(&pool->AcquireConnection(), lent[0]);
  giver.join();
  for (TDM* dm : lent) pool->ReleaseConnection(*dm);
  s = Settled(*pool);
  EXPECT_EQ(s.items, 3);
  EXPECT_EQ(s.lent, 0);
  ExpectBalanced(s, 3);
  EXPECT_EQ(probe_->opened, 3);
}

TEST_F(PoolTest, StartFailuresLeaveThePoolEmpty) {
  // One start failure per case: no slot at all, a factory that throws, or a hook that throws. Each
  // case has the message StartPool must throw.
  struct Case {
    const char* name;
    int max_connections;
    bool factory_fails;
    bool hook_fails;
    std::string message;
  };
  const Case cases[] = {
      {"no free slot", 0, false, false, "Internal Error on PoolManager Init !"},
      {"opener fails", 5, true, false, "connection refused"},
      {"start hook fails", 5, false, true, "no INISET"},
  };
  // probe_->fail is set on every pass, so one case's failing factory does not carry into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probe_->fail = c.factory_fails;
    TPoolOptions o = Fast();
    o.max_connections = c.max_connections;
    auto pool = MakePool(o);
    EXPECT_EQ(ErrorOf([&] {
                // Only the third case's hook throws. In the other cases StartPool fails before or
                // apart from the hook.
                pool->StartPool([&](TDM&) {
                  if (c.hook_fails) throw EZoras("no INISET");
                });
              }),
              c.message);
    // Whatever failed, the pool keeps no item and leaves no connection open. With max 0, both free
    // slots and items must be 0.
    const TPoolStats s = Settled(*pool);
    EXPECT_EQ(s.items, 0);
    ExpectBalanced(s, c.max_connections);
    EXPECT_EQ(probe_->open_now, 0);
  }
}

TEST_F(PoolTest, CleanUpRetiresIdleConnectionsButNotLentOnes) {
  TPoolOptions o = Fast();
  o.min_connections = 0;
  o.max_connections = 3;
  // MINCON 0, idle after 100 ms, a pass every 150 ms: an idle connection is retired within about
  // 250 ms.
  o.idle_timeout = milliseconds(100);
  o.cleanup_interval = milliseconds(150);
  auto pool = MakePool(o);
  pool->StartPool();
  // Two connections are lent; only idle goes back, so kept must survive every pass while it is
  // lent.
  TDM& kept = pool->AcquireConnection();
  TDM& idle = pool->AcquireConnection();
  const int kept_id = Probe(kept).Id();
  pool->ReleaseConnection(idle);

  // The given-back connection is retired, leaving the lent one as the only item.
  ASSERT_TRUE(WaitUntil([&] { return pool->Stats().items == 1; }));
  // Several passes go by while the other stays lent.
  std::this_thread::sleep_for(milliseconds(500));
  TPoolStats s = Settled(*pool);
  EXPECT_EQ(s.items, 1);
  EXPECT_EQ(s.lent, 1);
  ExpectBalanced(s, 3);
  EXPECT_EQ(probe_->open_now, 1);
  // Same connection, still open and usable after several passes ran while it was lent.
  EXPECT_EQ(Probe(kept).Id(), kept_id);
  kept.dbZor().Query("SELECT 1 AS One");

  pool->ReleaseConnection(kept);
  // Once given back, it too goes idle and is retired, so the pool falls to zero items.
  ASSERT_TRUE(WaitUntil([&] { return pool->Stats().items == 0; }));
  ExpectBalanced(Settled(*pool), 3);
  EXPECT_EQ(probe_->open_now, 0);
}

TEST_F(PoolTest, CleanUpBringsThePoolBackToMinCon) {
  TPoolOptions o = Fast();
  o.min_connections = 2;
  o.idle_timeout = milliseconds(100);
  o.cleanup_interval = milliseconds(600);
  auto pool = MakePool(o);
  pool->StartPool();
  // The two MINCON connections are opened first; the pass below must then close and reopen exactly
  // these two.
  ASSERT_TRUE(WaitUntil([&] { return probe_->opened == 2; }));
  // The first pass closes both idle connections and asks for two new ones; the second
  // pass would make it six.
  ASSERT_TRUE(WaitUntil([&] {
    const TPoolStats s = pool->Stats();
    return probe_->opened == 4 && s.items == 2 && s.creator_threads == 0;
  }));
  const TPoolStats s = pool->Stats();
  ExpectBalanced(s, 5);
  EXPECT_EQ(s.available_count, 2);
  EXPECT_EQ(probe_->open_now, 2);
}

TEST_F(PoolTest, GivingBackWhatThePoolDoesNotLendChangesNothing) {
  auto pool = MakePool(Fast());
  pool->StartPool();
  TDM& lent = pool->AcquireConnection();
  // Built straight from the factory, so it is a working module this pool never lent.
  TDM foreign(ProbedFactory(*db_, probe_)(), "");
  const TPoolStats before = pool->Stats();

  // Giving back a module the pool does not know leaves every count as it was.
  pool->ReleaseConnection(foreign);
  TPoolStats s = pool->Stats();
  EXPECT_EQ(s.items, before.items);
  EXPECT_EQ(s.lent, before.lent);
  EXPECT_EQ(s.available_count, before.available_count);

  pool->ReleaseConnection(lent);
  pool->ReleaseConnection(lent);  // a second give-back must not count twice
  s = pool->Stats();
  // After the double give-back, one item is idle and none is lent.
  EXPECT_EQ(s.lent, 0);
  EXPECT_EQ(s.available_count, 1);
  ExpectBalanced(s, 5);
}

TEST_F(PoolTest, CallContextIsClearedOnTakeAndOnGiveBack) {
  TPoolOptions o = Fast();
  o.max_connections = 1;
  auto pool = MakePool(o);
  pool->StartPool();
  // Writes non-empty values into every call-context field the checks read, including a non-zero
  // SfOrg.
  auto fill = [](TDM& dm) { dm.CallContext() = {"P", "ANA", "S123", 7, "'B','U'"}; };
  TDM& dm = pool->AcquireConnection();
  fill(dm);
  pool->ReleaseConnection(dm);
  // dm can be read after release because, with max 1, the pool keeps it as its only item.
  EXPECT_EQ(dm.CallContext().Usr, "") << "cleared on give-back";
  EXPECT_EQ(dm.CallContext().SfOrg, 0);

  fill(dm);  // as if something wrote to it while it was idle
  // With max 1 the same object comes back. So the fields written while it was idle show whether
  // taking it clears them.
  TDM& again = pool->AcquireConnection();
  ASSERT_EQ(&again, &dm);
  const TCallContext& c = again.CallContext();
  // The concatenation is empty only if all four strings are empty.
  EXPECT_EQ(c.SfApp + c.Usr + c.SID + c.SfDjvList, "") << "cleared on take";
  EXPECT_EQ(c.SfOrg, 0);
  pool->ReleaseConnection(again);
}

TEST_F(PoolTest, GiveBackRollsBackWhatTheRequestDidNotCommit) {
  // Created in the fixture database, which each pool connection of this test opens.
  db_->Run("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
  TPoolOptions o = Fast();
  o.max_connections = 1;
  auto pool = MakePool(o);
  pool->StartPool();
  TDM& dm = pool->AcquireConnection();
  // The request begins a transaction and inserts a row without committing, then gives the
  // connection back.
  dm.dbZor().Begin();
  dm.dbZor().Execute("INSERT INTO T (ID) VALUES (1)");
  pool->ReleaseConnection(dm);

  TDM& next = pool->AcquireConnection();
  // The same connection comes back (max 1) with no transaction and no row, so the give-back rolled
  // back rather than committed.
  EXPECT_FALSE(next.dbZor().InTransaction());
  EXPECT_EQ(next.dbZor().Query("SELECT COUNT(*) AS N FROM T").Field(0).AsInteger(), 0);
  pool->ReleaseConnection(next);
}

// 16 threads × 25 acquires share 4 connections. The 10 ms first wait lets the pool grow quickly,
// and the 10 s time-out means no request should fail from waiting.
TEST_F(PoolTest, ConcurrentBurstKeepsTheCountsAndLendsEachConnectionOnce) {
  TPoolOptions o = Fast();
  o.max_connections = 4;
  o.first_acquire_wait = milliseconds(10);
  o.request_timeout = std::chrono::seconds(10);
  auto pool = MakePool(o);
  pool->StartPool();

  std::mutex mutex;
  std::set<TDM*> held;
  std::atomic<int> failures{0}, doubles{0}, dirty{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        try {
          TDM& dm = pool->AcquireConnection();
          {
            std::lock_guard<std::mutex> lock(mutex);
            // The insert fails if another thread already holds this connection, which counts as a
            // double lend.
            if (!held.insert(&dm).second) ++doubles;
          }
          // Usr is set by every holder below, so a non-empty value here means the previous
          // holder's context was not cleared.
          if (!dm.CallContext().Usr.empty()) ++dirty;
          dm.CallContext().Usr = "T" + std::to_string(t);
          dm.dbZor().Query("SELECT 1 AS One");
          {
            std::lock_guard<std::mutex> lock(mutex);
            // Erased before the give-back, so the next holder's insert is not taken for a double
            // lend.
            held.erase(&dm);
          }
          pool->ReleaseConnection(dm);
        } catch (const EZoras&) {
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(doubles, 0) << "a connection was lent to two threads at once";
  EXPECT_EQ(dirty, 0) << "a call context leaked into the next request";
  const TPoolStats s = Settled(*pool);
  EXPECT_EQ(s.lent, 0);
  EXPECT_GE(s.items, 1);
  EXPECT_LE(s.items, 4);
  ExpectBalanced(s, 4);
  // Every item is an open connection, and no connection outside the pool stays open.
  EXPECT_EQ(probe_->open_now, s.items);
}

TEST_F(PoolTest, BrokenConnectionIsClosedAndNeverLentAgain) {
  TPoolOptions o = Fast();
  o.max_connections = 2;
  auto pool = MakePool(o);
  pool->StartPool();

  // Broken while lent: found on give-back, and the pool grows back to MINCON.
  TDM& first = pool->AcquireConnection();
  // Broken while lent. The give-back must close it, and the pool opens a second connection to
  // replace it.
  Probe(first).Break();
  pool->ReleaseConnection(first);
  ASSERT_TRUE(WaitUntil([&] { return probe_->opened == 2 && pool->Stats().items == 1; }));
  TPoolStats s = Settled(*pool);
  EXPECT_EQ(s.lent, 0);
  ExpectBalanced(s, 2);
  EXPECT_EQ(probe_->open_now, 1);

  // Broken while idle: found on take, and the request gets a new one within its time-out.
  TDM& second = pool->AcquireConnection();
  // Id 2 is the replacement opened after the first one broke.
  EXPECT_EQ(Probe(second).Id(), 2);
  pool->ReleaseConnection(second);
  // Broken after the give-back, so it is idle in the list when the next take finds it.
  Probe(second).Break();  // idle in the list, and broken
  const auto start = Clock::now();
  TDM& third = pool->AcquireConnection();
  // The take closes the broken one and opens a new one (Id 3) within the 50 ms + 500 ms bounds,
  // well under a second.
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_EQ(Probe(third).Id(), 3);
  third.dbZor().Query("SELECT 1 AS One");
  s = Settled(*pool);
  // Only the new connection is an item and open; the broken one was not kept.
  EXPECT_EQ(s.items, 1);
  EXPECT_EQ(s.lent, 1);
  ExpectBalanced(s, 2);
  EXPECT_EQ(probe_->open_now, 1);
  pool->ReleaseConnection(third);
}

TEST(PoolPostgresTest, ConnectionKilledByTheServerIsReplaced) {
  std::string skip;
  auto db = MakeTestDatabase(TDriverKind::kPostgreSQL, &skip);
  if (db == nullptr) GTEST_SKIP() << skip;
  TPoolOptions o;
  o.first_acquire_wait = milliseconds(50);
  o.request_timeout = std::chrono::seconds(2);
  o.max_connections = 2;
  // A plain factory over PostgreSQL, without a probe. The server's process ids show which
  // connection is used.
  TPoolManager pool(o, [&] { return db->Open(); });
  pool.StartPool();

  TDM& dm = pool.AcquireConnection();
  // The id of the server process behind the pool's connection. It is ended below from a separate
  // connection after being given back.
  const int64_t pid = dm.dbZor().Query("SELECT pg_backend_pid() AS Pid").Field(0).AsInteger();
  pool.ReleaseConnection(dm);
  db->Open()->Query("SELECT pg_terminate_backend(:PID) AS Done", {{"PID", TValue::Integer(pid)}});
  // Gives the server time to finish ending the process before the next take.
  std::this_thread::sleep_for(milliseconds(100));

  TDM& next = pool.AcquireConnection();
  const int64_t next_pid =
      next.dbZor().Query("SELECT pg_backend_pid() AS Pid").Field(0).AsInteger();
  // A different server process: the take found the killed connection and replaced it.
  EXPECT_NE(next_pid, pid);
  pool.ReleaseConnection(next);
  ASSERT_TRUE(WaitUntil([&] { return pool.Stats().creator_threads == 0; }));
  const TPoolStats s = pool.Stats();
  EXPECT_EQ(s.items, 1);
  ExpectBalanced(s, 2);
}

// ---- Outages and the server's stop.

// CPU time of the whole process, to tell a waiting thread from a spinning one.
double ProcessCpuSeconds() {
  timespec t{};
  // Counts the CPU time of all threads of the process, so a spinning clean-up thread shows up even
  // when the test thread sleeps.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST_F(PoolTest, RegressionCleanupZeroDoesNotSpin) {
  // CLEANUP=0 (or less) once made the clean-up thread run its passes back to back.
  for (const milliseconds interval : {milliseconds(0), milliseconds(-60'000)}) {
    SCOPED_TRACE(interval.count());
    TPoolOptions o = Fast();
    o.min_connections = 0;
    o.idle_timeout = milliseconds(50);
    o.cleanup_interval = interval;
    auto pool = MakePool(o);
    pool->StartPool();
    pool->ReleaseConnection(pool->AcquireConnection());
    const double cpu = ProcessCpuSeconds();
    std::this_thread::sleep_for(milliseconds(500));
    // Over 500 ms of sleep, a thread running passes back to back would use close to the whole
    // interval in CPU.
    EXPECT_LT(ProcessCpuSeconds() - cpu, 0.2) << "the clean-up thread spins";
    // The passes still run, once a second.
    EXPECT_TRUE(WaitUntil([&] { return pool->Stats().items == 0; }, milliseconds(3000)));
    ExpectBalanced(Settled(*pool), 5);
  }
}

TEST_F(PoolTest, RegressionRecoveryAfterAnOutageIsSlow) {
  // Requests waiting while the database was down asked for one connection each, at their
  // first second, and never again: they ran into "overloaded" although the database had
  // come back long before.
  TPoolOptions o = Fast();
  // MINCON 0 with a failing factory means every open fails. The 4 s time-out lets the waiters
  // outlast the outage.
  o.min_connections = 0;
  o.request_timeout = std::chrono::seconds(4);
  auto pool = MakePool(o);
  pool->StartPool();
  probe_->fail = true;

  constexpr int kWaiters = 4;
  std::atomic<int> served{0};
  std::vector<std::string> errors(kWaiters);
  std::vector<std::thread> waiters;
  const auto start = Clock::now();
  for (int i = 0; i < kWaiters; ++i)
    waiters.emplace_back([&, i] {
      // Each slot of errors is written only by its own thread and read after the joins.
      errors[i] = ErrorOf([&] {
        TDM& dm = pool->AcquireConnection();
        dm.dbZor().Query("SELECT 1 AS One");
        ++served;
        // Holding the connection briefly makes the waiters overlap, so they cannot all be served
        // one at a time by the same connection.
        std::this_thread::sleep_for(milliseconds(50));
        pool->ReleaseConnection(dm);
      });
    });
  std::this_thread::sleep_for(milliseconds(700));  // every waiter's first attempt failed
  EXPECT_EQ(served, 0);
  // Recovery is measured from when the factory stops failing. All four waiters must be served
  // within 1.5 s of it.
  probe_->fail = false;
  const auto back = Clock::now();
  ASSERT_TRUE(WaitUntil([&] { return served == kWaiters; }, milliseconds(3000)));
  const double recovery = SecondsSince(back);
  for (auto& waiter : waiters) waiter.join();
  for (const std::string& error : errors) EXPECT_EQ(error, "(no error)");
  EXPECT_LT(recovery, 1.5) << "the waiters were served that long after the database came back";
  // The whole run stays well inside the 4 s request time-out.
  EXPECT_LT(SecondsSince(start), 3.0);
  const TPoolStats s = Settled(*pool);
  EXPECT_LE(s.items, kWaiters) << "at most one connection per waiting request";
  ExpectBalanced(s, 5);
}

TEST_F(PoolTest, EveryConnectionGetsTheStatementBound) {
  db_->Run("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
  TPoolOptions o = Fast();
  // The 200 ms bound must reach every connection the pool opens, not only ones set up by hand.
  o.statement_timeout = milliseconds(200);
  auto pool = MakePool(o);
  pool->StartPool();
  TDM& dm = pool->AcquireConnection();
  // Another connection holds the write lock well past the bound.
  auto blocker = db_->Open();
  // An open transaction with an insert holds the SQLite write lock until the rollback below.
  blocker->Begin();
  blocker->Execute("INSERT INTO T (ID) VALUES (2)");
  const auto start = Clock::now();
  // The request's insert waits on that lock. It must fail with the time-out message after about
  // 200 ms, well under a second.
  EXPECT_EQ(ErrorOf([&] { dm.dbZor().Execute("INSERT INTO T (ID) VALUES (1)"); }),
            "Zahteva je trajala predolgo. Poskusite znova.");
  EXPECT_LT(SecondsSince(start), 1.0);
  blocker->Rollback();
  pool->ReleaseConnection(dm);
}

// The server's stop: a request blocked in the database while the stop cancels it.
struct TCancelCase {
  // Names the generated test.
  const char* name;
  TDriverKind driver;
  const char* blocker;    // run by another connection in a transaction it keeps open
  bool request_writes;    // the request writes row 1 in a transaction first
  const char* statement;  // what the request is stopped in
};

// Runs the cancel test once per TCancelCase.
class PoolCancelTest : public ::testing::TestWithParam<TCancelCase> {};

// A statement that runs until it is stopped.
constexpr const char* kEndlessSqliteQuery =
    "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N) SELECT COUNT(*) AS C FROM N";

// Three cases. SQLite blocked on another connection's write lock. SQLite in an endless statement
// after its own insert. PostgreSQL waiting on a row the blocker holds, after its own insert.
INSTANTIATE_TEST_SUITE_P(Cases, PoolCancelTest,
                         testing::Values(TCancelCase{"SQLiteLockWait", TDriverKind::kSQLite,
                                                     "INSERT INTO T (ID) VALUES (2)", false,
                                                     "INSERT INTO T (ID) VALUES (1)"},
                                         TCancelCase{"SQLiteLongStatement", TDriverKind::kSQLite,
                                                     "", true, kEndlessSqliteQuery},
                                         TCancelCase{"PostgreSQLLockWait", TDriverKind::kPostgreSQL,
                                                     "UPDATE T SET ID = ID WHERE ID = 0", true,
                                                     "UPDATE T SET ID = ID WHERE ID = 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PoolCancelTest, CancelRunningRollsBackAndClosesLentConnections) {
  const TCancelCase& c = GetParam();
  std::string skip;
  auto db = MakeTestDatabase(c.driver, &skip);
  if (db == nullptr) GTEST_SKIP() << skip;
  db->Run("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
  db->Run("INSERT INTO T (ID) VALUES (0)");
  auto probe = std::make_shared<TConnectionProbe>();
  TPoolOptions o;
  o.first_acquire_wait = milliseconds(50);
  o.statement_timeout = std::chrono::seconds(30);  // far off: only the cancel stops it
  TPoolManager pool(o, ProbedFactory(*db, probe));
  pool.StartPool();

  auto blocker = db->Open();
  // The long-statement case has no blocker statement, so no blocker transaction is opened.
  if (*c.blocker != '\0') {
    blocker->Begin();
    blocker->Execute(c.blocker);
  }
  std::atomic<bool> started{false};
  std::string stopped, commit;
  int cancelled_id = 0;
  // cancelled_id, stopped and commit are written in this thread and read only after join.
  std::thread request([&] {
    TDM& dm = pool.AcquireConnection();
    cancelled_id = Probe(dm).Id();
    if (c.request_writes) {
      dm.dbZor().Begin();
      dm.dbZor().Execute("INSERT INTO T (ID) VALUES (1)");
    }
    // Set just before the blocking statement. The main thread waits for it plus 300 ms, so the
    // cancel arrives while the statement runs.
    started = true;
    stopped = ErrorOf([&] { dm.dbZor().Execute(c.statement); });
    // What the request does next commits nothing.
    commit = ErrorOf([&] {
      if (!dm.dbZor().InTransaction()) dm.dbZor().Begin();
      dm.dbZor().Execute("INSERT INTO T (ID) VALUES (3)");
      dm.dbZor().Commit();
    });
    pool.ReleaseConnection(dm);
  });
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  std::this_thread::sleep_for(milliseconds(300));  // well inside the statement

  const auto start = Clock::now();
  // CancelRunning must unblock the request within three seconds.
  pool.CancelRunning();
  request.join();
  EXPECT_LT(SecondsSince(start), 3.0);
  const std::string cancelled = "Strežnik se ustavlja, zahteva ni bila izvedena. Poskusite znova.";
  EXPECT_EQ(stopped, cancelled);
  EXPECT_EQ(commit, cancelled);
  // The blocker's own row 2 is rolled back. The count then sees only committed rows, so rows 1 and
  // 3 must be absent too.
  if (blocker->InTransaction()) blocker->Rollback();

  EXPECT_EQ(blocker->Query("SELECT COUNT(*) AS N FROM T").Field(0).AsInteger(), 1)
      << "only the row written before the test is there";
  // The cancelled connection was closed, not lent again.
  TDM& next = pool.AcquireConnection();
  // The cancelled connection was closed, so the next take gets one with a different id.
  EXPECT_NE(Probe(next).Id(), cancelled_id);
  next.dbZor().Query("SELECT 1 AS One");
  pool.ReleaseConnection(next);
  ASSERT_TRUE(WaitUntil([&] { return pool.Stats().creator_threads == 0; }));
  const TPoolStats s = pool.Stats();
  EXPECT_EQ(probe->open_now, s.items);
  // The defaults give max_connections here, taken from the options the pool was built with.
  ExpectBalanced(s, o.max_connections);
}

// ---- Opening a connection the server's way: alias registry and ZOR.INI.

class ZorConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process and test name, so parallel runs and tests do not share files.
    home_ = std::filesystem::temp_directory_path() /
            ("zoras_zorini_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(home_ / "data");
    // The old ZORAS_HOME is kept so TearDown can restore it, then the variable points at this
    // folder.
    const char* old = getenv("ZORAS_HOME");
    if (old != nullptr) old_home_ = old;
    had_home_ = old != nullptr;
    setenv("ZORAS_HOME", home_.c_str(), 1);
    // Creates the default database and a local SQLite one. The local one is registered as alias
    // LOCAL by a path relative to the home folder.
    CreateDatabase(DefaultDatabaseTarget(home_), {});
    CreateDatabase({"", TDriverKind::kSQLite, (home_ / "data" / "local.db").string()}, {});
    std::ofstream(home_ / "aliases.ini") << "[LOCAL]\nDriver=SQLite\nDatabase=data/local.db\n";
  }
  void TearDown() override {
    // Restores or unsets the variable, so later tests see the environment as it was.
    if (had_home_) {
      setenv("ZORAS_HOME", old_home_.c_str(), 1);
    } else {
      unsetenv("ZORAS_HOME");
    }
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing in TearDown.
    std::filesystem::remove_all(home_, ec);
  }

  void WriteZorIni(const std::string& user, const std::string& password) {
    // Both values are passed through Scramble with this same filler before being written to
    // ZOR.INI.
    const std::string filler = "ABCDEFGHIJKLMNOPQRST";
    std::ofstream(home_ / "ZOR.INI") << "USERNAME=" << Scramble(user, filler) << "\n"
                                     << "PASSWORD=" << Scramble(password, filler) << "\n";
  }

  std::filesystem::path home_;
  std::string old_home_;
  bool had_home_ = false;
};

TEST_F(ZorConnectionTest, CredentialsAreRequiredEvenForSQLite) {
  struct Case {
    std::string user, password, message;
  };
  // A blank or spaces-only user fails first, even if the password is blank too. The password is
  // checked only when a user is present, and a trailing space after a non-blank password is
  // accepted.
  const Case cases[] = {
      {"", "geslo", "Manjka Database username."},   {"   ", "geslo", "Manjka Database username."},
      {"", "", "Manjka Database username."},        {"zoras", "", "Manjka Database Password."},
      {"zoras", "  ", "Manjka Database Password."}, {"zoras", "geslo ", "(no error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("user '" + c.user + "' password '" + c.password + "'");
    WriteZorIni(c.user, c.password);
    // The empty alias opens the default database target.
    EXPECT_EQ(ErrorOf([] { OpenZorConnection(""); }), c.message);
  }
  std::filesystem::remove(home_ / "ZOR.INI");
  // Without ZOR.INI the user check is the first to fail.
  EXPECT_EQ(ErrorOf([] { OpenZorConnection(""); }), "Manjka Database username.");
}

TEST_F(ZorConnectionTest, ModuleIsNamedAfterAKnownAliasOnly) {
  WriteZorIni("zoras", "geslo");
  // The alias is matched ignoring case: "local" gives the name "LOCAL".
  auto known = TDM::Open("local");
  EXPECT_EQ(known->DatabaseName(), "LOCAL");
  // The table exists only in the local database, which lets the unknown alias be told apart below.
  known->dbZor().Execute("CREATE TABLE ONLY_LOCAL (ID INTEGER)");

  // An unknown alias gets an empty name and the default database, where ONLY_LOCAL does not exist.
  auto unknown = TDM::Open("NOSUCH");
  EXPECT_EQ(unknown->DatabaseName(), "");
  EXPECT_NE(ErrorOf([&] { unknown->dbZor().Query("SELECT * FROM ONLY_LOCAL"); }), "(no error)")
      << "an unknown alias opens the default database";
  // Two modules opened separately get different session names.
  EXPECT_NE(known->SessionName(), unknown->SessionName());

  TPoolOptions o;
  // A pool with an alias opens its connections to that alias's database.
  o.alias = "LOCAL";
  TPoolManager pool(o);
  pool.StartPool();
  TDM& dm = pool.AcquireConnection();
  EXPECT_EQ(dm.DatabaseName(), "LOCAL");
  // The query works only on the local database, so it shows the pool's connection went to LOCAL.
  dm.dbZor().Query("SELECT * FROM ONLY_LOCAL");
  pool.ReleaseConnection(dm);
}

}  // namespace
}  // namespace zoras
