/*
 * Binds a dataset to one database table and builds its SELECT, INSERT, UPDATE and DELETE
 * statements from the table name and key column names. Those names are spliced into the SQL text
 * and checked by IsSqlName, while values always travel as named parameters. Column definitions and
 * the primary key are cached per connection in the table's TTableShape. A row moves between the
 * browse, edit and insert states: Edit and Insert start a pending row, Post writes it, and Cancel
 * restores it from old_row_, the snapshot taken at Edit. TPendingRow cancels a row that was
 * started but never posted.
 */
#include "db/table.h"

#include "db/dialect.h"

#include <utility>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"

namespace zoras {
namespace {

// Empty parts give the empty string, which callers use as "no condition".
std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// Splits on ';' and trims spaces, dropping empty pieces: " a; b;;c " gives a, b, c. The <= test
// also examines the piece after the last ';'; an empty input runs once and yields nothing.
std::vector<std::string> SplitNames(std::string_view names) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    std::string_view name = names.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) out.emplace_back(name);
    start = end + 1;
  }
  return out;
}

// These names go into SQL unquoted, so only letters, digits, '_', '$' and '.' are allowed, and the
// first character may not be a digit. The dot lets "schema.table" through.
bool IsSqlName(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '$' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The name a key column type has in the "SQLSetRange" message.
std::string_view KeyTypeName(TFieldType type) {
  // Memo and Binary have their own spellings here; every other type uses FieldTypeName.
  switch (type) {
    case TFieldType::kMemo:
      return "Memo";
    case TFieldType::kBinary:
      return "Binary";
    default:
      return FieldTypeName(type);
  }
}

// What a lookup appends to lock the rows it reads. SQLite has no row locks: a
// transaction there takes the database's write lock at its start (BEGIN IMMEDIATE), so
// writers are already one after another.
constexpr std::string_view kSqlitePrimaryKey =
    "SELECT name FROM pragma_table_info(:TABLENAME) WHERE pk > 0 ORDER BY pk";
constexpr std::string_view kPostgresPrimaryKey =
    "SELECT kcu.column_name FROM information_schema.table_constraints tc "
    "JOIN information_schema.key_column_usage kcu ON kcu.constraint_name = tc.constraint_name "
    "AND kcu.table_schema = tc.table_schema AND kcu.table_name = tc.table_name "
    "WHERE tc.constraint_type = 'PRIMARY KEY' AND tc.table_name = :TABLENAME "
    "AND tc.table_schema = current_schema() ORDER BY kcu.ordinal_position";

// The column `name` of `columns` (letter case ignored). Throws EZoras "Field '%s' not
// found".
const TFieldDef& ColumnOf(const std::vector<TFieldDef>& columns, const std::string& name) {
  // Returns the first match, ignoring letter case.
  for (const TFieldDef& c : columns)
    if (EqualsIgnoreCase(c.name, name)) return c;
  throw EZoras(Msg(msg::ecFieldNotFound, {name}));
}

}  // namespace

TFilter::TFilter(TBODM* owner, std::string name, std::string table_name,
                 std::string index_field_names)
    : TSqlDataSet(owner, std::move(name)),
      table_name_(std::move(table_name)),
      index_field_names_(std::move(index_field_names)) {}

void TFilter::SetTableName(std::string table_name) { table_name_ = std::move(table_name); }

void TFilter::SetIndexFieldNames(std::string names) { index_field_names_ = std::move(names); }

void TFilter::CheckName(std::string_view name) const {
  if (!IsSqlName(name)) throw EZoras(Msg(msg::ecInvalidSqlName, {Name(), name}));
}

TTableShape& TFilter::Shape() {
  Db();  // the unbound component's error
  return Connection()->TableShape(table_name_);
}

// A table without a primary key caches an empty list, and primary_key_read stops that empty result
// from being queried again. The returned reference points into the connection's cached shape.
const std::vector<std::string>& TFilter::PrimaryKeyFields() {
  if (table_name_.empty()) throw EZoras(Msg(msg::ecNoTableName, {Name()}));
  CheckName(table_name_);
  TTableShape& shape = Shape();
  if (shape.primary_key_read) return shape.primary_key;
  TDbConnection& db = Db();
  TMemTable keys;
  if (db.Driver() == TDriverKind::kPostgreSQL) {
    // Unquoted names are folded to lower case by the server, so the catalogue has them so.
    keys = db.Query(kPostgresPrimaryKey, {{"TABLENAME", TValue::Text(AsciiLower(table_name_))}});
  } else {
    keys = db.Query(kSqlitePrimaryKey, {{"TABLENAME", TValue::Text(table_name_)}});
  }
  shape.primary_key.clear();
  for (keys.First(); !keys.Eof(); keys.Next())
    shape.primary_key.push_back(keys.Field(0).AsString());
  shape.primary_key_read = true;
  return shape.primary_key;
}

