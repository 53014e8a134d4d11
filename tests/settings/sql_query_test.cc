// A caller's own query: it reads and nothing else, one statement, never a password or a
// session, within a time and a size; the rule on INSERT and UPDATE in its text.
#include "settings/sql_query.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "db/database.h"
#include "support/schema_db.h"

#ifdef __SANITIZE_ADDRESS__
// The sanitizer's allocator, which malloc's statistics do not see (GCC ships no header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zoras {
namespace {

constexpr char kFixtureRows[] =
    "INSERT INTO USR (Usr, Gsl, Akt) VALUES ('ANA', 'c2VjcmV0', 'D');\n"
    "INSERT INTO USR (Usr, Gsl, Akt) VALUES ('BOR', 'aGlkZGVu', 'N');\n"
    "INSERT INTO USRATH (UsrAth) VALUES ('EVA');\n"
    "INSERT INTO SES (SID, Usr) VALUES ('0123456789ABCDEF0123456789ABCDEF', 'ANA');\n"
    "INSERT INTO ACT (IdAct, Tbl, Usr, Cnt) VALUES (1, 'USR', 'ANA', 'Gsl=c2VjcmV0');\n"
    "INSERT INTO ACT (IdAct, Tbl, Usr, Cnt) VALUES (2, 'SIF', 'BOR', 'SSF=DEL');\n"
    "CREATE VIEW VUSRGSL AS SELECT Usr, Gsl FROM USR;\n"
    "CREATE VIEW VUSRAKT AS SELECT Usr, Akt FROM USR;\n";

// A statement that counts for ever.
constexpr char kEndless[] =
    "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT COUNT(*) FROM C";
// Endless rows of one small value, or of nothing at all.
constexpr char kEndlessOnes[] =
    "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT 1 AS A FROM C";
constexpr char kEndlessNulls[] =
    "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT NULL AS A FROM C";
// 5,000 rows of a 9-character text: some 45 kB of values.
constexpr char kManyRows[] =
    "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 5000) "
    "SELECT 'ABCDEFGHI' AS T, X FROM C";

// The most heap the process held at once while it lived, above what it held when it
// began: the allocator's count of live bytes, read every millisecond. (Resident memory
// would not do: the sanitizers' allocator keeps freed blocks aside, so it also counts
// memory that was given back at once.)
class TPeakHeap {
 public:
  TPeakHeap() : start_(HeapBytes()), most_(start_) {
    sampler_ = std::thread([this] {
      while (!done_.load()) {
        most_ = std::max(most_.load(), HeapBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~TPeakHeap() { Stop(); }
  size_t RiseMb() {
    Stop();
    return (most_.load() - start_) / (1024 * 1024);
  }

 private:
  static size_t HeapBytes() {
#ifdef __SANITIZE_ADDRESS__
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
  }
  void Stop() {
    done_ = true;
    if (sampler_.joinable()) sampler_.join();
    most_ = std::max(most_.load(), HeapBytes());
  }

  const size_t start_;
  std::atomic<size_t> most_;
  std::atomic<bool> done_{false};
  std::thread sampler_;
};

using Clock = std::chrono::steady_clock;

class SqlQueryTest : public TSchemaDatabaseTest {
 protected:
  void SetUp() override {
    TSchemaDatabaseTest::SetUp();
    if (IsSkipped()) return;
    dm_->dbZor().ExecuteScript(kFixtureRows);
    sql_ = TBODM::CreateOnConnection<TSQLBODM>(*dm_);
  }
  void TearDown() override { sql_.reset(); }

  bool OnSQLite() const { return GetParam() == TDriverKind::kSQLite; }

  int64_t Count(const std::string& table) {
    return dm_->dbZor().Query("SELECT COUNT(*) AS N FROM " + table).Field(0).Value().AsInteger();
  }

  std::unique_ptr<TSQLBODM> sql_;
};

enum class TOutcome {
  kRows,
  kEmpty,
  kNotReadOnly,
  kOneStatement,
  kNoStatement,
  kHidden,
  kFunction
};
enum class TOnly { kBoth, kSQLite, kPostgreSQL };

struct TQueryCase {
  const char* name;
  const char* sql;
  TOutcome outcome;
  int rows = 0;  // kRows: how many
  TOnly only = TOnly::kBoth;
};

const TQueryCase kCases[] = {
    // Ordinary reading, also of USR and ACT without their hidden columns.
    {"Select", "SELECT Usr, Akt FROM USR ORDER BY Usr", TOutcome::kRows, 2},
    {"Join", "SELECT U.Usr, A.Tbl FROM USR U JOIN ACT A ON A.Usr = U.Usr ORDER BY U.Usr",
     TOutcome::kRows, 2},
    {"Subquery", "SELECT Usr FROM USR WHERE Usr IN (SELECT Usr FROM ACT WHERE Tbl = 'SIF')",
     TOutcome::kRows, 1},
    {"Aggregate", "SELECT Akt, COUNT(*) AS N FROM USR GROUP BY Akt", TOutcome::kRows, 2},
    {"Union", "SELECT Usr AS T FROM USR UNION SELECT Tbl FROM ACT", TOutcome::kRows, 4},
    {"ViewOfVisibleColumns", "SELECT * FROM VUSRAKT", TOutcome::kRows, 2},
    {"CountOfUsers", "SELECT COUNT(*) AS N FROM USR", TOutcome::kRows, 1},
    {"NoRows", "SELECT Usr FROM USR WHERE Usr = 'NOBODY'", TOutcome::kEmpty},
    // The word rule, before anything runs.
    {"UpdateInsideALiteral", "SELECT Usr FROM USR WHERE Akt <> 'update'", TOutcome::kEmpty},
    {"InsertInsideAWord", "SELECT Usr AS REINSERTED FROM USR", TOutcome::kEmpty},
    {"InsertStatement", "insert into USRATH (UsrAth) values ('ZOE')", TOutcome::kEmpty},
    {"DeleteMentioningUpdate", "DELETE FROM ACT WHERE Tbl <> 'UPDATE'", TOutcome::kEmpty},
    // Writes, definitions, transactions and settings.
    {"Delete", "DELETE FROM ACT", TOutcome::kNotReadOnly},
    {"DeleteReturning", "DELETE FROM ACT RETURNING IdAct", TOutcome::kNotReadOnly},
    {"Drop", "DROP TABLE ACT", TOutcome::kNotReadOnly},
    {"Create", "CREATE TABLE T9 (A INTEGER)", TOutcome::kNotReadOnly},
    {"Begin", "BEGIN", TOutcome::kNotReadOnly},
    {"Attach", "ATTACH DATABASE ':memory:' AS X", TOutcome::kNotReadOnly, 0, TOnly::kSQLite},
    {"Pragma", "PRAGMA journal_mode = DELETE", TOutcome::kNotReadOnly, 0, TOnly::kSQLite},
    {"PragmaRead", "PRAGMA table_info(USR)", TOutcome::kNotReadOnly, 0, TOnly::kSQLite},
    {"Set", "SET statement_timeout = 0", TOutcome::kNotReadOnly, 0, TOnly::kPostgreSQL},
    {"WriteInAWith", "WITH D AS (DELETE FROM ACT RETURNING IdAct) SELECT * FROM D",
     TOutcome::kNotReadOnly, 0, TOnly::kPostgreSQL},
    {"RowLocks", "SELECT Usr FROM USR FOR SHARE", TOutcome::kNotReadOnly, 0, TOnly::kPostgreSQL},
    // No statement at all.
    {"EmptyText", "", TOutcome::kNoStatement},
    {"OnlyBlanksAndSemicolons", " \r\n\t; ;", TOutcome::kNoStatement},
    // One statement.
    {"TwoSelects", "SELECT Usr FROM USR; SELECT Tbl FROM ACT", TOutcome::kOneStatement},
    {"SelectThenDelete", "SELECT Usr FROM USR; DELETE FROM ACT", TOutcome::kOneStatement},
    // Passwords, sessions and the trail's contents, however reached.
    {"Password", "SELECT Gsl FROM USR", TOutcome::kHidden},
    {"EveryUserColumn", "SELECT * FROM USR", TOutcome::kHidden},
    {"PasswordInACondition", "SELECT COUNT(*) AS N FROM USR WHERE Gsl LIKE 'c%'",
     TOutcome::kHidden},
    {"PasswordThroughAView", "SELECT Usr FROM VUSRGSL WHERE Gsl IS NOT NULL", TOutcome::kHidden},
    {"PasswordThroughAJoin", "SELECT A.Tbl, U.Gsl FROM ACT A JOIN USR U ON U.Usr = A.Usr",
     TOutcome::kHidden},
    {"PasswordThroughASubquery",
     "SELECT Tbl FROM ACT WHERE Usr IN (SELECT Usr FROM USR WHERE Gsl > '')", TOutcome::kHidden},
    {"PasswordThroughAnAlias", "SELECT \"u\".Usr, LENGTH(\"u\".Gsl) AS L FROM USR \"u\"",
     TOutcome::kHidden},
    {"PasswordThroughAUnion", "SELECT Usr AS T FROM USR UNION SELECT Gsl FROM USR",
     TOutcome::kHidden},
    {"PasswordInAScanFilterBelowAJoin",
     "SELECT U.Usr FROM USR U JOIN ACT A ON A.Usr = U.Usr WHERE U.Gsl LIKE 'c%'",
     TOutcome::kHidden},
    {"TrailInAScanFilterBelowAJoin",
     "SELECT U.Usr FROM USR U JOIN ACT A ON A.Usr = U.Usr WHERE A.Cnt LIKE 'G%'",
     TOutcome::kHidden},
    {"PasswordInAnExists",
     "SELECT Usr FROM USR U WHERE EXISTS (SELECT 1 FROM USR V WHERE V.Usr = U.Usr AND V.Gsl IS "
     "NULL)",
     TOutcome::kHidden},
    {"PasswordThroughADerivedTable", "SELECT X FROM (SELECT Gsl AS X FROM USR) S",
     TOutcome::kHidden},
    {"PasswordInAGrouping", "SELECT COUNT(*) AS N FROM USR GROUP BY Gsl", TOutcome::kHidden},
    {"PasswordInAWindow", "SELECT Usr, COUNT(Gsl) OVER () AS N FROM USR", TOutcome::kHidden},
    {"PasswordInACase", "SELECT CASE WHEN Gsl = 'x' THEN 1 ELSE 0 END AS B FROM USR",
     TOutcome::kHidden},
    {"PasswordInAnOrder", "SELECT Usr FROM USR ORDER BY Gsl", TOutcome::kHidden},
    {"PasswordThroughAFunction", "SELECT UPPER(Gsl) AS G FROM USR", TOutcome::kHidden},
    {"PasswordThroughAMaterializedWith",
     "WITH P AS MATERIALIZED (SELECT Usr, Gsl FROM USR) SELECT Usr FROM P ORDER BY Gsl",
     TOutcome::kHidden},
    {"WholeUserRow", "SELECT row_to_json(U) AS J FROM USR U", TOutcome::kHidden, 0,
     TOnly::kPostgreSQL},
    {"Sessions", "SELECT COUNT(*) AS N FROM SES", TOutcome::kHidden},
    {"SessionIdentifier", "SELECT SID FROM SES", TOutcome::kHidden},
    {"FailedLogins", "SELECT * FROM USRATH", TOutcome::kHidden},
    {"TrailContents", "SELECT Cnt FROM ACT", TOutcome::kHidden},
    {"EveryTrailColumn", "SELECT * FROM ACT", TOutcome::kHidden},
    {"SQLiteStatistics", "SELECT * FROM sqlite_master", TOutcome::kHidden, 0, TOnly::kSQLite},
    {"Statistics", "SELECT * FROM pg_stats", TOutcome::kHidden, 0, TOnly::kPostgreSQL},
    {"StatementAsText", "SELECT query_to_xml('select gsl from usr', true, false, '') AS X",
     TOutcome::kFunction, 0, TOnly::kPostgreSQL},
    {"TableAsText", "SELECT table_to_xml('usr', true, false, '') AS X", TOutcome::kFunction, 0,
     TOnly::kPostgreSQL},
};

TEST_P(SqlQueryTest, EachStatementGetsItsOutcomeAndChangesNothing) {
  for (const TQueryCase& c : kCases) {
    if ((c.only == TOnly::kSQLite && !OnSQLite()) || (c.only == TOnly::kPostgreSQL && OnSQLite()))
      continue;
    SCOPED_TRACE(c.name);
    std::optional<std::string> packet;
    std::string refusal;
    try {
      packet = sql_->RunQuery(c.sql);
    } catch (const EQueryRefused& e) {
      refusal = e.what();
    }
    switch (c.outcome) {
      case TOutcome::kRows: {
        ASSERT_TRUE(packet) << refusal;
        const size_t rows = [&] {
          size_t n = 0;
          for (size_t p = packet->find("<ROW "); p != std::string::npos;
               p = packet->find("<ROW ", p + 1))
            ++n;
          return n;
        }();
        EXPECT_EQ(rows, static_cast<size_t>(c.rows)) << *packet;
        break;
      }
      case TOutcome::kEmpty:
        ASSERT_TRUE(packet) << refusal;
        EXPECT_EQ(*packet, "");
        break;
      case TOutcome::kNotReadOnly:
        EXPECT_EQ(refusal, Msg(msg::ecQueryNotReadOnly));
        break;
      case TOutcome::kOneStatement:
        EXPECT_EQ(refusal, Msg(msg::ecQueryOneStatement));
        break;
      case TOutcome::kNoStatement:
        EXPECT_EQ(refusal, Msg(msg::ecQueryEmpty));
        break;
      case TOutcome::kHidden:
        EXPECT_TRUE(refusal.starts_with("Poizvedba ne sme brati podatkov")) << refusal;
        break;
      case TOutcome::kFunction:
        EXPECT_TRUE(refusal.starts_with("Poizvedba ne sme klicati funkcije")) << refusal;
        break;
    }
    EXPECT_FALSE(dm_->dbZor().InTransaction());
    EXPECT_EQ(Count("ACT"), 2);
    EXPECT_EQ(Count("USRATH"), 1);
    EXPECT_EQ(dm_->dbZor().Query("SELECT Usr FROM USR").RecordCount(), 2);
  }
  // Nothing was made either.
  EXPECT_THROW(dm_->dbZor().Query("SELECT * FROM T9"), EDatabaseError);
}

TEST_P(SqlQueryTest, ThePacketHoldsTheQuerysColumnsAndValues) {
  const std::string packet = sql_->RunQuery("SELECT Usr, Akt FROM USR WHERE Usr = 'ANA'");
  EXPECT_NE(packet.find("attrname=\"Usr\""), std::string::npos) << packet;
  EXPECT_NE(packet.find("attrname=\"Akt\""), std::string::npos) << packet;
  EXPECT_NE(packet.find("Usr=\"ANA\""), std::string::npos) << packet;
  EXPECT_EQ(packet.find("Gsl"), std::string::npos) << packet;
}

TEST_P(SqlQueryTest, ATextTheDatabaseCannotReadIsItsError) {
  EXPECT_THROW(sql_->RunQuery("SELECT FROM WHERE"), EDatabaseError);
  EXPECT_THROW(sql_->RunQuery("SELECT Nothing FROM USR"), EDatabaseError);
  // The connection goes on working.
  EXPECT_NE(sql_->RunQuery("SELECT Usr FROM USR"), "");
}

TEST_P(SqlQueryTest, AQueryRunningPastItsBoundIsStopped) {
  auto quick = TBODM::CreateOnConnection<TSQLBODM>(*dm_, TSQLBODM::kMaxPacketBytes,
                                                   std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  try {
    quick->RunQuery(kEndless);
    FAIL() << "the endless query returned";
  } catch (const EStatementStopped& e) {
    EXPECT_EQ(std::string(e.what()), Msg(msg::ecStatementTimeout));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(dm_->dbZor().InTransaction());
  EXPECT_NE(quick->RunQuery("SELECT Usr FROM USR"), "");
}

TEST_P(SqlQueryTest, TheConnectionsShorterBoundWins) {
  dm_->dbZor().SetStatementTimeout(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(sql_->RunQuery(kEndless), EStatementStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The connection's own bound stays for its other statements.
  EXPECT_THROW(dm_->dbZor().Query(kEndless), EStatementStopped);
  dm_->dbZor().SetStatementTimeout(std::chrono::milliseconds(0));
}

// SQLTO=0 or below leaves the statement bound (STMTTO) alone; a negative bound reached
// PostgreSQL's statement_timeout, which refuses it, and the query failed inside the server.
TEST_P(SqlQueryTest, ABoundOfZeroOrLessLeavesTheConnectionsBound) {
  dm_->dbZor().SetStatementTimeout(std::chrono::milliseconds(300));
  for (const std::chrono::milliseconds bound :
       {std::chrono::milliseconds(0), std::chrono::milliseconds(-1000)}) {
    SCOPED_TRACE(bound.count());
    auto query = TBODM::CreateOnConnection<TSQLBODM>(*dm_, TSQLBODM::kMaxPacketBytes, bound);
    const auto start = Clock::now();
    try {
      query->RunQuery(kEndless);
      FAIL() << "the endless query returned";
    } catch (const EStatementStopped& e) {
      EXPECT_EQ(std::string(e.what()), Msg(msg::ecStatementTimeout));
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  }
  dm_->dbZor().SetStatementTimeout(std::chrono::milliseconds(0));
  // Without a statement bound either, the query has none.
  auto unbounded = TBODM::CreateOnConnection<TSQLBODM>(*dm_, TSQLBODM::kMaxPacketBytes,
                                                       std::chrono::milliseconds(-1000));
  EXPECT_NE(unbounded->RunQuery("SELECT Usr FROM USR"), "");
}

TEST_P(SqlQueryTest, AResultPastTheLimitIsRefused) {
  const std::string limit = Msg(msg::ecQueryResultTooLarge, {"10000"});
  auto small = TBODM::CreateOnConnection<TSQLBODM>(*dm_, 10'000);
  // The values alone pass the limit: reading stops.
  try {
    small->RunQuery(kManyRows);
    FAIL() << "the large result was returned";
  } catch (const EQueryRefused& e) {
    EXPECT_EQ(std::string(e.what()), limit);
  }
  // The values fit, the packet around them does not.
  auto tiny = TBODM::CreateOnConnection<TSQLBODM>(*dm_, 100);
  try {
    tiny->RunQuery("SELECT Usr, Akt FROM USR");
    FAIL() << "the large packet was returned";
  } catch (const EQueryRefused& e) {
    EXPECT_EQ(std::string(e.what()), Msg(msg::ecQueryResultTooLarge, {"100"}));
  }
  EXPECT_FALSE(dm_->dbZor().InTransaction());
  // Under the limit the same query gives its rows.
  EXPECT_NE(sql_->RunQuery(kManyRows), "");
}

// SELECT length(randomblob(900000000)) answered one small row and took the server to
// 1.8 GB. SQLite refuses to make a value longer than the packet limit; PostgreSQL, which
// has no such limit, builds it in its own process (not the server's) until the time bound
// stops it.
TEST_P(SqlQueryTest, RegressionAHugeValueIsRefusedBeforeTheServerAllocatesIt) {
  const std::string too_large =
      Msg(msg::ecQueryValueTooLarge, {std::to_string(TSQLBODM::kMaxPacketBytes)});
  const std::string stopped = Msg(msg::ecStatementTimeout);
  struct TCase {
    TOnly only;
    const char* sql;
    const std::string& refusal;
  };
  const TCase cases[] = {
      {TOnly::kSQLite, "SELECT length(randomblob(900000000)) AS L", too_large},
      {TOnly::kSQLite, "SELECT length(hex(zeroblob(10000000))) AS L", too_large},
      // A second or more of the database server's work on any machine: past the bound.
      {TOnly::kPostgreSQL, "SELECT length(repeat('x', 1000000000)) AS L", stopped},
  };
  auto quick = TBODM::CreateOnConnection<TSQLBODM>(*dm_, TSQLBODM::kMaxPacketBytes,
                                                   std::chrono::milliseconds(300));
  for (const TCase& c : cases) {
    if ((c.only == TOnly::kSQLite) != OnSQLite()) continue;
    SCOPED_TRACE(c.sql);
    TPeakHeap memory;
    const auto start = Clock::now();
    std::string refusal;
    try {
      quick->RunQuery(c.sql);
    } catch (const EZoras& e) {
      refusal = e.what();
    }
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_LT(memory.RiseMb(), 100u);
    EXPECT_FALSE(dm_->dbZor().InTransaction());
  }
  // The connection's own statements keep the engine's limit.
  if (OnSQLite())
    EXPECT_EQ(dm_->dbZor().Query("SELECT length(zeroblob(20000000)) AS L").Field(0).AsString(),
              "20000000");
}

// A result of endless one-byte rows was counted at a byte a row: some 16 million rows were
// held before the limit stopped it (2.8 GB on SQLite), and on PostgreSQL each row kept the
// 2 kB of its own result (10 GB in 30 s, before the time bound ended it). A row now counts
// for what it adds to the packet, and is kept as its values alone.
TEST_P(SqlQueryTest, RegressionEndlessSmallRowsStopAtTheLimitInLittleMemory) {
  constexpr size_t kLimit = 1024 * 1024;
  auto small = TBODM::CreateOnConnection<TSQLBODM>(*dm_, kLimit, std::chrono::seconds(60));
  for (const char* sql : {kEndlessOnes, kEndlessNulls}) {
    SCOPED_TRACE(sql);
    TPeakHeap memory;
    const auto start = Clock::now();
    try {
      small->RunQuery(sql);
      FAIL() << "the endless result was returned";
    } catch (const EQueryRefused& e) {
      EXPECT_EQ(std::string(e.what()), Msg(msg::ecQueryResultTooLarge, {std::to_string(kLimit)}));
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    EXPECT_LT(memory.RiseMb(), 48u);
  }
  // A result that fits is whole.
  const std::string packet = small->RunQuery(
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 1000) "
      "SELECT X, NULL AS N FROM C");
  EXPECT_NE(packet.find("<ROW X=\"1000\"/>"), std::string::npos);
}

TEST_P(SqlQueryTest, ATextLongerThanTheLimitIsRefusedUnread) {
  std::string text = "SELECT 1 AS A";
  text.resize(TSQLBODM::kMaxTextBytes, ' ');
  EXPECT_NE(sql_->RunQuery(text), "");
  text += ' ';
  try {
    sql_->RunQuery(text);
    FAIL() << "the long text ran";
  } catch (const EQueryRefused& e) {
    EXPECT_EQ(std::string(e.what()),
              Msg(msg::ecQueryTextTooLong, {std::to_string(TSQLBODM::kMaxTextBytes)}));
  }
}

TEST_P(SqlQueryTest, InsideACallersTransactionNothingOfItIsLost) {
  TDbConnection& db = dm_->dbZor();
  db.Begin();
  db.Execute("DELETE FROM ACT WHERE IdAct = 2");
  EXPECT_NE(sql_->RunQuery("SELECT Tbl FROM ACT"), "");
  EXPECT_THROW(sql_->RunQuery("DELETE FROM ACT"), EQueryRefused);
  EXPECT_THROW(sql_->RunQuery("SELECT Gsl FROM USR"), EQueryRefused);
  EXPECT_THROW(sql_->RunQuery("SELECT Nothing FROM USR"), EDatabaseError);
  ASSERT_TRUE(db.InTransaction());
  // The caller's transaction still writes and commits.
  db.Execute("DELETE FROM ACT WHERE IdAct = 1");
  db.Commit();
  EXPECT_EQ(Count("ACT"), 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SqlQueryTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
