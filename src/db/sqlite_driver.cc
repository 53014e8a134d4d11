#include "db/sqlite_driver.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>
#include <unordered_map>

#include "base/ascii.h"
#include "base/clock.h"
#include "base/messages.h"
#include "base/owner_only_files.h"
#include "base/utf8.h"
#include "db/dialect.h"
#include "db/sql_params.h"

namespace zoras {

const char kSqliteSequenceTableDdl[] =
    "CREATE TABLE IF NOT EXISTS ZORAS_SEQUENCE (\n"
    "  NAME VARCHAR(64) NOT NULL PRIMARY KEY,\n"
    "  VALUE BIGINT NOT NULL,\n"
    "  INCREMENT BIGINT NOT NULL DEFAULT 1\n"
    ");\n";

namespace {

using Clock = std::chrono::steady_clock;

// Without a statement bound, a busy database is waited for this long before a statement
// fails with "database is locked".
constexpr std::chrono::milliseconds kBusyTimeout{10'000};
// A running statement looks at its bound and at Cancel() every this many steps of
// SQLite's virtual machine (well under a millisecond).
constexpr int kProgressSteps = 1000;
// The sleeps between two tries of a busy database: from kFirstBusySleep, doubling up to
// kMaxBusySleep. A write transaction here holds the lock for some tens of microseconds, so
// a first sleep of a millisecond (SQLite's own) would make every wait for it that long.
constexpr std::chrono::microseconds kFirstBusySleep{50};
constexpr std::chrono::microseconds kMaxBusySleep{20'000};
// Statements built with literals would grow the cache without bound; past this size it
// starts again.
constexpr size_t kStatementCacheSize = 256;

// ---- Functions registered on every connection.

std::string_view ValueText(sqlite3_value* v) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return p == nullptr ? std::string_view() : std::string_view(p, sqlite3_value_bytes(v));
}

bool ParseNumber(std::string_view text, double* out) {
  if (text.empty()) return false;
  const std::string s(text);
  char* end = nullptr;
  *out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(*out);
}

// DECODE's comparison: null matches null (as in DB2 and Oracle), numbers compare by value
// (also against text that reads as a number), a date matches the same date written as a
// timestamp at midnight.
bool DecodeMatches(sqlite3_value* a, sqlite3_value* b) {
  const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
  if (ta == SQLITE_NULL || tb == SQLITE_NULL) return ta == tb;
  const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
  const bool nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
  if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER)
    return sqlite3_value_int64(a) == sqlite3_value_int64(b);
  if (na || nb) {
    double x = 0, y = 0;
    if (na) {
      x = sqlite3_value_double(a);
    } else if (!ParseNumber(ValueText(a), &x)) {
      return false;
    }
    if (nb) {
      y = sqlite3_value_double(b);
    } else if (!ParseNumber(ValueText(b), &y)) {
      return false;
    }
    return x == y;
  }
  const std::string_view x = ValueText(a), y = ValueText(b);
  if (x == y) return true;
  TDateTime dx, dy;
  return ParseIsoDateTime(x, &dx) && ParseIsoDateTime(y, &dy) && dx == dy;
}

void DecodeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 3) {
    sqlite3_result_error(ctx, "DECODE needs at least 3 arguments", -1);
    return;
  }
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    if (DecodeMatches(argv[0], argv[i])) {
      sqlite3_result_value(ctx, argv[i + 1]);
      return;
    }
  }
  if (i < argc) {
    sqlite3_result_value(ctx, argv[i]);  // the default
  } else {
    sqlite3_result_null(ctx);
  }
}

void NvlFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[0] : argv[1]);
}

void ToDateFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::string_view text = ValueText(argv[0]), pattern = ValueText(argv[1]);
  std::string out;
  if (!ToDateText(text, pattern, &out)) {
    const std::string message = "TO_DATE: '" + std::string(text) + "' does not match the format '" +
                                std::string(pattern) + "'";
    sqlite3_result_error(ctx, message.c_str(), -1);
    return;
  }
  sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// CHAR(x) as DB2 reads it: the text of a number (SQLite's own char() makes characters of
// code points, which no statement means).
void CharFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      sqlite3_result_null(ctx);
      return;
    case SQLITE_INTEGER: {
      const std::string s = std::to_string(sqlite3_value_int64(argv[0]));
      sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      return;
    }
    case SQLITE_FLOAT: {
      const std::string s = FloatText(sqlite3_value_double(argv[0]));
      sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      return;
    }
    default: {
      const std::string_view s = ValueText(argv[0]);
      sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
  }
}

