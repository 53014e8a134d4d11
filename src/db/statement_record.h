// A record of the statements the server runs, for the test that checks their query plans
// (tests/db/plan_guard). Off unless the environment variable ZORAS_STATEMENT_RECORD names
// a folder; then each connection the pool opens notes every distinct statement it ran:
// the driver, the text as the module wrote it (before the dialect's rewrite, so that the
// reader plans it through a connection of the same driver, with the same rewrite and the
// same typing of its parameters), and the parameter values of its first run. Each process
// appends to a file of its own in the folder, one statement a line, so processes running
// side by side never interleave their writes.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "db/database.h"

namespace zoras {

// The variable that names the record folder.
inline constexpr const char* kStatementRecordVariable = "ZORAS_STATEMENT_RECORD";

// One statement as it was run: its driver, its text and the values its parameters had.
struct TRecordedStatement {
  TDriverKind driver = TDriverKind::kSQLite;
  std::string sql;
  TSqlParams params;
};

// The line of a record (without its line end): the driver, the text and each parameter's
// name, kind and value, separated by tabs; tabs, line ends and backslashes inside escaped.
std::string FormatRecordedStatement(const TRecordedStatement& statement);
// Reads a line that FormatRecordedStatement wrote; nullopt when it is not one.
std::optional<TRecordedStatement> ParseRecordedStatement(std::string_view line);

// Notes statements in one folder, each distinct statement (driver, text and the kinds of
// its parameter values) once per process. Thread-safe.
class TStatementRecorder {
 public:
  // Nothing is created until the first statement is noted.
  explicit TStatementRecorder(std::filesystem::path folder);
  ~TStatementRecorder();
  TStatementRecorder(const TStatementRecorder&) = delete;
  TStatementRecorder& operator=(const TStatementRecorder&) = delete;

  // The recorder of ZORAS_STATEMENT_RECORD, read once per process; null when the variable
  // is not set (recording off). Lives as long as the process.
  static TStatementRecorder* ForProcess();

  // Appends the statement to the process's file unless it was noted before. A folder or
  // file that cannot be written is reported once on stderr, never to the statement's
  // caller: the record is a test aid and the statement has run.
  void Note(TDriverKind driver, std::string_view sql, const TSqlParams& params);

  // The file this process appends to.
  const std::filesystem::path& File() const { return file_; }

 private:
  const std::filesystem::path folder_;
  const std::filesystem::path file_;
  std::mutex mutex_;
  // Guarded by mutex_.
  std::unordered_set<std::string> noted_;
  int fd_ = -1;
  bool failed_ = false;
};

// `connection` when recording is off (TStatementRecorder::ForProcess() is null); else a
// connection that runs everything on `connection` and notes each statement that Query or
// Execute ran without an error. A caller's own query (QueryReadOnly) and scripts are not
// noted: they are not the server's statements.
std::unique_ptr<TDbConnection> RecordStatementsOf(std::unique_ptr<TDbConnection> connection);
// As RecordStatementsOf, with `recorder` (which must outlive the connection).
std::unique_ptr<TDbConnection> RecordStatementsOf(std::unique_ptr<TDbConnection> connection,
                                                  TStatementRecorder& recorder);

// Every distinct statement in the files of `folder` (none when the folder does not exist),
// ordered by driver and text, then by its parameters' names and kinds. A last line without
// its line end (a process killed while writing) is left out. Throws EZoras naming the file
// and line of a line that is no record.
std::vector<TRecordedStatement> ReadRecordedStatements(const std::filesystem::path& folder);

}  // namespace zoras
