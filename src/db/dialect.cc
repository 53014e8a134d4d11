#include "db/dialect.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/ascii.h"
#include "base/messages.h"
#include "base/utf8.h"

namespace zoras {
namespace {

using TTokens = std::vector<TSqlToken>;

bool IsPunct(const TSqlToken* t, std::string_view p) {
  return t != nullptr && t->kind == TSqlTokenKind::kPunct && t->text == p;
}
bool IsWordPtr(const TSqlToken* t, std::string_view w) { return t != nullptr && IsWord(*t, w); }

bool IsOneOf(const TSqlToken& t, std::initializer_list<std::string_view> words) {
  if (t.kind != TSqlTokenKind::kWord) return false;
  for (std::string_view w : words)
    if (EqualsIgnoreCase(t.text, w)) return true;
  return false;
}

// The name a word or "quoted name" token stands for.
std::string NameOf(const TSqlToken& t) {
  if (t.kind != TSqlTokenKind::kQuotedName) return std::string(t.text);
  std::string out;
  const std::string_view in = t.text.substr(1, t.text.size() >= 2 ? t.text.size() - 2 : 0);
  for (size_t i = 0; i < in.size(); ++i) {
    out += in[i];
    if (in[i] == '"' && i + 1 < in.size() && in[i + 1] == '"') ++i;
  }
  return out;
}

// Indices of the significant tokens.
std::vector<size_t> Significant(const TTokens& tokens) {
  std::vector<size_t> sig;
  sig.reserve(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i)
    if (IsSignificant(tokens[i])) sig.push_back(i);
  return sig;
}

// Words after which a word is not a correlation name (a table or derived table ends
// there).
bool IsClauseWord(const TSqlToken& t) {
  return IsOneOf(t, {"WHERE",   "GROUP",     "HAVING", "ORDER",  "UNION",  "EXCEPT", "INTERSECT",
                     "JOIN",    "LEFT",      "RIGHT",  "INNER",  "OUTER",  "FULL",   "CROSS",
                     "NATURAL", "ON",        "USING",  "LIMIT",  "OFFSET", "FETCH",  "FOR",
                     "WINDOW",  "RETURNING", "SET",    "SELECT", "FROM",   "AND",    "OR",
                     "WHEN",    "THEN",      "ELSE",   "END",    "INTO",   "VALUES"});
}

bool StartsAlias(const TSqlToken* t) {
  if (t == nullptr) return false;
  if (t->kind == TSqlTokenKind::kQuotedName) return true;
  return t->kind == TSqlTokenKind::kWord && (IsWord(*t, "AS") || !IsClauseWord(*t));
}

// Words after which CHAR( starts an expression, not a type.
bool IsExpressionKeyword(const TSqlToken& t) {
  return IsOneOf(
      t, {"SELECT",  "WHERE", "AND",    "OR",      "NOT",      "THEN", "ELSE",   "WHEN", "ON",
          "SET",     "IN",    "BY",     "HAVING",  "DISTINCT", "ALL",  "VALUES", "LIKE", "IS",
          "BETWEEN", "CASE",  "RETURN", "DEFAULT", "EXISTS",   "ANY",  "SOME"});
}

// The significant token at sig[k], or nullptr past the end.
struct TSigView {
  const TTokens& tokens;
  const std::vector<size_t>& sig;
  const TSqlToken* at(size_t k) const { return k < sig.size() ? &tokens[sig[k]] : nullptr; }
  const TSqlToken* before(size_t k) const { return k > 0 ? &tokens[sig[k - 1]] : nullptr; }
};

bool IsDdl(const TSigView& v) {
  const TSqlToken* first = v.at(0);
  return IsWordPtr(first, "CREATE") || IsWordPtr(first, "ALTER") || IsWordPtr(first, "DROP");
}

// True when the parenthesis at sig[k] opens a derived table: its first inner token is
// SELECT (or VALUES), perhaps behind further parentheses.
bool OpensSubquery(const TSigView& v, size_t k) {
  size_t j = k + 1;
  while (IsPunct(v.at(j), "(")) ++j;
  const TSqlToken* t = v.at(j);
  return t != nullptr && IsOneOf(*t, {"SELECT", "VALUES", "WITH"});
}

// The significant index of the parenthesis that closes the one at sig[k]; sig.size()
// when it is not closed.
size_t MatchingParen(const TSigView& v, size_t k) {
  int depth = 0;
  for (size_t j = k; j < v.sig.size(); ++j) {
    const TSqlToken* t = v.at(j);
    if (IsPunct(t, "(")) ++depth;
    if (IsPunct(t, ")") && --depth == 0) return j;
  }
  return v.sig.size();
}

bool IsSetOperator(const TSqlToken* t) {
  return t != nullptr && IsOneOf(*t, {"UNION", "EXCEPT", "INTERSECT"});
}

// True when the parenthesis at sig[k] encloses a SELECT that is a member of a UNION
// (EXCEPT, INTERSECT): "(SELECT ...) UNION ..." or "... UNION [ALL] (SELECT ...)".
bool IsCompoundMember(const TSigView& v, size_t k) {
  if (!IsWordPtr(v.at(k + 1), "SELECT")) return false;
  const size_t close = MatchingParen(v, k);
  if (close == v.sig.size()) return false;
  const TSqlToken* before = k > 0 ? v.before(k) : nullptr;
  if (IsWordPtr(before, "ALL") || IsWordPtr(before, "DISTINCT")) before = v.before(k - 1);
  if (IsSetOperator(before)) return true;
  // A first member starts the statement or a parenthesis; "x IN (SELECT ...) UNION ..."
  // is a subquery inside a member, not a member.
  return (before == nullptr || IsPunct(before, "(")) && IsSetOperator(v.at(close + 1));
}

// ---- The schema's tables, read from its CREATE TABLE and ALTER TABLE ... ADD statements.

struct TSchemaColumn {
  std::string name;  // as the schema spells it
  std::string type;  // the declared type: "VARCHAR(20)", "DECIMAL(18,2)"
};

struct TSchemaTable {
  std::vector<TSchemaColumn> columns;
  const TSchemaColumn* Find(std::string_view name) const {
    for (const TSchemaColumn& c : columns)
      if (EqualsIgnoreCase(c.name, name)) return &c;
    return nullptr;
  }
};

struct TSchemaCatalog {
  std::unordered_map<std::string, TSchemaTable> tables;         // by lower-case name
  std::unordered_map<std::string, std::string> first_spelling;  // lower-case column
  const TSchemaTable* Table(std::string_view name) const {
    const auto it = tables.find(AsciiLower(name));
    return it == tables.end() ? nullptr : &it->second;
  }
};

std::mutex g_catalog_mutex;
std::shared_ptr<const TSchemaCatalog> g_catalog;

std::shared_ptr<const TSchemaCatalog> CurrentCatalog() {
  std::lock_guard lock(g_catalog_mutex);
  return g_catalog;
}

bool IsName(const TSqlToken* t) {
  return t != nullptr && (t->kind == TSqlTokenKind::kWord || t->kind == TSqlTokenKind::kQuotedName);
}

// Words that end a column's type in its definition.
bool EndsColumnType(const TSqlToken& t) {
  return IsOneOf(t, {"NOT", "NULL", "DEFAULT", "PRIMARY", "REFERENCES", "CHECK", "UNIQUE",
                     "CONSTRAINT", "COLLATE", "GENERATED", "AS", "IDENTITY", "AUTOINCREMENT"});
}

// The declared type of the column definition whose name is at sig[k]: its tokens run from
// sig[k + 1] to sig[*last], argument list included. False when the definition has no type.
bool ColumnType(const TSigView& v, size_t k, size_t* last, std::string* type) {
  std::string text;
  size_t j = k + 1;
  for (const TSqlToken* t = v.at(j); t != nullptr; t = v.at(j)) {
    if (t->kind == TSqlTokenKind::kWord && !EndsColumnType(*t)) {
      if (!text.empty()) text += ' ';
      text += t->text;
      ++j;
    } else if (IsPunct(t, "(") && !text.empty()) {
      const size_t close = MatchingParen(v, j);
      if (close == v.sig.size()) return false;
      for (; j <= close; ++j) text += v.at(j)->text;
    } else {
      break;
    }
  }
  if (text.empty()) return false;
  *last = j - 1;
  *type = std::move(text);
  return true;
}

bool IsConstraintStart(const TSqlToken& t) {
  return IsOneOf(t, {"CONSTRAINT", "PRIMARY", "FOREIGN", "UNIQUE", "CHECK"});
}

// Calls on_column(name index, last type index) for each column definition of the CREATE
// TABLE or ALTER TABLE ... ADD statement at sig[k], and on_table(name index) first. Returns
// the index after the statement's column list (k + 1 when sig[k] starts no such statement).
template <typename TOnTable, typename TOnColumn>
size_t ForEachColumnDefinition(const TSigView& v, size_t k, TOnTable on_table,
                               TOnColumn on_column) {
  auto table_name = [&](size_t j) {
    // [schema.]name: the last part names the table
    if (IsPunct(v.at(j + 1), ".") && IsName(v.at(j + 2))) j += 2;
    return j;
  };
  if (IsWordPtr(v.at(k), "ALTER") && IsWordPtr(v.at(k + 1), "TABLE")) {
    size_t j = k + 2;
    if (IsWordPtr(v.at(j), "IF") && IsWordPtr(v.at(j + 1), "EXISTS")) j += 2;
    if (!IsName(v.at(j))) return k + 1;
    j = table_name(j);
    on_table(j);
    ++j;
    if (!IsWordPtr(v.at(j), "ADD")) return j;
    ++j;
    if (IsWordPtr(v.at(j), "COLUMN")) ++j;
    if (IsWordPtr(v.at(j), "IF") && IsWordPtr(v.at(j + 1), "NOT")) j += 3;
    size_t last = 0;
    std::string type;
    if (IsName(v.at(j)) && !IsConstraintStart(*v.at(j)) && ColumnType(v, j, &last, &type)) {
      on_column(j, last, type);
      return last + 1;
    }
    return j;
  }
  if (!IsWordPtr(v.at(k), "CREATE")) return k + 1;
  size_t j = k + 1;
  while (v.at(j) != nullptr && IsOneOf(*v.at(j), {"TEMPORARY", "TEMP", "GLOBAL", "LOCAL"})) ++j;
  if (!IsWordPtr(v.at(j), "TABLE")) return k + 1;
  ++j;
  if (IsWordPtr(v.at(j), "IF") && IsWordPtr(v.at(j + 1), "NOT") && IsWordPtr(v.at(j + 2), "EXISTS"))
    j += 3;
  if (!IsName(v.at(j))) return j;
  j = table_name(j);
  on_table(j);
  ++j;
  if (!IsPunct(v.at(j), "(")) return j;
  const size_t close = MatchingParen(v, j);
  ++j;
  while (j < close) {
    size_t last = 0;
    std::string type;
    if (IsName(v.at(j)) && !IsConstraintStart(*v.at(j)) && ColumnType(v, j, &last, &type))
      on_column(j, last, type);
    // on to the next definition
    int depth = 0;
    for (; j < close; ++j) {
      if (IsPunct(v.at(j), "(")) ++depth;
      if (IsPunct(v.at(j), ")")) --depth;
      if (depth == 0 && IsPunct(v.at(j), ",")) break;
    }
    ++j;
  }
  return close + 1;
}

bool IsTextType(std::string_view declared) {
  TFieldDef f;
  return FieldFromDeclaredType(declared, &f) &&
         (f.type == TFieldType::kString || f.type == TFieldType::kMemo);
}

// A column reference "C" or "Q.C".
struct TColumnRef {
  std::string qualifier;  // empty when the statement does not qualify the column
  std::string column;
};

// The column reference whose last token is sig[e].
std::optional<TColumnRef> ColumnEndingAt(const TSigView& v, size_t e) {
  if (e >= v.sig.size() || !IsName(v.at(e))) return std::nullopt;
  TColumnRef ref{{}, NameOf(*v.at(e))};
  if (e >= 2 && IsPunct(v.at(e - 1), ".") && IsName(v.at(e - 2))) {
    ref.qualifier = NameOf(*v.at(e - 2));
  } else if (e >= 1 && IsPunct(v.at(e - 1), ".")) {
    return std::nullopt;
  }
  return ref;
}

// The column reference that starts at sig[s] (and is no function call).
std::optional<TColumnRef> ColumnStartingAt(const TSigView& v, size_t s) {
  if (!IsName(v.at(s))) return std::nullopt;
  TColumnRef ref{{}, NameOf(*v.at(s))};
  size_t end = s;
  if (IsPunct(v.at(s + 1), ".") && IsName(v.at(s + 2))) {
    ref.qualifier = ref.column;
    ref.column = NameOf(*v.at(s + 2));
    end = s + 2;
  }
  if (IsPunct(v.at(end + 1), "(") || IsPunct(v.at(end + 1), ".")) return std::nullopt;
  return ref;
}

bool IsComparisonChar(const TSqlToken* t) {
  return t != nullptr && t->kind == TSqlTokenKind::kPunct &&
         (t->text == "=" || t->text == "<" || t->text == ">" || t->text == "!");
}

bool IsSingleValue(const TSqlToken* t) {
  return t != nullptr && (t->kind == TSqlTokenKind::kParam || t->kind == TSqlTokenKind::kString ||
                          t->kind == TSqlTokenKind::kNumber);
}

// The column that the value at sig[k] (a parameter or a literal) is compared with: "C op
// v", "v op C", "C [NOT] BETWEEN v AND w", "C [NOT] IN (..., v, ...)".
std::optional<TColumnRef> ComparedColumn(const TSigView& v, size_t k) {
  size_t j = k, ops = 0;
  while (ops < 2 && j > 0 && IsComparisonChar(v.before(j))) --j, ++ops;
  if (ops > 0) return j > 0 ? ColumnEndingAt(v, j - 1) : std::nullopt;
  j = k + 1;
  while (ops < 2 && IsComparisonChar(v.at(j))) ++j, ++ops;
  if (ops > 0) return ColumnStartingAt(v, j);
  // The index of BETWEEN or IN before the value, then the column before that.
  size_t keyword = v.sig.size();
  if (k >= 1 && IsWordPtr(v.before(k), "BETWEEN")) {
    keyword = k - 1;
  } else if (k >= 3 && IsWordPtr(v.before(k), "AND") && IsSingleValue(v.at(k - 2)) &&
             IsWordPtr(v.at(k - 3), "BETWEEN")) {
    keyword = k - 3;
  } else {
    j = k;
    while (j >= 2 && IsPunct(v.at(j - 1), ",") && IsSingleValue(v.at(j - 2))) j -= 2;
    if (j >= 2 && IsPunct(v.at(j - 1), "(") && IsWordPtr(v.at(j - 2), "IN")) keyword = j - 2;
  }
  if (keyword == v.sig.size() || keyword == 0) return std::nullopt;
  if (IsWordPtr(v.at(keyword - 1), "NOT")) --keyword;
  return keyword > 0 ? ColumnEndingAt(v, keyword - 1) : std::nullopt;
}

// The tables a statement names, and what each qualifier (a table's name or correlation
// name) stands for.
struct TStatementTables {
  std::vector<const TSchemaTable*> tables;  // in the order the statement names them
  std::unordered_map<std::string, const TSchemaTable*> by_qualifier;  // lower-case

