/*
 * Builds one-row in-memory tables of text fields, either as new requests or as copies of a
 * caller's request, and writes such a row out as a packet.
 */
#include "packet/row_packets.h"

#include <algorithm>

#include "packet/packet_writer.h"

namespace zoras {
namespace {

TFieldDef TextField(const std::string& name, const std::string& value) {
  TFieldDef def;
  def.name = name;
  // Width is the value's length but at least 20: a 35-character value gets width 35, a 5-character
  // one gets 20.
  def.width = std::max<int>(20, static_cast<int>(value.size()));
  return def;
}

}  // namespace

TRequest RowRequest(const TTextFields& fields) {
  TMemTable table;
  for (const auto& [name, value] : fields) table.AddField(TextField(name, value));
  table.Open();
  table.Append();
  for (const auto& [name, value] : fields) table.FieldByName(name).SetString(value);
  table.First();
  return TRequest(std::move(table));
}

TRequest RequestWith(const TRequest& request, const TTextFields& fields) {
  TMemTable table = request.Table();
  for (const auto& [name, value] : fields) {
    if (table.FindField(name) < 0) table.AddField(TextField(name, value));
  }
  table.First();
  // A copied request with no rows gets one, so the values set below have a row to go into.
  if (table.IsEmpty()) table.Append();
  for (const auto& [name, value] : fields) table.FieldByName(name).SetString(value);
  table.First();
  return TRequest(std::move(table));
}

std::string RowPacket(const TTextFields& fields) {
  return DataSetToPacket(RowRequest(fields).Table(), -1);
}

}  // namespace zoras
