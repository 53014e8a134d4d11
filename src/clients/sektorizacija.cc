/*
 * Serves the whole sector code list as one packet. The query text is set, the query is opened, its
 * rows are packed (empty when there are none) and it is closed again, so no open result is left
 * between calls.
 */
#include "clients/sektorizacija.h"

#include "packet/packet_writer.h"

namespace zoras {
namespace {

constexpr std::string_view kSektorizacijaSql =
    " SELECT distinct S.Sektorizacija, S.NZV \n"
    " FROM Sektorizacija S\n"
    "ORDER BY S.Sektorizacija";

}  // namespace

std::string TSEKTORIZACIJABODM::GetSektorizacija(std::string_view /*sf_sos*/,
                                                 std::string_view /*sf_drz*/) {
  qSektorizacija.SQL().SetText(kSektorizacijaSql);
  qSektorizacija.Open();
  std::string packet = PacketOrEmpty(qSektorizacija);
  qSektorizacija.Close();
  return packet;
}

}  // namespace zoras
