// The whole server under floods and stops, on both drivers: a connection beyond the cap
// is answered 503 at once and the server serves again when the flood ends; /health
// answers from the pool, and within a second when the database does not answer; a stop
// past its grace cancels the database work still running.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "e2e/service_fixture.h"
#include "support/raw_http.h"

namespace zoras {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ServerLimitsTest : public TServiceTest {
 protected:
  // Replaces the fixture's server with one built from `pool` and `http` over the test
  // database; `dead` set makes every further connection hang for 3 s and fail, as an
  // unreachable database server does.
  void Restart(TPoolOptions pool, THttpServerOptions http) {
    server_.reset();
    http.address = "127.0.0.1";
    TScratchDatabase* db = db_.get();
    server_ = std::make_unique<TZorasServer>(pool, http, 10, [db, this] {
      if (dead_) {
        std::this_thread::sleep_for(3s);
        throw EZoras("could not connect to the database server");
      }
      return db->Open();
    });
    server_->Start();
  }

  std::string Get(const std::string& path) {
    testing::RawConnection c(server_->Port());
    c.Send(testing::Get(path));
    return c.ReadResponse(5s);
  }

  std::atomic<bool> dead_{false};
};

// Descriptors ran out at about a thousand connections, and new clients then waited.
TEST_P(ServerLimitsTest, DescriptorsRunOutAtAThousandConnections) {
  THttpServerOptions http;
  http.limits.max_connections = 3;
  Restart(TPoolOptions{}, http);
  std::vector<std::unique_ptr<testing::RawConnection>> flood;
  for (int i = 0; i < 3; ++i) {
    flood.push_back(std::make_unique<testing::RawConnection>(server_->Port()));
    ASSERT_TRUE(flood.back()->Send(testing::Get("/wsdl")));
    ASSERT_EQ(testing::StatusOf(flood.back()->ReadResponse()), 200);
  }
  for (int i = 0; i < 20; ++i) {
    testing::RawConnection extra(server_->Port());
    const auto start = Clock::now();
    const std::string r = extra.ReadResponse(5s);
    EXPECT_EQ(testing::StatusOf(r), 503) << r;
    EXPECT_LT(Clock::now() - start, 1s);
  }
  flood.clear();
  // The flood is over: the server closes its side as it sees the clients go.
  for (int i = 0; i < 100; ++i) {
    testing::RawConnection probe(server_->Port());
    if (probe.Send(testing::Get("/wsdl")) && testing::StatusOf(probe.ReadResponse(2s)) == 200)
      break;
    std::this_thread::sleep_for(10ms);
  }
  const std::string cookie = LogIn("ana", "Ana2026!");
  EXPECT_FALSE(Branch("Logout", {}, cookie).fault);
}

TEST_P(ServerLimitsTest, HealthAnswersWhenThePoolLends) {
  const auto start = Clock::now();
  const std::string r = Get("/health");
  EXPECT_EQ(testing::StatusOf(r), 200) << r;
  EXPECT_EQ(testing::BodyOf(r), "OK\n");
  EXPECT_LT(Clock::now() - start, 1s);
  // It lends and takes back: nothing stays lent.
  EXPECT_EQ(server_->Pool().Stats().lent, 0);
}

TEST_P(ServerLimitsTest, HealthAnswers503WithinASecondWhenTheDatabaseIsDead) {
  TPoolOptions pool;
  // No connection is kept after the start, so a check must open one.
  pool.min_connections = 0;
  pool.first_acquire_wait = 100ms;
  // Longer than the check waits: the check, not the pool, ends the wait.
  pool.request_timeout = 3s;
  Restart(pool, THttpServerOptions{});
  dead_ = true;
  for (int i = 0; i < 2; ++i) {
    const auto start = Clock::now();
    const std::string r = Get("/health");
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(testing::StatusOf(r), 503) << r;
    EXPECT_GE(elapsed, 900ms);
    EXPECT_LT(elapsed, 1800ms);
  }
}

// A request blocked past the grace held the stop until the block ended, and its work
// was then carried out without an answer.
TEST_P(ServerLimitsTest, SigtermDoesNotBoundTheStopBlockedRequests) {
  THttpServerOptions http;
  http.limits.shutdown_grace = 300ms;
  Restart(TPoolOptions{}, http);
  // Another program holds the table a refused login writes its trail to.
  const std::unique_ptr<TDbConnection> blocker = db_->Open();
  blocker->Begin();
  blocker->Execute(GetParam() == TDriverKind::kPostgreSQL
                       ? "LOCK TABLE USRATH IN ACCESS EXCLUSIVE MODE"
                       : "DELETE FROM USRATH");
  testing::TSoapReply reply;
  std::thread client([&] {
    reply = Branch("Login", {{"AUsername", "nobody"}, {"APassword", "x"}});
  });
  std::this_thread::sleep_for(500ms);
  const auto start = Clock::now();
  // The pool's cancellation ends the blocked statement: the request is answered, and
  // the stop completes.
  EXPECT_TRUE(server_->Stop());
  const auto elapsed = Clock::now() - start;
  client.join();
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 2s);
  EXPECT_TRUE(reply.fault) << reply.body;
  blocker->Rollback();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM USRATH"), "0");
}

INSTANTIATE_TEST_SUITE_P(Drivers, ServerLimitsTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
