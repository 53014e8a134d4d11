// The permits of the callers' own queries: one at a time per user, a few in all, refused at
// once past either and given back on every path.
#include "settings/query_permits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"

namespace zoras {
namespace {

// The refusal's text, or "" when `f` was not refused.
template <class F>
std::string RefusalOf(F f) {
  try {
    f();
  } catch (const EZoras& e) {
    return e.what();
  }
  return "";
}

void RaiseTo(std::atomic<int>& most, int value) {
  int seen = most.load();
  while (seen < value && !most.compare_exchange_weak(seen, value)) {
  }
}

TEST(QueryPermitsTest, TotalIsTwoAndNeverMoreThanHalfThePool) {
  const std::map<int, int> totals = {{-3, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1},
                                     {4, 2},  {5, 2}, {6, 2}, {20, 2}};
  for (const auto& [max_connections, total] : totals)
    EXPECT_EQ(TQueryPermits::TotalFor(max_connections), total) << "MAXCON " << max_connections;
}

TEST(QueryPermitsTest, OnePerUserAndTheTotalInAll) {
  const std::string running = Msg(msg::ecQueryAlreadyRunning);
  const std::string at_limit = Msg(msg::ecQueriesAtLimit, {"2"});
  TQueryPermits permits(2);
  std::optional<TQueryPermits::TPermit> ana(permits.Acquire("ana"));
  EXPECT_EQ(RefusalOf([&] { permits.RefuseWhenFull(); }), "");
  // The same user again, also while the total has room.
  EXPECT_EQ(RefusalOf([&] { permits.Acquire("ana"); }), running);
  std::optional<TQueryPermits::TPermit> marko(permits.Acquire("marko"));
  EXPECT_EQ(permits.Held(), 2);
  // A third user finds them all held, and so does a call not yet checked.
  EXPECT_EQ(RefusalOf([&] { permits.Acquire("eva"); }), at_limit);
  EXPECT_EQ(RefusalOf([&] { permits.RefuseWhenFull(); }), at_limit);
  // A user's own second query is told that its first is running, not that all are.
  EXPECT_EQ(RefusalOf([&] { permits.Acquire("marko"); }), running);
  // Names are the session's user keys, compared exactly.
  EXPECT_EQ(RefusalOf([&] { permits.Acquire("ANA"); }), at_limit);
  ana.reset();
  EXPECT_EQ(permits.Held(), 1);
  std::optional<TQueryPermits::TPermit> eva(permits.Acquire("eva"));
  EXPECT_EQ(RefusalOf([&] { permits.Acquire("ana"); }), at_limit);
}

TEST(QueryPermitsTest, APermitIsGivenBackWhenItsQueryFails) {
  TQueryPermits permits(1);
  EXPECT_THROW(
      {
        const TQueryPermits::TPermit permit = permits.Acquire("ana");
        throw std::runtime_error("the query failed");
      },
      std::runtime_error);
  EXPECT_EQ(permits.Held(), 0);
  // Moved into the frame's optional and out of it: given back once.
  {
    std::optional<TQueryPermits::TPermit> held;
    held.emplace(permits.Acquire("ana"));
    std::optional<TQueryPermits::TPermit> moved(std::move(*held));
    held.reset();
    EXPECT_EQ(permits.Held(), 1);
  }
  EXPECT_EQ(permits.Held(), 0);
  EXPECT_EQ(RefusalOf([&] { permits.Acquire("marko"); }), "");
}

// Threads of three users (two threads of "ana") take and give back permits as fast as they
// can: no user ever holds two, and never more than the total are held.
TEST(QueryPermitsTest, UnderContentionNeitherBoundIsPassed) {
  TQueryPermits permits(2);
  const std::vector<std::string> users = {"ana", "ana", "marko", "eva"};
  std::map<std::string, std::atomic<int>> per_user;
  for (const std::string& user : users) per_user[user] = 0;
  std::atomic<int> in_all{0}, most_in_all{0}, most_per_user{0}, granted{0};
  std::vector<std::thread> threads;
  for (const std::string& user : users) {
    threads.emplace_back([&, user] {
      for (int i = 0; i < 2000; ++i) {
        try {
          const TQueryPermits::TPermit permit = permits.Acquire(user);
          ++granted;
          const int mine = ++per_user[user];
          const int all = ++in_all;
          RaiseTo(most_per_user, mine);
          RaiseTo(most_in_all, all);
          --in_all;
          --per_user[user];
        } catch (const EZoras&) {
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(most_per_user.load(), 1);
  EXPECT_LE(most_in_all.load(), 2);
  EXPECT_GT(granted.load(), 0);
  EXPECT_EQ(permits.Held(), 0);
}

}  // namespace
}  // namespace zoras
