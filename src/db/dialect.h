// What differs between the databases: the statements are written in DB2 forms (NEXTVAL FOR,
// SYSIBM.SYSDUMMY1, DECODE, NVL, TO_DATE, CHAR() of a number); each driver rewrites here
// what its database lacks, and reads result columns the same way on every database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "packet/value.h"
// The dialect's other parts, in files of their own; the drivers take them all from here.
#include "db/date_parameters.h"
#include "db/schema_spellings.h"
#include "db/select_list.h"
#include "db/sql_dates.h"
#include "db/sql_params.h"
#include "db/sql_sequences.h"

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

}  // namespace zoras
