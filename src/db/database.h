// One open database connection behind a driver-neutral interface. Statements are written
// with named parameters (:NAME) in the SQL the business modules use (DB2 forms for
// sequences, DECODE, NVL, TO_DATE, CHAR() of a number, LEFT, LENGTH, LTRIM/RTRIM,
// CURRENT_DATE); each driver translates what its database lacks, in one place.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "packet/mem_table.h"
#include "packet/value.h"

namespace zoras {

// Named parameter values of one statement. A name is matched without regard to letter
// case; one name used several times in a statement takes its one value everywhere.
// The value's kind says how it is bound: text, integer, float, boolean, date (the date
// alone), time, date-time, decimal, or null.
class TSqlParams {
 public:
  TSqlParams() = default;
  TSqlParams(std::initializer_list<std::pair<std::string, TValue>> values);

  // Sets (or replaces) the value of a parameter.
  TSqlParams& Set(std::string_view name, TValue value);
  // The value of a parameter, or nullptr when it has none.
  const TValue* Find(std::string_view name) const;
  const std::vector<std::pair<std::string, TValue>>& Values() const { return values_; }

 private:
  std::vector<std::pair<std::string, TValue>> values_;
};

enum class TDriverKind { kSQLite, kPostgreSQL };

// Where a connection goes: an entry of the alias registry, or the default database.
struct TDatabaseTarget {
  std::string alias;  // the alias name; empty for the default database
  TDriverKind driver = TDriverKind::kSQLite;
  // SQLite: the database file's absolute path. PostgreSQL: a libpq connection string
  // without user and password.
  std::string database;
};

struct TDatabaseLogin {
  std::string user;
  std::string password;
};

// A failure reported by the database (or by the driver about it). what() is the
// database's message: internal detail, never shown to a caller as it is.
class EDatabaseError : public EInternalError {
 public:
  explicit EDatabaseError(const std::string& message) : EInternalError(message) {}
};

// A statement stopped before its end by the connection's bound (ecStatementTimeout) or by
// Cancel() (ecStatementCancelled). what() is our own text, fit for the caller; the work
// of the statement's transaction is lost.
class EStatementStopped : public EZoras {
 public:
  using EZoras::EZoras;
};

// What a caller's own query (QueryReadOnly) may do beyond reading: nothing. These say what
// it may not read, and how long and how large it may be.
struct TReadOnlyRules {
  // Tables the statement may not read at all (spelled as in the schema).
  std::vector<std::string> hidden_tables;
  // Columns it may not read, as {table, column}. PostgreSQL tells only the tables a plan
  // reads, so there the column's whole table is refused.
  std::vector<std::pair<std::string, std::string>> hidden_columns;
  // The statement's bound; the connection's own bound when that is shorter or this is 0.
  std::chrono::milliseconds time_bound{0};
  // The most bytes the result's rows may add to a data packet, counted as at least
  // kPacketRowBytes a row and kPacketCellBytes and the value's bytes a value that is not
  // null; 0 for no limit.
  size_t max_result_bytes = 0;
  // The longest text or blob the statement may make, in bytes, so that the engine refuses
  // to build a larger one rather than allocating it; 0 for the engine's own limit. SQLite
  // only: PostgreSQL has no such setting, and its time bound ends such a statement.
  size_t max_value_bytes = 0;
};

// What a result row adds to its data packet at the least: "<ROW/>", and ` N=""` around
// each value that is not null. Counted this way a result past a limit makes a packet past
// it whatever the column names and escapes add, and a result of many tiny rows counts for
// what it costs to hold, not for its few bytes of values.
inline constexpr size_t kPacketRowBytes = 6;
inline constexpr size_t kPacketCellBytes = 5;

// A caller's query refused by TReadOnlyRules before it ran (it writes, alters, holds
// several statements or reads hidden data) or stopped while reading a result too large.
// what() is our own text, fit for the caller.
class EQueryRefused : public EZoras {
 public:
  using EZoras::EZoras;
};

class TDbConnection {
 public:
  virtual ~TDbConnection() = default;

  // "SQLite" or "PostgreSQL".
  virtual std::string DriverName() const = 0;
  virtual TDriverKind Driver() const = 0;

