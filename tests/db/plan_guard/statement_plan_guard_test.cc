// The query plans of the statements the server really ran: the end-to-end tests record every
// distinct statement of the server's connections (ZORAS_STATEMENT_RECORD, see
// db/statement_record.h), and this test, which CTest runs after all of them, plans each
// statement that reads rows on the driver that ran it, over the whole schema, with the
// values it ran with. A plan that reads a large table whole fails with the statement's text
// and the plan's line: the schema lacks the index its search needs, or the statement
// searches in a way no index serves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/db_test_util.h"
#include "db/dialect.h"
#include "db/schema_files.h"
#include "db/statement_record.h"
#include "db/whole_table_reads.h"

namespace zoras {
namespace {

std::filesystem::path RecordFolder() {
  const char* folder = std::getenv(kStatementRecordVariable);
  return folder != nullptr ? folder : "";
}

const std::vector<TRecordedStatement>& Recorded() {
  static const std::vector<TRecordedStatement> recorded = ReadRecordedStatements(RecordFolder());
  return recorded;
}

// An empty record means the recording is broken (or no recording test ran), not that every
// plan is good.
TEST(StatementPlanGuard, StatementsWereRecorded) {
  ASSERT_FALSE(RecordFolder().empty())
      << kStatementRecordVariable << " is not set: CTest sets it to the folder of the record";
  EXPECT_FALSE(Recorded().empty())
      << "no statement recorded in " << RecordFolder()
      << ": the end-to-end tests record the server's statements there (run them first)";
}

class StatementPlanGuard : public testing::TestWithParam<TDriverKind> {};

TEST_P(StatementPlanGuard, LargeTablesAreReadThroughAnIndex) {
  const TDriverKind driver = GetParam();
  if (driver == TDriverKind::kPostgreSQL && !PostgresTestConfigured())
    GTEST_SKIP() << kNoPostgresMessage;
  std::vector<const TRecordedStatement*> statements;
  for (const TRecordedStatement& s : Recorded())
    if (s.driver == driver) statements.push_back(&s);
  if (statements.empty())
    GTEST_SKIP() << "no statement of this driver recorded (its end-to-end tests did not run)";

  std::string ddl;
  for (const auto& [name, text] : SchemaFiles()) ddl += text + "\n";
  SetSchemaSpellings(ddl);
  TScratchDatabase db(driver);
  for (const auto& [name, text] : SchemaFiles()) db.Run(text);
  const std::unique_ptr<TDbConnection> connection = db.Open();
  // Without it, a table of a few rows is read whole whatever its indexes, and the plan
  // would show nothing.
  if (driver == TDriverKind::kPostgreSQL) connection->ExecuteScript("SET enable_seqscan = off");

  int planned = 0;
  for (const TRecordedStatement* s : statements) {
    // A sequence is read through the driver's own form, which has no plan to show.
    if (!ReturnsRows(s->sql) || UsesNextValFor(s->sql)) continue;
    ++planned;
    try {
      const std::vector<TWholeTableRead> reads =
          driver == TDriverKind::kSQLite ? SqliteWholeTableReads(*connection, s->sql, s->params)
                                         : PostgresWholeTableReads(*connection, s->sql, s->params);
      for (const TWholeTableRead& read : reads) {
        if (MayReadWhole(s->sql, read.table)) continue;
        ADD_FAILURE() << "reads the whole of " << read.table << ": " << read.plan_line << "\n"
                      << s->sql;
      }
    } catch (const EZoras& e) {
      ADD_FAILURE() << "does not plan: " << e.what() << "\n" << s->sql;
    }
  }
  RecordProperty("planned", planned);
  std::cout << planned << " of " << statements.size() << " recorded statements planned\n";
}

INSTANTIATE_TEST_SUITE_P(Drivers, StatementPlanGuard,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
