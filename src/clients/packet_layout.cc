/*
 * Implements TPacketLayout and the field helpers the person and contract modules share. A layout
 * keeps two parallel lists: each packet field's definition, and the index of the result column it
 * copies, or -1 for a field the module computes. Callers build a layout over a result's FieldDefs,
 * call NewTable once, call AppendRow for each source row, and then fill the computed fields
 * through SetFieldText or the field setters.
 */
#include "clients/packet_layout.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/utf8.h"

namespace zoras {
namespace {

// Returns the first column matching without regard to case; throws EZoras when none does.
int ColumnIndex(const std::vector<TFieldDef>& columns, std::string_view name) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (EqualsIgnoreCase(columns[i].name, name)) return static_cast<int>(i);
  }
  throw EZoras(Msg(msg::ecFieldNotFound, {name}));
}

}  // namespace

void TPacketLayout::AddColumn(const std::vector<TFieldDef>& columns, std::string_view name) {
  const int index = ColumnIndex(columns, name);
  // The definition is copied from the result, so the packet field keeps the column's type and
  // width.
  fields_.push_back(columns[index]);
  sources_.push_back(index);
}

void TPacketLayout::AddColumns(const std::vector<TFieldDef>& columns,
                               std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) AddColumn(columns, name);
}

void TPacketLayout::AddRemainingColumns(const std::vector<TFieldDef>& columns) {
  for (size_t i = 0; i < columns.size(); ++i) {
    bool held = false;
    // A linear search of sources_; a column already taken by AddColumn is not added twice.
    for (int s : sources_) held = held || s == static_cast<int>(i);
    if (held) continue;
    fields_.push_back(columns[i]);
    sources_.push_back(static_cast<int>(i));
  }
}

void TPacketLayout::AddText(std::string name, int width) {
  TFieldDef def;
  def.name = std::move(name);
  def.type = TFieldType::kString;
  def.width = width;
  fields_.push_back(std::move(def));
  // -1 tells AppendRow to leave this field null.
  sources_.push_back(-1);
}

void TPacketLayout::AddComputed(std::string name, TFieldType type) {
  TFieldDef def;
  def.name = std::move(name);
  def.type = type;
  fields_.push_back(std::move(def));
  sources_.push_back(-1);
}

TMemTable TPacketLayout::NewTable() const {
  TMemTable table;
  for (const TFieldDef& f : fields_) table.AddField(f);
  table.Open();
  return table;
}

void TPacketLayout::AppendRow(const TMemTable& source, TMemTable* target) const {
  target->Append();
  for (size_t i = 0; i < sources_.size(); ++i) {
    // fields_ and sources_ grow together, so position i is the same field in both lists.
    if (sources_[i] >= 0) target->SetValue(i, source.Value(sources_[i]));
  }
}

std::string FieldText(const TMemTable& row, std::string_view name) {
  const TFieldView field = row.FieldByName(name);
  return field.IsNull() ? std::string() : field.AsString();
}

int64_t FieldKey(const TMemTable& row, std::string_view name) {
  const TFieldView field = row.FieldByName(name);
  return field.IsNull() ? 0 : field.AsInteger();
}

void SetFieldText(TMemTable* row, std::string_view name, std::string_view text) {
  const TField field = row->FieldByName(name);
  // The text is cut at the field's width so that an over-long value never reaches the table.
  field.SetString(CutUtf8(text, static_cast<size_t>(field.Def().width)));
}

std::string UpperText(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The "sl" locale applies the Slovenian case rules to letters such as č.
  unicode.toUpper(icu::Locale("sl"));
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace zoras
