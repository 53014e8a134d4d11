// Session identifiers: the form clients know, no repeats however many threads log in at
// once, and nothing in the process that predicts the next one.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "security/sessions.h"
#include "support/forked_draw.h"

namespace zoras {
namespace {

// A version 4 GUID of the RFC 4122 variant, its 32 hexadecimal digits in upper case with
// no separators.
const std::regex kSessionId("[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}");

TEST(SessionIdTest, WellFormedAndDistinctAcrossThreads) {
  constexpr int kThreads = 8, kPerThread = 2000;
  std::vector<std::vector<std::string>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kPerThread; ++i) drawn[t].push_back(NewSessionId());
    });
  for (std::thread& t : threads) t.join();
  std::set<std::string> distinct;
  for (const std::vector<std::string>& ids : drawn)
    for (const std::string& id : ids) {
      ASSERT_TRUE(std::regex_match(id, kSessionId)) << id;
      distinct.insert(id);
    }
  EXPECT_EQ(distinct.size(), size_t{kThreads * kPerThread});
}

// Identifiers came from a generator kept per thread: a forked child, which holds the same
// memory, gave the very identifier its parent gave next. Read from the system's generator
// they differ.
TEST(SessionIdTest, NoStateInTheProcessDecidesTheNextIdentifier) {
  NewSessionId();  // the calling thread's generator, if it had one, is seeded now
  const auto [here, in_child] = testing::DrawHereAndInForkedChild(NewSessionId);
  EXPECT_NE(here, in_child);
}

}  // namespace
}  // namespace zoras
