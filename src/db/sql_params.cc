/*
 * Holds named parameter values and rewrites :NAME markers into numbered placeholders. TSqlParams
 * keeps values in insertion order under case-insensitive names. ToPositional lexes the text, so
 * markers inside literals or comments stay as they are, and ResolveParams maps the names it
 * collects to value pointers in placeholder order.
 */
#include "db/sql_params.h"

#include "base/ascii.h"
#include "base/messages.h"
#include "db/sql_lexer.h"

namespace zoras {

TSqlParams::TSqlParams(std::initializer_list<std::pair<std::string, TValue>> values) {
  for (const auto& [name, value] : values) Set(name, value);
}

TSqlParams& TSqlParams::Set(std::string_view name, TValue value) {
  // A name already set, in any letter case, has its value replaced and keeps its first spelling
  // and position.
  for (auto& [n, v] : values_) {
    if (EqualsIgnoreCase(n, name)) {
      v = std::move(value);
      return *this;
    }
  }
  values_.emplace_back(std::string(name), std::move(value));
  return *this;
}

const TValue* TSqlParams::Find(std::string_view name) const {
  for (const auto& [n, v] : values_)
    if (EqualsIgnoreCase(n, name)) return &v;
  return nullptr;
}

TPositionalSql ToPositional(std::string_view sql, TPlaceholderStyle style) {
  TPositionalSql out;
  out.sql.reserve(sql.size() + 8);
  for (const TSqlToken& t : LexSql(sql)) {
    if (t.kind != TSqlTokenKind::kParam) {
      out.sql += t.text;
      continue;
    }
    const std::string_view name = t.text.substr(1);
    size_t n = 0;
    while (n < out.names.size() && !EqualsIgnoreCase(out.names[n], name)) ++n;
    if (n == out.names.size()) out.names.emplace_back(name);
    out.sql += style == TPlaceholderStyle::kQuestion ? '?' : '$';
    out.sql += std::to_string(n + 1);
  }
  return out;
}

std::vector<const TValue*> ResolveParams(const std::vector<std::string>& names,
                                         const TSqlParams& params) {
  std::vector<const TValue*> values;
  values.reserve(names.size());
  for (const std::string& name : names) {
    const TValue* v = params.Find(name);
    if (v == nullptr) throw EDatabaseError(Msg(msg::ecParameterNoValue, {name}));
    values.push_back(v);
  }
  return values;
}

}  // namespace zoras
