// The element writers and parameter readers of the portal protocol. The writers give the
// element's text; the readers take one child element of a parsed request element (the
// first child element of that name counts; names are compared exactly).
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"

namespace zoras {

// The text element: <name>text</name> with the text escaped by EscapeXmlAttr (" & < >;
// apostrophes stay); the empty text when `text` is empty and `force` is clear, so an
// "always" element is written empty as <name></name> and an optional one left out.
std::string XmlTextElement(std::string_view name, std::string_view text, bool force);
// The number element: <name>value</name> with the number text's first ',' turned into '.'
// (regional::FormatFloat gives the number text), unescaped; an empty value is written as
// 0 when `zero` is set, else as empty content.
std::string XmlNumberElement(std::string_view name, std::string_view value, bool zero);
// The identifier element: as XmlNumberElement for a value that is not empty; <name/> when
// it is.
std::string XmlOptionalNumberElement(std::string_view name, std::string_view value);
// The date element: XmlTextElement of `date` formatted with the date-time `pattern`
// (regional::FormatDateTimePattern: "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss"); the zero date
// gives the empty value.
std::string XmlDateElement(std::string_view name, std::string_view pattern, TDateTime date,
                           bool force);

// The text reader: the text of the first child element `child` of `node`, decoded by the
// portal's text rule (DecodePortalText: the characters taken as Windows-1250 bytes and
// read as UTF-8), empty when it cannot be decoded; `def` when there is no such child or
// `child` is empty. An empty element gives the empty text.
std::string GetChildText(const pugi::xml_node& node, std::string_view child, std::string_view def);
// The child's text as a decimal integer with optional sign; `def` when absent, empty or
// not an integer.
int64_t GetChildInt(const pugi::xml_node& node, std::string_view child, int64_t def);
// The comma number reader: the child's text as a number with the regional decimal comma
// (optional sign, digits, one comma at most, optional exponent; a point is not accepted);
// `def` when absent, empty or not such a number.
double GetChildFloat(const pugi::xml_node& node, std::string_view child, double def);
// The child's text read by position as yyyy-mm-dd (characters 1-4, 6-7, 9-10; anything
// after is ignored); `def` when absent or not a valid date.
TDateTime GetChildDate(const pugi::xml_node& node, std::string_view child, TDateTime def);
// The point number reader: the child's text with its first '.' turned into ',', read as
// GetChildFloat does; 0 when absent, empty or not a number. "12.5" and "12,5" both read.
double GetChildPointFloat(const pugi::xml_node& node, std::string_view child);
// The flag reader: "true" gives true and "false" false (exactly, lower case); anything
// else gives `def`.
bool GetChildBool(const pugi::xml_node& node, std::string_view child, bool def);
// The list reader: every non-empty child `child` in document order, its text as
// received, each as an SQL string literal ('it''s'), joined by ',' ("'EUR','USD'"); `def`
// when there is none. Callers bind or check the codes; the literals only keep the
// protocol's form.
std::string GetChildValueList(const pugi::xml_node& node, std::string_view child,
                              std::string_view def);

// True when `text` equals one of the entries exactly (letter case matters).
bool IsInList(std::string_view text, std::initializer_list<std::string_view> list);
bool IsInList(std::string_view text, const std::vector<std::string>& list);

}  // namespace zoras