  // The schema's column a reference stands for, if the schema knows it.
  const TSchemaColumn* Resolve(const TColumnRef& ref) const {
    if (!ref.qualifier.empty()) {
      const auto it = by_qualifier.find(AsciiLower(ref.qualifier));
      return it == by_qualifier.end() ? nullptr : it->second->Find(ref.column);
    }
    for (const TSchemaTable* t : tables)
      if (const TSchemaColumn* c = t->Find(ref.column)) return c;
    return nullptr;
  }
};

TStatementTables StatementTables(const TSigView& v, const TSchemaCatalog& catalog) {
  TStatementTables out;
  for (size_t k = 0; k < v.sig.size(); ++k) {
    const TSqlToken& t = *v.at(k);
    // Not a function call, nor a part of a qualified name; INSERT INTO T (...) names T.
    if (t.kind != TSqlTokenKind::kWord || IsPunct(v.at(k + 1), ".") ||
        (IsPunct(v.at(k + 1), "(") && !(k > 0 && IsWordPtr(v.before(k), "INTO"))) ||
        (k > 0 && IsPunct(v.before(k), ".")))
      continue;
    const TSchemaTable* table = catalog.Table(t.text);
    if (table == nullptr) continue;
    out.tables.push_back(table);
    out.by_qualifier.emplace(AsciiLower(t.text), table);
    const TSqlToken* alias = v.at(k + 1);
    if (IsWordPtr(alias, "AS")) {
      alias = v.at(k + 2);
    } else if (alias != nullptr && (IsClauseWord(*alias) || IsExpressionKeyword(*alias))) {
      alias = nullptr;
    }
    if (IsName(alias)) out.by_qualifier[AsciiLower(NameOf(*alias))] = table;
  }
  return out;
}

// "INSERT INTO T (C1, C2) VALUES (v1, v2), ...": the column of each single value, by the
// value's significant index.
std::unordered_map<size_t, TColumnRef> InsertedColumns(const TSigView& v) {
  std::unordered_map<size_t, TColumnRef> out;
  if (!IsWordPtr(v.at(0), "INSERT") || !IsWordPtr(v.at(1), "INTO") || !IsName(v.at(2))) return out;
  size_t j = 2;
  if (IsPunct(v.at(j + 1), ".") && IsName(v.at(j + 2))) j += 2;
  const std::string table = NameOf(*v.at(j));
  if (!IsPunct(v.at(++j), "(")) return out;
  std::vector<std::string> columns;
  for (++j; IsName(v.at(j)); j += 2) {
    columns.push_back(NameOf(*v.at(j)));
    if (!IsPunct(v.at(j + 1), ",")) break;
  }
  if (!IsPunct(v.at(++j), ")") || !IsWordPtr(v.at(j + 1), "VALUES")) return out;
  for (j += 2; IsPunct(v.at(j), "("); j += 2) {
    const size_t close = MatchingParen(v, j);
    size_t item = 0, start = j + 1;
    int depth = 0;
    for (size_t m = j + 1; m <= close && m < v.sig.size(); ++m) {
      if (IsPunct(v.at(m), "(")) ++depth;
      if (IsPunct(v.at(m), ")") && m != close) --depth;
      if (depth == 0 && (m == close || IsPunct(v.at(m), ","))) {
        if (m == start + 1 && IsSingleValue(v.at(start)) && item < columns.size())
          out.emplace(start, TColumnRef{table, columns[item]});
        ++item;
        start = m + 1;
      }
    }
    j = close;
    if (!IsPunct(v.at(j + 1), ",")) break;
  }
  return out;
}

// A value (parameter or literal) that a statement compares with, or assigns to, a DATE
// or TIMESTAMP column of the schema.
struct TDateValue {
  size_t k;                // its significant index
  bool date_only = false;  // assigned to a DATE column
};

// The range of significant indices of "UPDATE ... SET <here> WHERE", and the depth of
// parentheses of each index in it relative to SET.
struct TSetClause {
  size_t begin = 0, end = 0;
  std::vector<int> depth;
  bool IsAssignment(size_t k) const { return k > begin && k < end && depth[k - begin] == 0; }
};

TSetClause SetClause(const TSigView& v) {
  TSetClause out;
  if (!IsWordPtr(v.at(0), "UPDATE")) return out;
  size_t k = 1;
  while (k < v.sig.size() && !IsWordPtr(v.at(k), "SET")) ++k;
  out.begin = k;
  int depth = 0;
  for (; k < v.sig.size(); ++k) {
    const TSqlToken* t = v.at(k);
    if (depth == 0 && IsOneOf(*t, {"WHERE", "FROM", "RETURNING"})) break;
    if (IsPunct(t, "(")) ++depth;
    if (IsPunct(t, ")")) --depth;
    out.depth.push_back(IsPunct(t, "(") ? depth - 1 : depth);
  }
  out.end = k;
  return out;
}

std::vector<TDateValue> DateValues(const TSigView& v) {
  std::vector<TDateValue> out;
  const auto catalog = CurrentCatalog();
  if (catalog == nullptr) return out;
  bool any = false;
  for (size_t k = 0; k < v.sig.size() && !any; ++k) any = IsSingleValue(v.at(k));
  if (!any) return out;
  const TStatementTables tables = StatementTables(v, *catalog);
  if (tables.tables.empty()) return out;
  const auto inserted = InsertedColumns(v);
  const TSetClause set = SetClause(v);
  for (size_t k = 0; k < v.sig.size(); ++k) {
    const TSqlToken* t = v.at(k);
    if (t->kind != TSqlTokenKind::kParam && t->kind != TSqlTokenKind::kString) continue;
    std::optional<TColumnRef> ref = ComparedColumn(v, k);
    bool assigned = ref && set.IsAssignment(k);
    if (!ref) {
      const auto it = inserted.find(k);
      if (it != inserted.end()) ref = it->second, assigned = true;
    }
    if (!ref) continue;
    const TSchemaColumn* column = tables.Resolve(*ref);
    TFieldDef f;
    if (column == nullptr || !FieldFromDeclaredType(column->type, &f)) continue;
    if (f.type == TFieldType::kDate || f.type == TFieldType::kDateTime)
      out.push_back({k, assigned && f.type == TFieldType::kDate});
  }
  return out;
}

// The ISO date literal for a literal written 'mm/dd/yyyy' or 'dd.mm.yyyy' (exactly those
// digits, a valid date); nullopt for every other literal.
std::optional<std::string> IsoDateLiteral(std::string_view literal) {
  if (literal.size() != 12 || literal.front() != '\'' || literal.back() != '\'')
    return std::nullopt;
  const std::string_view body = literal.substr(1, 10);
  const char sep = body[2];
  if ((sep != '/' && sep != '.') || body[5] != sep) return std::nullopt;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (body[i] < '0' || body[i] > '9') return std::nullopt;
  auto number = [&](size_t at, size_t n) {
    int out = 0;
    for (size_t i = at; i < at + n; ++i) out = out * 10 + (body[i] - '0');
    return out;
  };
  const int first = number(0, 2), second = number(3, 2), year = number(6, 4);
  const auto date = sep == '/' ? TDateTime::TryEncodeDate(year, first, second)
                               : TDateTime::TryEncodeDate(year, second, first);
  if (!date) return std::nullopt;
  return "'" + IsoDate(*date) + "'";
}

// An ISO date or date-time literal in the one form of SqliteDateTimeText
// ('2024-01-01 00:00:00' becomes '2024-01-01'), or its date alone when `date_only`; nullopt
// for every other literal and for one already in that form.
std::optional<std::string> SqliteDateLiteral(std::string_view literal, bool date_only) {
  if (literal.size() < 12 || literal.front() != '\'' || literal.back() != '\'') return std::nullopt;
  const std::string_view body = literal.substr(1, literal.size() - 2);
  TDateTime dt;
  if (!ParseIsoDateTime(body, &dt)) return std::nullopt;
  const std::string text = date_only ? IsoDate(dt) : SqliteDateTimeText(dt);
  if (text == body) return std::nullopt;
  return "'" + text + "'";
}

}  // namespace

std::string TranslateSql(std::string_view sql, TDriverKind driver) {
  const TTokens tokens = LexSql(sql);
  const std::vector<size_t> sig = Significant(tokens);
  const TSigView v{tokens, sig};
  const bool pg = driver == TDriverKind::kPostgreSQL;
  const bool ddl = IsDdl(v);

  // Replacement texts: repl[i] replaces token i; skip marks tokens folded into an earlier
  // replacement; after[i] is appended behind token i.
  std::vector<std::optional<std::string>> repl(tokens.size());
  std::vector<std::string> after(tokens.size());
  std::vector<bool> skip(tokens.size(), false);
  auto replace_range = [&](size_t first_sig, size_t last_sig, std::string text) {
    repl[sig[first_sig]] = std::move(text);
    for (size_t i = sig[first_sig] + 1; i <= sig[last_sig]; ++i) skip[i] = true;
  };

  // Text columns sort in the Slovenian order on both databases. Not only when the text
  // starts with DDL: PostgreSQL gets a whole script at once.
  for (size_t k = 0; k < sig.size();) {
    k = ForEachColumnDefinition(
        v, k, [](size_t) {},
        [&](size_t name, size_t last, const std::string& type) {
          if (!IsTextType(type)) return;
          for (size_t j = last + 1; j < sig.size() && !IsPunct(v.at(j), ",") &&
                                    !IsPunct(v.at(j), ")") && !IsPunct(v.at(j), ";");
               ++j)
            if (IsWord(*v.at(j), "COLLATE")) return;
          after[sig[last]] += " COLLATE zoras_sl";
        });
  }
  if (!ddl) {
    for (const auto& [k, date_only] : DateValues(v)) {
      if (auto iso = IsoDateLiteral(v.at(k)->text)) {
        repl[sig[k]] = std::move(*iso);
      } else if (!pg) {
        if (auto one = SqliteDateLiteral(v.at(k)->text, date_only)) repl[sig[k]] = std::move(*one);
      }
    }
  }
  if (IsWordPtr(v.at(0), "UPDATE") && IsName(v.at(1))) {
    // UPDATE T [AS] A SET A.C = ...: AS for SQLite, and the qualifiers in SET go.
    size_t k = 2;
    if (IsPunct(v.at(k), ".") && IsName(v.at(k + 1))) k += 2;
    std::string alias;
    if (IsWordPtr(v.at(k), "AS") && IsName(v.at(k + 1))) {
      alias = NameOf(*v.at(++k));
    } else if (IsName(v.at(k)) && !IsWordPtr(v.at(k), "SET")) {
      alias = NameOf(*v.at(k));
      repl[sig[k]] = "AS " + std::string(v.at(k)->text);
    }
    if (!alias.empty() && IsWordPtr(v.at(++k), "SET")) {
      int depth = 0;
      bool item_start = true;
      for (++k; k < sig.size(); ++k) {
        const TSqlToken* t = v.at(k);
        if (depth == 0 && IsOneOf(*t, {"WHERE", "FROM", "RETURNING"})) break;
        if (depth == 0 && item_start && IsName(t) && EqualsIgnoreCase(NameOf(*t), alias) &&
            IsPunct(v.at(k + 1), ".")) {
          skip[sig[k]] = skip[sig[k + 1]] = true;
        }
        item_start = depth == 0 && IsPunct(t, ",");
        if (IsPunct(t, "(")) ++depth;
        if (IsPunct(t, ")")) --depth;
      }
    }
  }

  // Parenthesis frames for the derived-table rule (PostgreSQL only).
  struct TFrame {
    bool in_from = false;
    bool derived = false;
  };
  std::vector<TFrame> frames(1);
  int derived_count = 0;

  for (size_t k = 0; k < sig.size(); ++k) {
    const TSqlToken& t = tokens[sig[k]];
    if (skip[sig[k]]) continue;

    if (IsWord(t, "SYSIBM") && IsPunct(v.at(k + 1), ".") && IsWordPtr(v.at(k + 2), "SYSDUMMY1")) {
      std::string text = "(SELECT 'Y' AS IBMREQD)";
      if (!StartsAlias(v.at(k + 3))) text += " SYSDUMMY1";
      replace_range(k, k + 2, std::move(text));
      k += 2;
      continue;
    }
    if (IsWord(t, "LIMIT")) {
      const TSqlToken* n = v.at(k + 1);
      const bool clause =
          n != nullptr && (n->kind == TSqlTokenKind::kNumber || n->kind == TSqlTokenKind::kParam);
      if (!clause) repl[sig[k]] = pg ? std::string("\"limit\"") : "\"" + std::string(t.text) + "\"";
      continue;
    }
    if (IsWord(t, "DEC") && !IsPunct(v.at(k + 1), "(")) {
      repl[sig[k]] = pg ? std::string("\"dec\"") : "\"" + std::string(t.text) + "\"";
      continue;
    }
    if (!pg) {
      if (!ddl && IsWord(t, "CURRENT_DATE")) repl[sig[k]] = "zoras_current_date()";
      if (IsWord(t, "LEFT") && IsPunct(v.at(k + 1), "(")) repl[sig[k]] = "zoras_left";
      if (IsPunct(&t, "(") && IsCompoundMember(v, k)) {
        skip[sig[k]] = true;
        skip[sig[MatchingParen(v, k)]] = true;
      }
      continue;
    }

    // PostgreSQL from here on.
    if (IsWord(t, "NEXTVAL") && IsWordPtr(v.at(k + 1), "FOR") && v.at(k + 2) != nullptr &&
        v.at(k + 2)->kind == TSqlTokenKind::kWord) {
      std::string name(v.at(k + 2)->text);
      size_t last = k + 2;
      if (IsPunct(v.at(k + 3), ".") && v.at(k + 4) != nullptr &&
          v.at(k + 4)->kind == TSqlTokenKind::kWord) {
        name += "." + std::string(v.at(k + 4)->text);
        last = k + 4;
      }
      replace_range(k, last, "nextval('" + name + "')");
      k = last;
      continue;
    }
    if (IsWord(t, "CHAR") && IsPunct(v.at(k + 1), "(")) {
      const TSqlToken* prev = v.before(k);
      const bool function = prev == nullptr ||
                            (prev->kind == TSqlTokenKind::kPunct && prev->text != "::") ||
                            IsExpressionKeyword(*prev);
      if (function) repl[sig[k]] = "zoras_char";
      continue;
    }
    if (t.kind == TSqlTokenKind::kWord) {
      if (IsWord(t, "FROM")) {
        frames.back().in_from = true;
      } else if (IsOneOf(t, {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT",
                             "SELECT", "WINDOW", "LIMIT", "FETCH", "RETURNING", "SET", "VALUES"})) {
        frames.back().in_from = false;
      }
      continue;
    }
    if (IsPunct(&t, "(")) {
      const TSqlToken* prev = v.before(k);
      const bool from_item = prev != nullptr && (IsWord(*prev, "FROM") || IsWord(*prev, "JOIN") ||
                                                 (IsPunct(prev, ",") && frames.back().in_from));
      frames.push_back({false, from_item && OpensSubquery(v, k)});
      continue;
    }
    if (IsPunct(&t, ")")) {
      if (frames.size() > 1) {
        const bool derived = frames.back().derived;
        frames.pop_back();
        if (derived && !StartsAlias(v.at(k + 1)))
          after[sig[k]] = " AS zoras_dt" + std::to_string(++derived_count);
      }
      continue;
    }
  }

  std::string out;
  out.reserve(sql.size() + 32);
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (skip[i]) continue;
    if (repl[i]) {
      out += *repl[i];
    } else {
      out += tokens[i].text;
    }
    out += after[i];
  }
  return out;
}

