// The request packet a client sends with a save or a query: one row of text fields.
//
//   module->SaveOsbFromPacket(RequestPacket({{"SfOsb", "5"}, {"Poklic", "Mizar"}}));
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "packet/text_packet.h"

namespace zoras {

// A request packet of one row whose text fields are `fields`, in order, each value as
// typed (the text-packet builder escapes it).
inline std::string RequestPacket(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::vector<std::string> names;
  TNameValueList values;
  for (const auto& [name, value] : fields) {
    names.push_back(name);
    values.Add(name, value);
  }
  return AppendTextRow(names, {}, values, "", "");
}

}  // namespace zoras
