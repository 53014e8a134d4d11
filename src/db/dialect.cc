#include "db/dialect.h"

#include <charconv>
#include <optional>

#include "base/ascii.h"
#include "base/messages.h"

namespace zoras {
namespace {

// ---- What the rules ask of a statement's tokens.

bool IsDdl(const TSigView& v) {
  const TSqlToken* first = v.at(0);
  return IsWordPtr(first, "CREATE") || IsWordPtr(first, "ALTER") || IsWordPtr(first, "DROP");
}

bool StartsAlias(const TSqlToken* t) {
  if (t == nullptr) return false;
  if (t->kind == TSqlTokenKind::kQuotedName) return true;
  return t->kind == TSqlTokenKind::kWord && (IsWord(*t, "AS") || !IsClauseWord(*t));
}

// True when the parenthesis at sig[k] opens a derived table: its first inner token is
// SELECT (or VALUES), perhaps behind further parentheses.
bool OpensSubquery(const TSigView& v, size_t k) {
  size_t j = k + 1;
  while (IsPunct(v.at(j), "(")) ++j;
  const TSqlToken* t = v.at(j);
  return t != nullptr && IsOneOf(*t, {"SELECT", "VALUES", "WITH"});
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

// ---- One text being rewritten: its tokens, and the edits the rules make to them.

// A parenthesis open at the current token, for the derived-table rule.
struct TParenFrame {
  bool in_from = false;  // a FROM list runs at this level
  bool derived = false;  // the parenthesis opens a derived table
};

struct TRewrite {
  explicit TRewrite(const TSigView& view)
      : v(view),
        ddl(IsDdl(view)),
        repl(view.tokens.size()),
        after(view.tokens.size()),
        skip(view.tokens.size(), false) {}

  // The edits, by significant index k.
  void Replace(size_t k, std::string text) { repl[v.sig[k]] = std::move(text); }
  // Replaces sig[first] .. sig[last] (with what lies between) by one text.
  void ReplaceRange(size_t first, size_t last, std::string text) {
    repl[v.sig[first]] = std::move(text);
    for (size_t i = v.sig[first] + 1; i <= v.sig[last]; ++i) skip[i] = true;
  }
  void Append(size_t k, std::string_view text) { after[v.sig[k]] += text; }
  void Drop(size_t k) { skip[v.sig[k]] = true; }
  bool Dropped(size_t k) const { return skip[v.sig[k]]; }

  // The text with every edit made; `size` is the original's, to reserve room.
  std::string Text(size_t size) const {
    std::string out;
    out.reserve(size + 32);
    for (size_t i = 0; i < v.tokens.size(); ++i) {
      if (skip[i]) continue;
      out += repl[i] ? std::string_view(*repl[i]) : v.tokens[i].text;
      out += after[i];
    }
    return out;
  }

  const TSigView v;
  const bool ddl;  // the text starts with CREATE, ALTER or DROP
  // By token index: repl[i] replaces token i, skip[i] drops it, after[i] follows it.
  std::vector<std::optional<std::string>> repl;
  std::vector<std::string> after;
  std::vector<bool> skip;
  // The derived-table rule's state: the open parentheses (the whole text is the first).
  std::vector<TParenFrame> frames{TParenFrame{}};
  int derived_count = 0;
};

// ---- The rules. A test looks at sig[k]; an edit rewrites there and returns the last
// significant index it used (k when it used that token alone). A text rule is asked
// once, with k = 0, and looks at the whole text.

bool AnyText(const TRewrite&, size_t) { return true; }

// A text column (CHAR, VARCHAR, TEXT) of CREATE TABLE or ALTER TABLE ... ADD without a
// COLLATE clause sorts in the Slovenian order on both databases. Not only when the text
// starts with DDL: PostgreSQL gets a whole script at once.
size_t CollateTextColumns(TRewrite& r, size_t) {
  const TSigView& v = r.v;
  std::optional<TTableDefinition> table;
  for (size_t k = 0; k < v.sig.size();) {
    k = ReadTableDefinition(v, k, &table);
    if (!table) continue;
    for (const TColumnDefinition& column : table->columns) {
      if (!IsTextType(column.type)) continue;
      bool collated = false;
      for (size_t j = column.last + 1;
           j < v.sig.size() && !IsPunct(v.at(j), ",") && !IsPunct(v.at(j), ")") &&
           !IsPunct(v.at(j), ";") && !collated;
           ++j)
        collated = IsWord(*v.at(j), "COLLATE");
      if (!collated) r.Append(column.last, " COLLATE zoras_sl");
    }
  }
  return 0;
}

bool NotDdl(const TRewrite& r, size_t) { return !r.ddl; }

// A literal that meets a DATE or TIMESTAMP column of the schema, written 'mm/dd/yyyy' or
// 'dd.mm.yyyy', becomes the ISO date literal.
size_t IsoDateLiterals(TRewrite& r, size_t) {
  for (const auto& [k, date_only] : DateValues(r.v))
    if (auto iso = IsoDateLiteral(r.v.at(k)->text)) r.Replace(k, std::move(*iso));
  return 0;
}
// On SQLite, where such columns hold text, an ISO literal there also takes the one form
// of SqliteDateTimeText, the date alone when it is assigned to a DATE column.
size_t SqliteDateLiterals(TRewrite& r, size_t) {
  for (const auto& [k, date_only] : DateValues(r.v)) {
    if (auto iso = IsoDateLiteral(r.v.at(k)->text)) {
      r.Replace(k, std::move(*iso));
    } else if (auto one = SqliteDateLiteral(r.v.at(k)->text, date_only)) {
      r.Replace(k, std::move(*one));
    }
  }
  return 0;
}

bool IsUpdate(const TRewrite& r, size_t) {
  return IsWordPtr(r.v.at(0), "UPDATE") && IsName(r.v.at(1));
}

// UPDATE T [AS] A SET A.C = ...: neither database takes a qualified column in SET, and
// SQLite no alias without AS. The alias gets AS and the qualifiers in SET go.
size_t UnqualifySetColumns(TRewrite& r, size_t) {
  const TSigView& v = r.v;
  size_t k = 2;
  if (IsPunct(v.at(k), ".") && IsName(v.at(k + 1))) k += 2;
  std::string alias;
  if (IsWordPtr(v.at(k), "AS") && IsName(v.at(k + 1))) {
    alias = NameOf(*v.at(++k));
  } else if (IsName(v.at(k)) && !IsWordPtr(v.at(k), "SET")) {
    alias = NameOf(*v.at(k));
    r.Replace(k, "AS " + std::string(v.at(k)->text));
  }
  if (alias.empty() || !IsWordPtr(v.at(++k), "SET")) return 0;
  int depth = 0;
  bool item_start = true;
  for (++k; k < v.sig.size(); ++k) {
    const TSqlToken* t = v.at(k);
    if (depth == 0 && IsOneOf(*t, {"WHERE", "FROM", "RETURNING"})) break;
    if (depth == 0 && item_start && IsName(t) && EqualsIgnoreCase(NameOf(*t), alias) &&
        IsPunct(v.at(k + 1), ".")) {
      r.Drop(k);
      r.Drop(k + 1);
    }
    item_start = depth == 0 && IsPunct(t, ",");
    if (IsPunct(t, "(")) ++depth;
    if (IsPunct(t, ")")) --depth;
  }
  return 0;
}

bool IsDummyTable(const TRewrite& r, size_t k) {
  return IsWord(*r.v.at(k), "SYSIBM") && IsPunct(r.v.at(k + 1), ".") &&
         IsWordPtr(r.v.at(k + 2), "SYSDUMMY1");
}
// SYSIBM.SYSDUMMY1 becomes a one-row derived table of the same name.
size_t OneRowTable(TRewrite& r, size_t k) {
  std::string text = "(SELECT 'Y' AS IBMREQD)";
  if (!StartsAlias(r.v.at(k + 3))) text += " SYSDUMMY1";
  r.ReplaceRange(k, k + 2, std::move(text));
  return k + 2;
}

// LIMIT not followed by a row count (a number or a parameter) names a column.
bool IsLimitName(const TRewrite& r, size_t k) {
  const TSqlToken* n = r.v.at(k + 1);
  return IsWord(*r.v.at(k), "LIMIT") &&
         !(n != nullptr && (n->kind == TSqlTokenKind::kNumber || n->kind == TSqlTokenKind::kParam));
}
// DEC not followed by "(" names a column (DEC(p, s) is the type).
bool IsDecName(const TRewrite& r, size_t k) {
  return IsWord(*r.v.at(k), "DEC") && !IsPunct(r.v.at(k + 1), "(");
}
// A column whose name is a keyword, quoted: as written (SQLite compares names ignoring
// case), or in lower case (PostgreSQL's spelling of an unquoted name).
size_t QuoteAsWritten(TRewrite& r, size_t k) {
  r.Replace(k, "\"" + std::string(r.v.at(k)->text) + "\"");
  return k;
}
size_t QuoteInLowerCase(TRewrite& r, size_t k) {
  r.Replace(k, "\"" + AsciiLower(r.v.at(k)->text) + "\"");
  return k;
}

bool IsCurrentDate(const TRewrite& r, size_t k) {
  return !r.ddl && IsWord(*r.v.at(k), "CURRENT_DATE");
}
// SQLite's own CURRENT_DATE is the date in UTC; the server's is local.
size_t LocalCurrentDate(TRewrite& r, size_t k) {
  r.Replace(k, "zoras_current_date()");
  return k;
}

bool IsLeftCall(const TRewrite& r, size_t k) {
  return IsWord(*r.v.at(k), "LEFT") && IsPunct(r.v.at(k + 1), "(");
}
// LEFT is a keyword on SQLite (LEFT JOIN); the driver registers the function under
// another name.
size_t LeftFunction(TRewrite& r, size_t k) {
  r.Replace(k, "zoras_left");
  return k;
}

bool IsParenthesisedMember(const TRewrite& r, size_t k) {
  return IsPunct(r.v.at(k), "(") && IsCompoundMember(r.v, k);
}
// SQLite refuses parentheses around a whole member of a UNION.
size_t DropMemberParens(TRewrite& r, size_t k) {
  r.Drop(k);
  r.Drop(MatchingParen(r.v, k));
  return k;
}

bool IsNextValFor(const TRewrite& r, size_t k) {
  const TSqlToken* name = r.v.at(k + 2);
  return IsWord(*r.v.at(k), "NEXTVAL") && IsWordPtr(r.v.at(k + 1), "FOR") && name != nullptr &&
         name->kind == TSqlTokenKind::kWord;
}
// NEXTVAL FOR [schema.]x becomes nextval('[schema.]x').
size_t NextValCall(TRewrite& r, size_t k) {
  const TSigView& v = r.v;
  std::string name(v.at(k + 2)->text);
  size_t last = k + 2;
  if (IsPunct(v.at(k + 3), ".") && v.at(k + 4) != nullptr &&
      v.at(k + 4)->kind == TSqlTokenKind::kWord) {
    name += "." + std::string(v.at(k + 4)->text);
    last = k + 4;
  }
  r.ReplaceRange(k, last, "nextval('" + name + "')");
  return last;
}

// CHAR( used as a function (at the start of an expression), not as a type.
bool IsCharCall(const TRewrite& r, size_t k) {
  if (!IsWord(*r.v.at(k), "CHAR") || !IsPunct(r.v.at(k + 1), "(")) return false;
  const TSqlToken* prev = r.v.before(k);
  return prev == nullptr || (prev->kind == TSqlTokenKind::kPunct && prev->text != "::") ||
         IsExpressionKeyword(*prev);
}
// PostgreSQL has no CHAR of a number; DialectSetupScript defines zoras_char.
size_t CharFunction(TRewrite& r, size_t k) {
  r.Replace(k, "zoras_char");
  return k;
}

bool IsWordOrParen(const TRewrite& r, size_t k) {
  const TSqlToken& t = *r.v.at(k);
  return t.kind == TSqlTokenKind::kWord || IsPunct(&t, "(") || IsPunct(&t, ")");
}
// PostgreSQL wants a correlation name on every derived table: one without gets
// "AS zoras_dtN". Follows the FROM lists and parentheses token by token.
size_t NameDerivedTables(TRewrite& r, size_t k) {
  const TSigView& v = r.v;
  const TSqlToken& t = *v.at(k);
  if (t.kind == TSqlTokenKind::kWord) {
    if (IsWord(t, "FROM")) {
      r.frames.back().in_from = true;
    } else if (IsOneOf(t, {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT",
                           "SELECT", "WINDOW", "LIMIT", "FETCH", "RETURNING", "SET", "VALUES"})) {
      r.frames.back().in_from = false;
    }
  } else if (IsPunct(&t, "(")) {
    const TSqlToken* prev = v.before(k);
    const bool from_item = prev != nullptr && (IsWord(*prev, "FROM") || IsWord(*prev, "JOIN") ||
                                               (IsPunct(prev, ",") && r.frames.back().in_from));
    r.frames.push_back({false, from_item && OpensSubquery(v, k)});
  } else if (r.frames.size() > 1) {  // ")"
    const bool derived = r.frames.back().derived;
    r.frames.pop_back();
    if (derived && !StartsAlias(v.at(k + 1)))
      r.Append(k, " AS zoras_dt" + std::to_string(++r.derived_count));
  }
  return k;
}

// ---- The table of rules.

enum class TRuleReach {
  kText,   // asked once, for the whole text, before the token rules
  kToken,  // asked at each significant token in turn; the first that matches rewrites it
};

struct TRewriteRule {
  std::string_view name;
  TRuleReach reach;
  bool (*matches)(const TRewrite& r, size_t k);
  // The rewrite on each database; nullptr where that database needs none.
  size_t (*sqlite)(TRewrite& r, size_t k);
  size_t (*postgres)(TRewrite& r, size_t k);
};

// In the order they apply: the text rules first, then at each token the first token rule
// that matches it.
constexpr TRewriteRule kRules[] = {
    {"text columns collate in Slovenian order", TRuleReach::kText, AnyText, CollateTextColumns,
     CollateTextColumns},
    {"date literals in ISO form", TRuleReach::kText, NotDdl, SqliteDateLiterals, IsoDateLiterals},
    {"UPDATE without qualifiers in SET", TRuleReach::kText, IsUpdate, UnqualifySetColumns,
     UnqualifySetColumns},
    {"SYSIBM.SYSDUMMY1", TRuleReach::kToken, IsDummyTable, OneRowTable, OneRowTable},
    {"LIMIT as a column name", TRuleReach::kToken, IsLimitName, QuoteAsWritten, QuoteInLowerCase},
    {"DEC as a column name", TRuleReach::kToken, IsDecName, QuoteAsWritten, QuoteInLowerCase},
    {"CURRENT_DATE in local time", TRuleReach::kToken, IsCurrentDate, LocalCurrentDate, nullptr},
    {"LEFT(", TRuleReach::kToken, IsLeftCall, LeftFunction, nullptr},
    {"parenthesised UNION member", TRuleReach::kToken, IsParenthesisedMember, DropMemberParens,
     nullptr},
    {"NEXTVAL FOR", TRuleReach::kToken, IsNextValFor, nullptr, NextValCall},
    {"CHAR( of a number", TRuleReach::kToken, IsCharCall, nullptr, CharFunction},
    {"derived table without a name", TRuleReach::kToken, IsWordOrParen, nullptr, NameDerivedTables},
};

}  // namespace

std::string TranslateSql(std::string_view sql, TDriverKind driver) {
  const std::vector<TSqlToken> tokens = LexSql(sql);
  const std::vector<size_t> sig = Significant(tokens);
  TRewrite r(TSigView{tokens, sig});  // the view holds references to `tokens` and `sig`
  auto edit_of = [driver](const TRewriteRule& rule) {
    return driver == TDriverKind::kPostgreSQL ? rule.postgres : rule.sqlite;
  };
  for (const TRewriteRule& rule : kRules) {
    if (rule.reach == TRuleReach::kText && edit_of(rule) != nullptr && rule.matches(r, 0))
      edit_of(rule)(r, 0);
  }
  for (size_t k = 0; k < sig.size(); ++k) {
    if (r.Dropped(k)) continue;
    for (const TRewriteRule& rule : kRules) {
      const auto edit = edit_of(rule);
      if (rule.reach != TRuleReach::kToken || edit == nullptr || !rule.matches(r, k)) continue;
      k = edit(r, k);
      break;
    }
  }
  return r.Text(sql.size());
}

std::string_view RowLockClause(TDriverKind driver) {
  return driver == TDriverKind::kPostgreSQL ? " FOR UPDATE" : "";
}

std::string AppendPageClause(std::string_view sql, int64_t page_size, int64_t offset,
                             TSqlParams* params) {
  const std::vector<TSqlToken> tokens = LexSql(sql);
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

}  // namespace zoras
