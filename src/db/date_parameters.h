// Which parameters and literals of a statement meet a DATE or TIMESTAMP column of the
// schema (SetSchemaSpellings), and the values such parameters take, so that both databases
// compare and store dates alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/sql_lexer.h"
#include "packet/value.h"

namespace zoras {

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

// A value (parameter or literal) that a statement compares with, or assigns to, a DATE
// or TIMESTAMP column of the schema.
struct TDateValue {
  size_t k;                // its significant index
  bool date_only = false;  // assigned to a DATE column
};
// Every such value of the statement `v`, in order; none before SetSchemaSpellings.
std::vector<TDateValue> DateValues(const TSigView& v);

}  // namespace zoras
