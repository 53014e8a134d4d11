// TFilter: the table component. It opens one table by name ordered by its index fields,
// which also form its key; key lookups restrict it to matching rows, and every posted
// insert or edit and every delete is written to the database at once.
//
// Open reads nothing: a key lookup reads only the rows of its key, and the whole table is
// read only when rows are needed without one. A lookup or an insert on a closed table
// opens it first, so a module need not open its tables before using them. Every written row is
// reported to the connection's row trail (dm.h).
//
// A lookup becomes a WHERE condition built column by column over the leading key
// columns ("=" when both ends are the same value, else ">=" and "<=", joined by " AND ").
// The values are bound as statement parameters rather than written into the text as
// literals in the regional forms: the same rows are found (a null key none, an empty
// text only the empty text), but a quote or a decimal comma in a value can no longer
// break the statement or change its meaning.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/query.h"
#include "packet/value.h"

namespace zoras {

class TFilter : public TSqlDataSet {
 public:
  enum class TState { kBrowse, kEdit, kInsert };
  // Whether a lookup locks the rows it finds.
  enum class TLock { kNone, kForUpdate };

  TFilter(TBODM* owner, std::string name, std::string table_name = {},
          std::string index_field_names = {});

  // Table and index names are this system's own texts (plain SQL names, checked at Open):
  // they are written into the statements.
  void SetTableName(std::string table_name);
  const std::string& TableName() const { return table_name_; }
  // The ';'-separated columns that order the table and form its key. Empty: the table's
  // primary key. Takes effect at the next Open.
  void SetIndexFieldNames(std::string names);
  const std::string& IndexFieldNames() const { return index_field_names_; }
  // The table's primary key columns as the database reports them (read once per table
  // and connection). Throws EZoras when unbound and what the database throws.
  const std::vector<std::string>& PrimaryKeyFields();
  // The key: the index field names, or else the primary key.
  std::vector<std::string> KeyFields();
  // The columns that name one row, in the activity trail and in UPDATE and DELETE: the
  // primary key, or the key when the table has none. Throws EZoras "<name>: table %s has
  // no key fields to identify a row" when there is neither.
  std::vector<std::string> RowIdentity();

  // Opens the table, every row ordered by the key and no restriction, without reading
  // it: the rows are read when first needed, unless a key lookup or Insert comes first.
  // FindByKey, SetKeyRange and Insert call it themselves on a closed table.
  // Throws EZoras "<name>: missing table name", "<name>: invalid SQL name '<x>'"; the
  // database's error comes with the reading.
  void Open() override;
  // Reads the rows [skip, skip + rows) of the whole table in key order. A table without
  // a key has no stable pages. Throws as Open and the database's error.
  void OpenPage(int64_t rows, int64_t skip) override;
  // Drops the rows; a pending edit or insert is cancelled.
  void Close() override;

  // Restricts the table (opened first when closed) to the rows whose leading key columns
  // equal `values` (one per column, fewer allowed; a null value matches no row, an empty
  // text only the empty text) and returns whether any row is left; only those rows are
  // read. With TLock::kForUpdate the rows found stay locked against other connections'
  // locks and writes until the connection's transaction ends, so a read, check and write
  // of them is not interleaved with another request's. Throws what Open throws, EZoras
  // "List index out of bounds (%d)" for more values than key columns, "SQLSetRange :
  // Unknown field type: ..." for a value on a memo or binary key column, a conversion
  // message for a value that does not fit its column, "<name>: rows can be locked only in
  // a transaction" for a lock outside one.
  bool FindByKey(const std::vector<TValue>& values, TLock lock = TLock::kNone);
  // Restricts the table (opened first when closed) to the rows whose key columns lie
  // between `start` and `end` (each over the leading key columns; a column without a value
  // on one side is open on that side); only those rows are read. Throws as FindByKey.
  void SetKeyRange(const std::vector<TValue>& start, const std::vector<TValue>& end,
                   TLock lock = TLock::kNone);