// LEFT(text, n): the first n characters.
void LeftFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::string_view s = ValueText(argv[0]);
  int64_t n = sqlite3_value_int64(argv[1]);
  size_t end = 0;
  while (end < s.size() && n > 0) {
    ++end;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    --n;
  }
  sqlite3_result_text(ctx, s.data(), static_cast<int>(end), SQLITE_TRANSIENT);
}

// The server's local date; SQLite's CURRENT_DATE is the UTC date.
void CurrentDateFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  const std::string s = IsoDate(Now());
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// The Slovenian order of text columns (COLLATE zoras_sl): ICU's collator for sl_SI, as
// PostgreSQL's ICU collation of that locale orders them. Text that ICU finds equal is
// ordered by its bytes, as PostgreSQL does too, so that only byte-equal text is equal and
// keys and DISTINCT behave.
int SlovenianCompare(void* collator, int a_len, const void* a, int b_len, const void* b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r =
      ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a), a_len,
                       static_cast<const char*>(b), b_len, &status);
  if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  const int n = std::memcmp(a, b, static_cast<size_t>(std::min(a_len, b_len)));
  if (n != 0) return n;
  return a_len < b_len ? -1 : (a_len > b_len ? 1 : 0);
}

void CloseCollator(void* collator) { ucol_close(static_cast<UCollator*>(collator)); }

void RegisterSlovenianCollation(sqlite3* db) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("sl_SI", &status);
  if (U_FAILURE(status)) {
    ucol_close(collator);
    throw EDatabaseError(std::string("ICU has no Slovenian collation: ") + u_errorName(status));
  }
  // On failure SQLite does not call the destructor; the collator is closed here.
  if (sqlite3_create_collation_v2(db, "zoras_sl", SQLITE_UTF8, collator, SlovenianCompare,
                                  CloseCollator) != SQLITE_OK) {
    ucol_close(collator);
    throw EDatabaseError(sqlite3_errmsg(db));
  }
}

// ---- Reading results.

// The field of a column whose type comes from its values: integers i4 (i8 when one does
// not fit 32 bits), reals r8, text that is all ISO dates (timestamps) date (dateTime),
// other text a string as wide as its longest value; a column of nulls only is a string.
TFieldDef InferField(const std::vector<std::vector<TValue>>& rows, size_t col) {
  bool any_int = false, any_float = false, any_text = false, wide = false;
  bool all_dates = true, any_time = false;
  for (const auto& row : rows) {
    const TValue& v = row[col];
    switch (v.kind()) {
      case TValue::Kind::kInteger: {
        any_int = true;
        const int64_t i = v.AsInteger();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
          wide = true;
        break;
      }
      case TValue::Kind::kFloat:
        any_float = true;
        break;
      case TValue::Kind::kText: {
        any_text = true;
        if (all_dates) {
          TDateTime dt;
          bool has_time = false;
          if (ParseIsoDateTime(v.text(), &dt, &has_time) &&
              v.text().find('T') == std::string::npos) {
            any_time = any_time || has_time;
          } else {
            all_dates = false;
          }
        }
        break;
      }
      default:
        break;
    }
  }
  TFieldDef f;
  if (any_text) {
    if (all_dates && !any_int && !any_float) {
      f.type = any_time ? TFieldType::kDateTime : TFieldType::kDate;
      return f;
    }
    f.type = TFieldType::kString;
  } else if (any_float) {
    f.type = TFieldType::kR8;
  } else if (any_int) {
    f.type = wide ? TFieldType::kI8 : TFieldType::kI4;
  } else {
    f.type = TFieldType::kString;
  }
  return f;
}

std::string CellText(const TValue& raw) {
  switch (raw.kind()) {
    case TValue::Kind::kInteger:
      return std::to_string(raw.AsInteger());
    case TValue::Kind::kFloat:
      return FloatText(raw.AsFloat());
    default:
      return raw.text();
  }
}

