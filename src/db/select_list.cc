/*
 * Works out the field type of each item in a query's select list, where the SQL alone fixes it,
 * and chooses how to spell a column name that a driver reports. AnalyzeSelectList collects all the
 * words of the statement and of its first SELECT list, and splits that list into items at
 * top-level commas. Unless an item is empty or a star, it types each item through ItemField, using
 * the tables the current schema catalog knows. SpellColumn then picks a spelling from the select
 * list, the catalog or the statement's words.
 */
#include "db/select_list.h"

#include <cstddef>

#include "base/ascii.h"
#include "base/utf8.h"
#include "db/schema_spellings.h"
#include "db/sql_lexer.h"

namespace zoras {
namespace {

// The position in `item` of the parenthesis that closes the one at item[1].
size_t MatchingParenIn(const std::vector<TSqlToken>& tokens, const std::vector<size_t>& item) {
  // Counting starts at item[1], so a "(" is expected there; the result is item.size() when the
  // parentheses never balance.
  int depth = 0;
  for (size_t k = 1; k < item.size(); ++k) {
    if (IsPunct(&tokens[item[k]], "(")) ++depth;
    if (IsPunct(&tokens[item[k]], ")") && --depth == 0) return k;
  }
  return item.size();
}

// The field an item of a select list gives, when the item alone fixes it.
std::optional<TFieldDef> ItemField(const std::vector<TSqlToken>& tokens,
                                   const std::vector<size_t>& item,
                                   const TStatementTables& tables) {
  size_t n = item.size();
  auto tok = [&](size_t k) -> const TSqlToken& { return tokens[item[k]]; };
  auto is_name = [&](size_t k) {
    return tok(k).kind == TSqlTokenKind::kWord || tok(k).kind == TSqlTokenKind::kQuotedName;
  };
  // An alias is dropped first: "expr AS name", or a name directly after a string literal or ")",
  // as in COUNT(*) n. A plain "col alias" is not stripped, and such an item gets no type in any
  // case.
  if (n >= 3 && IsWord(tok(n - 2), "AS") && is_name(n - 1)) {
    n -= 2;
  } else if (n >= 2 && is_name(n - 1) &&
             (tok(n - 2).kind == TSqlTokenKind::kString || IsPunct(&tok(n - 2), ")"))) {
    n -= 1;
  }
  // Aggregates: COUNT is i8; SUM of an integer column i8; MIN and MAX of a column the
  // column's own type. PostgreSQL types them so; SQLite would guess from the values.
  if (n >= 3 && IsOneOf(tok(0), {"COUNT", "SUM", "MIN", "MAX"}) && IsPunct(&tok(1), "(") &&
      IsPunct(&tok(n - 1), ")") && MatchingParenIn(tokens, item) == n - 1) {
    if (IsWord(tok(0), "COUNT")) return TFieldDef{"", TFieldType::kI8};
    std::optional<TColumnRef> ref;
    // Only SUM(c) or SUM(q.c) can be resolved; an expression argument leaves ref empty, so the
    // item gets no type.
    if (n == 4 && is_name(2)) {
      ref = TColumnRef{{}, NameOf(tok(2))};
    } else if (n == 6 && is_name(2) && IsPunct(&tok(3), ".") && is_name(4)) {
      ref = TColumnRef{NameOf(tok(2)), NameOf(tok(4))};
    }
    const TSchemaColumn* column = ref ? tables.Resolve(*ref) : nullptr;
    TFieldDef f;
    if (column != nullptr && FieldFromDeclaredType(column->type, &f)) {
      const bool integer =
          f.type == TFieldType::kI2 || f.type == TFieldType::kI4 || f.type == TFieldType::kI8;
      if (IsWord(tok(0), "SUM") && integer) return TFieldDef{"", TFieldType::kI8};
      if (IsOneOf(tok(0), {"MIN", "MAX"})) return f;
    }
    return std::nullopt;
  }
  // Example: 'O''Brien' has an 8-character body with one doubled quote, so its width is 7; '' gets
  // width 1. Length is counted in UTF-8 characters.
  if (n == 1 && tok(0).kind == TSqlTokenKind::kString && tok(0).text.front() == '\'') {
    TFieldDef f;
    f.type = TFieldType::kString;
    const std::string_view body = tok(0).text.substr(1, tok(0).text.size() - 2);
    int len = Utf8Length(body);
    for (size_t i = 0; i + 1 < body.size(); ++i)
      if (body[i] == '\'' && body[i + 1] == '\'') --len, ++i;
    f.width = len < 1 ? 1 : len;
    return f;
  }
  if (n >= 6 && IsWord(tok(0), "CAST") && IsPunct(&tok(1), "(") && IsPunct(&tok(n - 1), ")")) {
    int depth = 0;
    size_t as = 0;
    // If depth falls to 0 before the last token, the CAST closes early, as in CAST(a AS INT) + 1,
    // and the item gets no type. The last AS found at depth 1 is the one that belongs to the CAST.
    for (size_t k = 1; k + 1 < n; ++k) {
      if (IsPunct(&tok(k), "(")) ++depth;
      if (IsPunct(&tok(k), ")")) {
        if (--depth == 0) return std::nullopt;  // CAST(...) is followed by more
      }
      if (depth == 1 && IsWord(tok(k), "AS")) as = k;
    }
    if (as == 0 || as + 2 > n - 1) return std::nullopt;
    // The type text runs from the token after AS to the token before the last ")". For example,
    // CAST(x AS DECIMAL(10,2)) gives width 10 and decimals 2.
    const char* begin = tok(as + 1).text.data();
    const char* end = tok(n - 2).text.data() + tok(n - 2).text.size();
    TFieldDef f;
    if (!FieldFromDeclaredType(std::string_view(begin, end - begin), &f)) return std::nullopt;
    return f;
  }
  return std::nullopt;
}

}  // namespace

TSelectList AnalyzeSelectList(std::string_view sql) {
  TSelectList out;
  const std::vector<TSqlToken> tokens = LexSql(sql);
  // start marks the first SELECT at any depth, and select_depth records how many parentheses
  // enclose it.
  size_t start = tokens.size();
  int depth = 0, select_depth = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TSqlToken& t = tokens[i];
    if (IsWord(t, "SELECT") && start == tokens.size()) {
      start = i + 1;
      select_depth = depth;
    }
    if (IsPunct(&t, "(")) ++depth;
    if (IsPunct(&t, ")")) --depth;
    if (t.kind == TSqlTokenKind::kWord || t.kind == TSqlTokenKind::kQuotedName)
      out.all_words.push_back(NameOf(t));
  }
  if (start == tokens.size()) return out;

