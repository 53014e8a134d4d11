#include "db/postgres_driver.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/messages.h"
#include "base/regional.h"
#include "base/utf8.h"
#include "db/dialect.h"
#include "db/sql_params.h"

namespace zoras {
namespace {

// Type OIDs of pg_type (fixed since the first releases).
constexpr Oid kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23,
              kTextOid = 25, kOidOid = 26, kFloat4Oid = 700, kFloat8Oid = 701, kBpcharOid = 1042,
              kVarcharOid = 1043, kDateOid = 1082, kTimeOid = 1083, kTimestampOid = 1114,
              kTimestampTzOid = 1184, kTimeTzOid = 1266, kNumericOid = 1700;

constexpr size_t kStatementCacheSize = 256;

constexpr const char* kTableNamesSql =
    "SELECT oid, relname FROM pg_catalog.pg_class WHERE oid = ANY($1::oid[])";

// The nodes of a caller's statement's plan (EXPLAIN (VERBOSE, FORMAT JSON) of it, $1),
// the top one first: each node's type, the relation it reads with its schema, alias and
// number of columns, the node's own text without its output (conditions, keys: every
// column they use is named alias.column), and its output list, the entries separated by
// \x1f.
constexpr const char* kPlanNodesSql =
    "WITH RECURSIVE node(plan, top) AS ("
    " SELECT (CAST($1 AS jsonb) -> 0) -> 'Plan', true"
    " UNION ALL"
    " SELECT jsonb_array_elements(plan -> 'Plans'), false FROM node WHERE plan ? 'Plans')"
    " SELECT plan ->> 'Node Type', COALESCE(plan ->> 'Relation Name', ''),"
    " COALESCE(plan ->> 'Schema', ''), COALESCE(plan ->> 'Alias', ''),"
    " CASE WHEN plan ? 'Relation Name' THEN (SELECT COUNT(*) FROM pg_catalog.pg_attribute"
    "  WHERE attrelid = to_regclass(quote_ident(plan ->> 'Schema') || '.' ||"
    "   quote_ident(plan ->> 'Relation Name')) AND attnum > 0 AND NOT attisdropped)"
    "  ELSE 0 END,"
    " CAST(plan - 'Plans' - 'Output' AS text),"
    " array_to_string(ARRAY(SELECT jsonb_array_elements_text("
    "  COALESCE(plan -> 'Output', CAST('[]' AS jsonb)))), chr(31)),"
    " top"
    " FROM node";
// Functions that run a statement given as text, or read a whole table or the server's
// files, out of the plan's sight: refused by name (each a prefix of the names).
constexpr std::string_view kOpaqueFunctions[] = {
    "query_to_xml", "table_to_xml", "schema_to_xml", "database_to_xml",     "cursor_to_xml",
    "ts_stat",      "dblink",       "pg_read_file",  "pg_read_binary_file", "pg_ls_"};
// The memory each sort or hash of a caller's own query may take before it spills to disk
// (the server's default is 4 MB).
constexpr const char* kReadOnlyWorkMem = "SET LOCAL work_mem = '1MB'";
// SQLSTATE read_only_sql_transaction: a write refused in a read-only transaction.
constexpr std::string_view kReadOnlyTransaction = "25006";
// SQLSTATE syntax_error, which is also how a prepared statement refuses several commands.
constexpr std::string_view kSyntaxError = "42601";

using Clock = std::chrono::steady_clock;
// The server stops a statement past its bound itself (statement_timeout); only when its
// answer is this much later still is the server taken for stopped and the connection
// given up.
constexpr std::chrono::milliseconds kAnswerGrace{1000};
// After Cancel(), how long the running statement may take to end before its connection is
// given up, and how long Cancel() waits for the server to take the cancel request.
constexpr std::chrono::milliseconds kCancelGrace{2000};
// The wait for an answer looks at the clock and at Cancel() this often.
constexpr int kPollSliceMs = 100;
// Keepalives and a bound on unacknowledged data, so that a server host that vanishes
// shows as a broken connection rather than a silent one. Connection parameters of libpq;
// ignored on a unix socket.
constexpr const char* kKeepalivesIdle = "10";
constexpr const char* kKeepalivesInterval = "5";
constexpr const char* kKeepalivesCount = "3";
constexpr const char* kTcpUserTimeoutMs = "10000";
// SQLSTATE query_canceled: a statement stopped by statement_timeout or a cancel request.
constexpr std::string_view kQueryCanceled = "57014";
// Precision of a numeric column without a declared one (SUM of a DECIMAL column).
constexpr int kUnboundedNumericWidth = 32;

// Polymorphic DECODE for 3 to 21 arguments: the expression and the search values share
// one type, the results another (anycompatible, so that results written only as literals
// are text). NULL matches NULL, as in DB2 and Oracle.
std::string DecodeFunctions() {
  std::string out;
  for (int argc = 3; argc <= 21; ++argc) {
    std::string args = "anyelement";
    std::string body = "SELECT CASE";
    int i = 2;
    for (; i + 1 <= argc; i += 2) {
      args += ", anyelement, anycompatible";
      body +=
          " WHEN $1 IS NOT DISTINCT FROM $" + std::to_string(i) + " THEN $" + std::to_string(i + 1);
    }
    if (i == argc) {
      args += ", anycompatible";
      body += " ELSE $" + std::to_string(i);
    }
    body += " END";
    out += "CREATE OR REPLACE FUNCTION decode(" + args +
           ") RETURNS anycompatible LANGUAGE sql IMMUTABLE AS $$" + body + "$$;\n";
  }
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// True when `text` names `name` as a whole word (not inside a longer identifier, nor
// after a '.': a column of another relation).
bool NamesWord(std::string_view text, std::string_view name) {
  auto ident = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  };
  for (size_t p = text.find(name); p != std::string_view::npos; p = text.find(name, p + 1)) {
    const size_t end = p + name.size();
    if ((p == 0 || (!ident(text[p - 1]) && text[p - 1] != '.')) &&
        (end >= text.size() || !ident(text[end])))
      return true;
  }
  return false;
}

// `text` in lower case without quotes and backslashes, so that "U".gsl reads u.gsl.
std::string Plain(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '"' && c != '\\') out += c;
  return Lower(out);
}

// True when a word of `text` starts with `prefix`.
bool NamesWordStart(std::string_view text, std::string_view prefix) {
  for (size_t p = text.find(prefix); p != std::string_view::npos; p = text.find(prefix, p + 1)) {
    const char c = p == 0 ? ' ' : text[p - 1];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) return true;
  }
  return false;
}