namespace {

// Whether the text holds the letters of NEXTVAL in any case: without them it has no such
// word, and the lexing below (on every statement a driver runs) can be skipped.
bool MentionsNextVal(std::string_view sql) {
  static constexpr std::string_view kWord = "NEXTVAL";
  for (size_t at = 0; at + kWord.size() <= sql.size(); ++at)
    if (EqualsIgnoreCase(sql.substr(at, kWord.size()), kWord)) return true;
  return false;
}

}  // namespace

std::optional<TNextValQuery> MatchNextValQuery(std::string_view sql) {
  if (!MentionsNextVal(sql)) return std::nullopt;
  const TTokens tokens = LexSql(sql);
  const std::vector<size_t> sig = Significant(tokens);
  const TSigView v{tokens, sig};
  if (!IsWordPtr(v.at(0), "SELECT") || !IsWordPtr(v.at(1), "NEXTVAL") ||
      !IsWordPtr(v.at(2), "FOR") || v.at(3) == nullptr || v.at(3)->kind != TSqlTokenKind::kWord)
    return std::nullopt;
  TNextValQuery q{AsciiUpper(v.at(3)->text), "NEXTVAL"};
  size_t k = 4;
  if (IsWordPtr(v.at(k), "AS")) ++k;
  const TSqlToken* alias = v.at(k);
  if (alias != nullptr && !IsWord(*alias, "FROM") &&
      (alias->kind == TSqlTokenKind::kWord || alias->kind == TSqlTokenKind::kQuotedName)) {
    q.column = NameOf(*alias);
    ++k;
  } else if (k == 5) {
    return std::nullopt;  // AS without a name
  }
  if (IsWordPtr(v.at(k), "FROM")) {
    if (!IsWordPtr(v.at(k + 1), "SYSIBM") || !IsPunct(v.at(k + 2), ".") ||
        !IsWordPtr(v.at(k + 3), "SYSDUMMY1"))
      return std::nullopt;
    k += 4;
  }
  if (IsPunct(v.at(k), ";")) ++k;
  if (k != sig.size()) return std::nullopt;
  return q;
}

