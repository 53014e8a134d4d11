/*
 * Builds named-parameter INSERT statements from a column list and runs them with one bound value
 * per column. TDemoInsert builds its text once, in its constructor, and binds a fresh parameter
 * set on each Run.
 */
#include "tools/demo_rows.h"

namespace zoras {

// Columns keep the order given. An empty list yields "INSERT INTO t () VALUES ()".
std::string DemoInsertText(std::string_view table, const std::vector<std::string_view>& columns) {
  std::string names, values;
  for (std::string_view column : columns) {
    if (!names.empty()) {
      names += ", ";
      values += ", ";
    }
    names += column;
    values += ":";
    values += column;
  }
  return "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + values + ")";
}

void InsertDemoRow(TDbConnection& db, std::string_view table, const TDemoRow& row) {
  std::vector<std::string_view> columns;
  TSqlParams params;
  for (const auto& [column, value] : row) {
    columns.push_back(column);
    params.Set(column, value);
  }
  db.Execute(DemoInsertText(table, columns), params);
}

void TDemoInsert::Run(std::initializer_list<TValue> values) {
  TSqlParams params;
  size_t i = 0;
  // at() throws std::out_of_range when more values than columns are given. Fewer values leave the
  // remaining parameters unset.
  for (const TValue& value : values) params.Set(columns_.at(i++), value);
  db_.Execute(sql_, params);
}

}  // namespace zoras
