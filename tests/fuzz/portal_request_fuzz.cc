// The portal's request reader on any bytes: the document is read and its request node
// found as PrepareResponse does, every parameter reader runs on the request node for
// the name of each of its first children, and the text goes both ways through the
// transport encoding. Anything but a normal return, or an EZoras from the reader, is a
// finding; so is a transport round trip that does not give the text back.
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/utf8.h"
#include "base/xml_chars.h"
#include "packet/portal_document.h"
#include "packet/portal_transport.h"
#include "packet/portal_xml.h"

namespace {

// Whether well-formed UTF-8 `text` holds only characters XML allows.
bool OnlyXmlChars(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = [&](size_t k) { return static_cast<uint32_t>(text[i + k]) & 0xFF; };
    const uint32_t lead = byte(0);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(k) & 0x3F);
    if (!zoras::IsXmlChar(cp)) return false;
    i += length;
  }
  return true;
}

// The text of every node and attribute below `doc`, decoded, is XML characters only.
struct TCharChecker : pugi::xml_tree_walker {
  bool for_each(pugi::xml_node& node) override {
    ok = ok && zoras::IsValidUtf8(node.value()) && OnlyXmlChars(node.value());
    for (const pugi::xml_attribute a : node.attributes())
      ok = ok && zoras::IsValidUtf8(a.value()) && OnlyXmlChars(a.value());
    return ok;
  }
  bool ok = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The SOAP layer hands the operation well-formed UTF-8 only.
  if (!zoras::IsValidUtf8(input)) return 0;
  try {
    pugi::xml_document doc;
    zoras::LoadPortalRequest(input, &doc);
    TCharChecker checker;
    doc.traverse(checker);
    if (OnlyXmlChars(input) && !checker.ok) std::abort();
    const pugi::xml_node request = zoras::PortalRequestNode(doc);
    zoras::PortalRequestName(request);
    int children = 0;
    for (pugi::xml_node c = request.first_child(); c && children < 16; c = c.next_sibling()) {
      ++children;
      const std::string name = c.name();
      zoras::GetChildText(request, name, "d");
      zoras::GetChildInt(request, name, -1);
      zoras::GetChildFloat(request, name, -1);
      zoras::GetChildPointFloat(request, name);
      zoras::GetChildDate(request, name, zoras::TDateTime());
      zoras::GetChildBool(request, name, false);
      zoras::GetChildValueList(request, name, "");
    }
  } catch (const zoras::EZoras&) {
  }
  // A response that itself holds "?~?" can read back wrong: "!?~?!" there, or "!?~?"
  // before an '&' ("!?~?&lt;" travels as "!?~?!?~?!lt;"), reads as '&'. The protocol
  // cannot tell them apart; every other text must come back whole.
  const std::string document = zoras::PortalError2000(input);
  std::string wire;
  if (!zoras::EncodePortalTransport(document, &wire)) std::abort();
  if (document.find("?~?") == std::string::npos && zoras::DecodePortalTransport(wire) != document)
    std::abort();
  const std::optional<std::string> text = zoras::EncodePortalText(input);
  if (!text || zoras::DecodePortalText(*text) != input) std::abort();
  zoras::DecodePortalTransport(input);
  return 0;
}