bool UsesNextValFor(std::string_view sql) {
  if (!MentionsNextVal(sql)) return false;
  const TTokens tokens = LexSql(sql);
  const std::vector<size_t> sig = Significant(tokens);
  for (size_t k = 0; k + 1 < sig.size(); ++k)
    if (IsWord(tokens[sig[k]], "NEXTVAL") && IsWord(tokens[sig[k + 1]], "FOR")) return true;
  return false;
}

std::optional<TSequenceDdl> MatchSequenceDdl(std::string_view sql) {
  const TTokens tokens = LexSql(sql);
  const std::vector<size_t> sig = Significant(tokens);
  const TSigView v{tokens, sig};
  TSequenceDdl ddl;
  if (IsWordPtr(v.at(0), "DROP")) {
    ddl.drop = true;
  } else if (!IsWordPtr(v.at(0), "CREATE")) {
    return std::nullopt;
  }
  if (!IsWordPtr(v.at(1), "SEQUENCE") || v.at(2) == nullptr ||
      v.at(2)->kind != TSqlTokenKind::kWord)
    return std::nullopt;
  ddl.name = AsciiUpper(v.at(2)->text);
  size_t k = 3;
  // A signed integer at sig[k]; advances k.
  auto number = [&](int64_t* out) {
    bool negative = false;
    if (IsPunct(v.at(k), "-") || IsPunct(v.at(k), "+")) negative = v.at(k++)->text == "-";
    const TSqlToken* n = v.at(k);
    if (n == nullptr || n->kind != TSqlTokenKind::kNumber) return false;
    int64_t value = 0;
    for (char c : n->text) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    *out = negative ? -value : value;
    ++k;
    return true;
  };
  while (!ddl.drop && k < sig.size() && !IsPunct(v.at(k), ";")) {
    const TSqlToken& t = *v.at(k++);
    int64_t ignored = 0;
    if (IsWord(t, "AS") && v.at(k) != nullptr && v.at(k)->kind == TSqlTokenKind::kWord) {
      ++k;
    } else if (IsWord(t, "START") && IsWordPtr(v.at(k), "WITH")) {
      ++k;
      if (!number(&ddl.start)) return std::nullopt;
    } else if (IsWord(t, "INCREMENT") && IsWordPtr(v.at(k), "BY")) {
      ++k;
      if (!number(&ddl.increment) || ddl.increment == 0) return std::nullopt;
    } else if (IsOneOf(t, {"MINVALUE", "MAXVALUE", "CACHE"})) {
      if (!number(&ignored)) return std::nullopt;
    } else if (IsWord(t, "NO") && v.at(k) != nullptr &&
               IsOneOf(*v.at(k), {"MINVALUE", "MAXVALUE", "CYCLE", "CACHE", "ORDER"})) {
      ++k;
    } else if (!IsOneOf(t, {"CYCLE", "ORDER", "NOCYCLE", "NOCACHE", "NOORDER"})) {
      return std::nullopt;
    }
  }
  if (IsPunct(v.at(k), ";")) ++k;
  if (k != sig.size()) return std::nullopt;
  return ddl;
}

