/*
 * Builds small SQL fragments from text: a single-value SELECT run on a connection, a one-branch
 * CASE expression, a list of quoted one-character literals, and a checked ORDER BY list with its
 * text form. ParseOrderList validates an order string and gives its columns the spelling of a
 * known column list; OrderListText writes the checked items back as SQL.
 */
#include "db/sql_text.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"

namespace zoras {
namespace {

// The length of the UTF-8 sequence that `lead` starts; 1 for a stray byte, so malformed
// text still yields one literal per byte.
size_t Utf8Length(unsigned char lead) {
  // Lead bytes 0x80 to 0xC1 and 0xF5 and above count as single bytes.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

std::string SelectValue(std::string_view column, std::string_view table, std::string_view condition,
                        TDM& connection) {
  // All three parts are inserted as given, without quoting. The result is empty when the query
  // returns no rows or no fields.
  std::string sql = "select ";
  sql += column;
  sql += " from ";
  sql += table;
  sql += " ";
  if (!condition.empty()) {
    sql += "\nWhere ";
    sql += condition;
  }
  const TMemTable result = connection.dbZor().Query(sql);
  if (result.IsEmpty() || result.FieldCount() == 0) return {};
  return result.Field(0).AsString();
}

std::string CaseExpr(std::string_view operand, std::string_view value, std::string_view result,
                     std::string_view else_result, std::string_view condition) {
  std::string out = "CASE ";
  // A non-empty condition gives a searched CASE, and operand and value are then ignored. Example:
  // ("x", "1", "'a'", "'b'", "") gives "CASE x WHEN 1 THEN 'a' ELSE 'b' END".
  if (!condition.empty()) {
    out += "WHEN ";
    out += condition;
  } else {
    out += operand;
    out += " WHEN ";
    out += value;
  }
  out += " THEN ";
  out += result;
  out += " ELSE ";
  out += else_result;
  out += " END";
  return out;
}

std::string QuotedCharList(std::string_view text, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t n = Utf8Length(static_cast<unsigned char>(text[i]));
    // A sequence cut short at the end of the text falls back to a single byte.
    if (i + n > text.size()) n = 1;
    if (!out.empty()) out += separator;
    out += '\'';
    // Example: "a'é" with ", " gives "'a', '''', 'é'"; a quote is doubled inside its literal.
    if (text[i] == '\'')
      out += "''";
    else
      out.append(text.substr(i, n));
    out += '\'';
    i += n;
  }
  return out;
}

std::vector<TOrderItem> ParseOrderList(std::string_view order,
                                       std::span<const std::string_view> columns) {
  const auto invalid = [order] { return EZoras(Msg(msg::ecBadSortOrder, {order})); };
  std::vector<TOrderItem> items;
  for (std::string_view rest = order;;) {
    const size_t comma = rest.find(',');
    std::string_view item = TrimBlanks(rest.substr(0, comma));
    size_t end = 0;
    while (end < item.size() && !IsBlankChar(item[end])) ++end;
    std::string_view name = item.substr(0, end);
    // The name ends at the first blank, and the rest must be empty, ASC or DESC, so "name desc
    // nulls" is rejected.
    const std::string_view direction = TrimBlanks(item.substr(end));
    TOrderItem checked;
    if (EqualsIgnoreCase(direction, "DESC"))
      checked.descending = true;
    else if (!direction.empty() && !EqualsIgnoreCase(direction, "ASC"))
      throw invalid();
    std::string_view alias;
    if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
      alias = name.substr(0, dot);
      name = name.substr(dot + 1);
      if (!IsPlainSqlName(alias)) throw invalid();
    }
    if (!IsPlainSqlName(name)) throw invalid();
    std::string_view column = name;
    // With a column list, the name must be in it, ignoring case, and takes the list's spelling:
    // "t.name desc" with {"NAME"} gives column "t.NAME", descending.
    if (!columns.empty()) {
      const auto it = std::find_if(columns.begin(), columns.end(),
                                   [&](std::string_view c) { return EqualsIgnoreCase(c, name); });
      if (it == columns.end()) throw invalid();
      column = *it;
    }
    checked.column =
        alias.empty() ? std::string(column) : std::string(alias) + "." + std::string(column);
    items.push_back(std::move(checked));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return items;
}

std::string OrderListText(const std::vector<TOrderItem>& items) {
  std::string text;
  for (const TOrderItem& item : items) {
    if (!text.empty()) text += ", ";
    text += item.column;
    // ASC is never written because ascending is the default.
    if (item.descending) text += " DESC";
  }
  return text;
}

}  // namespace zoras