  // Editing the current row. Fields are set through FieldByName between Edit or Insert
  // and Post; moving the cursor posts first. Changes made in browse state stay in memory.
  // The database row is found by the table's primary key, or by the key when the table
  // has none.
  TState State() const { return state_; }
  // Starts editing the current row. Throws EZoras on a closed or empty table.
  void Edit();
  // Appends an empty row and starts inserting it, opening a closed table first. A table
  // whose rows were not read yet is not read for it: it then holds the new row alone.
  // Throws what Open throws.
  void Insert();
  // Saves the pending edit (UPDATE of the changed columns, WHERE the old values) or insert
  // (INSERT of the non-null columns) at once, then reports the row to the connection's
  // row trail ("+" or "^" in the activity trail). Throws EZoras "Dataset not in edit or
  // insert mode", "Record not found or changed by another user" when no row had the old
  // key, or the database's error (the edit then stays pending); and what the trail
  // throws (the row is then written: the caller's transaction undoes both).
  void Post();
  // Deletes the current row from the database, reports it to the row trail ("-") and
  // drops it from the table (a pending edit is cancelled first). Throws as Post.
  void Delete();
  // Drops a pending edit (the row's old values come back) or insert (the row goes).
  void Cancel();

 protected:
  void BeforeScroll() override;
  void ReadDeferred() override;

 private:
  struct TPage {
    int64_t rows;
    int64_t skip;
  };
  // SELECT * FROM table [WHERE condition] ORDER BY key [page clause] [lock clause].
  void Select(const std::string& condition, TSqlParams params,
              std::optional<TPage> page = std::nullopt, TLock lock = TLock::kNone);
  // Checks the table and key names that go into the statements.
  void CheckNames();
  // The table's columns as the database reports them (read once per connection).
  const std::vector<TFieldDef>& Columns();
  // What the connection knows of the table.
  TTableShape& Shape();
  // Tells the connection's row trail about the current row.
  void ReportWrite(TRowWrite write);
  // The WHERE condition of a restriction, its values bound into `params`.
  std::string KeyCondition(const std::vector<TValue>& start, const std::vector<TValue>& end,
                           TSqlParams* params);
  // The value a key column is compared with: `v` converted to the column's type.
  TValue KeyValue(const TFieldDef& column, const TValue& v) const;
  // "K1 = :K1 AND K2 IS NULL" for the identity values of `row`.
  std::string RowCondition(const std::vector<TValue>& row, TSqlParams* params);
  int ColumnIndex(const std::string& column) const;
  void CheckName(std::string_view name) const;

  std::string table_name_;
  std::string index_field_names_;

  TState state_ = TState::kBrowse;
  std::vector<TValue> old_row_;  // the row as it was before Edit
};

// An edit or insert of a TFilter's row that is written only when Post is asked for. A
// step that fails while the row is being filled leaves a half-filled row pending, which
// the table's next lookup or move would post; this guard cancels it when it ends unposted.
class TPendingRow {
 public:
  enum class TStart { kEdit, kInsert };

  // Starts editing `table`'s current row or inserting a new one (TFilter::Edit, Insert).
  // Throws as those do; nothing is then pending.
  TPendingRow(TFilter& table, TStart start);
  // Cancels the edit or insert unless it was posted. Never throws.
  ~TPendingRow();
  TPendingRow(const TPendingRow&) = delete;
  TPendingRow& operator=(const TPendingRow&) = delete;

  // The row being filled.
  TMemTable& Row() { return table_.DataSet(); }
  // Whether the row is a new one (else an edit of a stored row).
  bool Inserting() const { return table_.State() == TFilter::TState::kInsert; }
  // Writes the row (TFilter::Post). Throws as Post; the row then stays pending until the
  // guard ends.
  void Post();

 private:
  TFilter& table_;
  bool posted_ = false;
};

}  // namespace zoras