bool FieldFromDeclaredType(std::string_view declared, TFieldDef* field) {
  // The type name's words, upper-cased and single-spaced, and the numbers in parentheses.
  std::string name;
  std::vector<int> args;
  size_t i = 0;
  while (i < declared.size() && declared[i] != '(') {
    const char c = declared[i++];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!name.empty() && name.back() != ' ') name += ' ';
    } else {
      name += AsciiUpper(c);
    }
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (i < declared.size()) {
    int value = -1;
    for (++i; i < declared.size() && declared[i] != ')'; ++i) {
      const char c = declared[i];
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value) * 10 + (c - '0');
        if (value > 1'000'000) return false;
      } else if (c == ',') {
        args.push_back(value);
        value = -1;
      } else if (c != ' ') {
        return false;
      }
    }
    args.push_back(value);
  }
  auto arg = [&](size_t n, int def) { return n < args.size() && args[n] >= 0 ? args[n] : def; };
  auto is = [&](std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
      if (name == n) return true;
    return false;
  };
  field->width = 0;
  field->decimals = 0;
  if (is({"VARCHAR", "CHARACTER VARYING", "CHAR VARYING", "NVARCHAR", "VARCHAR2",
          "NCHAR VARYING"})) {
    field->type = TFieldType::kString;
    field->width = arg(0, 0);
  } else if (is({"CHAR", "CHARACTER", "NCHAR", "BPCHAR"})) {
    field->type = TFieldType::kString;
    field->width = arg(0, 1);
  } else if (is({"SMALLINT", "INT2"})) {
    field->type = TFieldType::kI2;
  } else if (is({"INTEGER", "INT", "INT4"})) {
    field->type = TFieldType::kI4;
  } else if (is({"BIGINT", "INT8"})) {
    field->type = TFieldType::kI8;
  } else if (is({"DOUBLE PRECISION", "DOUBLE", "FLOAT", "FLOAT8", "REAL", "FLOAT4"})) {
    field->type = TFieldType::kR8;
  } else if (is({"DECIMAL", "NUMERIC", "DEC"})) {
    field->type = TFieldType::kFixed;
    field->width = arg(0, 18);
    field->decimals = arg(1, 0);
  } else if (is({"DATE"})) {
    field->type = TFieldType::kDate;
  } else if (is({"TIMESTAMP", "DATETIME", "TIMESTAMP WITHOUT TIME ZONE"})) {
    field->type = TFieldType::kDateTime;
  } else if (is({"TIME", "TIME WITHOUT TIME ZONE"})) {
    field->type = TFieldType::kTime;
  } else if (is({"TEXT", "CLOB"})) {
    field->type = TFieldType::kMemo;
  } else if (is({"BOOLEAN", "BOOL"})) {
    field->type = TFieldType::kBoolean;
  } else if (is({"BLOB", "BYTEA"})) {
    field->type = TFieldType::kBinary;
  } else {
    return false;
  }
  return true;
}