  // Runs a statement that returns rows and reads all of them into an open table
  // positioned on its first row. Column names are spelled as the statement (or, for
  // columns it does not name, the column's table in the schema) spells them, whatever the
  // driver; column types map to packet types (VARCHAR(n)/CHAR(n) string WIDTH n, SMALLINT
  // i2, INTEGER i4, BIGINT i8, DOUBLE PRECISION/FLOAT r8, DECIMAL(p,s) fixed, DATE date,
  // TIMESTAMP dateTime, TIME time, TEXT memo); COUNT and SUM of integers are i8, MIN and
  // MAX of a column the column's type. A text parameter compared with a date column must
  // be ISO (TypeDateParameters). Throws EDatabaseError.
  virtual TMemTable Query(std::string_view sql, const TSqlParams& params = {}) = 0;

  // Runs a caller's own statement as Query does, without parameters, under `rules`: one
  // statement, read-only, in a read-only transaction of its own (a savepoint inside an
  // open one) that is rolled back afterwards, so it changes nothing, not even settings.
  // Throws EQueryRefused when the statement writes, alters, attaches, changes settings,
  // holds several statements or reads hidden data (none of it runs), when its result
  // grows past the limit (reading stops there) or when it would make a value past the
  // value limit; EStatementStopped past the bound; EDatabaseError when the database finds
  // the text wrong.
  virtual TMemTable QueryReadOnly(std::string_view sql, const TReadOnlyRules& rules) = 0;

  // Runs a statement without a result set; returns the number of rows it changed.
  // Throws EDatabaseError.
  virtual int64_t Execute(std::string_view sql, const TSqlParams& params = {}) = 0;

  // Runs a script of DDL statements separated by ';' at line ends (schema creation).
  virtual void ExecuteScript(std::string_view script) = 0;

  // Explicit transactions. Outside one, every statement commits on its own. Begin inside
  // a transaction and Commit outside one throw EDatabaseError; Rollback outside one does
  // nothing, for clean-up paths. On PostgreSQL a failed statement spoils the transaction:
  // Commit then rolls back and throws.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // False when the connection no longer works (the server went away, the socket
  // closed). Cheap enough to call each time a connection is lent or given back.
  virtual bool IsAlive() = 0;

  // Bounds every later statement to `bound`, including its wait for a lock; zero, the
  // default, sets none. A statement past the bound throws EStatementStopped
  // (ecStatementTimeout). A database that gives no answer at all for a moment longer (a
  // stopped server) also throws it and leaves the connection broken (IsAlive false).
  // Throws EDatabaseError when the database refuses the setting.
  virtual void SetStatementTimeout(std::chrono::milliseconds bound) = 0;

  // Called from another thread while one request uses the connection: stops what runs on
  // it, so that its transaction rolls back, and refuses every later statement but
  // Rollback with EStatementStopped (ecStatementCancelled), so nothing more is committed
  // on it. Returns within a few seconds, also when the database does not answer.
  virtual void Cancel() noexcept = 0;
};

// Opens a connection. Throws EDatabaseError with the database's message (or, for a
// missing SQLite file, a message naming the file and the command that creates it).
std::unique_ptr<TDbConnection> OpenDatabase(const TDatabaseTarget& target,
                                            const TDatabaseLogin& login);

// For `zorasctl schema` only: as OpenDatabase, but a missing SQLite file is created.
std::unique_ptr<TDbConnection> CreateDatabase(const TDatabaseTarget& target,
                                              const TDatabaseLogin& login);

// The functions and tables a database needs before the schema files run: on PostgreSQL
// DECODE (3 to 21 arguments), NVL, zoras_char (CHAR of a number) and the ICU collation
// zoras_sl (Slovenian order, which text columns get in the DDL; the SQLite driver
// registers its own on every connection); on SQLite the ZORAS_SEQUENCE table that holds
// the sequences. Run it with ExecuteScript before the schema; running it again does no
// harm.
std::string DialectSetupScript(TDriverKind driver);

// Reads the tables and columns of `ddl` (every CREATE TABLE and ALTER TABLE ... ADD in it):
// their spellings and declared types. PostgreSQL reports unquoted names in lower case; a
// result column that the statement does not spell takes the spelling of its own table's
// column (SpellColumn), else upper case. The declared types tell which parameters and
// literals a statement compares with dates (DateParameters, TranslateSql) and the types
// of aggregates. Replaces the process-wide schema; call at start, with the schema files'
// text, before connections run queries. Thread-safe.
void SetSchemaSpellings(std::string_view ddl);

}  // namespace zoras