// Converts a stored value (integer, real, text or null) to the column's kind.
TValue ConvertCell(const TFieldDef& f, TValue raw) {
  if (raw.IsNull()) return raw;
  switch (f.type) {
    case TFieldType::kString:
    case TFieldType::kMemo:
    case TFieldType::kBinary:
      if (raw.kind() == TValue::Kind::kText) return raw;
      return TValue::Text(CellText(raw));
    case TFieldType::kDate:
    case TFieldType::kDateTime: {
      TDateTime dt;
      if (raw.kind() != TValue::Kind::kText || !ParseIsoDateTime(raw.text(), &dt)) {
        throw EZoras(Msg(f.type == TFieldType::kDate ? msg::ecInvalidDate : msg::ecInvalidDateTime,
                         {CellText(raw)}));
      }
      return f.type == TFieldType::kDate ? TValue::Date(dt) : TValue::DateTime(dt);
    }
    case TFieldType::kTime: {
      TDateTime t;
      const std::string text = CellText(raw);
      if (!ParseIsoTime(text, &t) && !ParseIsoDateTime(text, &t))
        throw EZoras(Msg(msg::ecInvalidTime, {text}));
      return TValue::Time(t);
    }
    case TFieldType::kR8:
      if (raw.kind() == TValue::Kind::kText) {
        double d = 0;
        if (!ParseNumber(raw.text(), &d)) throw EZoras(Msg(msg::ecInvalidFloat, {raw.text()}));
        return TValue::Float(d);
      }
      return TValue::Float(raw.AsFloat());
    case TFieldType::kFixed:
      if (raw.kind() == TValue::Kind::kText) return TValue::Decimal(raw.text());
      return ConvertToField(f, raw);
    default:
      return ConvertToField(f, raw);
  }
}

class TSqliteConnection;

// A prepared statement of the cache, reset when the use ends.
struct TStatement {
  sqlite3_stmt* stmt = nullptr;
  std::vector<std::string> names;     // parameter N is names[N - 1]
  std::optional<TSelectList> select;  // read on the first query
  TDateParameters date_params;        // parameters that meet date columns
  std::string original;               // the statement as the caller wrote it
};

class TStatementUse {
 public:
  explicit TStatementUse(TStatement* s) : s_(s) {}
  ~TStatementUse() {
    sqlite3_reset(s_->stmt);
    sqlite3_clear_bindings(s_->stmt);
  }
  TStatementUse(const TStatementUse&) = delete;
  TStatementUse& operator=(const TStatementUse&) = delete;

 private:
  TStatement* s_;
};

class TSqliteConnection : public TDbConnection {
 public:
  TSqliteConnection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {
    sqlite3_busy_handler(db_, OnBusy, this);
    sqlite3_progress_handler(db_, kProgressSteps, OnProgress, this);
  }
  ~TSqliteConnection() override {
    ClearCache();
    for (sqlite3_stmt* st : control_) sqlite3_finalize(st);
    sqlite3_close_v2(db_);
  }

  std::string DriverName() const override { return "SQLite"; }
  TDriverKind Driver() const override { return TDriverKind::kSQLite; }

  TMemTable Query(std::string_view sql, const TSqlParams& params) override {
    StartStatement();
    if (auto next = MatchNextValQuery(sql)) return NextVal(*next);
    TStatement& st = Prepare(sql);
    TStatementUse use(&st);
    Bind(st, params);
    return ReadTable(st, 0);
  }

  // SQLite itself tells what the statement does: the authorizer sees every action and
  // every table and column read while it is prepared (through views and subqueries too,
  // as the real table's column), and sqlite3_stmt_readonly whether it writes. The
  // statement is prepared apart from the cache, so no other statement meets the rules.
  TMemTable QueryReadOnly(std::string_view sql, const TReadOnlyRules& rules) override {
    StartStatement();
    std::chrono::milliseconds bound = rules.time_bound;
    if (bound_.count() > 0 && (bound.count() <= 0 || bound_ < bound)) bound = bound_;
    const std::chrono::milliseconds own_bound = bound_;
    bound_ = bound;
    deadline_ = Clock::now() + (bound_.count() > 0 ? bound_ : kBusyTimeout);
    // SQLite's own limit on one text or blob: past it, randomblob(), zeroblob(), printf(),
    // replace() or group_concat() fail before they allocate, where the result limit would
    // only see a value once it had been made in full.
    // (SQLite lowers a value past its compiled maximum to that; a negative one leaves the
    // limit as it is.)
    const int value_limit = rules.max_value_bytes > 0
                                ? static_cast<int>(std::min<size_t>(
                                      rules.max_value_bytes, std::numeric_limits<int>::max()))
                                : -1;
    struct TRestore {
      TSqliteConnection* c;
      std::chrono::milliseconds bound;
      int length_limit;
      ~TRestore() {
        c->bound_ = bound;
        sqlite3_set_authorizer(c->db_, nullptr, nullptr);
        sqlite3_limit(c->db_, SQLITE_LIMIT_LENGTH, length_limit);
      }
    } restore{this, own_bound, sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, value_limit)};
    auto too_big = [&] {
      return value_limit > 0 && (sqlite3_errcode(db_) & 0xff) == SQLITE_TOOBIG;
    };
    const auto value_refusal = [&] {
      return EQueryRefused(Msg(msg::ecQueryValueTooLarge, {std::to_string(value_limit)}));
    };

