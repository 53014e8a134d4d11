// The data packet reader on any bytes: it reads a table or refuses the text with EZoras.
// A table it reads is written back as a packet that it reads again to the same packet.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "packet/packet_reader.h"
#include "packet/packet_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zoras::TMemTable table;
  try {
    table = zoras::LoadPacket(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const zoras::EZoras&) {
    return 0;
  }
  if (!table.Active()) return 0;
  const std::string written = zoras::DataSetToPacket(table, -1);
  try {
    zoras::TMemTable again = zoras::LoadPacket(written);
    if (zoras::DataSetToPacket(again, -1) != written) std::abort();
  } catch (const zoras::EZoras&) {
    std::abort();  // the reader refuses what the writer wrote
  }
  return 0;
}
