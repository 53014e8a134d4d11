#include "settings/sql_query.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/messages.h"
#include "db/database.h"
#include "packet/packet_writer.h"

namespace zoras {
namespace {

// A caller's query never reads a password or a session identifier: the sessions, the
// failed logins, the users' passwords and the activity trail's row contents (which hold
// what was written, passwords masked or not).
const TReadOnlyRules& HiddenData() {
  static const TReadOnlyRules rules{
      .hidden_tables = {"SES", "USRATH"},
      .hidden_columns = {{"USR", "Gsl"}, {"ACT", "Cnt"}},
  };
  return rules;
}

}  // namespace

TSQLBODM::TSQLBODM(size_t max_packet_bytes, std::chrono::milliseconds time_bound)
    : max_packet_bytes_(max_packet_bytes),
      time_bound_(std::max(time_bound, std::chrono::milliseconds(0))) {}

std::string TSQLBODM::RunQuery(std::string_view sql) {
  const std::string upper = AsciiUpper(sql);
  if (upper.find("INSERT") != std::string::npos || upper.find("UPDATE") != std::string::npos)
    return "";
  // Without a statement the drivers would answer differently (an empty-statement error, a
  // write refusal); the caller is told the same on both.
  if (upper.find_first_not_of(" \t\r\n;") == std::string::npos)
    throw EQueryRefused(Msg(msg::ecQueryEmpty));
  if (sql.size() > kMaxTextBytes)
    throw EQueryRefused(Msg(msg::ecQueryTextTooLong, {std::to_string(kMaxTextBytes)}));
  TReadOnlyRules rules = HiddenData();
  rules.time_bound = time_bound_;
  // The rows alone past the limit make a packet past it: reading stops there.
  rules.max_result_bytes = max_packet_bytes_;
  // No value larger than the packet could carry is worth making.
  rules.max_value_bytes = max_packet_bytes_;
  const TMemTable rows = RequireConnection().dbZor().QueryReadOnly(sql, rules);
  if (rows.IsEmpty()) return "";
  std::string packet = DataSetToPacket(rows, -1);
  if (packet.size() > max_packet_bytes_)
    throw EQueryRefused(Msg(msg::ecQueryResultTooLarge, {std::to_string(max_packet_bytes_)}));
  return packet;
}

}  // namespace zoras
