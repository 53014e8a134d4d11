// Helpers of the price, exchange-rate and holdings-history tests: rows stored with bound
// values, and the field types of a result packet (its columns are read back with
// support/packet_view.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/datetime.h"
#include "db/dm.h"
#include "packet/mem_table.h"
#include "packet/packet_reader.h"
#include "packet/value.h"
#include "support/packet_view.h"

namespace zoras::market_data_test {

inline TDateTime Day(int year, int month, int day) { return TDateTime::Encode(year, month, day); }
inline TValue D(int year, int month, int day) { return TValue::Date(Day(year, month, day)); }
inline TValue I(int64_t v) { return TValue::Integer(v); }
inline TValue F(double v) { return TValue::Float(v); }
inline TValue S(std::string v) { return TValue::Text(std::move(v)); }
inline TValue Null() { return TValue(); }

// Inserts one row into `table` with every value bound.
inline void Insert(TDM& dm, std::string_view table,
                   std::vector<std::pair<std::string, TValue>> columns) {
  std::string names;
  std::string params;
  TSqlParams values;
  for (auto& [name, value] : columns) {
    if (!names.empty()) {
      names += ", ";
      params += ", ";
    }
    names += name;
    params += ":" + name;
    values.Set(name, std::move(value));
  }
  dm.dbZor().Execute(
      "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + params + ")", values);
}

// The packet's fields as "name:type" ("Krt:string10", "Tcj:r8"), in order.
inline std::vector<std::string> FieldTypes(const std::string& packet) {
  std::vector<std::string> fields;
  for (size_t at = packet.find("<FIELD "); at != std::string::npos;
       at = packet.find("<FIELD ", at + 1)) {
    const std::string field = packet.substr(at, packet.find("/>", at) - at);
    const auto attr = [&](const std::string& name) {
      const size_t start = field.find(name + "=\"");
      if (start == std::string::npos) return std::string();
      const size_t value = start + name.size() + 2;
      return field.substr(value, field.find('"', value) - value);
    };
    fields.push_back(attr("attrname") + ":" + attr("fieldtype") + attr("WIDTH"));
  }
  return fields;
}

}  // namespace zoras::market_data_test