namespace {

// The field an item of a select list gives, when the item alone fixes it.
// The position in `item` of the parenthesis that closes the one at item[1].
size_t MatchingParenIn(const TTokens& tokens, const std::vector<size_t>& item) {
  int depth = 0;
  for (size_t k = 1; k < item.size(); ++k) {
    if (IsPunct(&tokens[item[k]], "(")) ++depth;
    if (IsPunct(&tokens[item[k]], ")") && --depth == 0) return k;
  }
  return item.size();
}

std::optional<TFieldDef> ItemField(const TTokens& tokens, const std::vector<size_t>& item,
                                   const TStatementTables& tables) {
  size_t n = item.size();
  auto tok = [&](size_t k) -> const TSqlToken& { return tokens[item[k]]; };
  auto is_name = [&](size_t k) {
    return tok(k).kind == TSqlTokenKind::kWord || tok(k).kind == TSqlTokenKind::kQuotedName;
  };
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
    for (size_t k = 1; k + 1 < n; ++k) {
      if (IsPunct(&tok(k), "(")) ++depth;
      if (IsPunct(&tok(k), ")")) {
        if (--depth == 0) return std::nullopt;  // CAST(...) is followed by more
      }
      if (depth == 1 && IsWord(tok(k), "AS")) as = k;
    }
    if (as == 0 || as + 2 > n - 1) return std::nullopt;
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
  const TTokens tokens = LexSql(sql);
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
    if (item.empty()) return out;
    const TSqlToken& last = tokens[item.back()];
    if (IsPunct(&last, "*") && (item.size() == 1 || IsPunct(&tokens[item[item.size() - 2]], ".")))
      star = true;
  }
  if (star) return out;
  const std::vector<size_t> sig = Significant(tokens);
  const auto catalog = CurrentCatalog();
  const TStatementTables tables =
      catalog != nullptr ? StatementTables(TSigView{tokens, sig}, *catalog) : TStatementTables{};
  for (const auto& item : items) out.item_fields.push_back(ItemField(tokens, item, tables));
  return out;
}

