// What the select list of a statement says about its result columns: their spelling
// (PostgreSQL reports unquoted names in lower case) and, where an item alone fixes it,
// their type.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packet/value.h"

namespace zoras {

// What the first select list of a statement says about its result columns.
struct TSelectList {
  // The select list's words and quoted names, in order, for the spelling of columns.
  std::vector<std::string> words;
  // Every word of the statement, in order.
  std::vector<std::string> all_words;
  // One entry per item when no item is `*` or `x.*` (else empty): for an item that is a
  // text literal, a string field as wide as the literal; for CAST(... AS type), the field
  // of that type; for COUNT(...) and SUM of an integer column i8, for MIN and MAX of a
  // column the column's field (from the schema, SetSchemaSpellings); otherwise nullopt.
  std::vector<std::optional<TFieldDef>> item_fields;
};
TSelectList AnalyzeSelectList(std::string_view sql);

// The spelling of a result column that the database reported as `reported` (PostgreSQL:
// lower case): the first select-list word equal to it ignoring case; else, when the
// column comes from `table` (any letter case; empty when unknown) and the schema
// (SetSchemaSpellings) has that table, that table's spelling of the column; else the
// spelling of the first table the statement names whose schema has the column; else the
// first CREATE TABLE's spelling; else the first such word anywhere in the statement; else
// upper case.
std::string SpellColumn(std::string_view reported, const TSelectList& select,
                        std::string_view table = {});
// The first select-list word equal to `reported` ignoring case, if any.
std::optional<std::string> SpellFromSelectList(std::string_view reported,
                                               const TSelectList& select);

}  // namespace zoras
