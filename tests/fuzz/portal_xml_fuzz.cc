// The portal XML readers and writers on any bytes. The input is a date pattern on its
// first line, then an XML document; every reader runs on the document element for the
// name of each of its first children, every writer on the pattern and the text. Anything
// but a normal return, or an EZoras from the pattern, is a finding.
#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/datetime.h"
#include "base/errors.h"
#include "packet/portal_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t eol = input.find('\n');
  const std::string_view pattern = eol == std::string_view::npos ? input : input.substr(0, eol);
  const std::string_view xml = eol == std::string_view::npos ? input : input.substr(eol + 1);

  pugi::xml_document doc;
  if (doc.load_buffer(xml.data(), xml.size())) {
    const pugi::xml_node root = doc.document_element();
    int children = 0;
    for (pugi::xml_node c = root.first_child(); c && children < 16; c = c.next_sibling()) {
      ++children;
      const std::string name = c.name();
      zoras::GetChildText(root, name, "d");
      zoras::GetChildInt(root, name, -1);
      zoras::GetChildFloat(root, name, -1);
      zoras::GetChildDate(root, name, zoras::TDateTime());
      zoras::GetChildBool(root, name, false);
      zoras::GetChildValueList(root, name, "d");
      zoras::IsInList(zoras::GetChildText(root, name, ""), {"a", "b"});
    }
  }
  try {
    zoras::XmlTextElement("a", xml, true);
    zoras::XmlNumberElement("a", xml, true);
    zoras::XmlOptionalNumberElement("a", xml);
    zoras::XmlDateElement("a", pattern, zoras::TDateTime::Encode(2008, 3, 5, 14, 2, 11, 250), true);
  } catch (const zoras::EZoras&) {
  }
  return 0;
}