// Index field names, when set, take precedence over the primary key.
std::vector<std::string> TFilter::KeyFields() {
  std::vector<std::string> names = SplitNames(index_field_names_);
  if (!names.empty()) return names;
  return PrimaryKeyFields();
}

std::vector<std::string> TFilter::RowIdentity() {
  const std::vector<std::string>& primary = PrimaryKeyFields();
  // For row identity the order is reversed: the primary key is preferred, and the index fields are
  // used only when the table has none.
  std::vector<std::string> identity = primary.empty() ? KeyFields() : primary;
  if (identity.empty()) throw EZoras(Msg(msg::ecNoKeyFields, {Name(), table_name_}));
  return identity;
}

int TFilter::ColumnIndex(const std::string& column) const {
  // The dataset looks up the column by name and gives a negative index when it is absent.
  const int index = DataSet().FindField(column);
  if (index < 0) throw EZoras(Msg(msg::ecFieldNotFound, {column}));
  return index;
}

void TFilter::CheckNames() {
  if (table_name_.empty()) throw EZoras(Msg(msg::ecNoTableName, {Name()}));
  CheckName(table_name_);
  for (const std::string& key : SplitNames(index_field_names_)) CheckName(key);
}

// The first call for a table queries its structure, and later calls on the same connection return
// the cache.
const std::vector<TFieldDef>& TFilter::Columns() {
  CheckNames();
  TTableShape& shape = Shape();
  // No rows, only the columns and their types.
  if (shape.columns.empty())
    shape.columns = Db().Query("SELECT * FROM " + table_name_ + " WHERE 1 = 0").FieldDefs();
  return shape.columns;
}

void TFilter::Select(const std::string& condition, TSqlParams params, std::optional<TPage> page,
                     TLock lock) {
  CheckNames();
  // Ordering by the key makes pages and key ranges come back in key order.
  const std::vector<std::string> keys = KeyFields();
  for (const std::string& key : keys) CheckName(key);
  std::string sql = "SELECT * FROM " + table_name_;
  if (!condition.empty()) sql += " WHERE " + condition;
  if (!keys.empty()) sql += " ORDER BY " + Join(keys, ", ");
  // The paging clause is added before the lock clause, and it may add its own parameters to
  // params.
  if (page) sql = AppendPageClause(sql, page->rows, page->skip, &params);
  if (lock == TLock::kForUpdate) {
    if (!Db().InTransaction()) throw EZoras(Msg(msg::ecLockNeedsTransaction, {Name()}));
    sql += RowLockClause(Db().Driver());
  }
  TMemTable result = Db().Query(sql, params);
  // A pending edit is dropped only after the query has succeeded, so a failed select leaves the
  // row being edited.
  if (state_ != TState::kBrowse) Cancel();
  TTableShape& shape = Shape();
  if (shape.columns.empty()) shape.columns = result.FieldDefs();
  SetResult(std::move(result));
}

void TFilter::Open() {
  CheckNames();
  if (state_ != TState::kBrowse) Cancel();
  OpenDeferred();
}

void TFilter::ReadDeferred() { Select({}, {}); }

// Closing first makes the select below replace, not extend, whatever was loaded.
void TFilter::OpenPage(int64_t rows, int64_t skip) {
  if (state_ != TState::kBrowse) Cancel();
  TSqlDataSet::Close();
  Select({}, {}, TPage{rows, skip});
}

void TFilter::Close() {
  if (state_ != TState::kBrowse) Cancel();
  TSqlDataSet::Close();
}

// Converts a key bound to the column's type so that it compares as the column does.
TValue TFilter::KeyValue(const TFieldDef& column, const TValue& v) const {
  // A null key stays null and so finds no row, whatever the column's type.
  if (v.IsNull()) return v;
  if (column.type == TFieldType::kMemo || column.type == TFieldType::kBinary) {
    throw EZoras(
        Msg(msg::ecSQLSetRangeUnknownFieldType, {KeyTypeName(column.type), Name(), table_name_}));
  }
  return ConvertToField(column, v);
}

