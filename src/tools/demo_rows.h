// Rows of the demo data: the INSERT text of a table's columns, and a row inserted with
// every value bound. Table and column names are the demo's own constants, never input.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database.h"
#include "packet/value.h"

namespace zoras {

// A row: its columns with their values.
using TDemoRow = std::vector<std::pair<std::string_view, TValue>>;

// "INSERT INTO table (a, b) VALUES (:a, :b)".
std::string DemoInsertText(std::string_view table, const std::vector<std::string_view>& columns);

// Inserts `row` into `table`. Throws the database's error.
void InsertDemoRow(TDbConnection& db, std::string_view table, const TDemoRow& row);

// One INSERT text for many rows of a table, so the driver prepares it once; every value is
// bound.
class TDemoInsert {
 public:
  TDemoInsert(TDbConnection& db, std::string_view table, std::vector<std::string_view> columns)
      : db_(db), columns_(std::move(columns)), sql_(DemoInsertText(table, columns_)) {}

  // The values in the order of the columns. Throws the database's error.
  void Run(std::initializer_list<TValue> values);

 private:
  TDbConnection& db_;
  std::vector<std::string_view> columns_;
  std::string sql_;
};

}  // namespace zoras
