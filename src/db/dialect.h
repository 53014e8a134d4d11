// What differs between the databases: the statements are written in DB2 forms (NEXTVAL FOR,
// SYSIBM.SYSDUMMY1, DECODE, NVL, TO_DATE, CHAR() of a number); each driver rewrites here
// what its database lacks, and reads result columns the same way on every database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/sql_params.h"
#include "packet/value.h"

namespace zoras {

// Rewrites one statement, or a script of statements, for `driver`. Both drivers: a
// `SYSIBM.SYSDUMMY1` table becomes a one-row derived table; the column names `Limit` and
// `DEC` (keywords there) are quoted; `UPDATE T A SET A.C = ...` becomes `UPDATE T AS A SET
// C = ...` (neither database takes a qualified column in SET, SQLite no alias without AS);
// a text literal written 'mm/dd/yyyy' or 'dd.mm.yyyy' (exactly those digits, a valid
// date) that is compared with, or assigned to, a DATE or TIMESTAMP column of the schema
// (SetSchemaSpellings) becomes the ISO date literal, and on SQLite an ISO literal there
// takes the form of SqliteDateTimeText ('2024-01-01 00:00:00' becomes '2024-01-01'; the
// date alone when it is assigned to a DATE column); in CREATE TABLE and ALTER TABLE ADD,
// a text column (CHAR, VARCHAR, TEXT) without a COLLATE clause gets `COLLATE zoras_sl`,
// the Slovenian order (see DialectSetupScript). PostgreSQL: `NEXTVAL FOR x` becomes
// `nextval('x')`, `CHAR(` used as a function becomes `zoras_char(`, and a derived table
// without a correlation name gets one. SQLite: `LEFT(` becomes `zoras_left(` (LEFT is a
// keyword there), the parentheses that enclose a whole member of a UNION go (SQLite
// refuses them), and CURRENT_DATE becomes the server's local date (SQLite's own is in
// UTC), except in DDL.
std::string TranslateSql(std::string_view sql, TDriverKind driver);

// "SELECT NEXTVAL FOR <sequence> [AS <column>] FROM SYSIBM.SYSDUMMY1", any letter case
// and spacing. The sequence name is upper-cased; the column keeps the statement's
// spelling ("NEXTVAL" when there is no alias).
struct TNextValQuery {
  std::string sequence;
  std::string column;
};
std::optional<TNextValQuery> MatchNextValQuery(std::string_view sql);

// True when the statement uses NEXTVAL FOR anywhere.
bool UsesNextValFor(std::string_view sql);

// "CREATE SEQUENCE <name> [AS <type>] [START WITH n] [INCREMENT BY m]" (DB2 options such
// as NO CYCLE, CACHE n or MINVALUE n are accepted and ignored), and "DROP SEQUENCE
// <name>". Names are upper-cased.
struct TSequenceDdl {
  bool drop = false;
  std::string name;
  int64_t start = 1;
  int64_t increment = 1;
};
std::optional<TSequenceDdl> MatchSequenceDdl(std::string_view sql);

// Maps a declared column type ("VARCHAR(20)", "DECIMAL(18,2)", "double precision") to a
// packet field; false for a type the table of the database layer does not name.
bool FieldFromDeclaredType(std::string_view declared, TFieldDef* field);

// What the first select list of a statement says about its result columns.
struct TSelectList {
  // The select list's words and quoted names, in order, for the spelling of columns.
  std::vector<std::string> words;
  // Every word of the statement, in order.
  std::vector<std::string> all_words;
  // One entry per item when no item is `*` or `x.*` (else empty): for an item that is a
  // text literal, a string field as wide as the literal; for CAST(... AS type), the field
  // of that type; for COUNT(...) and SUM of an integer column i8, for MIN and MAX of a
  // column the column's field (from the schema, SetSchemaSpellings); otherwise nullopt.
  std::vector<std::optional<TFieldDef>> item_fields;
};
TSelectList AnalyzeSelectList(std::string_view sql);

// The spelling of a result column that the database reported as `reported` (PostgreSQL:
// lower case): the first select-list word equal to it ignoring case; else, when the
// column comes from `table` (any letter case; empty when unknown) and the schema
// (SetSchemaSpellings) has that table, that table's spelling of the column; else the
// spelling of the first table the statement names whose schema has the column; else the
// first CREATE TABLE's spelling; else the first such word anywhere in the statement; else
// upper case.
std::string SpellColumn(std::string_view reported, const TSelectList& select,
                        std::string_view table = {});
// The first select-list word equal to `reported` ignoring case, if any.
std::optional<std::string> SpellFromSelectList(std::string_view reported,
                                               const TSelectList& select);

// The parameters of a statement that meet a DATE or TIMESTAMP column of the schema
// (SetSchemaSpellings). Names as the statement spells them, each once.
struct TDateParameters {
  // Compared with such a column, or assigned to one: "D = :X", ":X <= T.D", "D BETWEEN :A
  // AND :B", "D IN (:A, :B)", "SET D = :X", "INSERT INTO T (D) VALUES (:X)".
  std::vector<std::string> dates;
  // Of those, the ones assigned to a DATE column ("SET D = :X", "VALUES (:X)").
  std::vector<std::string> date_only;
};
TDateParameters DateParameters(std::string_view sql);

// Makes the values of the parameters that `dates` lists fit their columns, so that no text
// ever reaches a date comparison and both databases store the same: ISO text
// ("2008-03-05", "2008-03-05 14:02:11[.250]") becomes a date or date-time value, and a
// value assigned to a DATE column keeps its date alone (as PostgreSQL stores it). The new
// values are kept in `*owned` and `(*values)[i]` points to them; `names[i]` is the name
// of `(*values)[i]`. Throws EDatabaseError (ecDateParameterText) for any other text:
// regional forms such as "05.03.2008" are read by the request readers, never guessed
// here.
void TypeDateParameters(const std::vector<std::string>& names, const TDateParameters& dates,
                        std::vector<const TValue*>* values, std::vector<TValue>* owned);

// Appends the clause that reads one page of a statement's rows: "LIMIT :zoras_page_size
// OFFSET :zoras_page_offset" on a line of its own (after any trailing comment; a final ';'
// is dropped), and sets those two parameters in `*params`. Both drivers run the result.
// The statement should order its rows completely, or pages may overlap. Throws
// EDatabaseError (ecPageArguments) when `page_size` < 1 or `offset` < 0, and when the
// statement already ends in a LIMIT, OFFSET or FETCH clause.
std::string AppendPageClause(std::string_view sql, int64_t page_size, int64_t offset,
                             TSqlParams* params);

// The clause that locks the rows a SELECT reads until the transaction ends: " FOR UPDATE"
// on PostgreSQL; empty on SQLite, whose transactions (BEGIN IMMEDIATE) already hold the
// one write lock.
std::string_view RowLockClause(TDriverKind driver);

// Renames repeated column names the way datasets do: KRT, KRT_1, KRT_2.
void MakeColumnNamesUnique(std::vector<TFieldDef>* fields);

// The shortest text that reads back as `v`, with a decimal point ("12.5", "1e+20").
std::string FloatText(double v);

// ISO forms used on the wire: "2008-03-05", "2008-03-05 14:02:11[.250]", "14:02:11[.250]".
std::string IsoDate(TDateTime d);
std::string IsoDateTime(TDateTime dt);
std::string IsoTime(TDateTime t);
// The one text of a date or date-time value on SQLite, where DATE and TIMESTAMP columns
// hold text and compare as text: the date alone ("2008-03-05") at midnight, else the date
// and time with milliseconds only when there are any ("2008-03-05 14:02:11",
// "2008-03-05 14:02:11.250"). Every instant has one text, and text order is time order
// across both column kinds: a DATE column equals a date-time parameter exactly when the
// date-time is that day's midnight; "D >= :X" with X at 10:00 on D's day is false, "D <=
// :X" true; a TIMESTAMP column compared with a date compares with that day's midnight;
// BETWEEN follows from >= and <=. The same holds on PostgreSQL, which promotes a date to
// the timestamp at its midnight. A consequence: a TIMESTAMP at midnight is stored as the
// date alone (it reads back as a date-time), and text such as "2008-03-05 00:00:00"
// written by another tool does not equal the date.
std::string SqliteDateTimeText(TDateTime dt);
// Reads "YYYY-MM-DD" optionally followed by ' ' or 'T' and a time "HH:MM[:SS[.f...]]";
// digits beyond milliseconds are dropped. False when not such a text or not a valid date.
bool ParseIsoDateTime(std::string_view text, TDateTime* out, bool* has_time = nullptr);
// Reads "HH:MM[:SS[.f...]]".
bool ParseIsoTime(std::string_view text, TDateTime* out);

// TO_DATE for the DB2/Oracle patterns: yyyy, mm, dd, hh/hh24, mi, ss and literal
// separators, any letter case. The ISO date text (with the time when the pattern has
// one); false when the text does not match the pattern or is no valid date.
bool ToDateText(std::string_view text, std::string_view pattern, std::string* out);

}  // namespace zoras
