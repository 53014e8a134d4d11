// The sequences of DB2 statements ("NEXTVAL FOR x", CREATE and DROP SEQUENCE), recognised
// so that a driver can run them where its database has no such sequences (SQLite).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zoras {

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

}  // namespace zoras
