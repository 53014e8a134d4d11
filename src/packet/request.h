// Parameters of a request packet: the caller's fields in the first row of the loaded
// table, read as text or copied into a record being saved. Field names are matched
// ignoring ASCII letter case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"

#include "packet/mem_table.h"

namespace zoras {

// Reads a request packet (LoadPacket) and insists on an open table: a text that gives
// none (the empty text) fails with EZoras "INTERNAL ERROR !", a malformed one with the
// reader's message.
TMemTable LoadRequestPacket(std::string_view text);

// The text of field `name` in the request's current row; the empty text when the table
// is closed or has no rows (or the value is null). Throws EZoras "Field '%s' not found"
// when a request with rows has no such field.
std::string GetPacketParam(const TMemTable& request, std::string_view name);

// For each of `names` that `target` has: with `copy`, the target field of the current
// row takes the request's value converted to the target's type (null when that value is
// null or the empty text; left alone when the request has no such field); without
// `copy`, it is set to null. Throws EZoras when a value does not fit its target field or
// the target has no current row.
void CopyRequestFields(TMemTable& target, const TMemTable& request,
                       const std::vector<std::string>& names, bool copy);

// Copies, as CopyRequestFields with `copy` set, every request field that is not among
// `excluded` and that the target has.
void CopyRequestFieldsExcept(TMemTable& target, const TMemTable& request,
                             const std::vector<std::string>& excluded);

// CopyRequestFields for the one target field `target_field_name` (which must exist:
// EZoras "Field '%s' not found" otherwise) and the request field `name`.
void CopyRequestField(TMemTable& target, std::string_view target_field_name,
                      const TMemTable& request, std::string_view name, bool copy);

// Sets field `name` of `target`'s current row as CopyRequestField would copy a request's
// `value` into it: null for a null value or the empty text, else the value converted to
// the field's type. For modules that fill a row from a typed one. Throws EZoras "Field
// '%s' not found" for a field the target lacks and when the value does not fit.
void SetFieldValue(TMemTable& target, std::string_view name, const TValue& value);

// The named fields of a request packet's first row, read with strict conversions: parse
// the request first, then handle it. A field the operation reads must be present
// ("Field '%s' not found" otherwise); a request without rows reads as all fields empty.
//
//   const TRequest request = TRequest::Parse(call.Str("AXMLDPRequest"));
//   const std::optional<TDateTime> from = request.Date("DANOD");
//   const int64_t page = request.IntegerOr("PAGE", kFirstPage);  // the rules' default
class TRequest {
 public:
  // Reads a request packet; throws as LoadRequestPacket.
  static TRequest Parse(std::string_view packet);
  explicit TRequest(TMemTable table) : table_(std::move(table)) {}

  // True when the request has this field (whatever its value).
  bool Has(std::string_view name) const;
  // The field's text; "" for null or without rows.
  std::string Text(std::string_view name) const;
  // The field's text when the request has the field, else nullopt (for operations that
  // read a field only when it is sent).
  std::optional<std::string> OptionalText(std::string_view name) const;
  // The field as an integer; nullopt when empty or null. Throws EZoras "'%s' is not a
  // valid integer value" for any other text that is not a whole number.
  std::optional<int64_t> Integer(std::string_view name) const;
  // The field as an integer, or `fallback` when it is empty, null or not an integer: for
  // the fields whose rules name a default instead of an error.
  int64_t IntegerOr(std::string_view name, int64_t fallback) const;
  // The field as an amount (decimal comma or point); nullopt when empty or null. Throws
  // EZoras "'%s' is not a valid floating point value" otherwise.
  std::optional<double> Amount(std::string_view name) const;
  // The field as a date value: a date or date-time field as it is, a text as d.m.yyyy
  // (the regional form) or yyyy-mm-dd, optionally followed by a time; nullopt when empty
  // or null. Throws EZoras "'%s' is not a valid date" otherwise. Dates reach statements
  // only as such values, never as text.
  std::optional<TDateTime> Date(std::string_view name) const;

  // The field's value in the first row as sent (typed by the packet's field type); null
  // without rows. Throws EZoras "Field '%s' not found".
  TValue Value(std::string_view name) const;

  const TMemTable& Table() const { return table_; }

 private:
  TMemTable table_;
};

}  // namespace zoras