// Builds a condition for each key that has a bound, numbering parameters by key position. For keys
// A;B with start {1} and end {1,5} it gives "A = :KEY1 AND B <= :KEYTO2". With no bounds at all it
// returns an empty condition, and every row is selected.
std::string TFilter::KeyCondition(const std::vector<TValue>& start, const std::vector<TValue>& end,
                                  TSqlParams* params) {
  const std::vector<std::string> keys = KeyFields();
  // More bounds than key columns is an error reporting the key count.
  if (start.size() > keys.size() || end.size() > keys.size())
    throw EZoras(Msg(msg::ecListIndexError, {std::to_string(keys.size())}));
  std::vector<std::string> parts;
  for (size_t i = 0; i < keys.size(); ++i) {
    const bool has_start = i < start.size();
    const bool has_end = i < end.size();
    if (!has_start && !has_end) continue;
    CheckName(keys[i]);
    const TFieldDef& column = ColumnOf(Columns(), keys[i]);
    const std::string n = std::to_string(i + 1);
    const TValue s = has_start ? KeyValue(column, start[i]) : TValue();
    const TValue e = has_end ? KeyValue(column, end[i]) : TValue();
    // Equal bounds become a single equality, which an index can serve directly.
    if (has_start && has_end && s == e) {
      parts.push_back(keys[i] + " = :KEY" + n);
      params->Set("KEY" + n, s);
      continue;
    }
    std::string part;
    if (has_start) {
      part = keys[i] + " >= :KEYFROM" + n;
      params->Set("KEYFROM" + n, s);
    }
    if (has_end) {
      if (!part.empty()) part += " AND ";
      part += keys[i] + " <= :KEYTO" + n;
      params->Set("KEYTO" + n, e);
    }
    parts.push_back(std::move(part));
  }
  return Join(parts, " AND ");
}

// Passing the same values as both ends narrows each given key to equality; the result is whether
// any row matched.
bool TFilter::FindByKey(const std::vector<TValue>& values, TLock lock) {
  SetKeyRange(values, values, lock);
  return !IsEmpty();
}

void TFilter::SetKeyRange(const std::vector<TValue>& start, const std::vector<TValue>& end,
                          TLock lock) {
  if (!Active()) Open();
  // A pending edit or insert is posted before the loaded rows are replaced.
  BeforeScroll();
  TSqlParams params;
  const std::string condition = KeyCondition(start, end, &params);
  Select(condition, params, std::nullopt, lock);
}

// Finds a row by its identity values. A null becomes IS NULL because "= NULL" never matches.
std::string TFilter::RowCondition(const std::vector<TValue>& row, TSqlParams* params) {
  std::vector<std::string> parts;
  const std::vector<std::string> identity = RowIdentity();
  for (size_t i = 0; i < identity.size(); ++i) {
    CheckName(identity[i]);
    const TValue& v = row[static_cast<size_t>(ColumnIndex(identity[i]))];
    if (v.IsNull()) {
      parts.push_back(identity[i] + " IS NULL");
      continue;
    }
    const std::string p = "OLD" + std::to_string(i + 1);
    parts.push_back(identity[i] + " = :" + p);
    params->Set(p, v);
  }
  return Join(parts, " AND ");
}

void TFilter::BeforeScroll() {
  if (state_ != TState::kBrowse) Post();
}

// Calling Edit while already editing or inserting does nothing, so the first snapshot in old_row_
// is kept.
void TFilter::Edit() {
  if (state_ != TState::kBrowse) return;
  if (!Active()) throw EZoras(Msg(msg::ecDataSetClosed));
  if (IsEmpty()) throw EZoras(Msg(msg::ecDataSetEmpty));
  old_row_ = DataSet().StoredRow(DataSet().CurrentStoredRow());
  state_ = TState::kEdit;
}

void TFilter::Insert() {
  if (!Active()) Open();
  BeforeScroll();
  // Only the columns are needed to add a row: a large table is not read for it.
  if (!Loaded().Active()) {
    TMemTable empty;
    for (const TFieldDef& column : Columns()) empty.AddField(column);
    empty.Open();
    SetResult(std::move(empty));
  }
  DataSet().Append();
  old_row_.clear();
  state_ = TState::kInsert;
}

