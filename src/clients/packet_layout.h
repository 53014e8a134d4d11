// The packets of the person and contract modules: fixed field lists in which columns of a
// result and fields the module computes alternate. A layout names each packet field's
// source, so one row of the result becomes one row of the packet whatever order the
// statement returned its columns in, and the packet is the same on every database.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "packet/mem_table.h"

namespace zoras {

class TPacketLayout {
 public:
  // Adds the result column `name` (letter case ignored) with its definition. Throws
  // EZoras "Field '%s' not found" when `columns` has no such column.
  void AddColumn(const std::vector<TFieldDef>& columns, std::string_view name);
  // Adds each of `names` as AddColumn does.
  void AddColumns(const std::vector<TFieldDef>& columns,
                  std::initializer_list<std::string_view> names);
  // Adds every column of `columns` that the layout does not hold yet, in their order.
  void AddRemainingColumns(const std::vector<TFieldDef>& columns);
  // Adds a computed field: a string of `width` characters, or a field of `type`.
  void AddText(std::string name, int width);
  void AddComputed(std::string name, TFieldType type);

  // An open table with the layout's fields and no rows.
  TMemTable NewTable() const;
  // Appends to `target` (made by NewTable) a row holding the columns of `source`'s
  // current row; the computed fields stay null.
  void AppendRow(const TMemTable& source, TMemTable* target) const;

 private:
  std::vector<TFieldDef> fields_;
  std::vector<int> sources_;  // the column's index in the result; -1 for a computed field
};

// The text of a field of the current row; empty for null.
std::string FieldText(const TMemTable& row, std::string_view name);
// The integer of a field of the current row (a key); 0 for null.
int64_t FieldKey(const TMemTable& row, std::string_view name);
// Stores `text` in the string field `name` of the current row, cut to the field's width.
void SetFieldText(TMemTable* row, std::string_view name, std::string_view text);
// `text` (UTF-8) in upper case by the Slovenian rules (č becomes Č).
std::string UpperText(std::string_view text);

}  // namespace zoras
