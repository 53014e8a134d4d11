// What a test reads out of a reply's packet: its field names, and a column's values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "packet/mem_table.h"
#include "packet/packet_reader.h"

namespace zoras {

// The names of a table's fields, in order.
inline std::vector<std::string> FieldNames(const TMemTable& table) {
  std::vector<std::string> names;
  for (const TFieldDef& f : table.FieldDefs()) names.push_back(f.name);
  return names;
}

// The names of a packet's fields, in order; none for an empty text.
inline std::vector<std::string> FieldNames(const std::string& packet) {
  return FieldNames(LoadPacket(packet));
}

// The names of a packet's fields, ","-joined.
inline std::string FieldList(const std::string& packet) {
  std::string out;
  for (const std::string& name : FieldNames(packet)) out += (out.empty() ? "" : ",") + name;
  return out;
}

// The values of `field` in a packet's rows, in order, as display text (a null as "");
// none for an empty text.
inline std::vector<std::string> Column(const std::string& packet, std::string_view field) {
  TMemTable table = LoadPacket(packet);
  std::vector<std::string> values;
  if (!table.Active()) return values;
  for (table.First(); !table.Eof(); table.Next())
    values.push_back(table.FieldByName(field).AsString());
  return values;
}

}  // namespace zoras
