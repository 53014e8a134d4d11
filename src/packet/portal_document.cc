#include "packet/portal_document.h"

#include <algorithm>
#include <optional>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/xml_chars.h"
#include "packet/portal_codes.h"
#include "packet/portal_xml.h"
#include "packet/text_packet.h"

namespace zoras {
namespace {

constexpr std::string_view kDateFormat = "yyyy-mm-dd";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Longest piece of a bad reference quoted in the message: digits may run on for megabytes.
constexpr size_t kRefQuoteLimit = 32;

[[noreturn]] void RefuseReference(std::string_view text, size_t at) {
  const size_t length = ReadCharRefAt(text, at).end - at;
  const std::string_view quoted = text.substr(at, std::min(length, kRefQuoteLimit));
  throw EZoras(Msg(msg::ecPortalMalformed,
                   {Msg(msg::ecPacketForbiddenCharRef,
                        {std::string(quoted) + (quoted.size() < length ? "..." : "")}),
                    std::to_string(at)}));
}

// One pass before the document is parsed. It counts start tags, so that the parser never
// builds more than kMaxPortalElements elements, and refuses a numeric character reference
// to a character XML forbids, in text or in an attribute value, which the parser would
// decode into the request. (The SOAP layer has already refused such characters written
// as themselves.) Comments, CDATA sections and processing instructions hold neither tags
// nor references and are stepped over.
void ScanRequestText(std::string_view text) {
  size_t elements = 0;
  for (size_t at = text.find_first_of("<&"); at < text.size(); at = text.find_first_of("<&", at)) {
    if (text[at] == '&') {
      const bool numeric = at + 1 < text.size() && text[at + 1] == '#';
      if (numeric && !ReadCharRefAt(text, at).allowed) RefuseReference(text, at);
      ++at;
      continue;
    }
    if (const std::optional<size_t> end = UnparsedSectionEnd(text, at)) {
      at = *end;
      continue;
    }
    if (at + 1 < text.size() && text[at + 1] != '/' && text[at + 1] != '!' &&
        ++elements > kMaxPortalElements)
      throw EZoras(Msg(msg::ecPortalTooManyElements, {std::to_string(kMaxPortalElements)}));
    const TTagAt tag = ScanTagAt(text, at);
    if (tag.bad_reference) RefuseReference(text, *tag.bad_reference);
    at = tag.end;
  }
}

// An iterative walk: nothing recursive ever meets a hostile document.
void CheckDepth(const pugi::xml_node& root) {
  int depth = 0;
  pugi::xml_node n = root;
  while (n) {
    if (n.first_child()) {
      n = n.first_child();
      if (++depth > kMaxPortalDepth)
        throw EZoras(Msg(msg::ecPortalTooDeep, {std::to_string(kMaxPortalDepth)}));
      continue;
    }
    while (n && n != root && !n.next_sibling()) {
      n = n.parent();
      --depth;
    }
    if (!n || n == root) break;
    n = n.next_sibling();
  }
}

std::string Wrap(std::string_view inner) {
  std::string out;
  out.reserve(kPortalXmlDeclaration.size() + inner.size() + 21);
  out += kPortalXmlDeclaration;
  out += "<Response>";
  out += inner;
  out += "</Response>";
  return out;
}

size_t FieldIndex(const TMemTable& table, std::string_view name) {
  const int index = table.FindField(name);
  if (index < 0) throw EZoras(Msg(msg::ecFieldNotFound, {name}));
  return static_cast<size_t>(index);
}

}  // namespace

void LoadPortalRequest(std::string_view text, pugi::xml_document* doc) {
  ScanRequestText(text);
  const unsigned options =
      pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;
  const pugi::xml_parse_result parsed =
      doc->load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
  if (!parsed)
    throw EZoras(
        Msg(msg::ecPortalMalformed, {parsed.description(), std::to_string(parsed.offset)}));
  // The parser lets a second root element pass, and text before or after the root; a
  // document has one element and nothing but markup and blanks beside it. (Text between
  // two pieces of markup after the root still passes; it is dropped.)
  bool root = false;
  for (const pugi::xml_node n : doc->children()) {
    if (n.type() == pugi::node_doctype) throw EZoras(Msg(msg::ecPortalDoctype));
    if (n.type() == pugi::node_element && root)
      throw EZoras(Msg(msg::ecPortalMalformed,
                       {Msg(msg::ecPacketSecondRoot), std::to_string(n.offset_debug() - 1)}));
    root = root || n.type() == pugi::node_element;
  }
  const std::string_view markup = TrimBlanks(text.substr(text.starts_with(kUtf8Bom) ? 3 : 0));
  if (!markup.starts_with('<') || !markup.ends_with('>'))
    throw EZoras(
        Msg(msg::ecPortalMalformed, {Msg(msg::ecPacketOutsideRoot),
                                     std::to_string(markup.starts_with('<') ? text.size() : 0)}));
  CheckDepth(doc->document_element());
}

pugi::xml_node PortalRequestNode(const pugi::xml_document& doc) {
  const pugi::xml_node request = doc.document_element().first_child();
  if (!request) throw EZoras(Msg(msg::ecPortalNoRequest));
  return request;
}

std::string_view PortalRequestName(const pugi::xml_node& node) {
  return node.type() == pugi::node_element ? std::string_view(node.name()) : std::string_view();
}

std::string PortalResponse(std::string_view element, std::string_view content) {
  std::string inner;
  inner.reserve(2 * element.size() + content.size() + 5);
  inner += '<';
  inner += element;
  inner += '>';
  inner += content;
  inner += "</";
  inner += element;
  inner += '>';
  return Wrap(inner);
}

std::string PortalEmptyResponse(std::string_view element) {
  return Wrap("<" + std::string(element) + "/>");
}

std::string PortalError2000(std::string_view message) {
  return "<Response><ResponseError><ErrorCode>2000</ErrorCode>" +
         XmlTextElement("ErrorMessage", message, true) + "</ResponseError></Response>";
}

std::string PortalError2020() {
  return "<Response><ResponseError><ErrorCode>2020</ErrorCode>" + Msg(msg::ecErrorPretvPod) +
         "</ResponseError></Response>";
}

std::string PortalDepositoryData(TMemTable& contracts) {
  const size_t id = FieldIndex(contracts, "IdPog");
  const size_t account = FieldIndex(contracts, "KrtKDD");
  const size_t description = FieldIndex(contracts, "PogDesc");
  const size_t date = FieldIndex(contracts, "DanPog");
  const size_t active = FieldIndex(contracts, "PogActive");
  const size_t level = FieldIndex(contracts, "SkpPog");
  std::string out;
  for (contracts.First(); !contracts.Eof(); contracts.Next()) {
    const auto text = [&](size_t field) { return contracts.Value(field).AsString(); };
    out += "<DepositoryData>";
    out += XmlTextElement("DepositoryId", text(id), true);
    out += XmlTextElement("CSDAccountCode", text(account), true);
    out += XmlTextElement("DepositoryDescription", text(description), true);
    if (!contracts.Value(date).IsNull())
      out += XmlDateElement("OpenDate", kDateFormat, contracts.Value(date).AsDateTime(), false);
    // Both are written as they come, but escaped all the same: no builder trusts its source.
    out += "<DepositoryActive>" + EscapeXmlAttr(AsciiLower(text(active))) + "</DepositoryActive>";
    if (const std::string depo_level = PortalDepoLevel(text(level)); !depo_level.empty())
      out += "<DepoLevel>" + EscapeXmlAttr(depo_level) + "</DepoLevel>";
    out += "</DepositoryData>";
  }
  return out;
}

}  // namespace zoras
