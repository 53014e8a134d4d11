/*
 * Records each distinct statement that a wrapped connection runs through Query or Execute as one
 * tab-separated text line in a per-process file, and reads those files back. TRecordingConnection
 * forwards every call to its inner connection and, after Query or Execute returns, passes the
 * driver, text and parameters to TStatementRecorder::Note. Note deduplicates by StatementKey under
 * a mutex, opens the file on first use and appends the line that FormatRecordedStatement builds.
 * ReadRecordedStatements parses each line with ParseRecordedStatement, merges the files by the
 * same key and sorts the result.
 */
#include "db/statement_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "base/errors.h"
#include "base/owner_only_files.h"
#include "db/dialect.h"

namespace zoras {
namespace {

// These driver names are the first field of every line, and ParseRecordedStatement accepts no
// other value there.
constexpr std::string_view kSQLiteName = "SQLite";
constexpr std::string_view kPostgresName = "PostgreSQL";
// The files of a folder: statements-<process id>.txt.
constexpr std::string_view kFilePrefix = "statements-";
constexpr std::string_view kFileSuffix = ".txt";

// Pairs each value kind with its name in a record; the table is searched in both directions, so
// every name must appear only once.
struct TKindName {
  TValue::Kind kind;
  std::string_view name;
};
constexpr TKindName kKindNames[] = {
    {TValue::Kind::kNull, "null"},         {TValue::Kind::kText, "text"},
    {TValue::Kind::kInteger, "integer"},   {TValue::Kind::kFloat, "float"},
    {TValue::Kind::kDecimal, "decimal"},   {TValue::Kind::kBoolean, "boolean"},
    {TValue::Kind::kDate, "date"},         {TValue::Kind::kTime, "time"},
    {TValue::Kind::kDateTime, "datetime"},
};

// Any kind that is missing from the table is written as "null".
std::string_view KindName(TValue::Kind kind) {
  for (const TKindName& k : kKindNames)
    if (k.kind == kind) return k.name;
  return "null";
}

// Matching is exact and case-sensitive: "Integer" gives nullopt.
std::optional<TValue::Kind> KindNamed(std::string_view name) {
  for (const TKindName& k : kKindNames)
    if (k.name == name) return k.kind;
  return std::nullopt;
}

// Only these four characters are escaped, which keeps tabs (the field separator) and line ends
// (the record separator) out of each field's text.
void AppendEscaped(std::string_view text, std::string* out) {
  for (char c : text) {
    switch (c) {
      case '\\':
        *out += "\\\\";
        break;
      case '\t':
        *out += "\\t";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      default:
        *out += c;
    }
  }
}

// Reverses AppendEscaped: "a\\tb" becomes "a", a tab, "b". A lone trailing backslash, or a
// backslash before any other character, gives nullopt.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // The increment skips the backslash, so the switch sees the escaped character.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// The value's text: the ISO forms for days and times, the shortest exact text of a float.
std::string ValueText(const TValue& v) {
  switch (v.kind()) {
    case TValue::Kind::kNull:
      return "";
    case TValue::Kind::kInteger:
      return std::to_string(v.AsInteger());
    case TValue::Kind::kFloat:
      return FloatText(v.AsFloat());
    case TValue::Kind::kBoolean:
      return v.AsBoolean() ? "true" : "false";
    case TValue::Kind::kDate:
      return IsoDate(v.AsDateTime());
    case TValue::Kind::kTime:
      return IsoTime(v.AsDateTime());
    case TValue::Kind::kDateTime:
      return IsoDateTime(v.AsDateTime());
    case TValue::Kind::kText:
    case TValue::Kind::kDecimal:
      return v.text();
  }
  return "";
}

// Turns a kind and its text back into a value, and gives nullopt when the text does not fit the
// kind.
std::optional<TValue> ValueOf(TValue::Kind kind, const std::string& text) {
  TDateTime dt;
  switch (kind) {
    case TValue::Kind::kNull:
      return TValue();
    case TValue::Kind::kText:
      return TValue::Text(text);
    case TValue::Kind::kInteger: {
      int64_t i = 0;
      // from_chars accepts no leading spaces or '+', and the end check rejects trailing text: "12"
      // passes, while "12x" and "" fail.
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
      if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
      return TValue::Integer(i);
    }
    case TValue::Kind::kFloat: {
      char* end = nullptr;
      const double d = std::strtod(text.c_str(), &end);
      // The empty check is needed because strtod on "" leaves end at the start of the string,
      // which equals the end of an empty text.
      if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
      return TValue::Float(d);
    }
    case TValue::Kind::kDecimal:
      // A malformed decimal becomes nullopt, so the whole line is rejected rather than the
      // exception propagating.
      try {
        return TValue::Decimal(text);
      } catch (const EZoras&) {
        return std::nullopt;
      }
    case TValue::Kind::kBoolean:
      if (text != "true" && text != "false") return std::nullopt;
      return TValue::Boolean(text == "true");
    case TValue::Kind::kDate:
      if (!ParseIsoDateTime(text, &dt)) return std::nullopt;
      return TValue::Date(dt);
    case TValue::Kind::kTime:
      if (!ParseIsoTime(text, &dt)) return std::nullopt;
      return TValue::Time(dt);
    case TValue::Kind::kDateTime:
      if (!ParseIsoDateTime(text, &dt)) return std::nullopt;
      return TValue::DateTime(dt);
  }
  return std::nullopt;
}

// What makes two runs the same statement: the driver, the text and the kinds of the
// values (the PostgreSQL driver prepares a statement once per combination of kinds).
std::string StatementKey(TDriverKind driver, std::string_view sql, const TSqlParams& params) {
  // The key holds the names and kinds of the parameters but not their values, so two runs that
  // differ only in their values are the same statement. The line ends before the SQL, so the SQL
  // cannot run into the parameter part.
  std::string key(1, driver == TDriverKind::kSQLite ? 'S' : 'P');
  for (const auto& [name, value] : params.Values()) {
    key += name;
    key += '=';
    // Each kind becomes one letter, counted from 'a' by its enum position.
    key += static_cast<char>('a' + static_cast<int>(value.kind()));
    key += '\t';
  }
  key += '\n';
  key += sql;
  return key;
}

// Every tab starts a new field, so "a\tb\t" gives "a", "b" and "". The result always has at least
// one field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// Runs everything on the connection it wraps and notes the statements it ran.
class TRecordingConnection : public TDbConnection {
 public:
  // The recorder is held by reference and must outlive this connection.
  TRecordingConnection(std::unique_ptr<TDbConnection> inner, TStatementRecorder& recorder)
      : inner_(std::move(inner)), recorder_(recorder) {}