    TAuthorization auth{&rules, {}};
    sqlite3_set_authorizer(db_, Authorize, &auth);
    TStatement st;
    try {
      st = PrepareNew(sql, true, true);
    } catch (const EDatabaseError&) {
      if (!auth.refusal.empty()) throw EQueryRefused(auth.refusal);
      if (too_big()) throw value_refusal();  // a literal past the limit
      throw;
    }
    struct TFinalize {
      sqlite3_stmt* stmt;
      ~TFinalize() { sqlite3_finalize(stmt); }
    } finalize{st.stmt};
    if (!auth.refusal.empty()) throw EQueryRefused(auth.refusal);
    if (sqlite3_stmt_readonly(st.stmt) == 0) throw EQueryRefused(Msg(msg::ecQueryNotReadOnly));
    try {
      return ReadTable(st, rules.max_result_bytes);
    } catch (const EDatabaseError&) {
      if (too_big()) throw value_refusal();
      throw;
    }
  }

 private:
  struct TAuthorization {
    const TReadOnlyRules* rules;
    std::string refusal;  // the first refusal's text
  };

  static bool SameName(const char* a, std::string_view b) {
    return a != nullptr && EqualsIgnoreCase(a, b);
  }

  // Allows reading and functions only; a read of a hidden table or column, or of SQLite's
  // own tables, is refused by name.
  static int Authorize(void* data, int action, const char* a, const char* b, const char*,
                       const char*) {
    auto* auth = static_cast<TAuthorization*>(data);
    auto refuse = [&](std::string text) {
      if (auth->refusal.empty()) auth->refusal = std::move(text);
      return SQLITE_DENY;
    };
    switch (action) {
      case SQLITE_SELECT:
      case SQLITE_FUNCTION:
      case SQLITE_RECURSIVE:
        return SQLITE_OK;
      case SQLITE_READ:
        // SQLite's own tables: the statistics keep samples of indexed values.
        if (a != nullptr && std::string_view(a).starts_with("sqlite_"))
          return refuse(Msg(msg::ecQueryHiddenData, {a}));
        for (const std::string& table : auth->rules->hidden_tables)
          if (SameName(a, table)) return refuse(Msg(msg::ecQueryHiddenData, {table}));
        for (const auto& [table, column] : auth->rules->hidden_columns)
          if (SameName(a, table) && SameName(b, column))
            return refuse(Msg(msg::ecQueryHiddenData, {table + "." + column}));
        return SQLITE_OK;
      default:
        return refuse(Msg(msg::ecQueryNotReadOnly));
    }
  }

  // Reads every row of a statement bound and ready into a table; past `max_bytes` of
  // values (0: no limit) reading stops with EQueryRefused.
  TMemTable ReadTable(TStatement& st, size_t max_bytes) {
    if (!st.select) st.select = AnalyzeSelectList(st.original);

    // The first step re-prepares a statement whose tables changed, so the columns are
    // read after it.
    int rc = sqlite3_step(st.stmt);
    const int columns = sqlite3_column_count(st.stmt);
    std::vector<std::vector<TValue>> rows;
    size_t bytes = 0;
    for (;; rc = sqlite3_step(st.stmt)) {
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail();
      std::vector<TValue>& row = rows.emplace_back();
      row.reserve(columns);
      bytes += kPacketRowBytes;
      for (int c = 0; c < columns; ++c) {
        row.push_back(ReadCell(st.stmt, c));
        // sqlite3_column_bytes of a number formats it as text, so it is asked only when
        // a limit is to be kept.
        if (max_bytes > 0 && sqlite3_column_type(st.stmt, c) != SQLITE_NULL)
          bytes += kPacketCellBytes + static_cast<size_t>(sqlite3_column_bytes(st.stmt, c));
      }
      if (max_bytes > 0 && bytes > max_bytes)
        throw EQueryRefused(Msg(msg::ecQueryResultTooLarge, {std::to_string(max_bytes)}));
    }
    std::vector<TFieldDef> fields(columns);
    for (int c = 0; c < columns; ++c) {
      TFieldDef& f = fields[c];
      const char* declared = sqlite3_column_decltype(st.stmt, c);
      const auto& items = st.select->item_fields;
      if (declared != nullptr && FieldFromDeclaredType(declared, &f)) {
        // a column of a table or view
      } else if (static_cast<size_t>(columns) == items.size() && items[c]) {
        f = *items[c];
      } else {
        f = InferField(rows, c);
      }
      // SQLite names a column reference after the table's column; the statement's
      // spelling comes first, as on PostgreSQL.
      const char* name = sqlite3_column_name(st.stmt, c);
      f.name = name != nullptr ? name : "";
      if (auto spelled = SpellFromSelectList(f.name, *st.select)) f.name = *spelled;
    }
    MakeColumnNamesUnique(&fields);
    for (int c = 0; c < columns; ++c) {
      TFieldDef& f = fields[c];
      const bool measure = f.type == TFieldType::kString && f.width == 0;
      int width = 1;
      for (auto& row : rows) {
        try {
          row[c] = ConvertCell(f, std::move(row[c]));
        } catch (const EZoras& e) {
          throw EDatabaseError(Msg(msg::ecColumnValue, {f.name, e.what()}));
        }
        if (measure && !row[c].IsNull()) width = std::max(width, Utf8Length(row[c].text()));
      }
      if (measure) f.width = width;
    }
    TMemTable table;
    for (auto& f : fields) table.AddField(std::move(f));
    table.Open();
    table.ReserveRows(rows.size());
    for (auto& row : rows) table.AppendRow(std::move(row));
    table.First();
    return table;
  }

 public:
  int64_t Execute(std::string_view sql, const TSqlParams& params) override {
    StartStatement();
    if (MatchNextValQuery(sql)) {
      Query(sql, params);
      return 0;
    }
    TStatement& st = Prepare(sql);
    TStatementUse use(&st);
    Bind(st, params);
    for (;;) {
      const int rc = sqlite3_step(st.stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail();
    }
    return sqlite3_changes64(db_);
  }

  void ExecuteScript(std::string_view script) override {
    StartStatement();
    const bool own = !InTransaction();
    if (own) Control(TControl::kBegin);
    try {
      for (const std::string& statement : SplitScript(script)) RunScriptStatement(statement);
      if (own) Control(TControl::kCommit);
      ClearCache();
    } catch (...) {
      if (own && InTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  void Begin() override {
    if (InTransaction()) throw EDatabaseError(Msg(msg::ecTransactionActive));
    // IMMEDIATE takes the write lock at once: two pooled connections that both read and
    // then write would otherwise deadlock on the lock upgrade.
    StartStatement();
    Control(TControl::kBegin);
  }
  void Commit() override {
    if (!InTransaction()) throw EDatabaseError(Msg(msg::ecNoTransaction));
    StartStatement();
    Control(TControl::kCommit);
  }
  void Rollback() override {
    // Also after Cancel(): undoing is what a cancelled request has left to do.
    deadline_ = Clock::now() + (bound_.count() > 0 ? bound_ : kBusyTimeout);
    if (InTransaction()) Control(TControl::kRollback);
  }
  bool InTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

  // A SQLite connection does not break while the process holds it; a cancelled one is
  // not lent again.
  bool IsAlive() override { return !cancelled_.load(); }

  void SetStatementTimeout(std::chrono::milliseconds bound) override {
    bound_ = std::max(bound, std::chrono::milliseconds(0));
  }

  void Cancel() noexcept override {
    cancelled_.store(true);
    // Safe from another thread while the connection is open; the pool keeps it open
    // while it is lent.
    sqlite3_interrupt(db_);
  }

 private:
  // Every statement but a rollback starts here: refused after Cancel(), else bounded
  // from now on.
  void StartStatement() {
    if (cancelled_.load()) throw EStatementStopped(Msg(msg::ecStatementCancelled));
    deadline_ = Clock::now() + (bound_.count() > 0 ? bound_ : kBusyTimeout);
  }

  bool Overdue() const { return bound_.count() > 0 && Clock::now() >= deadline_; }

  // A statement interrupted, or left waiting for the lock, by its bound or by Cancel()
  // fails with our text rather than SQLite's.
  void ThrowIfStopped() {
    const int rc = sqlite3_errcode(db_) & 0xff;
    if (rc != SQLITE_INTERRUPT && rc != SQLITE_BUSY) return;
    if (cancelled_.load()) throw EStatementStopped(Msg(msg::ecStatementCancelled));
    if (Overdue()) throw EStatementStopped(Msg(msg::ecStatementTimeout));
  }

  [[noreturn]] void Fail() {
    ThrowIfStopped();
    throw EDatabaseError(sqlite3_errmsg(db_));
  }

  // The statements that begin and end a transaction, prepared once per connection: each
  // call runs two of them, and preparing them each time showed in the profiles.
  enum class TControl { kBegin, kCommit, kRollback };
  void Control(TControl which) {
    static constexpr const char* kText[] = {"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
    sqlite3_stmt*& st = control_[static_cast<int>(which)];
    if (st == nullptr && sqlite3_prepare_v3(db_, kText[static_cast<int>(which)], -1,
                                            SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
      Fail();
    }
    const int rc = sqlite3_step(st);
    const std::string message = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
    sqlite3_reset(st);  // keeps the step's error code and text for the checks below
    if (rc == SQLITE_DONE) return;
    ThrowIfStopped();
    throw EDatabaseError(message);
  }

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      ThrowIfStopped();
      throw EDatabaseError(message);
    }
  }

  // The busy handler: waits for the lock in short sleeps until the statement's deadline.
  static int OnBusy(void* self, int tries) {
    const auto* c = static_cast<const TSqliteConnection*>(self);
    if (c->cancelled_.load() || Clock::now() >= c->deadline_) return 0;
    std::this_thread::sleep_for(
        std::min(kFirstBusySleep * (1 << std::min(tries, 10)), kMaxBusySleep));
    return 1;
  }

  // The progress handler: a non-zero answer interrupts the running statement.
  static int OnProgress(void* self) {
    const auto* c = static_cast<const TSqliteConnection*>(self);
    return c->cancelled_.load() || c->Overdue() ? 1 : 0;
  }

  void ClearCache() {
    for (auto& [sql, st] : cache_) sqlite3_finalize(st.stmt);
    cache_.clear();
  }

  // The prepared statement for `sql` (translated), from the cache or prepared now.
  TStatement& Prepare(std::string_view sql, bool translate = true) {
    const std::string key(sql);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    if (translate && UsesNextValFor(sql)) throw EDatabaseError(Msg(msg::ecNextValForm));
    if (cache_.size() >= kStatementCacheSize) ClearCache();
    return cache_.emplace(key, PrepareNew(sql, translate, false)).first->second;
  }

  // Prepares `sql` (translated); the caller owns the statement. Text past the first
  // statement throws EDatabaseError, or EQueryRefused for a caller's own query.
  TStatement PrepareNew(std::string_view sql, bool translate, bool callers) {
    const std::string key(sql);
    TPositionalSql positional = ToPositional(
        translate ? TranslateSql(sql, TDriverKind::kSQLite) : key, TPlaceholderStyle::kQuestion);
    TStatement st;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db_, positional.sql.c_str(), static_cast<int>(positional.sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &st.stmt, &tail) != SQLITE_OK) {
      Fail();
    }
    if (st.stmt == nullptr) throw EDatabaseError("The statement is empty");
    // SQLite would run the first statement and ignore the rest; PostgreSQL refuses such
    // text, and so does this driver.
    const std::string_view rest(tail, positional.sql.c_str() + positional.sql.size() - tail);
    for (const TSqlToken& t : LexSql(rest)) {
      if (IsSignificant(t) && t.text != ";") {
        sqlite3_finalize(st.stmt);
        if (callers) throw EQueryRefused(Msg(msg::ecQueryOneStatement));
        throw EDatabaseError(Msg(msg::ecMultipleStatements));
      }
    }
    st.names = std::move(positional.names);
    if (translate) st.date_params = DateParameters(sql);
    st.original = key;
    return st;
  }

  void Bind(TStatement& st, const TSqlParams& params) {
    std::vector<const TValue*> values = ResolveParams(st.names, params);
    std::vector<TValue> typed;
    TypeDateParameters(st.names, st.date_params, &values, &typed);
    for (size_t i = 0; i < values.size(); ++i) {
      const int n = static_cast<int>(i + 1);
      const TValue& v = *values[i];
      int rc = SQLITE_OK;
      auto text = [&](const std::string& s) {
        return sqlite3_bind_text(st.stmt, n, s.data(), static_cast<int>(s.size()),
                                 SQLITE_TRANSIENT);
      };
      switch (v.kind()) {
        case TValue::Kind::kNull:
          rc = sqlite3_bind_null(st.stmt, n);
          break;
        case TValue::Kind::kText:
          rc = sqlite3_bind_text(st.stmt, n, v.text().data(), static_cast<int>(v.text().size()),
                                 SQLITE_STATIC);
          break;
        case TValue::Kind::kInteger:
          rc = sqlite3_bind_int64(st.stmt, n, v.AsInteger());
          break;
        case TValue::Kind::kFloat:
          rc = sqlite3_bind_double(st.stmt, n, v.AsFloat());
          break;
        case TValue::Kind::kBoolean:
          rc = sqlite3_bind_int(st.stmt, n, v.AsBoolean() ? 1 : 0);
          break;
        case TValue::Kind::kDate:
          rc = text(IsoDate(v.AsDateTime()));
          break;
        case TValue::Kind::kTime:
          rc = text(IsoTime(v.AsDateTime()));
          break;
        case TValue::Kind::kDateTime:
          // The one text of each instant, so that dates and date-times compare as text.
          rc = text(SqliteDateTimeText(v.AsDateTime()));
          break;
        case TValue::Kind::kDecimal: {
          // Bound as a number so that it compares as one; SQLite keeps DECIMAL columns as
          // integers or reals anyway.
          if (v.text().find('.') == std::string::npos) {
            char* end = nullptr;
            errno = 0;
            const long long i = std::strtoll(v.text().c_str(), &end, 10);
            if (errno == 0 && *end == '\0') {
              rc = sqlite3_bind_int64(st.stmt, n, i);
              break;
            }
          }
          rc = sqlite3_bind_double(st.stmt, n, std::strtod(v.text().c_str(), nullptr));
          break;
        }
      }
      if (rc != SQLITE_OK) Fail();
    }
  }

  static TValue ReadCell(sqlite3_stmt* stmt, int c) {
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_INTEGER:
        return TValue::Integer(sqlite3_column_int64(stmt, c));
      case SQLITE_FLOAT:
        return TValue::Float(sqlite3_column_double(stmt, c));
      case SQLITE_NULL:
        return TValue();
      case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        return TValue::Text(std::string(p == nullptr ? "" : p, sqlite3_column_bytes(stmt, c)));
      }
      default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        return TValue::Text(std::string(p, sqlite3_column_bytes(stmt, c)));
      }
    }
  }

  // The next value, atomic across connections: the UPDATE takes the write lock, and
  // RETURNING gives the value it replaced.
  TMemTable NextVal(const TNextValQuery& q) {
    TMemTable table;
    table.AddField({q.column, TFieldType::kI8});
    table.Open();
    int64_t value = 0;
    {
      TStatement* st = nullptr;
      try {
        st = &Prepare(
            "UPDATE ZORAS_SEQUENCE SET VALUE = VALUE + INCREMENT WHERE NAME = :NAME "
            "RETURNING VALUE - INCREMENT",
            false);
      } catch (const EDatabaseError&) {
        throw EDatabaseError(Msg(msg::ecSequenceMissing, {q.sequence}));
      }
      TStatementUse use(st);
      const TSqlParams params{{"NAME", TValue::Text(q.sequence)}};  // bound without a copy
      Bind(*st, params);
      const int rc = sqlite3_step(st->stmt);
      if (rc == SQLITE_DONE) throw EDatabaseError(Msg(msg::ecSequenceMissing, {q.sequence}));
      if (rc != SQLITE_ROW) Fail();
      value = sqlite3_column_int64(st->stmt, 0);
      while (sqlite3_step(st->stmt) == SQLITE_ROW) {
      }
    }
    table.AppendRow({TValue::Integer(value)});
    table.First();
    return table;
  }

  // Statements of a script end at a ';' where sqlite3_complete says the statement is
  // whole (so trigger bodies stay together).
  static std::vector<std::string> SplitScript(std::string_view script) {
    std::vector<std::string> out;
    std::string current;
    bool significant = false;
    for (const TSqlToken& t : LexSql(script)) {
      current += t.text;
      if (IsSignificant(t) && t.text != ";") significant = true;
      if (t.kind == TSqlTokenKind::kPunct && t.text == ";" && sqlite3_complete(current.c_str())) {
        if (significant) out.push_back(std::move(current));
        current.clear();
        significant = false;
      }
    }
    if (significant) out.push_back(std::move(current));
    return out;
  }

  void RunScriptStatement(const std::string& statement) {
    if (auto seq = MatchSequenceDdl(statement)) {
      Exec(kSqliteSequenceTableDdl);
      if (seq->drop) {
        if (Execute("DELETE FROM ZORAS_SEQUENCE WHERE NAME = :NAME",
                    {{"NAME", TValue::Text(seq->name)}}) == 0)
          throw EDatabaseError(Msg(msg::ecSequenceMissing, {seq->name}));
        return;
      }
      if (!Query("SELECT NAME FROM ZORAS_SEQUENCE WHERE NAME = :NAME",
                 {{"NAME", TValue::Text(seq->name)}})
               .IsEmpty())
        throw EDatabaseError(Msg(msg::ecSequenceExists, {seq->name}));
      Execute("INSERT INTO ZORAS_SEQUENCE (NAME, VALUE, INCREMENT) VALUES (:NAME, :VALUE, :INC)",
              {{"NAME", TValue::Text(seq->name)},
               {"VALUE", TValue::Integer(seq->start)},
               {"INC", TValue::Integer(seq->increment)}});
      return;
    }
    Exec(TranslateSql(statement, TDriverKind::kSQLite).c_str());
    // DDL may change what cached statements see; SQLite re-prepares them itself.
  }

  sqlite3* db_;
  const std::string path_;
  // The statement bound, 0 for none, and the deadline of the statement running now.
  std::chrono::milliseconds bound_{0};
  Clock::time_point deadline_ = Clock::now() + kBusyTimeout;
  std::atomic<bool> cancelled_{false};
  std::unordered_map<std::string, TStatement> cache_;
  sqlite3_stmt* control_[3] = {};  // see Control
};

