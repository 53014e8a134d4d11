// Rows of the demo data: the INSERT text of a table's columns, and a row inserted with
// every value bound. Table and column names are the demo's own constants, never input.
#pragma once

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

}  // namespace zoras