  std::string DriverName() const override { return inner_->DriverName(); }
  TDriverKind Driver() const override { return inner_->Driver(); }
  TMemTable Query(std::string_view sql, const TSqlParams& params) override {
    // Note runs only after the inner call returns, so a statement that throws is never recorded.
    TMemTable rows = inner_->Query(sql, params);
    recorder_.Note(inner_->Driver(), sql, params);
    return rows;
  }
  TMemTable QueryReadOnly(std::string_view sql, const TReadOnlyRules& rules) override {
    return inner_->QueryReadOnly(sql, rules);
  }
  int64_t Execute(std::string_view sql, const TSqlParams& params) override {
    const int64_t rows = inner_->Execute(sql, params);
    recorder_.Note(inner_->Driver(), sql, params);
    return rows;
  }
  void ExecuteScript(std::string_view script) override { inner_->ExecuteScript(script); }
  void Begin() override { inner_->Begin(); }
  void Commit() override { inner_->Commit(); }
  void Rollback() override { inner_->Rollback(); }
  bool InTransaction() const override { return inner_->InTransaction(); }
  bool IsAlive() override { return inner_->IsAlive(); }
  void SetStatementTimeout(std::chrono::milliseconds bound) override {
    inner_->SetStatementTimeout(bound);
  }
  void Cancel() noexcept override { inner_->Cancel(); }