void SetSchemaSpellings(std::string_view ddl) {
  auto catalog = std::make_shared<TSchemaCatalog>();
  const TTokens tokens = LexSql(ddl);
  const std::vector<size_t> sig = Significant(tokens);
  const TSigView v{tokens, sig};
  for (size_t k = 0; k < sig.size();) {
    TSchemaTable* table = nullptr;
    k = ForEachColumnDefinition(
        v, k,
        [&](size_t name) {
          const std::string key = AsciiLower(NameOf(*v.at(name)));
          // A table created again replaces the earlier one; ALTER adds to it.
          if (IsWordPtr(v.at(0), "CREATE") || !catalog->tables.contains(key))
            catalog->tables[key] = {};
          table = &catalog->tables[key];
        },
        [&](size_t name, size_t, const std::string& type) {
          TSchemaColumn column{NameOf(*v.at(name)), type};
          catalog->first_spelling.emplace(AsciiLower(column.name), column.name);
          if (table->Find(column.name) == nullptr) table->columns.push_back(std::move(column));
        });
  }
  std::lock_guard lock(g_catalog_mutex);
  g_catalog = std::move(catalog);
}

std::optional<std::string> SpellFromSelectList(std::string_view reported,
                                               const TSelectList& select) {
  for (const std::string& w : select.words)
    if (EqualsIgnoreCase(w, reported)) return w;
  return std::nullopt;
}

std::string SpellColumn(std::string_view reported, const TSelectList& select,
                        std::string_view table) {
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

namespace {

bool Lists(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& n : names)
    if (EqualsIgnoreCase(n, name)) return true;
  return false;
}

}  // namespace

TDateParameters DateParameters(std::string_view sql) {
  const TTokens tokens = LexSql(sql);
  const std::vector<size_t> sig = Significant(tokens);
  const TSigView v{tokens, sig};
  TDateParameters out;
  for (const auto& [k, date_only] : DateValues(v)) {
    const TSqlToken* t = v.at(k);
    if (t->kind != TSqlTokenKind::kParam) continue;
    const std::string_view name = t->text.substr(1);
    if (!Lists(out.dates, name)) out.dates.emplace_back(name);
    if (date_only && !Lists(out.date_only, name)) out.date_only.emplace_back(name);
  }
  return out;
}

void TypeDateParameters(const std::vector<std::string>& names, const TDateParameters& dates,
                        std::vector<const TValue*>* values, std::vector<TValue>* owned) {
  if (dates.dates.empty()) return;
  owned->reserve(owned->size() + names.size());  // the pointers into it stay valid
  for (size_t i = 0; i < names.size(); ++i) {
    const TValue& value = *(*values)[i];
    const bool text = value.kind() == TValue::Kind::kText;
    if (!text && value.kind() != TValue::Kind::kDateTime) continue;
    if (!Lists(dates.dates, names[i])) continue;
    const bool date_only = Lists(dates.date_only, names[i]);
    TDateTime dt;
    bool has_time = false;
    if (!text) {
      if (!date_only) continue;
      dt = value.AsDateTime();
    } else if (!ParseIsoDateTime(value.text(), &dt, &has_time)) {
      throw EDatabaseError(Msg(msg::ecDateParameterText, {names[i], value.text()}));
    }
    owned->push_back(has_time && !date_only ? TValue::DateTime(dt) : TValue::Date(dt.DatePart()));
    (*values)[i] = &owned->back();
  }
}

std::string_view RowLockClause(TDriverKind driver) {
  return driver == TDriverKind::kPostgreSQL ? " FOR UPDATE" : "";
}

