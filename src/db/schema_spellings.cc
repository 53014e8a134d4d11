/*
 * Builds an in-memory catalog of the tables in a DDL script, with each column's spelling and
 * declared type, and publishes it as a shared snapshot. SetSchemaSpellings lexes the script and
 * walks its significant tokens with ReadTableDefinition, which reads each column through
 * ColumnDefinitionAt and ColumnType, then swaps the finished catalog in under a mutex.
 * CurrentCatalog hands that snapshot out. StatementTables finds which catalog tables one statement
 * names and under which qualifiers, and Resolve maps a column reference to its catalog column.
 * FieldFromDeclaredType turns a declared type text into a packet field type, width and decimals.
 */
#include "db/schema_spellings.h"

#include <mutex>

#include "base/ascii.h"
#include "db/database.h"

namespace zoras {
namespace {

// Guards only the swap and copy of g_catalog; the catalog itself is built before it is published,
// so readers use their own copy of the pointer without the lock.
std::mutex g_catalog_mutex;
std::shared_ptr<const TSchemaCatalog> g_catalog;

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
    // Words are joined with single spaces and an argument list is appended token by token with no
    // spaces, so "double precision" stays two words and DECIMAL ( 18 , 2 ) becomes
    // "DECIMAL(18,2)".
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

// The column definition whose name is at sig[k], if sig[k] starts one (and no constraint).
std::optional<TColumnDefinition> ColumnDefinitionAt(const TSigView& v, size_t k) {
  // A name that starts a table constraint, such as PRIMARY KEY (...) or CONSTRAINT ..., is
  // rejected before the type is read, so constraints are never stored as columns.
  TColumnDefinition column{k, 0, {}};
  if (!IsName(v.at(k)) || IsConstraintStart(*v.at(k)) ||
      !ColumnType(v, k, &column.last, &column.type))
    return std::nullopt;
  return column;
}

}  // namespace

bool FieldFromDeclaredType(std::string_view declared, TFieldDef* field) {
  // The type name's words, upper-cased and single-spaced, and the numbers in parentheses.
  std::string name;
  std::vector<int> args;
  size_t i = 0;
  // Example: " varchar ( 20 )" gives "VARCHAR " and the trim below removes the trailing space;
  // tabs and line breaks inside the name collapse to one space.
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
    // Each argument starts at -1, so an empty one, as in "(,2)", stays -1 and arg gives its
    // default. A character other than a digit, comma or space, or a number above one million,
    // rejects the type. Text after ")" is ignored.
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
    // Example: "NUMERIC(10, 2)" gives width 10 and decimals 2, while a bare "DECIMAL" gives 18 and
    // 0; a bare CHAR has width 1, a bare VARCHAR width 0.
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

bool IsTextType(std::string_view declared) {
  TFieldDef f;
  return FieldFromDeclaredType(declared, &f) &&
         (f.type == TFieldType::kString || f.type == TFieldType::kMemo);
}

const TSchemaColumn* TSchemaTable::Find(std::string_view name) const {
  // The scan ignores letter case. SetSchemaSpellings never stores two names that differ only in
  // case, so at most one column can match.
  for (const TSchemaColumn& c : columns)
    if (EqualsIgnoreCase(c.name, name)) return &c;
  return nullptr;
}

const TSchemaTable* TSchemaCatalog::Table(std::string_view name) const {
  const auto it = tables.find(AsciiLower(name));
  return it == tables.end() ? nullptr : &it->second;
}

std::shared_ptr<const TSchemaCatalog> CurrentCatalog() {
  // Only the pointer is copied under the lock; the copy keeps its catalog alive after a later
  // SetSchemaSpellings replaces it.
  std::lock_guard lock(g_catalog_mutex);
  return g_catalog;
}

size_t ReadTableDefinition(const TSigView& v, size_t k,
                           std::optional<TTableDefinition>* definition) {
  definition->reset();
  // For "app.USR" the name is followed by "." and another name, so j moves on to USR; only one
  // qualifier level is skipped.
  auto table_name = [&](size_t j) {
    // [schema.]name: the last part names the table
    if (IsPunct(v.at(j + 1), ".") && IsName(v.at(j + 2))) j += 2;
    return j;
  };
  // An ALTER TABLE without ADD still yields a definition with the table's name and no columns, so
  // the table is registered if it is new.
  if (IsWordPtr(v.at(k), "ALTER") && IsWordPtr(v.at(k + 1), "TABLE")) {
    size_t j = k + 2;
    if (IsWordPtr(v.at(j), "IF") && IsWordPtr(v.at(j + 1), "EXISTS")) j += 2;
    if (!IsName(v.at(j))) return k + 1;
    j = table_name(j);
    TTableDefinition& table = definition->emplace();
    table.name = j;
    ++j;
    if (!IsWordPtr(v.at(j), "ADD")) return j;
    ++j;
    if (IsWordPtr(v.at(j), "COLUMN")) ++j;
    if (IsWordPtr(v.at(j), "IF") && IsWordPtr(v.at(j + 1), "NOT")) j += 3;
    if (auto column = ColumnDefinitionAt(v, j)) {
      const size_t after = column->last + 1;
      table.columns.push_back(std::move(*column));
      return after;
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
  TTableDefinition& table = definition->emplace();
  table.name = j;
  table.created = true;
  ++j;
  // CREATE TABLE ... AS SELECT has no column list, so the definition has the name and created set
  // but no columns; this empties any earlier entry of that table.
  if (!IsPunct(v.at(j), "(")) return j;
  const size_t close = MatchingParen(v, j);
  ++j;
  // Each pass tries a column at j, then skips to the comma at depth 0, so the commas in
  // DECIMAL(18,2) or CHECK (...) do not split a definition. For example, "(Id INTEGER, Amt
  // DECIMAL(18,2), PRIMARY KEY (Id))" gives Id and Amt.
  while (j < close) {
    if (auto column = ColumnDefinitionAt(v, j)) table.columns.push_back(std::move(*column));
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

void SetSchemaSpellings(std::string_view ddl) {
  // The new catalog is built without the lock and published whole, so readers see either the old
  // schema or the new one.
  auto catalog = std::make_shared<TSchemaCatalog>();
  const std::vector<TSqlToken> tokens = LexSql(ddl);
  const std::vector<size_t> sig = Significant(tokens);
  const TSigView v{tokens, sig};
  std::optional<TTableDefinition> definition;
  for (size_t k = 0; k < sig.size();) {
    k = ReadTableDefinition(v, k, &definition);
    if (!definition) continue;
    const std::string key = AsciiLower(NameOf(*v.at(definition->name)));
    // A table created again replaces the earlier one; ALTER adds to it.
    if (definition->created || !catalog->tables.contains(key)) catalog->tables[key] = {};
    TSchemaTable& table = catalog->tables[key];
    for (const TColumnDefinition& c : definition->columns) {
      TSchemaColumn column{NameOf(*v.at(c.name)), c.type};
      // emplace keeps an existing entry, so first_spelling holds a name's spelling from its first
      // definition in the script, across all tables.
      catalog->first_spelling.emplace(AsciiLower(column.name), column.name);
      if (table.Find(column.name) == nullptr) table.columns.push_back(std::move(column));
    }
  }
  std::lock_guard lock(g_catalog_mutex);
  g_catalog = std::move(catalog);
}

const TSchemaColumn* TStatementTables::Resolve(const TColumnRef& ref) const {
  if (!ref.qualifier.empty()) {
    const auto it = by_qualifier.find(AsciiLower(ref.qualifier));
    return it == by_qualifier.end() ? nullptr : it->second->Find(ref.column);
  }
  // An unqualified reference takes the first table in statement order that has the column.
  for (const TSchemaTable* t : tables)
    if (const TSchemaColumn* c = t->Find(ref.column)) return c;
  return nullptr;
}

TStatementTables StatementTables(const TSigView& v, const TSchemaCatalog& catalog) {
  TStatementTables out;
  // Every word is tried as a table name, not only words after FROM or JOIN, so a word that matches
  // a table's name also adds that table.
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
    // In "FROM USR u" the word u becomes a qualifier for USR. In "FROM USR WHERE", WHERE is a
    // clause word, so USR gets no alias.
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

}  // namespace zoras