void RegisterFunctions(sqlite3* db) {
  struct TFunction {
    const char* name;
    int args;
    bool deterministic;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
  };
  static const TFunction functions[] = {
      {"decode", -1, true, DecodeFunction},  {"nvl", 2, true, NvlFunction},
      {"to_date", 2, true, ToDateFunction},  {"char", 1, true, CharFunction},
      {"zoras_left", 2, true, LeftFunction}, {"zoras_current_date", 0, false, CurrentDateFunction},
  };
  for (const TFunction& f : functions) {
    const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
      throw EDatabaseError(sqlite3_errmsg(db));
  }
  RegisterSlovenianCollation(db);
}

}  // namespace

std::unique_ptr<TDbConnection> OpenSqliteDatabase(const TDatabaseTarget& target, bool create) {
  const std::string& path = target.database;
  std::error_code ec;
  if (!create && !std::filesystem::exists(path, ec))
    throw EDatabaseError(Msg(msg::ecDatabaseFileMissing, {path}));
  // The database holds the users' password encodings and the clients' data. SQLite would
  // create it 0644 less the umask; made here first, empty (which SQLite reads as an empty
  // database), it is the owner's only, and so are the -wal and -shm files, which SQLite
  // gives the database file's mode.
  if (create && path != ":memory:" && !path.empty()) {
    const int fd = OpenOrCreateFile(path, O_RDWR);
    if (fd < 0) throw EDatabaseError(std::string(std::strerror(errno)) + ": " + path);
    ::close(fd);
  }
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    const std::string message =
        std::string(db != nullptr ? sqlite3_errmsg(db) : "out of memory") + ": " + path;
    sqlite3_close_v2(db);
    throw EDatabaseError(message);
  }
  auto conn = std::make_unique<TSqliteConnection>(db, path);
  // LIKE compares letter case as DB2 and PostgreSQL do; the program upper-cases where it
  // wants otherwise. A commit is on disk when it returns (synchronous=FULL syncs the WAL
  // at every commit): a client's order survives a power cut. Said here, not left to how
  // the library was built.
  const char* setup =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
      "PRAGMA case_sensitive_like=ON;";
  char* error = nullptr;
  if (sqlite3_exec(db, setup, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = (error != nullptr ? error : sqlite3_errmsg(db)) + (": " + path);
    sqlite3_free(error);
    throw EDatabaseError(message);
  }
  RegisterFunctions(db);
  return conn;
}

}  // namespace zoras
