/*
 * Reads a request packet into a table and gives access to its fields. Parameters come from the
 * table's current row, which is its first row, through TRequest or GetPacketParam. The copy
 * functions write request values into the current row of a target table, turning a null value or
 * the empty text into null. A text date is tried first as yyyy-mm-dd with an optional time, then
 * in the regional form.
 */
#include "packet/request.h"

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "packet/packet_reader.h"

namespace zoras {
namespace {

bool IsDateType(TFieldType type) {
  return type == TFieldType::kDate || type == TFieldType::kDateTime;
}

// yyyy-mm-dd, optionally followed by ' ' or 'T' and h:n[:s[.zzz]].
bool TryParseIsoDate(std::string_view text, TDateTime* out) {
  // The length and dash checks come first so that every fixed offset used below lies inside the
  // text.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  int64_t y = 0, m = 0, d = 0;
  if (!regional::TryParseInt(text.substr(0, 4), &y) ||
      !regional::TryParseInt(text.substr(5, 2), &m) ||
      !regional::TryParseInt(text.substr(8, 2), &d))
    return false;
  // Whatever TryParseInt accepts, each of these eight positions must hold a digit.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  const std::optional<TDateTime> date =
      TDateTime::TryEncodeDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  if (!date) return false;
  *out = *date;
  // Exactly ten characters gives the date at midnight.
  if (text.size() == 10) return true;
  if (text[10] != ' ' && text[10] != 'T') return false;
  TDateTime time;
  // The time starts after the separator, and its milliseconds are added to the date. For "…T10:30"
  // that adds 10×3,600,000 + 30×60,000 = 37,800,000 ms.
  if (!regional::TryParseTime(text.substr(11), &time)) return false;
  *out = out->AddMs(time.Ms());
  return true;
}

// Sets column `to` to `v`, or to null when `v` is null or the empty text.
void SetValueOrNull(TMemTable& target, size_t to, const TValue& v) {
  // A null value and the empty text both store null, so an empty parameter never reaches a typed
  // field as text.
  const bool empty = v.IsNull() || (v.kind() == TValue::Kind::kText && v.text().empty());
  target.SetValue(to, empty ? TValue() : v);
}

// Copies request column `from` (when the request has it) into target column `to`.
void CopyOne(TMemTable& target, size_t to, const TMemTable& request, int from, bool copy) {
  // With `copy` clear, the target is set to null even when the request lacks the field.
  if (!copy) {
    target.SetValue(to, TValue());
    return;
  }
  // With `copy` set and the request lacking the field, the target value stays as it was.
  if (from < 0) return;
  SetValueOrNull(target, to, request.Value(static_cast<size_t>(from)));
}

}  // namespace

TMemTable LoadRequestPacket(std::string_view text) {
  TMemTable request = LoadPacket(text);
  if (!request.Active()) ThrowInternalError("request packet holds no table");
  return request;
}

std::string GetPacketParam(const TMemTable& request, std::string_view name) {
  // The field is looked up only where a row can hold it, so that a request without rows
  // reads as all parameters empty.
  if (!request.Active() || request.IsEmpty()) return std::string();
  return request.FieldByName(name).AsString();
}

void CopyRequestFields(TMemTable& target, const TMemTable& request,
                       const std::vector<std::string>& names, bool copy) {
  for (const std::string& name : names) {
    // A name the target lacks is skipped silently, unlike CopyRequestField, where FieldByName
    // throws.
    const int to = target.FindField(name);
    if (to < 0) continue;
    CopyOne(target, static_cast<size_t>(to), request, request.FindField(name), copy);
  }
}

void CopyRequestFieldsExcept(TMemTable& target, const TMemTable& request,
                             const std::vector<std::string>& excluded) {
  for (size_t i = 0; i < request.FieldCount(); ++i) {
    const std::string& name = request.FieldDef(i).name;
    bool skip = false;
    // Exclusion ignores ASCII letter case, in line with how field names are matched.
    for (const std::string& x : excluded) skip = skip || EqualsIgnoreCase(x, name);
    if (skip) continue;
    const int to = target.FindField(name);
    if (to < 0) continue;
    CopyOne(target, static_cast<size_t>(to), request, static_cast<int>(i), true);
  }
}

void CopyRequestField(TMemTable& target, std::string_view target_field_name,
                      const TMemTable& request, std::string_view name, bool copy) {
  const size_t to = target.FieldByName(target_field_name).Index();
  CopyOne(target, to, request, request.FindField(name), copy);
}

void SetFieldValue(TMemTable& target, std::string_view name, const TValue& value) {
  SetValueOrNull(target, target.FieldByName(name).Index(), value);
}

TRequest TRequest::Parse(std::string_view packet) { return TRequest(LoadRequestPacket(packet)); }

bool TRequest::Has(std::string_view name) const {
  return table_.Active() && table_.FindField(name) >= 0;
}

TValue TRequest::Value(std::string_view name) const {
  // Without rows the lookup never happens, so a missing field is not reported and reads as null.
  if (!table_.Active() || table_.IsEmpty()) return TValue();
  return table_.FieldByName(name).Value();
}

std::string TRequest::Text(std::string_view name) const {
  const TValue v = Value(name);
  // Null reads as the empty text, which Integer and Amount then treat as absent.
  return v.IsNull() ? std::string() : v.AsString();
}

std::optional<std::string> TRequest::OptionalText(std::string_view name) const {
  // Has looks only at the fields, so a present field in a request without rows gives "" and not
  // nullopt.
  if (!Has(name)) return std::nullopt;
  return Text(name);
}

std::optional<int64_t> TRequest::Integer(std::string_view name) const {
  const std::string text(TrimBlanks(Text(name)));
  if (text.empty()) return std::nullopt;
  int64_t v = 0;
  // The error quotes the trimmed text.
  if (!regional::TryParseInt(text, &v)) throw EZoras(Msg(msg::ecInvalidInteger, {text}));
  return v;
}

int64_t TRequest::IntegerOr(std::string_view name, int64_t fallback) const {
  int64_t v = 0;
  // A malformed or empty value falls back without throwing, but a missing field still throws
  // through Value.
  return regional::TryParseInt(TrimBlanks(Text(name)), &v) ? v : fallback;
}

std::optional<double> TRequest::Amount(std::string_view name) const {
  std::string text(TrimBlanks(Text(name)));
  if (text.empty()) return std::nullopt;
  // Clients send either separator; a text with no comma may use the point.
  if (text.find(',') == std::string::npos)
    for (char& c : text)
      if (c == '.') c = regional::kDecimalSeparator;
  double v = 0;
  // The error quotes the field's original text, before trimming and separator changes.
  if (!regional::TryParseFloat(text, &v)) throw EZoras(Msg(msg::ecInvalidFloat, {Text(name)}));
  return v;
}

std::optional<TDateTime> TRequest::Date(std::string_view name) const {
  const TValue v = Value(name);
  if (v.IsNull()) return std::nullopt;
  // A field typed as a date is returned as stored, with no text parsing.
  if (IsDateType(table_.FieldByName(name).Type())) return v.AsDateTime();
  const std::string text(TrimBlanks(v.AsString()));
  if (text.empty()) return std::nullopt;
  TDateTime d;
  // Trying ISO first means a ten-character yyyy-mm-dd text never reaches the regional parser.
  if (TryParseIsoDate(text, &d) || regional::TryParseDateTime(text, &d)) return d;
  throw EZoras(Msg(msg::ecInvalidDate, {text}));
}

}  // namespace zoras
