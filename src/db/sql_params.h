// The named parameters (:NAME) of SQL text: numbered for the driver, and their values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
// The lexer too, for the callers (the drivers) that reach it through this header.
#include "db/sql_lexer.h"

namespace zoras {

// How a driver writes positional placeholders: SQLite "?1", PostgreSQL "$1".
enum class TPlaceholderStyle { kQuestion, kDollar };

// A statement whose named parameters were replaced by numbered placeholders. One name
// used several times gets one number.
struct TPositionalSql {
  std::string sql;
  // The distinct names (as first spelled) in order of first use; placeholder N takes
  // names[N - 1].
  std::vector<std::string> names;
};

TPositionalSql ToPositional(std::string_view sql, TPlaceholderStyle style);

// The value of every name, in order. Throws EDatabaseError "Parameter 'X' has no value"
// for a name that `params` does not set. The pointers point into `params`.
std::vector<const TValue*> ResolveParams(const std::vector<std::string>& names,
                                         const TSqlParams& params);

}  // namespace zoras
