/*
 * Keeps rows of values in memory with a single cursor that has begin and end flags, plus an
 * optional filter that hides rows from navigation and counts. TField and TFieldView hold only the
 * table and a column index, and read the cursor's row whenever they are used. A filter is parsed
 * by SetFilter but bound to the columns only while filtering is on. Rows can be appended only
 * between Open and Close.
 */
#include "packet/mem_table.h"

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"

namespace zoras {
namespace {

const TValue kNullValue{};

}  // namespace

// Reads through the table each time, so a view follows the cursor instead of keeping the row it
// was made on.
const TFieldDef& TFieldView::Def() const { return table_->FieldDef(index_); }
const TValue& TFieldView::Value() const { return table_->Value(index_); }

void TField::SetValue(const TValue& v) const {
  // The handle was made from a non-const table.
  const_cast<TMemTable*>(table_)->SetValue(index_, v);
}

void TMemTable::AddField(TFieldDef def) {
  // Names are compared without regard to letter case, so "Id" and "ID" clash.
  if (FindField(def.name) >= 0) throw EZoras(Msg(msg::ecDuplicateFieldName, {def.name}));
  fields_.push_back(std::move(def));
  // Existing rows get a null in the new column so every row keeps one value per field.
  for (auto& row : rows_) row.emplace_back();
  if (filtered_) filter_.Bind(fields_);
}

int TMemTable::FindField(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (EqualsIgnoreCase(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

TField TMemTable::FieldByName(std::string_view name) {
  const int i = FindField(name);
  if (i < 0) throw EZoras(Msg(msg::ecFieldNotFound, {name}));
  return TField(this, static_cast<size_t>(i));
}

TFieldView TMemTable::FieldByName(std::string_view name) const {
  const int i = FindField(name);
  if (i < 0) throw EZoras(Msg(msg::ecFieldNotFound, {name}));
  return TFieldView(this, static_cast<size_t>(i));
}

void TMemTable::Open() {
  active_ = true;
  First();
}

void TMemTable::Close() {
  // Only the rows go; the columns and the filter stay.
  rows_.clear();
  active_ = false;
  cursor_ = kNoRow;
  bof_ = eof_ = true;
}

bool TMemTable::Passes(size_t i) const { return !filtered_ || filter_.Matches(rows_[i]); }

size_t TMemTable::NextVisible(size_t from) const {
  for (size_t i = from; i < rows_.size(); ++i)
    if (Passes(i)) return i;
  return kNoRow;
}

size_t TMemTable::PrevVisible(size_t from) const {
  if (rows_.empty()) return kNoRow;
  if (from >= rows_.size()) from = rows_.size() - 1;
  // Counts down from `from` to 0 inclusive without letting the unsigned index wrap.
  for (size_t i = from + 1; i-- > 0;)
    if (Passes(i)) return i;
  return kNoRow;
}

void TMemTable::First() {
  cursor_ = NextVisible(0);
  bof_ = true;
  // bof_ is set even on an empty table, while eof_ shows whether any row is visible.
  eof_ = cursor_ == kNoRow;
}

void TMemTable::Last() {
  cursor_ = rows_.empty() ? kNoRow : PrevVisible(rows_.size() - 1);
  eof_ = true;
  bof_ = cursor_ == kNoRow;
}

void TMemTable::Next() {
  const size_t n = cursor_ == kNoRow ? kNoRow : NextVisible(cursor_ + 1);
  if (n == kNoRow) {
    // At the end the cursor stays on the last visible row and only the flag changes; Prior below
    // does the same at the start.
    eof_ = true;
    return;
  }
  cursor_ = n;
  bof_ = eof_ = false;
}

void TMemTable::Prior() {
  const size_t p = cursor_ == kNoRow || cursor_ == 0 ? kNoRow : PrevVisible(cursor_ - 1);
  if (p == kNoRow) {
    bof_ = true;
    return;
  }
  cursor_ = p;
  bof_ = eof_ = false;
}

void TMemTable::MoveBy(int64_t n) {
  if (cursor_ == kNoRow || n == 0) return;
  if (!filtered_) {
    // Unfiltered moves are arithmetic, so paging to a far page costs nothing.
    if (n > 0) {
      // Example: with 10 rows, cursor 7 and n=5, left is 2, so the cursor stops at 9 with eof_
      // set.
      const size_t left = rows_.size() - 1 - cursor_;
      if (static_cast<uint64_t>(n) > left) {
        cursor_ = rows_.size() - 1;
        eof_ = true;
        if (left > 0) bof_ = false;
        return;
      }
      cursor_ = cursor_ + static_cast<size_t>(n);
    } else {
      // Computes |n| without negating INT64_MIN directly: -(n+1) fits in int64_t, and the 1 is
      // added in unsigned arithmetic.
      const uint64_t back = static_cast<uint64_t>(-(n + 1)) + 1;
      if (back > cursor_) {
        if (cursor_ > 0) eof_ = false;
        cursor_ = 0;
        bof_ = true;
        return;
      }
      cursor_ = cursor_ - static_cast<size_t>(back);
    }
    bof_ = eof_ = false;
    return;
  }
  // Filtered moves step one visible row at a time until the count runs out or an end flag is hit.
  for (; n > 0 && !eof_; --n) Next();
  for (; n < 0 && !bof_; ++n) Prior();
}

size_t TMemTable::RecNo() const {
  if (cursor_ == kNoRow) return 0;
  if (!filtered_) return cursor_ + 1;
  size_t n = 0;
  for (size_t i = 0; i <= cursor_; ++i)
    if (Passes(i)) ++n;
  // The cursor can rest on a row the filter hides (for example after SetValue). It then counts as
  // the visible rows before it, and as 1 when there are none.
  return n == 0 ? 1 : n;
}

size_t TMemTable::RecordCount() const {
  if (!filtered_) return rows_.size();
  size_t n = 0;
  // Each filtered count evaluates the filter on every row.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (Passes(i)) ++n;
  return n;
}

bool TMemTable::IsEmpty() const { return NextVisible(0) == kNoRow; }

void TMemTable::Append() {
  if (!active_) throw EZoras(Msg(msg::ecDataSetClosed));
  // The new row holds a null for each field, and the cursor moves to it even when the filter would
  // hide it.
  rows_.emplace_back(fields_.size());
  cursor_ = rows_.size() - 1;
  bof_ = eof_ = false;
}

void TMemTable::AppendRow(std::vector<TValue> values) {
  if (!active_) throw EZoras(Msg(msg::ecDataSetClosed));
  if (values.size() != fields_.size()) {
    ThrowInternalError("row of " + std::to_string(values.size()) + " values for " +
                       std::to_string(fields_.size()) + " fields");
  }
  for (size_t i = 0; i < values.size(); ++i) {
    TValue& v = values[i];
    // Non-null values are converted to the storage kind of their column; values that already match
    // are kept as they are.
    if (!v.IsNull() && v.kind() != StorageKind(fields_[i].type)) v = ConvertToField(fields_[i], v);
  }
  rows_.push_back(std::move(values));
  cursor_ = rows_.size() - 1;
  bof_ = eof_ = false;
}

void TMemTable::CheckCurrentRow() const {
  if (!active_) throw EZoras(Msg(msg::ecDataSetClosed));
  if (cursor_ == kNoRow) throw EZoras(Msg(msg::ecDataSetEmpty));
}

void TMemTable::Delete() {
  CheckCurrentRow();
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(cursor_));
  // After the erase, cursor_ indexes the row that followed the deleted one, so the search starts
  // there.
  const size_t n = NextVisible(cursor_);
  if (n != kNoRow) {
    cursor_ = n;
    bof_ = eof_ = false;
    return;
  }
  const size_t p = cursor_ == 0 ? kNoRow : PrevVisible(cursor_ - 1);
  cursor_ = p;
  eof_ = true;
  bof_ = p == kNoRow;
}

const TValue& TMemTable::Value(size_t field) const {
  // With no current row, or an index out of range, the result refers to one shared null value.
  if (cursor_ == kNoRow || field >= fields_.size()) return kNullValue;
  return rows_[cursor_][field];
}

void TMemTable::SetValue(size_t field, const TValue& v) {
  CheckCurrentRow();
  if (field >= fields_.size()) {
    ThrowInternalError("field " + std::to_string(field) + " of " + std::to_string(fields_.size()));
  }
  rows_[cursor_][field] = ConvertToField(fields_[field], v);
}

void TMemTable::SetFilter(std::string_view text) {
  // A parse error or a failing bind throws before filter_ and filter_text_ change.
  TFilterExpr expr = TFilterExpr::Parse(text);
  if (filtered_) expr.Bind(fields_);
  filter_ = std::move(expr);
  filter_text_ = std::string(text);
  if (filtered_) First();
}

void TMemTable::SetFiltered(bool on) {
  if (on == filtered_) return;
  if (on) {
    // The filter is bound on a copy, so a field that is not found leaves the stored filter as it
    // was.
    TFilterExpr bound = filter_;
    bound.Bind(fields_);
    filter_ = std::move(bound);
    filtered_ = true;
    First();
    return;
  }
  filtered_ = false;
  // Turning filtering off keeps the cursor where it is; it only moves to the first row when there
  // was none.
  if (cursor_ == kNoRow) First();
}

}  // namespace zoras