  std::vector<std::vector<size_t>> items(1);
  bool star = false;
  depth = select_depth;
  bool first = true;
  for (size_t i = start; i < tokens.size(); ++i) {
    const TSqlToken& t = tokens[i];
    if (!IsSignificant(t)) continue;
    // Only at the SELECT's own depth do commas split items and clause words end the list; a ")" at
    // that depth closes the parenthesis around the SELECT.
    if (depth == select_depth) {
      if (first && IsOneOf(t, {"DISTINCT", "ALL"})) continue;
      if (IsOneOf(t, {"FROM", "INTO", "UNION", "EXCEPT", "INTERSECT", "WHERE", "ORDER", "GROUP"}))
        break;
      if (IsPunct(&t, ")")) break;
      if (IsPunct(&t, ";")) break;
      if (IsPunct(&t, ",")) {
        items.emplace_back();
        continue;
      }
    }
    first = false;
    if (IsPunct(&t, "(")) ++depth;
    if (IsPunct(&t, ")")) --depth;
    items.back().push_back(i);
    if (t.kind == TSqlTokenKind::kWord || t.kind == TSqlTokenKind::kQuotedName)
      out.words.push_back(NameOf(t));
  }
  for (const auto& item : items) {
    // An empty item, as from a trailing comma, or a * or q.* item leaves item_fields empty, while
    // words is still filled.
    if (item.empty()) return out;
    const TSqlToken& last = tokens[item.back()];
    if (IsPunct(&last, "*") && (item.size() == 1 || IsPunct(&tokens[item[item.size() - 2]], ".")))
      star = true;
  }
  if (star) return out;
  const std::vector<size_t> sig = Significant(tokens);
  const auto catalog = CurrentCatalog();
  // Without a catalog, aggregates over columns get no type, but COUNT, literals and CAST are still
  // typed.
  const TStatementTables tables =
      catalog != nullptr ? StatementTables(TSigView{tokens, sig}, *catalog) : TStatementTables{};
  for (const auto& item : items) out.item_fields.push_back(ItemField(tokens, item, tables));
  return out;
}

std::optional<std::string> SpellFromSelectList(std::string_view reported,
                                               const TSelectList& select) {
  for (const std::string& w : select.words)
    if (EqualsIgnoreCase(w, reported)) return w;
  return std::nullopt;
}

std::string SpellColumn(std::string_view reported, const TSelectList& select,
                        std::string_view table) {
  // Order of preference: the select list, the named table, any table among the statement's words,
  // the schema's first spelling, any word of the statement, and last the reported name in upper
  // case. For example, a "usrname" found nowhere becomes "USRNAME".
  if (auto w = SpellFromSelectList(reported, select)) return *w;
  if (const auto catalog = CurrentCatalog()) {
    if (!table.empty()) {
      if (const TSchemaTable* t = catalog->Table(table)) {
        if (const TSchemaColumn* c = t->Find(reported)) return c->name;
      }
    }
    for (const std::string& w : select.all_words) {
      if (const TSchemaTable* t = catalog->Table(w)) {
        if (const TSchemaColumn* c = t->Find(reported)) return c->name;
      }
    }
    const auto it = catalog->first_spelling.find(AsciiLower(reported));
    if (it != catalog->first_spelling.end()) return it->second;
  }
  for (const std::string& w : select.all_words)
    if (EqualsIgnoreCase(w, reported)) return w;
  return AsciiUpper(reported);
}

}  // namespace zoras