 private:
  std::unique_ptr<TDbConnection> inner_;
  TStatementRecorder& recorder_;
};

}  // namespace

// For SQLite "SELECT 1" with parameter ID, integer 7, the line is SQLite, tab, SELECT 1, tab, ID,
// tab, integer, tab, 7.
std::string FormatRecordedStatement(const TRecordedStatement& statement) {
  std::string line(statement.driver == TDriverKind::kSQLite ? kSQLiteName : kPostgresName);
  line += '\t';
  AppendEscaped(statement.sql, &line);
  for (const auto& [name, value] : statement.params.Values()) {
    line += '\t';
    AppendEscaped(name, &line);
    line += '\t';
    line += KindName(value.kind());
    line += '\t';
    AppendEscaped(ValueText(value), &line);
  }
  return line;
}

std::optional<TRecordedStatement> ParseRecordedStatement(std::string_view line) {
  const std::vector<std::string_view> fields = SplitTabs(line);
  // A line is the driver and the SQL followed by three fields per parameter. Two parameters make 8
  // fields; 7 fields is rejected.
  if (fields.size() < 2 || (fields.size() - 2) % 3 != 0) return std::nullopt;
  TRecordedStatement statement;
  if (fields[0] == kSQLiteName) {
    statement.driver = TDriverKind::kSQLite;
  } else if (fields[0] == kPostgresName) {
    statement.driver = TDriverKind::kPostgreSQL;
  } else {
    return std::nullopt;
  }
  std::optional<std::string> sql = Unescaped(fields[1]);
  // A record with empty SQL or an empty parameter name is treated as malformed.
  if (!sql || sql->empty()) return std::nullopt;
  statement.sql = std::move(*sql);
  for (size_t i = 2; i < fields.size(); i += 3) {
    const std::optional<std::string> name = Unescaped(fields[i]);
    const std::optional<TValue::Kind> kind = KindNamed(fields[i + 1]);
    const std::optional<std::string> text = Unescaped(fields[i + 2]);
    if (!name || name->empty() || !kind || !text) return std::nullopt;
    std::optional<TValue> value = ValueOf(*kind, *text);
    if (!value) return std::nullopt;
    // A name that repeats within a line keeps whichever value Set leaves for it.
    statement.params.Set(*name, std::move(*value));
  }
  return statement;
}

// The file name uses the pid at construction, so processes writing side by side in one folder get
// separate files.
TStatementRecorder::TStatementRecorder(std::filesystem::path folder)
    : folder_(std::move(folder)),
      file_(folder_ /
            (std::string(kFilePrefix) + std::to_string(::getpid()) + std::string(kFileSuffix))) {}

TStatementRecorder::~TStatementRecorder() {
  if (fd_ >= 0) ::close(fd_);
}

TStatementRecorder* TStatementRecorder::ForProcess() {
  // Leaked on purpose: connections of threads still running at exit may note statements.
  static TStatementRecorder* const recorder = []() -> TStatementRecorder* {
    // This lambda runs once, and C++ makes that initialisation thread-safe, so concurrent first
    // callers share one recorder. A later change to the variable has no effect.
    const char* folder = std::getenv(kStatementRecordVariable);
    if (folder == nullptr || *folder == '\0') return nullptr;
    return new TStatementRecorder(folder);
  }();
  return recorder;
}

void TStatementRecorder::Note(TDriverKind driver, std::string_view sql, const TSqlParams& params) {
  // The key is built before the lock is taken, which keeps the time spent holding the mutex short.
  std::string key = StatementKey(driver, sql, params);
  std::lock_guard<std::mutex> lock(mutex_);
  // Once failed_ is set, nothing more is written. A statement seen before is skipped without
  // writing, and a new key is inserted even if the write below then fails.
  if (failed_ || !noted_.insert(std::move(key)).second) return;
  std::string line = FormatRecordedStatement({driver, std::string(sql), params});
  line += '\n';
  if (fd_ < 0) {
    std::error_code ec;
    // Folder creation errors are ignored here; if creation failed, the open below fails and that
    // failure is reported instead.
    CreateOwnerOnlyFolders(folder_, ec);
    fd_ = OpenOrCreateFile(file_, O_WRONLY | O_APPEND);
  }
  // One write per line: a process killed at any moment leaves whole lines behind, but
  // perhaps the last.
  if (fd_ >= 0 && WriteAll(fd_, line)) return;
  // Reached when the open or the write fails; the stderr message is printed only this once because
  // later calls return early.
  failed_ = true;
  std::fprintf(stderr, "zoras: statements are no longer recorded in %s: %s\n", file_.c_str(),
               std::strerror(errno));
}

// Returns the connection untouched when recording is off, so callers can wrap unconditionally.
std::unique_ptr<TDbConnection> RecordStatementsOf(std::unique_ptr<TDbConnection> connection) {
  TStatementRecorder* recorder = TStatementRecorder::ForProcess();
  if (recorder == nullptr) return connection;
  return RecordStatementsOf(std::move(connection), *recorder);
}

std::unique_ptr<TDbConnection> RecordStatementsOf(std::unique_ptr<TDbConnection> connection,
                                                  TStatementRecorder& recorder) {
  return std::make_unique<TRecordingConnection>(std::move(connection), recorder);
}

// Files are sorted by path, and try_emplace keeps the first line seen for each key. With
// statements-10.txt and statements-9.txt, the text order puts 10 first, so its parameter values
// win.
std::vector<TRecordedStatement> ReadRecordedStatements(const std::filesystem::path& folder) {
  std::error_code ec;
  // A missing folder, or a path that is not a directory, gives an empty result rather than an
  // error.
  if (!std::filesystem::is_directory(folder, ec)) return {};
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kFilePrefix) && name.ends_with(kFileSuffix)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::map<std::string, TRecordedStatement> statements;  // by StatementKey
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t line_number = 0;
    // Counts only complete lines, so line_number matches the file's own line numbers in the error.
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\n', start);
      if (end == std::string::npos) break;  // cut off by the end of its process
      ++line_number;
      const std::string_view line(text.data() + start, end - start);
      start = end + 1;
      std::optional<TRecordedStatement> statement = ParseRecordedStatement(line);
      if (!statement)
        throw EZoras(file.string() + ":" + std::to_string(line_number) +
                     ": not a recorded statement");
      std::string key = StatementKey(statement->driver, statement->sql, statement->params);
      statements.try_emplace(std::move(key), std::move(*statement));
    }
  }
  std::vector<TRecordedStatement> out;
  out.reserve(statements.size());
  for (auto& [key, statement] : statements) out.push_back(std::move(statement));
  // The map already orders entries by key. The stable sort regroups them by driver and SQL but
  // keeps that key order, by parameter names and kinds, among equal entries.
  std::stable_sort(out.begin(), out.end(),
                   [](const TRecordedStatement& a, const TRecordedStatement& b) {
                     return std::tie(a.driver, a.sql) < std::tie(b.driver, b.sql);
                   });
  return out;
}

}  // namespace zoras
