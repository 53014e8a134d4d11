// The record of the statements the server runs: its lines read back as they were written,
// a recording connection notes each distinct statement once and only the statements that
// ran, and the reader merges the files of several processes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/datetime.h"
#include "db/database.h"
#include "db/db_test_util.h"
#include "db/statement_record.h"

namespace zoras {
namespace {

namespace fs = std::filesystem;

// A folder of its own for one test, removed afterwards.
class TTempFolder {
 public:
  TTempFolder()
      : path_(fs::temp_directory_path() / ("zoras_record_test_" + std::to_string(::getpid()) + "_" +
                                           std::to_string(++counter_))) {
    fs::remove_all(path_);
  }
  ~TTempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ExpectSameStatement(const TRecordedStatement& got, const TRecordedStatement& want) {
  EXPECT_EQ(got.driver, want.driver);
  EXPECT_EQ(got.sql, want.sql);
  ASSERT_EQ(got.params.Values().size(), want.params.Values().size()) << want.sql;
  for (size_t i = 0; i < want.params.Values().size(); ++i) {
    const auto& [name, value] = want.params.Values()[i];
    EXPECT_EQ(got.params.Values()[i].first, name);
    EXPECT_EQ(got.params.Values()[i].second.kind(), value.kind()) << name;
    EXPECT_TRUE(got.params.Values()[i].second == value) << name << ": " << value.AsString();
  }
}

TEST(StatementRecordLine, ReadsBackEveryKindOfValueAndAwkwardText) {
  const TDateTime at = TDateTime::Encode(2024, 3, 5, 14, 2, 11, 250);
  const TRecordedStatement statements[] = {
      {TDriverKind::kSQLite, "SELECT 1", {}},
      {TDriverKind::kPostgreSQL,
       "SELECT *\n\tFROM T -- a back\\slash\r\nWHERE A = :A",
       {{"A", TValue::Text("tab\there\nline\\end \xc4\x8d")}}},
      {TDriverKind::kSQLite,
       "UPDATE T SET A = :A",
       {{"NULLED", TValue()},
        {"EMPTY", TValue::Text("")},
        {"I", TValue::Integer(-9007199254740993)},
        {"F", TValue::Float(0.1)},
        {"BIG", TValue::Float(1e300)},
        {"DEC", TValue::Decimal("-1234.50")},
        {"YES", TValue::Boolean(true)},
        {"NO", TValue::Boolean(false)},
        {"D", TValue::Date(at)},
        {"T", TValue::Time(at)},
        {"DT", TValue::DateTime(at)},
        {"MIDNIGHT", TValue::DateTime(TDateTime::Encode(2024, 3, 5))}}},
  };
  for (const TRecordedStatement& s : statements) {
    const std::string line = FormatRecordedStatement(s);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    const std::optional<TRecordedStatement> back = ParseRecordedStatement(line);
    ASSERT_TRUE(back.has_value()) << line;
    ExpectSameStatement(*back, s);
  }
}

TEST(StatementRecordLine, RefusesWhatIsNoRecord) {
  const char* lines[] = {
      "",
      "SQLite",
      "SQLite\t",
      "Oracle\tSELECT 1",
      "SQLite\tSELECT 1\tX\tinteger",        // a parameter without its value
      "SQLite\tSELECT 1\tX\tinteger\t1\tY",  // a name alone
      "SQLite\tSELECT 1\tX\tinteger\tabc",
      "SQLite\tSELECT 1\tX\tinteger\t1.5",
      "SQLite\tSELECT 1\tX\tfloat\t",
      "SQLite\tSELECT 1\tX\tboolean\tyes",
      "SQLite\tSELECT 1\tX\tdate\t2024-13-01",
      "SQLite\tSELECT 1\tX\tdecimal\t1e5",
      "SQLite\tSELECT 1\tX\tcolour\tred",
      "SQLite\tSELECT 1\t\ttext\ta",  // no name
      "SQLite\tSELECT \\q",           // an escape that none writes
      "SQLite\tSELECT \\",
  };
  for (const char* line : lines) EXPECT_FALSE(ParseRecordedStatement(line)) << line;
}

class StatementRecordTest : public TDdlTest {
 protected:
  StatementRecordTest()
      : TDdlTest("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10));") {}

