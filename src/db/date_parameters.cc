/*
 * Finds which parameters and quoted literals of a statement meet a DATE or TIMESTAMP column of the
 * current schema catalog, and retypes such parameter values before they are bound. DateValues does
 * the work: for each parameter or text literal it looks for a column by comparison
 * (ComparedColumn), by top-level assignment in UPDATE's SET (SetClause) or by position in an
 * INSERT column list (InsertedColumns). It then resolves that column against the statement's
 * tables and keeps the value when the declared type maps to a date or date-time field.
 * DateParameters reduces the result to parameter names, and TypeDateParameters uses those names to
 * swap text and date-time values for typed ones kept in a caller-owned vector. Until a catalog
 * exists nothing is found.
 */
#include "db/date_parameters.h"

#include <optional>
#include <unordered_map>

#include "base/ascii.h"
#include "base/messages.h"
#include "db/database.h"
#include "db/schema_spellings.h"
#include "db/sql_dates.h"

namespace zoras {
namespace {

// The column reference whose last token is sig[e].
std::optional<TColumnRef> ColumnEndingAt(const TSigView& v, size_t e) {
  if (e >= v.sig.size() || !IsName(v.at(e))) return std::nullopt;
  TColumnRef ref{{}, NameOf(*v.at(e))};
  if (e >= 2 && IsPunct(v.at(e - 1), ".") && IsName(v.at(e - 2))) {
    ref.qualifier = NameOf(*v.at(e - 2));
  } else if (e >= 1 && IsPunct(v.at(e - 1), ".")) {
    // A dot after something that is not a name gives no reference rather than a misread column.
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
  // A following "(" marks a function call, and a further "." a longer dotted chain; neither is
  // taken as a column.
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
  // For "D BETWEEN :A AND :B" (D=0, BETWEEN=1, :A=2, AND=3, :B=4), :A finds BETWEEN just before
  // it, and :B (k=4) finds AND, a single value at 2 and BETWEEN at 1; both give keyword 1 and
  // column D.
  if (k >= 1 && IsWordPtr(v.before(k), "BETWEEN")) {
    keyword = k - 1;
  } else if (k >= 3 && IsWordPtr(v.before(k), "AND") && IsSingleValue(v.at(k - 2)) &&
             IsWordPtr(v.at(k - 3), "BETWEEN")) {
    keyword = k - 3;
  } else {
    // For "D IN (:A, :B)" (D=0, IN=1, (=2, :A=3, ,=4, :B=5), :B steps back from 5 to 3 over ",
    // :A"; "(" at 2 and IN at 1 then give keyword 1.
    j = k;
    while (j >= 2 && IsPunct(v.at(j - 1), ",") && IsSingleValue(v.at(j - 2))) j -= 2;
    if (j >= 2 && IsPunct(v.at(j - 1), "(") && IsWordPtr(v.at(j - 2), "IN")) keyword = j - 2;
  }
  // Keyword 0 leaves no token before it to be the column.
  if (keyword == v.sig.size() || keyword == 0) return std::nullopt;
  if (IsWordPtr(v.at(keyword - 1), "NOT")) --keyword;
  return keyword > 0 ? ColumnEndingAt(v, keyword - 1) : std::nullopt;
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
  // Reads name, comma, name… and stops after the first name not followed by a comma, leaving j on
  // that name.
  for (++j; IsName(v.at(j)); j += 2) {
    columns.push_back(NameOf(*v.at(j)));
    if (!IsPunct(v.at(j + 1), ",")) break;
  }
  if (!IsPunct(v.at(++j), ")") || !IsWordPtr(v.at(j + 1), "VALUES")) return out;
  for (j += 2; IsPunct(v.at(j), "("); j += 2) {
    const size_t close = MatchingParen(v, j);
    size_t item = 0, start = j + 1;
    int depth = 0;
    // Items are split only at commas at depth 0. For "(:X, F(1, 2))", :X spans one token and maps
    // to the first column; F(1, 2) spans several tokens and maps to nothing.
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

// The range of significant indices of "UPDATE ... SET <here> WHERE", and the depth of
// parentheses of each index in it relative to SET.
struct TSetClause {
  size_t begin = 0, end = 0;
  std::vector<int> depth;
  // depth[0] belongs to the SET token itself, so an index inside a parenthesised subexpression is
  // never an assignment. Without UPDATE, begin and end are both 0 and nothing qualifies.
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
    // A parenthesis is recorded at its outer depth: "(" before the increment, ")" after the
    // decrement.
    out.depth.push_back(IsPunct(t, "(") ? depth - 1 : depth);
  }
  out.end = k;
  return out;
}

bool Lists(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& n : names)
    if (EqualsIgnoreCase(n, name)) return true;
  return false;
}

}  // namespace

std::vector<TDateValue> DateValues(const TSigView& v) {
  std::vector<TDateValue> out;
  const auto catalog = CurrentCatalog();
  if (catalog == nullptr) return out;
  bool any = false;
  // Returns early when the statement holds no parameter or literal at all, before the tables are
  // resolved.
  for (size_t k = 0; k < v.sig.size() && !any; ++k) any = IsSingleValue(v.at(k));
  if (!any) return out;
  const TStatementTables tables = StatementTables(v, *catalog);
  if (tables.tables.empty()) return out;
  const auto inserted = InsertedColumns(v);
  const TSetClause set = SetClause(v);
  for (size_t k = 0; k < v.sig.size(); ++k) {
    const TSqlToken* t = v.at(k);
    // Numbers are skipped; only parameters and quoted literals can carry a date.
    if (t->kind != TSqlTokenKind::kParam && t->kind != TSqlTokenKind::kString) continue;
    std::optional<TColumnRef> ref = ComparedColumn(v, k);
    // A comparison counts as an assignment only inside the SET range at top level; "D = :X" in an
    // UPDATE's WHERE stays a comparison.
    bool assigned = ref && set.IsAssignment(k);
    if (!ref) {
      const auto it = inserted.find(k);
      if (it != inserted.end()) ref = it->second, assigned = true;
    }
    if (!ref) continue;
    const TSchemaColumn* column = tables.Resolve(*ref);
    TFieldDef f;
    if (column == nullptr || !FieldFromDeclaredType(column->type, &f)) continue;
    // date_only holds only for an assignment to a DATE column; a TIMESTAMP target or any
    // comparison leaves it false.
    if (f.type == TFieldType::kDate || f.type == TFieldType::kDateTime)
      out.push_back({k, assigned && f.type == TFieldType::kDate});
  }
  return out;
}

TDateParameters DateParameters(std::string_view sql) {
  const std::vector<TSqlToken> tokens = LexSql(sql);
  const std::vector<size_t> sig = Significant(tokens);
  const TSigView v{tokens, sig};
  TDateParameters out;
  for (const auto& [k, date_only] : DateValues(v)) {
    const TSqlToken* t = v.at(k);
    if (t->kind != TSqlTokenKind::kParam) continue;
    // Drops the leading ':' of the parameter token; duplicates are found ignoring case.
    const std::string_view name = t->text.substr(1);
    if (!Lists(out.dates, name)) out.dates.emplace_back(name);
    if (date_only && !Lists(out.date_only, name)) out.date_only.emplace_back(name);
  }
  return out;
}

void TypeDateParameters(const std::vector<std::string>& names, const TDateParameters& dates,
                        std::vector<const TValue*>* values, std::vector<TValue>* owned) {
  // names and *values must run in step; at most one value is pushed per name, which is what the
  // reserve below allows for.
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
      // A date-time value is changed only when assigned to a DATE column, where it is cut to its
      // date; compared with a column, it stays as it is.
      if (!date_only) continue;
      dt = value.AsDateTime();
    } else if (!ParseIsoDateTime(value.text(), &dt, &has_time)) {
      throw EDatabaseError(Msg(msg::ecDateParameterText, {names[i], value.text()}));
    }
    // "2008-03-05 14:02:11" compared with a TIMESTAMP becomes a date-time; assigned to a DATE it
    // becomes the date 2008-03-05, and "2008-03-05" becomes a date either way.
    owned->push_back(has_time && !date_only ? TValue::DateTime(dt) : TValue::Date(dt.DatePart()));
    (*values)[i] = &owned->back();
  }
}

}  // namespace zoras