// Relies on Fields() listing one declaration per stored column, in row order. An insert writes
// only non-null columns, so database defaults fill the rest, and an update writes only columns
// that differ from old_row_.
void TFilter::Post() {
  if (state_ == TState::kBrowse) throw EZoras(Msg(msg::ecNotEditing));
  const std::vector<TValue>& row = DataSet().StoredRow(DataSet().CurrentStoredRow());
  const std::vector<TFieldDecl>& fields = Fields();
  TSqlParams params;
  std::vector<std::string> columns;
  for (size_t i = 0; i < row.size(); ++i) {
    if (fields[i].calculated) continue;
    const bool write = state_ == TState::kInsert ? !row[i].IsNull() : !(row[i] == old_row_[i]);
    if (!write) continue;
    CheckName(fields[i].name);
    const std::string p = "NEW" + std::to_string(columns.size() + 1);
    columns.push_back(fields[i].name);
    params.Set(p, row[i]);
  }
  if (state_ == TState::kInsert) {
    std::string sql = "INSERT INTO " + table_name_;
    // An insert with every value null still adds a row, using the table's defaults.
    if (columns.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::vector<std::string> values;
      for (size_t i = 0; i < columns.size(); ++i) values.push_back(":NEW" + std::to_string(i + 1));
      sql += " (" + Join(columns, ", ") + ") VALUES (" + Join(values, ", ") + ")";
    }
    Db().Execute(sql, params);
  } else if (!columns.empty()) {
    std::vector<std::string> sets;
    for (size_t i = 0; i < columns.size(); ++i)
      sets.push_back(columns[i] + " = :NEW" + std::to_string(i + 1));
    // The WHERE uses the values from when editing began, so a row whose key columns were edited is
    // still found by its old key.
    const std::string where = RowCondition(old_row_, &params);
    const std::string sql =
        "UPDATE " + table_name_ + " SET " + Join(sets, ", ") + " WHERE " + where;
    // No affected rows means the row no longer matches its old values, so the edit is rejected.
    if (Db().Execute(sql, params) == 0) throw EZoras(Msg(msg::ecRecordChanged));
  }
  // An edit that changed nothing is still a posted row, and reported as one.
  const TRowWrite write = state_ == TState::kInsert ? TRowWrite::kInsert : TRowWrite::kUpdate;
  // The state returns to browse only after the SQL has succeeded, so a failed Post leaves the row
  // pending for a retry or Cancel.
  state_ = TState::kBrowse;
  old_row_.clear();
  CalcCurrentRow();
  ReportWrite(write);
}

void TFilter::ReportWrite(TRowWrite write) {
  // Nothing is reported when the connection has no row trail.
  if (TRowTrail* trail = Connection()->RowTrail()) trail->RowWritten(*this, write);
}

void TFilter::Delete() {
  // An unsaved inserted row has no database row, so deleting it just discards it.
  if (state_ == TState::kInsert) {
    Cancel();
    return;
  }
  // Cancelling first restores the stored values, so the WHERE below matches the row as it is in
  // the database.
  if (state_ == TState::kEdit) Cancel();
  if (!Active()) throw EZoras(Msg(msg::ecDataSetClosed));
  if (IsEmpty()) throw EZoras(Msg(msg::ecDataSetEmpty));
  TSqlParams params;
  const std::string where =
      RowCondition(DataSet().StoredRow(DataSet().CurrentStoredRow()), &params);
  if (Db().Execute("DELETE FROM " + table_name_ + " WHERE " + where, params) == 0)
    throw EZoras(Msg(msg::ecRecordChanged));
  // The trail copies the row as it was, so it is reported before it leaves the table.
  ReportWrite(TRowWrite::kDelete);
  DataSet().Delete();
}

// Undoes an insert by removing the appended row and undoes an edit by writing back each value from
// old_row_; in browse it only clears the snapshot.
void TFilter::Cancel() {
  if (state_ == TState::kInsert) {
    DataSet().Delete();
  } else if (state_ == TState::kEdit) {
    for (size_t i = 0; i < old_row_.size(); ++i) DataSet().SetValue(i, old_row_[i]);
  }
  state_ = TState::kBrowse;
  old_row_.clear();
}

TPendingRow::TPendingRow(TFilter& table, TStart start) : table_(table) {
  if (start == TStart::kEdit) {
    table_.Edit();
  } else {
    table_.Insert();
  }
}

TPendingRow::~TPendingRow() {
  // Nothing is left to undo when the row was posted, or when the table already went back to browse
  // by other means.
  if (posted_ || table_.State() == TFilter::TState::kBrowse) return;
  try {
    table_.Cancel();
  } catch (...) {
    // Cancel only restores values held in memory; nothing is left to undo.
  }
}

void TPendingRow::Post() {
  // posted_ is set only after a successful Post, so a Post that throws still has its row cancelled
  // by the destructor.
  table_.Post();
  posted_ = true;
}

}  // namespace zoras
