// The schema as the dialect knows it: the tables and columns of the schema's DDL, with
// their spellings and declared types, set once at start (SetSchemaSpellings in
// db/database.h) and read by every statement that needs a column's spelling or type.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/sql_lexer.h"
#include "packet/value.h"

namespace zoras {

// Maps a declared column type ("VARCHAR(20)", "DECIMAL(18,2)", "double precision") to a
// packet field; false for a type the table of the database layer does not name.
bool FieldFromDeclaredType(std::string_view declared, TFieldDef* field);
// True for a declared type that holds text (CHAR, VARCHAR, TEXT and their synonyms).
bool IsTextType(std::string_view declared);

struct TSchemaColumn {
  std::string name;  // as the schema spells it
  std::string type;  // the declared type: "VARCHAR(20)", "DECIMAL(18,2)"
};

struct TSchemaTable {
  std::vector<TSchemaColumn> columns;
  // The column named `name` (any letter case), or nullptr.
  const TSchemaColumn* Find(std::string_view name) const;
};

struct TSchemaCatalog {
  std::unordered_map<std::string, TSchemaTable> tables;         // by lower-case name
  std::unordered_map<std::string, std::string> first_spelling;  // lower-case column
  // The table named `name` (any letter case), or nullptr.
  const TSchemaTable* Table(std::string_view name) const;
};

// The schema SetSchemaSpellings set last; nullptr before the first call. The catalog
// never changes once set; a new call replaces it, and holders keep the old one alive.
std::shared_ptr<const TSchemaCatalog> CurrentCatalog();

// A column definition of a CREATE TABLE or ALTER TABLE ... ADD statement, by significant
// indices.
struct TColumnDefinition {
  size_t name = 0;   // the column's name
  size_t last = 0;   // the last token of its type, argument list included
  std::string type;  // the declared type: "VARCHAR(20)"
};
struct TTableDefinition {
  size_t name = 0;       // the table's name (the last part of schema.name)
  bool created = false;  // CREATE TABLE (a definition of its own), not ALTER TABLE ... ADD
  std::vector<TColumnDefinition> columns;
};

// Reads the CREATE TABLE or ALTER TABLE ... ADD statement at sig[k] into `*definition`
// (left empty when sig[k] starts no such statement, or one without a table name). Returns
// the index after the statement's column list (k + 1 when sig[k] starts no such
// statement), where the next statement may start.
size_t ReadTableDefinition(const TSigView& v, size_t k,
                           std::optional<TTableDefinition>* definition);

// A column reference "C" or "Q.C" of a statement.
struct TColumnRef {
  std::string qualifier;  // empty when the statement does not qualify the column
  std::string column;
};

// The tables of the schema a statement names, and what each qualifier (a table's name or
// correlation name) stands for.
struct TStatementTables {
  std::vector<const TSchemaTable*> tables;  // in the order the statement names them
  std::unordered_map<std::string, const TSchemaTable*> by_qualifier;  // lower-case

  // The schema's column a reference stands for, or nullptr when the schema does not know
  // it (an unqualified column: the first named table that has it).
  const TSchemaColumn* Resolve(const TColumnRef& ref) const;
};
// The tables of `catalog` that the statement `v` names. The pointers point into `catalog`.
TStatementTables StatementTables(const TSigView& v, const TSchemaCatalog& catalog);

}  // namespace zoras
