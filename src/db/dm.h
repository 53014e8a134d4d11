// The connection module: one open database connection and the call context of the request
// that currently holds it. The pool lends connection modules to requests; the business
// data modules run their statements on them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace zoras {

class TDM;
class TFilter;

// The kinds of row write a table component reports.
enum class TRowWrite { kInsert, kUpdate, kDelete };

// Records the rows that table components write. The database layer knows no business
// tables: it reports every posted insert or edit and every delete here, and the
// recorder (the activity trail) decides what to keep. Shared by every connection
// module of the process, so it must not hold per-request state.
class TRowTrail {
 public:
  virtual ~TRowTrail() = default;
  // Called on the table's connection right after `table` wrote its current row (for a
  // delete: the row as it was, still current). A failure propagates to the write's
  // caller; inside the caller's transaction the row and its record then go together.
  virtual void RowWritten(TFilter& table, TRowWrite write) = 0;
};

// Installs the recorder every connection module made afterwards starts with (null: none).
// The security layer installs the activity trail during static initialisation, before
// any connection exists.
void SetDefaultRowTrail(TRowTrail* trail);
TRowTrail* DefaultRowTrail();

// What the table components learn about a table from the database. Kept for the life of
// the connection: a running server's schema does not change.
struct TTableShape {
  bool primary_key_read = false;
  std::vector<std::string> primary_key;  // the primary key's columns, in key order
  std::vector<TFieldDef> columns;        // every column with its type; empty until read
};

// Who is calling on a connection. Written by the session layer once the call's session is
// validated, read by the business data modules; cleared whenever the connection is taken
// from the pool or given back so nothing leaks from one request into the next.
struct TCallContext {
  std::string SfApp;      // "P" branch, "C" headquarters, "X" portal
  std::string Usr;        // the session's user name
  std::string SID;        // the session identifier ("-1" for portal calls)
  int SfOrg = 0;          // the user's organisational unit (branch)
  std::string SfDjvList;  // the activities the user may see: 'B','U'; empty = all

  void Clear() { *this = TCallContext(); }
};

// Opens one database connection. The pool and the tests pass their own; the server's is
// OpenZorConnection.
using TConnectionFactory = std::function<std::unique_ptr<TDbConnection>()>;

// Opens a connection the way every connection module does: the target is
// ResolveDatabaseTarget(alias), the login is read afresh from ZOR.INI. Throws EZoras
// "Manjka Database username." or "Manjka Database Password." when the trimmed value is
// empty (also for SQLite, which ignores them), and the driver's EDatabaseError unchanged.
std::unique_ptr<TDbConnection> OpenZorConnection(std::string_view alias);

class TDM {
 public:
  // Takes ownership of an open connection. `database_name` is the alias the connection
  // was opened under, empty for the default database.
  TDM(std::unique_ptr<TDbConnection> connection, std::string database_name);
  // Opens a connection with OpenZorConnection(alias) and names it after the alias when
  // the alias registry knows it; its statements are recorded when recording is on
  // (RecordStatementsOf). Throws as OpenZorConnection.
  static std::unique_ptr<TDM> Open(std::string_view alias);

  // Closes the connection.
  ~TDM();

  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  // The database connection (dbZor). Used by one thread at a time.
  TDbConnection& dbZor() { return *db_; }
  // The name statements bind to: the alias, or empty for the default database.
  const std::string& DatabaseName() const { return database_name_; }
  // The unique, generated name of this connection's own session (sZor).
  const std::string& SessionName() const { return session_name_; }
  // "SQLite" or "PostgreSQL".
  std::string DriverName() const { return db_->DriverName(); }

  TCallContext& CallContext() { return context_; }
  const TCallContext& CallContext() const { return context_; }
  void ClearCallContext() { context_.Clear(); }

  // The recorder of the rows written on this connection; DefaultRowTrail() at creation.
  // Null: writes are not recorded (a database without the trail's tables).
  TRowTrail* RowTrail() const { return row_trail_; }
  void SetRowTrail(TRowTrail* trail) { row_trail_ = trail; }

  // What is known so far of `table` (letter case ignored); empty the first time.
  TTableShape& TableShape(std::string_view table);

 private:
  std::unique_ptr<TDbConnection> db_;
  std::string database_name_;
  std::string session_name_;
  TCallContext context_;
  TRowTrail* row_trail_;
  std::map<std::string, TTableShape> shapes_;  // by upper-case table name
};

}  // namespace zoras