std::string AppendPageClause(std::string_view sql, int64_t page_size, int64_t offset,
                             TSqlParams* params) {
  const TTokens tokens = LexSql(sql);
  const std::vector<size_t> sig = Significant(tokens);
  size_t end = sig.size();
  if (end > 0 && IsPunct(&tokens[sig[end - 1]], ";")) --end;
  // A row limit of the statement's own would meet the page's.
  bool limited = false;
  int depth = 0;
  for (size_t k = 0; k < end; ++k) {
    const TSqlToken& t = tokens[sig[k]];
    if (IsPunct(&t, "(")) ++depth;
    if (IsPunct(&t, ")")) --depth;
    if (depth == 0 && IsOneOf(t, {"LIMIT", "OFFSET", "FETCH"}) && k + 1 < end &&
        (tokens[sig[k + 1]].kind == TSqlTokenKind::kNumber ||
         tokens[sig[k + 1]].kind == TSqlTokenKind::kParam || IsWord(tokens[sig[k + 1]], "FIRST")))
      limited = true;
  }
  if (page_size < 1 || offset < 0 || limited || end == 0)
    throw EDatabaseError(Msg(msg::ecPageArguments));
  std::string out;
  out.reserve(sql.size() + 64);
  // The statement as written without its final ';'; the clause goes on a line of its own
  // so that a trailing "--" comment cannot swallow it.
  const size_t semicolon = end < sig.size() ? sig[end] : tokens.size();
  for (size_t i = 0; i < tokens.size(); ++i)
    if (i != semicolon) out += tokens[i].text;
  while (!out.empty() &&
         (out.back() == ' ' || out.back() == '\n' || out.back() == '\t' || out.back() == '\r'))
    out.pop_back();
  out += "\nLIMIT :zoras_page_size OFFSET :zoras_page_offset";
  params->Set("zoras_page_size", TValue::Integer(page_size));
  params->Set("zoras_page_offset", TValue::Integer(offset));
  return out;
}

void MakeColumnNamesUnique(std::vector<TFieldDef>* fields) {
  for (size_t i = 1; i < fields->size(); ++i) {
    auto taken = [&](std::string_view name) {
      for (size_t j = 0; j < i; ++j)
        if (EqualsIgnoreCase((*fields)[j].name, name)) return true;
      return false;
    };
    if (!taken((*fields)[i].name)) continue;
    const std::string base = (*fields)[i].name;
    for (int n = 1;; ++n) {
      std::string candidate = base + "_" + std::to_string(n);
      if (!taken(candidate)) {
        (*fields)[i].name = std::move(candidate);
        break;
      }
    }
  }
}

std::string FloatText(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string IsoDate(TDateTime d) {
  const TDateParts p = d.Decode();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
  return buf;
}

std::string IsoTime(TDateTime t) {
  const TDateParts p = t.Decode();
  char buf[16];
  if (p.msec != 0) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", p.hour, p.minute, p.second, p.msec);
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  }
  return buf;
}

std::string IsoDateTime(TDateTime dt) { return IsoDate(dt) + " " + IsoTime(dt); }

std::string SqliteDateTimeText(TDateTime dt) {
  return dt.MsOfDay() == 0 ? IsoDate(dt) : IsoDateTime(dt);
}

namespace {

// Reads exactly `n` digits at `*i`.
bool Digits(std::string_view s, size_t* i, size_t n, int* out) {
  if (*i + n > s.size()) return false;
  int v = 0;
  for (size_t k = 0; k < n; ++k) {
    const char c = s[*i + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *i += n;
  *out = v;
  return true;
}

bool ParseTimeAt(std::string_view s, size_t i, TDateParts* p) {
  if (!Digits(s, &i, 2, &p->hour) || i >= s.size() || s[i++] != ':' ||
      !Digits(s, &i, 2, &p->minute))
    return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!Digits(s, &i, 2, &p->second)) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      int scale = 100;
      const size_t first = i;
      for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        p->msec += (s[i] - '0') * scale;
        scale /= 10;
      }
      if (i == first) return false;
    }
  }
  return i == s.size();
}

}  // namespace

bool ParseIsoDateTime(std::string_view s, TDateTime* out, bool* has_time) {
  TDateParts p;
  size_t i = 0;
  if (!Digits(s, &i, 4, &p.year) || i >= s.size() || s[i++] != '-' || !Digits(s, &i, 2, &p.month) ||
      i >= s.size() || s[i++] != '-' || !Digits(s, &i, 2, &p.day))
    return false;
  const bool time = i < s.size();
  if (time && ((s[i] != ' ' && s[i] != 'T') || !ParseTimeAt(s, i + 1, &p))) return false;
  const auto dt = TDateTime::TryEncode(p);
  if (!dt) return false;
  *out = *dt;
  if (has_time != nullptr) *has_time = time;
  return true;
}

bool ParseIsoTime(std::string_view s, TDateTime* out) {
  TDateParts p;
  if (!ParseTimeAt(s, 0, &p)) return false;
  const auto t = TDateTime::TryEncodeTime(p.hour, p.minute, p.second, p.msec);
  if (!t) return false;
  *out = *t;
  return true;
}

bool ToDateText(std::string_view text, std::string_view pattern, std::string* out) {
  TDateParts p{1, 1, 1};
  bool time = false;
  size_t i = 0, k = 0;
  // Reads 1..max digits (exactly `max` when `exact`).
  auto number = [&](size_t max, bool exact, int* v) {
    size_t n = 0;
    *v = 0;
    while (n < max && i < text.size() && text[i] >= '0' && text[i] <= '9') {
      *v = *v * 10 + (text[i++] - '0');
      ++n;
    }
    return exact ? n == max : n > 0;
  };
  auto starts = [&](std::string_view token) {
    if (pattern.size() - k < token.size()) return false;
    return EqualsIgnoreCase(pattern.substr(k, token.size()), token);
  };
  while (k < pattern.size()) {
    bool ok = true;
    if (starts("yyyy")) {
      ok = number(4, true, &p.year), k += 4;
    } else if (starts("mm")) {
      ok = number(2, false, &p.month), k += 2;
    } else if (starts("dd")) {
      ok = number(2, false, &p.day), k += 2;
    } else if (starts("hh24")) {
      ok = number(2, false, &p.hour), k += 4, time = true;
    } else if (starts("hh")) {
      ok = number(2, false, &p.hour), k += 2, time = true;
    } else if (starts("mi")) {
      ok = number(2, false, &p.minute), k += 2, time = true;
    } else if (starts("ss")) {
      ok = number(2, false, &p.second), k += 2, time = true;
    } else {
      ok = i < text.size() && text[i] == pattern[k];
      ++i, ++k;
    }
    if (!ok) return false;
  }
  if (i != text.size()) return false;
  const auto dt = TDateTime::TryEncode(p);
  if (!dt) return false;
  *out = time ? IsoDate(*dt) + " " + IsoTime(*dt) : IsoDate(*dt);
  return true;
}

}  // namespace zoras
