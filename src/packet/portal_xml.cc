/*
 * Builds the portal protocol's XML element strings and reads typed parameters from the child
 * elements of a parsed request element. The writers put elements together as plain text through
 * Element, and the number writers turn the first decimal comma into a point. Every reader finds
 * its child through Child, the first element child whose name matches exactly, and then converts
 * that child's text. Text goes through DecodePortalText. Integers, numbers and dates go through
 * the regional parsers, which expect a decimal comma, so the point reader turns its point into a
 * comma first.
 */
#include "packet/portal_xml.h"

#include "base/regional.h"
#include "packet/portal_transport.h"
#include "packet/text_packet.h"

namespace zoras {
namespace {

// Content is inserted as given; escaping is the caller's job. The reserve covers the five markup
// characters '<', '>', '<', '/', '>' plus the name twice.
std::string Element(std::string_view name, std::string_view content) {
  std::string out;
  out.reserve(2 * name.size() + content.size() + 5);
  out += '<';
  out += name;
  out += '>';
  out += content;
  out += "</";
  out += name;
  out += '>';
  return out;
}

// Only the first comma changes: "1,5" becomes "1.5", and "1,2,3" becomes "1.2,3".
std::string FirstCommaToPoint(std::string_view value) {
  std::string out(value);
  if (const size_t comma = out.find(','); comma != std::string::npos) out[comma] = '.';
  return out;
}

// The first child element named `name`; pugixml's own lookup wants a NUL-terminated name.
pugi::xml_node Child(const pugi::xml_node& node, std::string_view name) {
  // An empty name finds no child, so every reader that uses Child returns its default.
  if (name.empty()) return pugi::xml_node();
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && name == c.name()) return c;
  return pugi::xml_node();
}

}  // namespace

std::string XmlTextElement(std::string_view name, std::string_view text, bool force) {
  if (text.empty() && !force) return std::string();
  return Element(name, EscapeXmlAttr(text));
}

std::string XmlNumberElement(std::string_view name, std::string_view value, bool zero) {
  if (value.empty()) return Element(name, zero ? "0" : "");
  return Element(name, FirstCommaToPoint(value));
}

std::string XmlOptionalNumberElement(std::string_view name, std::string_view value) {
  if (value.empty()) {
    std::string out = "<";
    out += name;
    out += "/>";
    return out;
  }
  return Element(name, FirstCommaToPoint(value));
}

std::string XmlDateElement(std::string_view name, std::string_view pattern, TDateTime date,
                           bool force) {
  // A zero date gives empty text, so XmlTextElement leaves the element out unless `force` is set.
  const std::string text =
      date.IsZero() ? std::string() : regional::FormatDateTimePattern(pattern, date);
  return XmlTextElement(name, text, force);
}

std::string GetChildText(const pugi::xml_node& node, std::string_view child, std::string_view def) {
  const pugi::xml_node c = Child(node, child);
  if (!c) return std::string(def);
  // A child whose text cannot be decoded yields the empty text, not `def`; only a missing child
  // yields `def`.
  return DecodePortalText(c.text().get()).value_or(std::string());
}

int64_t GetChildInt(const pugi::xml_node& node, std::string_view child, int64_t def) {
  const pugi::xml_node c = Child(node, child);
  int64_t v = 0;
  if (!c || !regional::TryParseInt(c.text().get(), &v)) return def;
  return v;
}

double GetChildFloat(const pugi::xml_node& node, std::string_view child, double def) {
  const pugi::xml_node c = Child(node, child);
  double v = 0;
  if (!c || !regional::TryParseFloat(c.text().get(), &v)) return def;
  return v;
}

double GetChildPointFloat(const pugi::xml_node& node, std::string_view child) {
  const pugi::xml_node c = Child(node, child);
  if (!c) return 0;
  std::string text = c.text().get();
  // Only the first point becomes a comma, so "12.5" is read as "12,5", and "12,5" has no point and
  // passes unchanged.
  if (const size_t point = text.find('.'); point != std::string::npos) text[point] = ',';
  double v = 0;
  return regional::TryParseFloat(text, &v) ? v : 0;
}

TDateTime GetChildDate(const pugi::xml_node& node, std::string_view child, TDateTime def) {
  const pugi::xml_node c = Child(node, child);
  if (!c) return def;
  const std::string_view text = c.text().get();
  // The first check keeps substr inside the text, and a text of nine characters or fewer fails at
  // the day part. The separator characters at offsets 4 and 7 are never checked.
  auto part = [&text](size_t from, size_t n, int64_t* out) {
    return from < text.size() && regional::TryParseInt(text.substr(from, n), out);
  };
  int64_t y, m, d;
  if (!part(0, 4, &y) || !part(5, 2, &m) || !part(8, 2, &d)) return def;
  // The range check only bounds the parts. A day that does not exist in its month is left to
  // TryEncodeDate, whose failure also gives `def`.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return def;
  return TDateTime::TryEncodeDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d))
      .value_or(def);
}

bool GetChildBool(const pugi::xml_node& node, std::string_view child, bool def) {
  const pugi::xml_node c = Child(node, child);
  if (!c) return def;
  const std::string_view text = c.text().get();
  if (text == "true") return true;
  if (text == "false") return false;
  return def;
}

std::string GetChildValueList(const pugi::xml_node& node, std::string_view child,
                              std::string_view def) {
  std::string out;
  // Because an empty name can match no element, it gives `def` directly.
  if (child.empty()) return std::string(def);
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || child != c.name()) continue;
    const std::string_view text = c.text().get();
    // Empty children add nothing, so a list made only of empty children gives `def`.
    if (text.empty()) continue;
    if (!out.empty()) out += ',';
    out += '\'';
    for (char ch : text) {
      // Each apostrophe is doubled, so it's becomes 'it''s'.
      if (ch == '\'') out += '\'';
      out += ch;
    }
    out += '\'';
  }
  return out.empty() ? std::string(def) : out;
}

bool IsInList(std::string_view text, std::initializer_list<std::string_view> list) {
  for (std::string_view entry : list)
    if (entry == text) return true;
  return false;
}

bool IsInList(std::string_view text, const std::vector<std::string>& list) {
  for (const std::string& entry : list)
    if (entry == text) return true;
  return false;
}

}  // namespace zoras
