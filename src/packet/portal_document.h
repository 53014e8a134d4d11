// The documents of the portal protocol: reading a request document and finding its
// request element, and writing the response document, its empty form, the error
// documents and the DepositoryData block that several responses begin with.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "packet/mem_table.h"

namespace zoras {

// The bounds on a request document: the front door's figures for an envelope. A portal
// request holds a handful of parameters; the bounds keep a hostile one from costing the
// parser more than its size.
inline constexpr int kMaxPortalDepth = 64;
inline constexpr size_t kMaxPortalElements = 10'000;

inline constexpr std::string_view kPortalXmlDeclaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// Parses the request document `text` (UTF-8, whatever its declaration says) into `doc`,
// comments and processing instructions kept as nodes. Throws EZoras: not well-formed
// (with the parser's reason and offset; a reference to a character XML forbids is one),
// a document type declaration, more than kMaxPortalElements elements or nesting deeper
// than kMaxPortalDepth.
void LoadPortalRequest(std::string_view text, pugi::xml_document* doc);

// The request node: the first child node of the root element, whatever its kind (a
// comment or a text before the request element is the request node). Throws EZoras
// "Korenski element zahteve nima elementa zahteve." when the root has none.
pugi::xml_node PortalRequestNode(const pugi::xml_document& doc);

// The name the request table is searched for: an element's name (letter case kept), the
// empty text for any other kind of node.
std::string_view PortalRequestName(const pugi::xml_node& node);

// The response document: the XML declaration, <Response>, <element> + content +
// </element>, </Response>, on one line.
std::string PortalResponse(std::string_view element, std::string_view content);
// The empty result: the response element in self-closing form, <element/>.
std::string PortalEmptyResponse(std::string_view element);

// Error document 2000, for any failure while reading or answering a request: the message
// escaped as a text element, no XML declaration.
std::string PortalError2000(std::string_view message);
// Error document 2020, sent when a response cannot take the transport encoding: the text
// "Napaka pri pretvorbi podatkov." directly inside ResponseError.
std::string PortalError2020();

// One DepositoryData element per row of a contract packet (fields IdPog, KrtKDD,
// PogDesc, DanPog, PogActive, SkpPog), from the first row on: DepositoryId,
// CSDAccountCode and DepositoryDescription always; OpenDate (yyyy-mm-dd) only when the
// contract has a date; DepositoryActive "true" or "false"; DepoLevel only for SkpPog 0,
// 1 or 2. Throws EZoras "Field '%s' not found" when a field is missing.
std::string PortalDepositoryData(TMemTable& contracts);

}  // namespace zoras