  // The recorded lines, in the order they were written.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(recorder_.File()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TTempFolder folder_;
  TStatementRecorder recorder_{folder_.path() / "record"};
};

TEST_P(StatementRecordTest, NotesEachDistinctStatementThatRanOnce) {
  const std::unique_ptr<TDbConnection> db = RecordStatementsOf(Open(), recorder_);
  const std::string select = "SELECT A FROM T WHERE ID = :ID";
  const std::string insert = "INSERT INTO T (ID, A) VALUES (:ID, :A)";
  db->Execute(insert, {{"ID", TValue::Integer(1)}, {"A", TValue::Text("a")}});
  db->Execute(insert, {{"ID", TValue::Integer(2)}, {"A", TValue::Text("b")}});
  db->Query(select, {{"ID", TValue::Integer(1)}});
  db->Query(select, {{"ID", TValue::Integer(2)}});  // the same statement with other values
  db->Query(select, {{"ID", TValue()}});            // another kind: prepared apart
  // A second connection of the same recorder does not note its statements again.
  RecordStatementsOf(Open(), recorder_)->Query(select, {{"ID", TValue::Integer(3)}});
  // Not the server's statements, or statements that did not run: not noted.
  EXPECT_THROW(db->Query("SELECT B FROM T"), EDatabaseError);
  EXPECT_THROW(db->Execute(insert, {{"ID", TValue::Integer(1)}, {"A", TValue::Text("c")}}),
               EDatabaseError);
  db->QueryReadOnly("SELECT COUNT(*) FROM T", {});
  db->ExecuteScript("CREATE TABLE U (ID INTEGER);");
  // Everything else still reaches the connection underneath.
  db->Begin();
  EXPECT_TRUE(db->InTransaction());
  db->Rollback();
  EXPECT_EQ(db->Driver(), GetParam());

  const std::string driver = GetParam() == TDriverKind::kSQLite ? "SQLite" : "PostgreSQL";
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         driver + "\t" + insert + "\tID\tinteger\t1\tA\ttext\ta",
                         driver + "\t" + select + "\tID\tinteger\t1",
                         driver + "\t" + select + "\tID\tnull\t",
                     }));
}

INSTANTIATE_TEST_SUITE_P(Drivers, StatementRecordTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST(StatementRecord, IsOffUnlessTheVariableNamesAFolder) {
  if (std::getenv(kStatementRecordVariable) != nullptr)
    GTEST_SKIP() << kStatementRecordVariable << " is set for this run";
  TScratchDatabase db(TDriverKind::kSQLite);
  std::unique_ptr<TDbConnection> connection = db.Open();
  const TDbConnection* plain = connection.get();
  EXPECT_EQ(TStatementRecorder::ForProcess(), nullptr);
  EXPECT_EQ(RecordStatementsOf(std::move(connection)).get(), plain);
}

// The files of several processes, each holding some statements of the others: each
// statement comes back once, a line cut off by its process's end is left out, and a line
// that is no record names its file and line.
TEST(StatementRecord, ReaderMergesTheProcessesFiles) {
  TTempFolder folder;
  fs::create_directories(folder.path());
  std::ofstream(folder.path() / "statements-1.txt")
      << "SQLite\tSELECT 2\nPostgreSQL\tSELECT 1\nSQLite\tSELECT 1\tX\tinteger\t1\n";
  std::ofstream(folder.path() / "statements-2.txt")
      << "SQLite\tSELECT 1\tX\tinteger\t7\nSQLite\tSELECT 1\tX\ttext\t7\nSQLite\tSELECT 3";
  std::ofstream(folder.path() / "other.txt") << "not a record\n";

  const std::vector<TRecordedStatement> read = ReadRecordedStatements(folder.path());
  std::vector<std::string> lines;
  for (const TRecordedStatement& s : read) lines.push_back(FormatRecordedStatement(s));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "SQLite\tSELECT 1\tX\ttext\t7",
                       "SQLite\tSELECT 1\tX\tinteger\t1",
                       "SQLite\tSELECT 2",
                       "PostgreSQL\tSELECT 1",
                   }));

  EXPECT_TRUE(ReadRecordedStatements(folder.path() / "none").empty());
  std::ofstream(folder.path() / "statements-3.txt") << "SQLite\tSELECT 4\nbroken\n";
  try {
    ReadRecordedStatements(folder.path());
    ADD_FAILURE() << "a broken line was read";
  } catch (const EZoras& e) {
    EXPECT_NE(std::string(e.what()).find("statements-3.txt:2"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zoras