// Whether several statements stand in `sql`: text after a ';'.
bool SeveralStatements(std::string_view sql) {
  bool ended = false;
  for (const TSqlToken& t : LexSql(sql)) {
    if (!IsSignificant(t)) continue;
    if (t.text == ";") {
      ended = true;
    } else if (ended) {
      return true;
    }
  }
  return false;
}

std::string Trimmed(const char* s) {
  std::string out = s != nullptr ? s : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

void IgnoreNotice(void*, const char*) {}

// Owns a PGresult.
class TResult {
 public:
  explicit TResult(PGresult* r = nullptr) : r_(r) {}
  ~TResult() { PQclear(r_); }
  TResult(TResult&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  TResult& operator=(TResult&& o) noexcept {
    std::swap(r_, o.r_);
    return *this;
  }
  PGresult* get() const { return r_; }
  ExecStatusType status() const { return PQresultStatus(r_); }
  bool ok() const {
    const ExecStatusType s = status();
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY;
  }
  std::string state() const {
    const char* s = r_ != nullptr ? PQresultErrorField(r_, PG_DIAG_SQLSTATE) : nullptr;
    return s != nullptr ? s : "";
  }

 private:
  PGresult* r_;
};

// The cells of one result.
class TResultCells {
 public:
  explicit TResultCells(const PGresult* r) : r_(r) {}
  size_t Rows() const { return static_cast<size_t>(PQntuples(r_)); }
  bool IsNull(size_t row, int c) const { return PQgetisnull(r_, static_cast<int>(row), c) != 0; }
  std::string_view Text(size_t row, int c) const {
    return {PQgetvalue(r_, static_cast<int>(row), c),
            static_cast<size_t>(PQgetlength(r_, static_cast<int>(row), c))};
  }

 private:
  const PGresult* r_;
};

// Rows read one at a time, kept as the text of their cells. A result of single-row mode
// costs some 2 kB whatever its row holds, so keeping those would make a result of many
// small rows take a hundred times its own bytes.
class TRowTexts {
 public:
  // Appends the row of a single-row result, with `columns` cells.
  void Append(const PGresult* r, int columns) {
    columns_ = columns;
    for (int c = 0; c < columns; ++c) {
      const bool null = PQgetisnull(r, 0, c) != 0;
      nulls_.push_back(null);
      if (!null) bytes_.append(PQgetvalue(r, 0, c), static_cast<size_t>(PQgetlength(r, 0, c)));
      ends_.push_back(bytes_.size());
    }
    ++rows_;
  }
  size_t Rows() const { return rows_; }
  bool IsNull(size_t row, int c) const { return nulls_[row * columns_ + c]; }
  std::string_view Text(size_t row, int c) const {
    const size_t i = row * columns_ + c;
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }

 private:
  size_t columns_ = 0;
  size_t rows_ = 0;
  std::string bytes_;         // every cell's text, one after the other
  std::vector<size_t> ends_;  // where each cell's text ends in bytes_
  std::vector<bool> nulls_;
};

// How parameters of each kind are typed when a statement is prepared.
struct TTyping {
  bool typed_text = false;       // text and null as text, not left to the server
  bool untyped_numbers = false;  // integers, floats and decimals left to the server
  bool operator==(const TTyping&) const = default;
};

Oid ParamOid(TValue::Kind kind, TTyping typing) {
  switch (kind) {
    case TValue::Kind::kNull:
    case TValue::Kind::kText:
      return typing.typed_text ? kTextOid : 0;
    case TValue::Kind::kInteger:
      return typing.untyped_numbers ? 0 : kInt8Oid;
    case TValue::Kind::kFloat:
      return typing.untyped_numbers ? 0 : kFloat8Oid;
    case TValue::Kind::kDecimal:
      return typing.untyped_numbers ? 0 : kNumericOid;
    case TValue::Kind::kBoolean:
      return kBoolOid;
    case TValue::Kind::kDate:
      return kDateOid;
    case TValue::Kind::kTime:
      return kTimeOid;
    case TValue::Kind::kDateTime:
      return kTimestampOid;
  }
  return 0;
}

std::string ParamText(const TValue& v) {
  switch (v.kind()) {
    case TValue::Kind::kInteger:
      return std::to_string(v.AsInteger());
    case TValue::Kind::kFloat:
      return FloatText(v.AsFloat());
    case TValue::Kind::kBoolean:
      return v.AsBoolean() ? "t" : "f";
    case TValue::Kind::kDate:
      return IsoDate(v.AsDateTime());
    case TValue::Kind::kTime:
      return IsoTime(v.AsDateTime());
    case TValue::Kind::kDateTime:
      return IsoDateTime(v.AsDateTime());
    default:
      return v.text();
  }
}

// A statement parsed once per connection: its PostgreSQL text and what its select list
// says; prepared once per combination of parameter kinds.
struct TParsed {
  std::string sql;  // translated, with $N placeholders
  std::vector<std::string> names;
  TDateParameters date_params;  // parameters that meet date columns
  TSelectList select;
  std::unordered_map<std::string, std::string> prepared;  // kinds signature -> name
};

std::string UnHex(std::string_view s) {
  std::string out;
  if (s.size() < 2 || s[0] != '\\' || s[1] != 'x') return std::string(s);
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (size_t i = 2; i + 1 < s.size(); i += 2)
    out += static_cast<char>(nibble(s[i]) * 16 + nibble(s[i + 1]));
  return out;
}

// The column's field from its type OID and modifier; width 0 on a string means "as wide
// as the longest value".
TFieldDef FieldOf(Oid type, int mod, Oid table) {
  TFieldDef f;
  switch (type) {
    case kBoolOid:
      f.type = TFieldType::kBoolean;
      break;
    case kInt2Oid:
      f.type = TFieldType::kI2;
      break;
    case kInt4Oid:
      f.type = TFieldType::kI4;
      break;
    case kInt8Oid:
    case kOidOid:
      f.type = TFieldType::kI8;
      break;
    case kFloat4Oid:
    case kFloat8Oid:
      f.type = TFieldType::kR8;
      break;
    case kNumericOid:
      f.type = TFieldType::kFixed;
      if (mod >= 4) {
        f.width = ((mod - 4) >> 16) & 0xffff;
        f.decimals = (mod - 4) & 0xffff;
      } else {
        f.width = kUnboundedNumericWidth;
        f.decimals = -1;  // from the values
      }
      break;
    case kVarcharOid:
    case kBpcharOid:
      f.type = TFieldType::kString;
      f.width = mod >= 4 ? mod - 4 : 0;
      break;
    case kTextOid:
      // TEXT columns of tables are memos; text computed by the statement (literals,
      // functions) is an ordinary string, as on SQLite.
      f.type = table != InvalidOid ? TFieldType::kMemo : TFieldType::kString;
      break;
    case kDateOid:
      f.type = TFieldType::kDate;
      break;
    case kTimestampOid:
    case kTimestampTzOid:
      f.type = TFieldType::kDateTime;
      break;
    case kTimeOid:
    case kTimeTzOid:
      f.type = TFieldType::kTime;
      break;
    case kByteaOid:
      f.type = TFieldType::kBinary;
      break;
    default:
      f.type = TFieldType::kString;
      break;
  }
  return f;
}

// Cuts a time zone offset ("+02", "-05:30") off a timestamptz or timetz text.
std::string_view WithoutZone(std::string_view s) {
  const size_t p = s.find_last_of("+-");
  if (p != std::string_view::npos && p >= 8 && s[p - 1] != '-' && s.find(':', 0) < p)
    return s.substr(0, p);
  return s;
}

TValue ParseCell(std::string_view s, Oid type, const TFieldDef& f) {
  switch (f.type) {
    case TFieldType::kBoolean:
      return TValue::Boolean(s == "t");
    case TFieldType::kI2:
    case TFieldType::kI4:
    case TFieldType::kI8: {
      int64_t i = 0;
      if (!regional::TryParseInt(s, &i)) throw EZoras(Msg(msg::ecInvalidInteger, {s}));
      return TValue::Integer(i);
    }
    case TFieldType::kR8: {
      const std::string text(s);
      char* end = nullptr;
      const double d = std::strtod(text.c_str(), &end);
      if (*end != '\0' || !std::isfinite(d)) throw EZoras(Msg(msg::ecInvalidFloat, {s}));
      return TValue::Float(d);
    }
    case TFieldType::kFixed:
      return TValue::Decimal(s);
    case TFieldType::kDate:
    case TFieldType::kDateTime: {
      TDateTime dt;
      if (!ParseIsoDateTime(type == kTimestampTzOid ? WithoutZone(s) : s, &dt))
        throw EZoras(
            Msg(f.type == TFieldType::kDate ? msg::ecInvalidDate : msg::ecInvalidDateTime, {s}));
      return f.type == TFieldType::kDate ? TValue::Date(dt) : TValue::DateTime(dt);
    }
    case TFieldType::kTime: {
      TDateTime t;
      if (!ParseIsoTime(type == kTimeTzOid ? WithoutZone(s) : s, &t))
        throw EZoras(Msg(msg::ecInvalidTime, {s}));
      return TValue::Time(t);
    }
    case TFieldType::kBinary:
      return TValue::Text(UnHex(s));
    default:
      if (type == kBpcharOid) {
        // CHAR(n) comes back blank-padded; SQLite keeps the value as stored, so both
        // drivers give it without the padding.
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      }
      return TValue::Text(std::string(s));
  }
}

int DecimalsOf(std::string_view s) {
  const size_t p = s.find('.');
  return p == std::string_view::npos ? 0 : static_cast<int>(s.size() - p - 1);
}

class TPostgresConnection : public TDbConnection {
 public:
  explicit TPostgresConnection(PGconn* conn)
      : conn_(conn), cancel_(PQgetCancel(conn), PQfreeCancel) {}
  ~TPostgresConnection() override { PQfinish(conn_); }

  std::string DriverName() const override { return "PostgreSQL"; }
  TDriverKind Driver() const override { return TDriverKind::kPostgreSQL; }

  TMemTable Query(std::string_view sql, const TSqlParams& params) override {
    TParsed* parsed = nullptr;
    const TResult r = Run(sql, params, &parsed);
    return ToTable(r, TResultCells(r.get()), parsed->select);
  }

  // PostgreSQL itself tells what the statement does: a prepared statement holds one
  // command, a read-only transaction refuses every write (and rolled back, it keeps no
  // setting), and the plan names every relation read, through views and subqueries too,
  // with the columns each scan reads. The statement is prepared unnamed, apart from the
  // cache.
  TMemTable QueryReadOnly(std::string_view sql, const TReadOnlyRules& rules) override {
    std::chrono::milliseconds bound = rules.time_bound;
    if (bound_.count() > 0 && (bound.count() <= 0 || bound_ < bound)) bound = bound_;
    const bool own = !InTransaction();
    Check(Exec(own ? "BEGIN READ ONLY" : "SAVEPOINT zoras_read_only"));
    struct TUndo {
      TPostgresConnection* c;
      bool own;
      std::chrono::milliseconds bound;
      ~TUndo() {
        c->bound_ = bound;
        try {
          if (own) {
            c->Exec("ROLLBACK", true);
          } else {
            c->Exec("ROLLBACK TO SAVEPOINT zoras_read_only", true);
            c->Exec("RELEASE SAVEPOINT zoras_read_only", true);
          }
        } catch (...) {
          // A connection given up stays broken; the pool drops it.
        }
      }
    } undo{this, own, bound_};
    if (!own) Check(Exec("SET LOCAL transaction_read_only = on"));
    // A number of ours, not caller text.
    Check(Exec("SET LOCAL statement_timeout = " + std::to_string(bound.count())));
    // Each sort and hash of the statement spills to disk past this, so that a caller's
    // query with many of them does not take the database server's memory from the others.
    Check(Exec(kReadOnlyWorkMem));
    bound_ = bound;

    const std::string text =
        ToPositional(TranslateSql(sql, TDriverKind::kPostgreSQL), TPlaceholderStyle::kDollar).sql;
    const TResult prepared =
        Await([&] { return PQsendPrepare(conn_, "", text.c_str(), 0, nullptr); });
    if (!prepared.ok() && prepared.state() == kSyntaxError && SeveralStatements(text))
      throw EQueryRefused(Msg(msg::ecQueryOneStatement));
    Check(prepared);
    const TResult described = Await([&] { return PQsendDescribePrepared(conn_, ""); });
    Check(described);
    // A command without a result (DDL, SET, a write) is no query.
    if (PQnfields(described.get()) == 0) throw EQueryRefused(Msg(msg::ecQueryNotReadOnly));
    CheckPlan(text, rules);

    TRowTexts rows;
    const TResult head = RunRows(text, rules.max_result_bytes, &rows);
    return ToTable(head, rows, AnalyzeSelectList(sql));
  }

 private:
  // Refuses a plan that writes or reads a hidden relation or column, or a system catalogue
  // (its statistics keep samples of column values). A column counts as read where a node
  // names it; a scan that hands on all its table's columns for convenience (a "physical"
  // output list, also repeated by a Hash or Sort above it) does not count, unless it is
  // the result itself, for the nodes above name what they use.
  void CheckPlan(const std::string& text, const TReadOnlyRules& rules) {
    const std::string explain = "EXPLAIN (VERBOSE, FORMAT JSON) " + text;
    const TResult plan = Await([&] {
      return PQsendQueryParams(conn_, explain.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    });
    Check(plan);
    if (PQntuples(plan.get()) != 1) throw EQueryRefused(Msg(msg::ecQueryNotReadOnly));
    const char* values[] = {PQgetvalue(plan.get(), 0, 0)};
    const TResult nodes = Await([&] {
      return PQsendQueryParams(conn_, kPlanNodesSql, 1, nullptr, values, nullptr, nullptr, 0);
    });
    Check(nodes);
    struct TScan {
      std::string table, alias;
      int64_t columns = 0;
    };
    std::vector<TScan> scans;  // of tables with hidden columns
    int relations = 0;
    const PGresult* n = nodes.get();
    for (int row = 0; row < PQntuples(n); ++row) {
      const std::string_view type = PQgetvalue(n, row, 0);
      const std::string relation = Lower(PQgetvalue(n, row, 1));
      const std::string schema = Lower(PQgetvalue(n, row, 2));
      if (type == "ModifyTable" || type == "LockRows")
        throw EQueryRefused(Msg(msg::ecQueryNotReadOnly));
      if (relation.empty()) continue;
      ++relations;
      if (schema == "pg_catalog" || schema == "pg_toast" || schema == "information_schema")
        throw EQueryRefused(Msg(msg::ecQueryHiddenData, {relation}));
      for (const std::string& table : rules.hidden_tables)
        if (relation == Lower(table)) throw EQueryRefused(Msg(msg::ecQueryHiddenData, {table}));
      for (const auto& [table, column] : rules.hidden_columns) {
        if (relation != Lower(table)) continue;
        int64_t columns = 0;
        regional::TryParseInt(PQgetvalue(n, row, 4), &columns);
        scans.push_back({table, Plain(PQgetvalue(n, row, 3)), columns});
        break;
      }
    }
    for (int row = 0; row < PQntuples(n); ++row) {
      const std::string node = Plain(PQgetvalue(n, row, 5)) + "\n" + Plain(PQgetvalue(n, row, 6));
      for (std::string_view function : kOpaqueFunctions)
        if (NamesWordStart(node, function))
          throw EQueryRefused(Msg(msg::ecQueryFunction, {function}));
    }
    if (scans.empty()) return;
    const bool single = relations == 1;
    // What each node names: its own text and, unless it is a physical list, its output.
    std::string named;
    for (int row = 0; row < PQntuples(n); ++row) {
      named += Plain(PQgetvalue(n, row, 5));
      named += '\n';
      std::vector<std::string> output;
      const std::string_view list = PQgetvalue(n, row, 6);
      for (size_t p = 0; p <= list.size() && !list.empty();) {
        const size_t end = std::min(list.find('\x1f', p), list.size());
        output.push_back(Plain(list.substr(p, end - p)));
        p = end + 1;
      }
      const bool top = std::string_view(PQgetvalue(n, row, 7)) == "t";
      bool physical = false;
      for (const TScan& scan : scans) {
        if (static_cast<int64_t>(output.size()) != scan.columns) continue;
        const std::string prefix = scan.alias + ".";
        physical = std::all_of(output.begin(), output.end(), [&](const std::string& entry) {
          const size_t name = entry.starts_with(prefix) ? prefix.size() : 0;
          return entry.find_first_of(" ().:,", name) == std::string::npos;
        });
        if (physical) break;
      }
      if (physical && !top) continue;
      for (const std::string& entry : output) named += entry + '\n';
    }
    for (const TScan& scan : scans) {
      for (const auto& [table, column] : rules.hidden_columns) {
        if (Lower(table) != Lower(scan.table)) continue;
        // A plan of one relation names its columns without the alias.
        if (NamesWord(named, scan.alias + "." + Lower(column)) ||
            (single && NamesWord(named, Lower(column))) ||
            named.find(scan.alias + ".*") != std::string::npos)
          throw EQueryRefused(Msg(msg::ecQueryHiddenData, {table + "." + column}));
      }
    }
  }

  // Runs `text` (one statement: the extended protocol takes no more) and reads its rows
  // one by one into `rows`, so that a result past `max_bytes` (0: no limit, counted as
  // TReadOnlyRules says) is stopped, not read. Returns the last result, which holds the
  // columns.
  TResult RunRows(const std::string& text, size_t max_bytes, TRowTexts* rows) {
    SendPendingBegin();
    {
      std::lock_guard<std::mutex> lock(send_mutex_);
      if (cancelled_.load()) throw EStatementStopped(Msg(msg::ecStatementCancelled));
      if (!PQsendQueryParams(conn_, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        Check(TResult());
      PQsetSingleRowMode(conn_);
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline =
        bound_.count() > 0 ? start + bound_ + kAnswerGrace : Clock::time_point::max();
    TResult head;
    TResult failed;
    size_t bytes = 0;
    bool too_large = false;
    for (;;) {
      while (PQisBusy(conn_))
        if (!WaitForInput(start, deadline)) Check(TResult());
      TResult r(PQgetResult(conn_));
      if (r.get() == nullptr) break;
      if (too_large) continue;
      if (r.status() == PGRES_SINGLE_TUPLE) {
        const int columns = PQnfields(r.get());
        bytes += kPacketRowBytes;
        for (int c = 0; c < columns; ++c)
          if (!PQgetisnull(r.get(), 0, c))
            bytes += kPacketCellBytes + static_cast<size_t>(PQgetlength(r.get(), 0, c));
        if (max_bytes > 0 && bytes > max_bytes) {
          // The server stops sending; what it sent is read and dropped.
          too_large = true;
          *rows = TRowTexts();
          char error[256];
          if (cancel_ != nullptr) PQcancel(cancel_.get(), error, sizeof error);
          continue;
        }
        rows->Append(r.get(), columns);
      } else if (r.status() == PGRES_TUPLES_OK) {
        head = std::move(r);
      } else if (failed.get() == nullptr) {
        failed = std::move(r);
      }
    }
    if (too_large)
      throw EQueryRefused(Msg(msg::ecQueryResultTooLarge, {std::to_string(max_bytes)}));
    if (failed.get() != nullptr) {
      if (failed.state() == kReadOnlyTransaction) throw EQueryRefused(Msg(msg::ecQueryNotReadOnly));
      Check(failed);
    }
    if (head.get() == nullptr) Check(TResult());
    return head;
  }

  // The table of a result: its columns from `r`, its rows from `cells` (TResultCells of
  // `r` itself, or TRowTexts read one at a time).
  template <class TCells>
  TMemTable ToTable(const TResult& r, const TCells& cells, const TSelectList& select) {
    const int columns = PQnfields(r.get());
    const auto& items = select.item_fields;

    LearnTableNames(r);
    std::vector<TFieldDef> fields(columns);
    for (int c = 0; c < columns; ++c) {
      const Oid type = PQftype(r.get(), c);
      const Oid table = PQftable(r.get(), c);
      fields[c] = FieldOf(type, PQfmod(r.get(), c), table);
      // SUM of a BIGINT column is numeric here; an aggregate's type is the same on every
      // driver (AnalyzeSelectList).
      if (type == kNumericOid && PQfmod(r.get(), c) < 0 &&
          static_cast<size_t>(columns) == items.size() && items[c] &&
          items[c]->type == TFieldType::kI8)
        fields[c] = *items[c];
      // A text literal is as wide as itself, also when no row comes back.
      if (fields[c].type == TFieldType::kString && fields[c].width == 0 &&
          static_cast<size_t>(columns) == items.size() && items[c] &&
          items[c]->type == TFieldType::kString)
        fields[c].width = items[c]->width;
      const auto table_name = table_names_.find(table);
      fields[c].name = SpellColumn(PQfname(r.get(), c), select,
                                   table_name != table_names_.end() ? table_name->second : "");
    }
    MakeColumnNamesUnique(&fields);

    const size_t rows = cells.Rows();
    std::vector<std::vector<TValue>> values(rows, std::vector<TValue>(columns));
    for (int c = 0; c < columns; ++c) {
      TFieldDef& f = fields[c];
      const Oid type = PQftype(r.get(), c);
      const bool measure = f.type == TFieldType::kString && f.width == 0;
      int width = 1, decimals = 0;
      for (size_t row = 0; row < rows; ++row) {
        if (cells.IsNull(row, c)) continue;
        const std::string_view text = cells.Text(row, c);
        try {
          values[row][c] = ParseCell(text, type, f);
        } catch (const EZoras& e) {
          throw EDatabaseError(Msg(msg::ecColumnValue, {f.name, e.what()}));
        }
        if (measure) width = std::max(width, Utf8Length(values[row][c].text()));
        if (f.decimals < 0) decimals = std::max(decimals, DecimalsOf(text));
      }
      if (measure) f.width = width;
      if (f.decimals < 0) f.decimals = decimals;
    }
    TMemTable table;
    for (auto& f : fields) table.AddField(std::move(f));
    table.Open();
    table.ReserveRows(values.size());
    for (auto& row : values) table.AppendRow(std::move(row));
    table.First();
    return table;
  }

 public:
  int64_t Execute(std::string_view sql, const TSqlParams& params) override {
    TParsed* parsed = nullptr;
    const TResult r = Run(sql, params, &parsed);
    int64_t n = 0;
    regional::TryParseInt(PQcmdTuples(r.get()), &n);
    return n;
  }

  void ExecuteScript(std::string_view script) override {
    const std::string sql = TranslateSql(script, TDriverKind::kPostgreSQL);
    // One simple query runs the whole script in one implicit transaction.
    Check(Exec(sql));
    // Changed tables may change the result types of prepared statements.
    ForgetPrepared();
  }

  // BEGIN is not sent on its own: it travels with the transaction's first statement (see
  // Await), which saves a round trip per transaction. A transaction that ran nothing
  // sends nothing.
  void Begin() override {
    if (InTransaction()) throw EDatabaseError(Msg(msg::ecTransactionActive));
    begin_pending_ = true;
  }
  void Commit() override {
    if (!InTransaction()) throw EDatabaseError(Msg(msg::ecNoTransaction));
    if (begin_pending_) {
      begin_pending_ = false;
      return;
    }
    const TResult r = Exec("COMMIT");
    Check(r);
    // COMMIT of a failed transaction rolls it back and says so only in its tag.
    if (std::string_view(PQcmdStatus(r.get())) == "ROLLBACK")
      throw EDatabaseError(Msg(msg::ecCommitRolledBack));
  }
  void Rollback() override {
    if (begin_pending_) {
      begin_pending_ = false;
      return;
    }
    if (InTransaction()) Check(Exec("ROLLBACK", /*after_cancel=*/true));
  }
  bool InTransaction() const override {
    if (begin_pending_) return true;
    const PGTransactionStatusType s = PQtransactionStatus(conn_);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
  }

  bool IsAlive() override {
    if (cancelled_.load() || PQstatus(conn_) != CONNECTION_OK) return false;
    // Reads what the server sent while the connection was idle; fails when the socket
    // closed.
    if (!PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK) return false;
    while (PGnotify* n = PQnotifies(conn_)) PQfreemem(n);
    pollfd p{PQsocket(conn_), POLLIN, 0};
    const bool pending = poll(&p, 1, 0) != 0;
    // An idle session only hears from the server when it is being closed (a terminated
    // backend sends its FATAL message, then EOF); a round trip settles it.
    if (pending || suspect_) {
      suspect_ = false;
      try {
        const TResult r = Exec("");
        return r.status() == PGRES_EMPTY_QUERY && PQstatus(conn_) == CONNECTION_OK;
      } catch (const EStatementStopped&) {
        return false;
      }
    }
    return true;
  }

  void SetStatementTimeout(std::chrono::milliseconds bound) override {
    bound = std::max(bound, std::chrono::milliseconds(0));
    // A number of ours, not caller text.
    Check(Exec("SET statement_timeout = " + std::to_string(bound.count())));
    bound_ = bound;
  }

  void Cancel() noexcept override {
    {
      std::lock_guard<std::mutex> lock(send_mutex_);
      if (!cancelled_.load()) cancelled_at_ = Clock::now();
      cancelled_.store(true);
    }
    if (cancel_ == nullptr) return;
    try {
      // PQcancel waits until the server has taken the request, which a stopped server
      // never does; the request runs on a thread of its own that is left behind then. It
      // shares the cancel object, so the connection may close meanwhile.
      auto done = std::make_shared<std::promise<void>>();
      std::future<void> taken = done->get_future();
      std::thread([cancel = cancel_, done] {
        char error[256];
        PQcancel(cancel.get(), error, sizeof error);
        done->set_value();
      }).detach();
      taken.wait_for(kCancelGrace);
    } catch (...) {
      // No thread: the wait for the answer gives the connection up after kCancelGrace.
    }
  }

 private:
  void Check(const TResult& r) {
    if (r.ok()) return;
    if (r.state() == kQueryCanceled)
      throw EStatementStopped(
          Msg(cancelled_.load() ? msg::ecStatementCancelled : msg::ecStatementTimeout));
    const char* primary =
        r.get() != nullptr ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (PQstatus(conn_) != CONNECTION_OK || r.get() == nullptr) suspect_ = true;
    throw EDatabaseError(primary != nullptr ? std::string(primary)
                                            : Trimmed(PQerrorMessage(conn_)));
  }

  // Reads the names of the tables whose columns `r` holds and that this connection has not
  // met yet, for the spelling of their columns.
  void LearnTableNames(const TResult& r) {
    std::string unknown;
    for (int c = 0; c < PQnfields(r.get()); ++c) {
      const Oid table = PQftable(r.get(), c);
      if (table == InvalidOid || table_names_.contains(table)) continue;
      table_names_[table];  // asked for once, even if the lookup finds nothing
      unknown += (unknown.empty() ? "{" : ",") + std::to_string(table);
    }
    if (unknown.empty()) return;
    unknown += "}";
    const char* values[] = {unknown.c_str()};
    // Through Await like every statement, so a database that stops answering cannot hold
    // the lookup beyond the statement bound.
    const TResult names = Await([&] {
      return PQsendQueryParams(conn_, kTableNamesSql, 1, nullptr, values, nullptr, nullptr, 0);
    });
    Check(names);
    for (int row = 0; row < PQntuples(names.get()); ++row) {
      int64_t oid = 0;
      if (regional::TryParseInt(PQgetvalue(names.get(), row, 0), &oid))
        table_names_[static_cast<Oid>(oid)] = PQgetvalue(names.get(), row, 1);
    }
  }

  void ForgetPrepared() {
    if (parsed_.empty()) return;
    const TResult r = Exec("DEALLOCATE ALL");
    // In a failed transaction the statements stay; they are forgotten on a later call.
    if (r.ok()) parsed_.clear();
  }

  TParsed& Parse(std::string_view sql) {
    const std::string key(sql);
    if (auto it = parsed_.find(key); it != parsed_.end()) return it->second;
    if (prepared_count_ >= kStatementCacheSize) {
      ForgetPrepared();
      if (parsed_.empty()) prepared_count_ = 0;
    }
    TPositionalSql positional =
        ToPositional(TranslateSql(sql, TDriverKind::kPostgreSQL), TPlaceholderStyle::kDollar);
    TParsed p;
    p.sql = std::move(positional.sql);
    p.names = std::move(positional.names);
    p.select = AnalyzeSelectList(sql);
    p.date_params = DateParameters(sql);
    return parsed_.emplace(key, std::move(p)).first->second;
  }

  // Prepares with the types `typing` gives; inside a transaction under a savepoint, so a
  // refused statement does not end the caller's transaction.
  TResult TryPrepare(const std::string& name, const TParsed& p,
                     const std::vector<const TValue*>& values, TTyping typing) {
    std::vector<Oid> oids;
    oids.reserve(values.size());
    for (const TValue* v : values) oids.push_back(ParamOid(v->kind(), typing));
    const bool savepoint = begin_pending_ || PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    if (savepoint) Check(Exec("SAVEPOINT zoras_prepare"));
    TResult r = Await([&] {
      return PQsendPrepare(conn_, name.c_str(), p.sql.c_str(), static_cast<int>(oids.size()),
                           oids.data());
    });
    if (savepoint) {
      if (!r.ok()) Check(Exec("ROLLBACK TO SAVEPOINT zoras_prepare"));
      Check(Exec("RELEASE SAVEPOINT zoras_prepare"));
    }
    return r;
  }

  const std::string& Prepare(TParsed& p, const std::vector<const TValue*>& values) {
    std::string signature;
    signature.reserve(values.size());
    for (const TValue* v : values)
      signature += static_cast<char>('a' + static_cast<int>(v->kind()));
    if (auto it = p.prepared.find(signature); it != p.prepared.end()) return it->second;

    const std::string name = "zoras_" + std::to_string(++statement_number_);
    TTyping typing;
    for (int attempt = 0;; ++attempt) {
      TResult r = TryPrepare(name, p, values, typing);
      if (r.ok()) break;
      // The server could not type a parameter alone (":X IS NULL"), or one parameter met
      // text columns of several types (VARCHAR and TEXT): type text as text. A typed
      // number met a text column ("KRTBNK = :ID"): let the server type numbers.
      TTyping next = typing;
      const std::string state = r.state();
      if (state == "42P18" || state == "42P08") next.typed_text = true;
      if (state == "42883" || state == "42804") next.untyped_numbers = true;
      if (next == typing || attempt == 2) Check(r);
      typing = next;
    }
    ++prepared_count_;
    return p.prepared.emplace(signature, name).first->second;
  }

  TResult Run(std::string_view sql, const TSqlParams& params, TParsed** parsed) {
    TParsed& p = Parse(sql);
    *parsed = &p;
    std::vector<const TValue*> values = ResolveParams(p.names, params);
    std::vector<TValue> typed;  // owns the values TypeDateParameters made
    TypeDateParameters(p.names, p.date_params, &values, &typed);
    const std::string& name = Prepare(p, values);
    std::vector<std::string> texts(values.size());
    std::vector<const char*> pointers(values.size(), nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
      if (values[i]->IsNull()) continue;
      texts[i] = ParamText(*values[i]);
      pointers[i] = texts[i].c_str();
    }
    TResult r = Await([&] {
      return PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(values.size()),
                                 pointers.data(), nullptr, nullptr, 0);
    });
    Check(r);
    return r;
  }

  // Sends one command with `send` (a PQsend* call) and waits for its answer without
  // blocking: at most the bound and kAnswerGrace, and not much past Cancel(). Returns the
  // first failed result of the command, else its last; null when it could not be sent or
  // the connection failed on the way. Throws EStatementStopped, the connection given up,
  // when no answer came in time. After Cancel() only a rollback (`after_cancel`) is sent.
  // A command of the extended protocol (every one but Exec's) goes out behind a pending
  // BEGIN in one pipeline, so the two cost one round trip; the result is the command's
  // as without the BEGIN (or the BEGIN's failure).
  template <typename Send>
  TResult Await(Send send, bool after_cancel = false) {
    bool with_begin = false;
    {
      // Cancel() marks the connection under the same lock, so no command is sent after it
      // returns that its cancel request could miss.
      std::lock_guard<std::mutex> lock(send_mutex_);
      if (cancelled_.load() && !after_cancel)
        throw EStatementStopped(Msg(msg::ecStatementCancelled));
      if (begin_pending_ && !after_cancel) {
        begin_pending_ = false;
        with_begin = true;
        if (!PQenterPipelineMode(conn_) ||
            !PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) ||
            !send() || !PQpipelineSync(conn_)) {
          // Half a pipeline cannot be taken back: the connection is given up.
          Abandon();
          return TResult();
        }
      } else if (!send()) {
        return TResult();
      }
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline =
        bound_.count() > 0 ? start + bound_ + kAnswerGrace : Clock::time_point::max();
    TResult last;
    int ends = 0;  // null results in a row: two mean nothing more is coming
    for (;;) {
      while (PQisBusy(conn_))
        if (!WaitForInput(start, deadline)) return TResult();
      PGresult* r = PQgetResult(conn_);
      if (r == nullptr) {
        // Without a pipeline one null ends the command; in one, a null ends each command
        // and the sync's result ends the whole.
        if (!with_begin || ++ends == 2) return last;
        continue;
      }
      ends = 0;
      if (with_begin && PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
        PQclear(r);
        PQexitPipelineMode(conn_);
        return last;
      }
      if (last.get() == nullptr || last.ok()) {
        last = TResult(r);
      } else {
        PQclear(r);
      }
    }
  }

  // A simple-protocol command (several statements allowed), after a pending BEGIN of its
  // own: a pipeline takes no simple query.
  TResult Exec(const std::string& sql, bool after_cancel = false) {
    if (!after_cancel) SendPendingBegin();
    return Await([&] { return PQsendQuery(conn_, sql.c_str()); }, after_cancel);
  }

  void SendPendingBegin() {
    if (!begin_pending_) return;
    begin_pending_ = false;
    Check(Await([&] { return PQsendQuery(conn_, "BEGIN"); }));
  }

  // Waits until the server sent something and reads it; false when the connection failed.
  // An answer overdue by `deadline`, or by kCancelGrace after Cancel(), gives up the
  // connection and throws EStatementStopped.
  bool WaitForInput(Clock::time_point start, Clock::time_point deadline) {
    for (;;) {
      pollfd p{PQsocket(conn_), POLLIN, 0};
      const int n = poll(&p, 1, kPollSliceMs);
      if (n > 0) return PQconsumeInput(conn_) != 0;
      if (n < 0 && errno != EINTR) return false;
      const Clock::time_point now = Clock::now();
      if (cancelled_.load()) {
        Clock::time_point cancelled_at;
        {
          std::lock_guard<std::mutex> lock(send_mutex_);
          cancelled_at = cancelled_at_;
        }
        if (now >= std::max(start, cancelled_at) + kCancelGrace) {
          Abandon();
          throw EStatementStopped(Msg(msg::ecStatementCancelled));
        }
      }
      if (now >= deadline) {
        Abandon();
        throw EStatementStopped(Msg(msg::ecStatementTimeout));
      }
    }
  }

  // Gives up a server that does not answer: our end of the socket is shut, so the
  // connection is broken from now on, and the server, once it runs again, finds the
  // session gone and rolls its transaction back.
  void Abandon() {
    ::shutdown(PQsocket(conn_), SHUT_RDWR);
    PQconsumeInput(conn_);  // reads the end: the connection is now CONNECTION_BAD
  }

  PGconn* conn_;
  // Made at connect: PQcancel needs no PGconn, so another thread may use it.
  std::shared_ptr<PGcancel> cancel_;
  // The statement bound; 0 for none.
  std::chrono::milliseconds bound_{0};
  // Orders sending against Cancel(); guards cancelled_at_.
  std::mutex send_mutex_;
  std::atomic<bool> cancelled_{false};
  Clock::time_point cancelled_at_;

  bool suspect_ = false;        // a command failed in a way that may mean the session is gone
  bool begin_pending_ = false;  // Begin() called, BEGIN not sent yet
  std::unordered_map<std::string, TParsed> parsed_;
  std::unordered_map<Oid, std::string> table_names_;  // of PQftable's OIDs; "" when unknown
  size_t prepared_count_ = 0;
  uint64_t statement_number_ = 0;
};

}  // namespace

std::string PostgresSetupScript() {
  // Text columns are declared COLLATE zoras_sl (TranslateSql): Slovenian order from ICU,
  // the same collator the SQLite driver registers. Deterministic (the default), so text
  // that ICU finds equal is ordered by its bytes and only byte-equal text is equal.
  // "binary" is byte order under the name SQLite gives it, for the indexes and ranges
  // that serve a LIKE prefix on both databases.
  return "CREATE COLLATION IF NOT EXISTS zoras_sl (provider = icu, locale = 'sl-SI');\n"
         "CREATE COLLATION IF NOT EXISTS \"binary\" (provider = libc, locale = 'C');\n"
         "CREATE OR REPLACE FUNCTION nvl(anycompatible, anycompatible) RETURNS anycompatible\n"
         "  LANGUAGE sql IMMUTABLE AS $$SELECT COALESCE($1, $2)$$;\n"
         "CREATE OR REPLACE FUNCTION zoras_char(anyelement) RETURNS text\n"
         "  LANGUAGE sql STABLE AS $$SELECT $1::text$$;\n" +
         DecodeFunctions();
}

std::unique_ptr<TDbConnection> OpenPostgresDatabase(const TDatabaseTarget& target,
                                                    const TDatabaseLogin& login) {
  // The target's connection string is expanded first; the login's keywords follow it and
  // take precedence. Nothing is pasted into a connection string.
  // The keepalives come first, so that the target's connection string may set its own.
  std::vector<const char*> keys = {"keepalives",       "keepalives_idle",  "keepalives_interval",
                                   "keepalives_count", "tcp_user_timeout", "dbname",
                                   "client_encoding",  "connect_timeout",  "application_name"};
  std::vector<const char*> values = {"1",
                                     kKeepalivesIdle,
                                     kKeepalivesInterval,
                                     kKeepalivesCount,
                                     kTcpUserTimeoutMs,
                                     target.database.c_str(),
                                     "UTF8",
                                     "10",
                                     "zoras"};
  if (!login.user.empty()) {
    keys.push_back("user");
    values.push_back(login.user.c_str());
  }
  if (!login.password.empty()) {
    keys.push_back("password");
    values.push_back(login.password.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), /*expand_dbname=*/1);
  if (conn == nullptr) throw EDatabaseError("out of memory");
  if (PQstatus(conn) != CONNECTION_OK) {
    const std::string message = Trimmed(PQerrorMessage(conn));
    PQfinish(conn);
    throw EDatabaseError(message);
  }
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  auto result = std::make_unique<TPostgresConnection>(conn);
  // Dates travel as ISO text both ways. No JIT compilation: the server's statements are
  // short, and compiling a plan that crosses the cost threshold (a day's price list over
  // a large table) took longer than running it.
  PGresult* r = PQexec(conn, "SET DateStyle TO ISO, YMD; SET jit = off");
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  if (!ok) throw EDatabaseError(Trimmed(PQerrorMessage(conn)));
  return result;
}

}  // namespace zoras
