#include "packet/row_packets.h"

#include <algorithm>

#include "packet/packet_writer.h"

namespace zoras {
namespace {

TFieldDef TextField(const std::string& name, const std::string& value) {
  TFieldDef def;
  def.name = name;
  def.width = std::max<int>(20, static_cast<int>(value.size()));
  return def;
}

}  // namespace

std::string RowPacket(const TTextFields& fields) {
  TMemTable table;
  for (const auto& [name, value] : fields) table.AddField(TextField(name, value));
  table.Open();
  table.Append();
  for (const auto& [name, value] : fields) table.FieldByName(name).SetString(value);
  table.First();
  return DataSetToPacket(table, -1);
}

std::string RequestWithFields(const TRequest& request, const TTextFields& fields) {
  TMemTable table = request.Table();
  for (const auto& [name, value] : fields) {
    if (table.FindField(name) < 0) table.AddField(TextField(name, value));
  }
  table.First();
  if (table.IsEmpty()) table.Append();
  for (const auto& [name, value] : fields) table.FieldByName(name).SetString(value);
  table.First();
  return DataSetToPacket(table, -1);
}

}  // namespace zoras
