#include "settings/obvestila.h"

#include "db/query.h"

namespace zoras {
namespace {

// Ordered by key so that both drivers give the same packet.
constexpr std::string_view kNotices = "SELECT SIF, NAZIV FROM OBVESTILA ORDER BY SIF";

}  // namespace

TOBVESTILABODM::TOBVESTILABODM() = default;

std::string TOBVESTILABODM::GetObvestiloText(std::string_view sif) {
  if (!tblOBVESTILA.FindByKey({TValue::Text(std::string(sif))})) return {};
  return tblOBVESTILA.FieldByName("NAZIV").AsString();
}

std::string TOBVESTILABODM::GetObvestila() {
  TFQuery query(this, "qOBVESTILA");
  query.SQL().Add(kNotices);
  query.Open();
  return PacketOrEmpty(query);
}

}  // namespace zoras
