#include "host/soap_envelope.h"

#include <pugixml.hpp>

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include "base/messages.h"
#include "base/utf8.h"
#include "base/xml_chars.h"
#include "host/limits.h"
#include "host/wsdl.h"

namespace zoras {
namespace {

constexpr std::string_view kSoap12EnvNs = "http://www.w3.org/2003/05/soap-envelope";
constexpr std::string_view kNextActor = "http://schemas.xmlsoap.org/soap/actor/next";

std::string_view LocalName(const char* qname) {
  std::string_view n(qname);
  const size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

std::string_view Prefix(const char* qname) {
  std::string_view n(qname);
  const size_t colon = n.find(':');
  return colon == std::string_view::npos ? std::string_view() : n.substr(0, colon);
}

// Longest piece of request text quoted in a fault: the fault, and the debug log entry
// that repeats it, stay small whatever names and values a request holds.
constexpr size_t kQuoteLimit = 256;

std::string Quote(std::string_view text) {
  if (text.size() <= kQuoteLimit) return std::string(text);
  return CutUtf8(text.substr(0, kQuoteLimit), kQuoteLimit) + "...";
}

// The namespace declarations in scope at one element: its own, then its parent's scope.
// A scope is made once for an element whose children are all looked at, so that each
// child costs only its own attributes. Declarations are few (an envelope has four or
// five), so they are kept in place, in document order from the element up, and a lookup
// reads them in turn; an element has at most kMaxXmlAttributes of them.
class TNsScope {
 public:
  // The scope of `element` with every ancestor's declarations gathered into it.
  explicit TNsScope(pugi::xml_node element) {
    for (pugi::xml_node n = element; n && n.type() == pugi::node_element; n = n.parent())
      Declare(n);
  }
  // The scope of `element`, a child of the element `parent` is the scope of.
  TNsScope(pugi::xml_node element, const TNsScope* parent) : parent_(parent) { Declare(element); }

  // The namespace URI bound to a prefix ("" prefix: the default namespace); "" for none.
  std::string_view Resolve(std::string_view prefix) const {
    for (const TNsScope* s = this; s; s = s->parent_)
      for (const auto& [declared, uri] : s->uris_)
        if (declared == prefix) return uri;
    if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
    return {};
  }

  std::string_view NamespaceOf(pugi::xml_node element) const {
    return Resolve(Prefix(element.name()));
  }

 private:
  // The nearest declaration wins: it comes first.
  void Declare(pugi::xml_node element) {
    for (pugi::xml_attribute a : element.attributes()) {
      const char* name = a.name();
      if (std::strncmp(name, "xmlns", 5) != 0) continue;
      if (name[5] == '\0')
        uris_.emplace_back(std::string_view(), a.value());
      else if (name[5] == ':')
        uris_.emplace_back(std::string_view(name + 6), a.value());
    }
  }

  const TNsScope* parent_ = nullptr;
  boost::container::small_vector<std::pair<std::string_view, std::string_view>, 8> uris_;
};

bool Is(pugi::xml_node element, const TNsScope& scope, std::string_view ns,
        std::string_view local) {
  return element.type() == pugi::node_element && LocalName(element.name()) == local &&
         scope.NamespaceOf(element) == ns;
}

// An attribute of the element whose scope is `scope`, by namespace URI and local name.
pugi::xml_attribute FindAttr(pugi::xml_node element, const TNsScope& scope, std::string_view ns,
                             std::string_view local) {
  for (pugi::xml_attribute a : element.attributes()) {
    if (LocalName(a.name()) != local) continue;
    const std::string_view prefix = Prefix(a.name());
    if (prefix.empty() || prefix == "xmlns") continue;
    if (scope.Resolve(prefix) == ns) return a;
  }
  return {};
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string_view TrimXmlSpace(std::string_view s) {
  auto sp = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && sp(s.front())) s.remove_prefix(1);
  while (!s.empty() && sp(s.back())) s.remove_suffix(1);
  return s;
}

[[noreturn]] void Malformed(const std::string& what, size_t offset) {
  throw ESoapRequestError("The request is not well-formed XML: " + what + " at offset " +
                          std::to_string(offset));
}

// The passes before parsing look at every byte of a request; most bytes are plain text
// that none of them stops at, so they step over eight at a time while a word holds no
// byte they look for.
constexpr uint64_t kEachByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t LoadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether a byte of `w` is below `n` (n at most 0x80).
bool HasByteBelow(uint64_t w, uint8_t n) { return ((w - kEachByte * n) & ~w & kHighBits) != 0; }
bool HasByte(uint64_t w, uint8_t c) { return HasByteBelow(w ^ (kEachByte * c), 1); }

// The parser would pass these control characters, U+FFFE and U+FFFF on to the call as
// text; XML allows them nowhere. Expects valid UTF-8.
void CheckRawChars(std::string_view doc) {
  const size_t n = doc.size();
  size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      const uint64_t w = LoadWord(doc.data() + i);
      if (HasByteBelow(w, 0x20) || HasByte(w, 0xEF)) break;
      i += 8;
    }
    for (const size_t end = std::min(n, i + 8); i < end; ++i) {
      const unsigned char c = static_cast<unsigned char>(doc[i]);
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
          (c == 0xEF && (doc.substr(i + 1, 2) == "\xBF\xBE" || doc.substr(i + 1, 2) == "\xBF\xBF")))
        Malformed("a character XML does not allow", i);
    }
  }
}

// The first '<' or '&' at or after `i`; the size of `doc` when there is none.
size_t FindMarkup(std::string_view doc, size_t i) {
  const size_t n = doc.size();
  while (i + 8 <= n) {
    const uint64_t w = LoadWord(doc.data() + i);
    if (HasByte(w, '<') || HasByte(w, '&')) break;
    i += 8;
  }
  while (i < n && doc[i] != '<' && doc[i] != '&') ++i;
  return i;
}

// At the '&' at `at`: a numeric character reference must name a character XML allows (the
// parser would write any number it is given, NUL and surrogates included, and wrap round
// one too large for it). Named references are left to the parser. Returns where to go on.
size_t CheckReference(std::string_view doc, size_t at) {
  if (at + 1 >= doc.size() || doc[at + 1] != '#') return at + 1;
  const TCharRefAt ref = ReadCharRefAt(doc, at);
  if (!ref.allowed)
    Malformed(
        "'" + Quote(doc.substr(at, ref.end - at)) + "' is no reference to a character XML allows",
        at);
  return ref.end;
}

// At the '<' of a tag (not a comment, CDATA section or processing instruction): steps
// over the tag, checking the references in its attribute values and bounding its
// attributes. Returns where to go on.
size_t ScanTag(std::string_view doc, size_t at) {
  const TTagAt tag = ScanTagAt(doc, at);
  if (tag.bad_reference) CheckReference(doc, *tag.bad_reference);  // throws
  if (tag.attributes > kMaxXmlAttributes)
    throw ESoapRequestError("The request has an element with more than " +
                            std::to_string(kMaxXmlAttributes) + " attributes");
  if (tag.attribute_bytes > kMaxXmlAttributeBytes)
    throw ESoapRequestError("The request has an element with more than " +
                            std::to_string(kMaxXmlAttributeBytes) + " bytes of attributes");
  return tag.end;
}

// One pass over a request before it is parsed, so that the parser never meets a document
// that costs far more than its size: at most kMaxXmlElements elements, and per element
// kMaxXmlAttributes attributes in kMaxXmlAttributeBytes. It also refuses the character
// references the parser would let through although XML forbids them. Comments, CDATA
// sections and processing instructions, which hold neither tags nor references, are
// stepped over whole; an unterminated one ends the pass, as the parser refuses the
// document anyway. Every byte is looked at a bounded number of times.
void ScanRequest(std::string_view doc) {
  size_t tags = 0;
  size_t i = 0;
  while ((i = FindMarkup(doc, i)) < doc.size()) {
    if (doc[i] == '&') {
      i = CheckReference(doc, i);
      continue;
    }
    if (const std::optional<size_t> end = UnparsedSectionEnd(doc, i)) {
      i = *end;
      continue;
    }
    // Start and end tags both count, so the bound on tags is twice that on elements.
    if (++tags > 2 * kMaxXmlElements)
      throw ESoapRequestError("The request has more than " + std::to_string(kMaxXmlElements) +
                              " elements");
    i = ScanTag(doc, i);
  }
}

void CheckDepth(pugi::xml_node root) {
  // Iterative walk: the depth bound exists so that nothing recursive ever meets a
  // hostile document.
  int depth = 0;
  pugi::xml_node n = root;
  while (n) {
    if (n.first_child()) {
      n = n.first_child();
      if (++depth > kMaxXmlDepth)
        throw ESoapRequestError("The request nests elements deeper than " +
                                std::to_string(kMaxXmlDepth) + " levels");
      continue;
    }
    while (n && !n.next_sibling() && n != root) {
      n = n.parent();
      --depth;
    }
    if (!n || n == root) break;
    n = n.next_sibling();
  }
}

// The elements of a subtree by their SOAP-encoding id (the first in document order for
// each id), gathered on the first reference into the subtree: following any number of
// references then costs one walk over it.
class TIdIndex {
 public:
  explicit TIdIndex(pugi::xml_node top) : top_(top) {}

  pugi::xml_node Find(std::string_view id) {
    if (!built_) Build();
    const auto it = ids_.find(id);
    return it == ids_.end() ? pugi::xml_node() : it->second;
  }

 private:
  void Build() {
    built_ = true;
    for (pugi::xml_node n = top_.first_child(); n;) {
      if (n.type() == pugi::node_element) {
        const std::string_view id = n.attribute("id").value();
        if (!id.empty()) ids_.emplace(id, n);
      }
      if (n.first_child()) {
        n = n.first_child();
        continue;
      }
      while (n != top_ && !n.next_sibling()) n = n.parent();
      if (n == top_) break;
      n = n.next_sibling();
    }
  }

  pugi::xml_node top_;
  bool built_ = false;
  std::map<std::string_view, pugi::xml_node> ids_;
};

// Follows an SOAP-encoding reference (href="#id") to the element it names: in `near`
// first, then anywhere in the document.
pugi::xml_node Dereference(pugi::xml_node element, TIdIndex& near, TIdIndex& document) {
  for (int hops = 0; hops < 8; ++hops) {
    pugi::xml_attribute href = element.attribute("href");
    if (!href || href.value()[0] != '#') return element;
    const std::string_view id = href.value() + 1;
    pugi::xml_node target = near.Find(id);
    if (!target) target = document.Find(id);
    if (!target) throw ESoapRequestError("Reference '" + Quote(href.value()) + "' not found");
    element = target;
  }
  throw ESoapRequestError("Too many chained references");
}

std::string TextOf(pugi::xml_node element) {
  std::string s;
  for (pugi::xml_node c : element.children())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
  return s;
}

// The header block is meant for this server: it names no actor, or the next node.
bool AddressedToUs(pugi::xml_node block, const TNsScope& scope) {
  const pugi::xml_attribute actor = FindAttr(block, scope, kSoapEnvNs, "actor");
  if (!actor) return true;
  const std::string_view a = TrimXmlSpace(actor.value());
  return a.empty() || a == kNextActor;
}

bool MustUnderstand(pugi::xml_node block, const TNsScope& scope) {
  const std::string_view v =
      TrimXmlSpace(FindAttr(block, scope, kSoapEnvNs, "mustUnderstand").value());
  return v == "1" || v == "true";
}

// Reads the session header. Any other block that the caller marks mustUnderstand is
// refused, as SOAP requires, rather than silently ignored.
std::optional<std::string> ReadHeader(pugi::xml_node header, const TNsScope& header_scope,
                                      TIdIndex& document_ids) {
  std::optional<std::string> cookie;
  TIdIndex header_ids(header);
  for (pugi::xml_node h : header.children()) {
    if (h.type() != pugi::node_element) continue;
    const TNsScope scope(h, &header_scope);
    const std::string_view ns = scope.NamespaceOf(h);
    if (LocalName(h.name()) == "TCookieSOAPHeader" && (ns.empty() || ns == kCookieHeaderNs)) {
      if (cookie) continue;
      const pugi::xml_node block = Dereference(h, header_ids, document_ids);
      cookie.emplace();
      for (pugi::xml_node c : block.children())
        if (c.type() == pugi::node_element && LocalName(c.name()) == "Cookie") {
          *cookie = TextOf(Dereference(c, header_ids, document_ids));
          break;
        }
      continue;
    }
    if (AddressedToUs(h, scope) && MustUnderstand(h, scope))
      throw ESoapRequestError("Header " + Quote(LocalName(h.name())) + " of namespace '" +
                                  Quote(ns) + "' is not understood",
                              "MustUnderstand");
  }
  return cookie;
}

// The interface namespace of a SOAPAction value ("urn:U-I#Op", quoted or not).
std::string_view ActionNamespace(std::string_view action) {
  action = TrimXmlSpace(action);
  if (action.size() >= 2 && action.front() == '"' && action.back() == '"')
    action = action.substr(1, action.size() - 2);
  const size_t hash = action.rfind('#');
  return hash == std::string_view::npos ? std::string_view() : action.substr(0, hash);
}

bool IsNil(pugi::xml_node element, const TNsScope& scope) {
  pugi::xml_attribute nil = FindAttr(element, scope, kXsiNs, "nil");
  if (!nil) nil = FindAttr(element, scope, "http://www.w3.org/1999/XMLSchema-instance", "null");
  if (!nil) return false;
  std::string_view v = TrimXmlSpace(nil.value());
  return v == "true" || v == "1";
}

pugi::xml_node FindParamElement(pugi::xml_node op_element, std::string_view name) {
  for (pugi::xml_node c : op_element.children())
    if (c.type() == pugi::node_element && LocalName(c.name()) == name) return c;
  for (pugi::xml_node c : op_element.children())
    if (c.type() == pugi::node_element && EqualsNoCase(LocalName(c.name()), name)) return c;
  return {};
}

TParamValue ReadParam(const TParamDef& p, const std::string& text) {
  switch (p.type) {
    case TParamType::String:
      return text;
    case TParamType::Integer: {
      std::string_view t = TrimXmlSpace(text);
      if (!t.empty() && t.front() == '+') t.remove_prefix(1);
      long long v = 0;
      char* end = nullptr;
      errno = 0;
      std::string tmp(t);
      v = std::strtoll(tmp.c_str(), &end, 10);
      if (tmp.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX ||
          std::isspace(static_cast<unsigned char>(tmp[0])))
        throw ESoapRequestError("Parameter " + p.name + ": " +
                                Msg(msg::ecInvalidInteger, {Quote(text)}));
      return static_cast<int32_t>(v);
    }
    case TParamType::Boolean: {
      const std::string_view t = TrimXmlSpace(text);
      if (t == "true" || t == "1") return true;
      if (t == "false" || t == "0") return false;
      throw ESoapRequestError("Parameter " + p.name + ": '" + Quote(text) +
                              "' is not a valid boolean value");
    }
  }
  return text;
}

// Values are written without xsi:type: the WSDL's message parts already type every
// accessor, and some clients (node soap) turn any attribute on a value element into an
// object, so that a string result would no longer read as a string.
void AppendValue(std::string* out, const std::string& name, const TParamValue& v) {
  *out += '<';
  *out += name;
  *out += '>';
  if (const auto* s = std::get_if<std::string>(&v)) {
    AppendXmlText(out, *s);
  } else if (const auto* i = std::get_if<int32_t>(&v)) {
    *out += std::to_string(*i);
  } else {
    *out += std::get<bool>(v) ? "true" : "false";
  }
  *out += "</";
  *out += name;
  *out += '>';
}

constexpr std::string_view kEnvelopeHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">";
constexpr std::string_view kEnvelopeTail = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

}  // namespace

void AppendXmlText(std::string* out, std::string_view text) {
  if (size_t bad = FindInvalidUtf8(text); bad != std::string_view::npos) {
    // Text that is not UTF-8 (a database value, a message quoting bytes it was given)
    // must not make the answer unreadable: each byte that starts no well-formed sequence
    // becomes U+FFFD. Each search starts past the byte the previous one found.
    std::string mended;
    mended.reserve(text.size() + 16);
    size_t from = 0;
    do {
      mended.append(text.substr(from, bad)).append("\xEF\xBF\xBD");
      from += bad + 1;
      bad = FindInvalidUtf8(text.substr(from));
    } while (bad != std::string_view::npos);
    mended.append(text.substr(from));
    return AppendXmlText(out, mended);
  }
  out->reserve(out->size() + text.size() + 16);
  size_t run = 0;
  auto flush = [&](size_t i) {
    out->append(text.data() + run, i - run);
    run = i + 1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '&' && c != '<' && c != '>') {
      if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
          (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
           static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
        // U+FFFE and U+FFFF are not XML characters either.
        flush(i);
        *out += "\xEF\xBF\xBD";
        i += 2;
        run = i + 1;
      }
      continue;
    }
    flush(i);
    switch (c) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      case '\r':
        *out += "&#13;";
        break;
      case '\n':
      case '\t':
        *out += static_cast<char>(c);
        break;
      default:
        *out += "\xEF\xBF\xBD";
    }
  }
  out->append(text.data() + run, text.size() - std::min(run, text.size()));
}

TSoapCall ParseSoapCall(const TInvRegistry& registry, std::string_view body,
                        std::string_view path_interface, std::string_view soap_action) {
  if (!IsValidUtf8(body)) throw ESoapRequestError("The request is not valid UTF-8");
  CheckRawChars(body);
  ScanRequest(body);
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(
      body.data(), body.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
  if (!parsed)
    throw ESoapRequestError(std::string("The request is not well-formed XML: ") +
                            parsed.description() + " at offset " + std::to_string(parsed.offset));
  for (pugi::xml_node n : doc.children())
    if (n.type() == pugi::node_doctype)
      throw ESoapRequestError("A SOAP message must not contain a document type declaration");
  const pugi::xml_node envelope = doc.document_element();
  CheckDepth(envelope);
  if (!envelope || LocalName(envelope.name()) != "Envelope")
    throw ESoapRequestError("The request is not a SOAP envelope");
  const TNsScope envelope_scope(envelope);
  const std::string_view env_ns = envelope_scope.NamespaceOf(envelope);
  if (env_ns == kSoap12EnvNs)
    throw ESoapRequestError("Only SOAP 1.1 envelopes are served", "VersionMismatch");
  if (env_ns != kSoapEnvNs)
    throw ESoapRequestError("The envelope is not in the SOAP 1.1 namespace", "VersionMismatch");

  pugi::xml_node header, soap_body;
  for (pugi::xml_node c : envelope.children()) {
    if (c.type() != pugi::node_element) continue;
    const TNsScope scope(c, &envelope_scope);
    if (!header && !soap_body && Is(c, scope, kSoapEnvNs, "Header"))
      header = c;
    else if (!soap_body && Is(c, scope, kSoapEnvNs, "Body"))
      soap_body = c;
  }
  if (!soap_body) throw ESoapRequestError("The SOAP envelope has no Body");

  const TNsScope body_scope(soap_body, &envelope_scope);
  pugi::xml_node op_element;
  for (pugi::xml_node c : soap_body.children()) {
    if (c.type() != pugi::node_element) continue;
    pugi::xml_attribute root = FindAttr(c, TNsScope(c, &body_scope), kSoapEncNs, "root");
    if (root && TrimXmlSpace(root.value()) == "0") continue;
    op_element = c;
    break;
  }
  if (!op_element) throw ESoapRequestError("The SOAP Body names no operation");

  TSoapCall call;
  TIdIndex document_ids(doc);
  if (header) call.cookie = ReadHeader(header, TNsScope(header, &envelope_scope), document_ids);

  // An operation in a foreign namespace is refused. Unqualified ones, and those in the
  // WSDL's target namespace (node soap qualifies RPC calls with it instead of the
  // binding's namespace), take the interface from the SOAP action, else the address.
  const TNsScope op_scope(op_element, &body_scope);
  const std::string_view op_ns = op_scope.NamespaceOf(op_element);
  call.intf = registry.FindByNamespace(op_ns);
  if (!call.intf && (op_ns.empty() || op_ns == kWsdlTargetNs)) {
    call.intf = registry.FindByNamespace(ActionNamespace(soap_action));
    if (!call.intf && !path_interface.empty()) call.intf = registry.FindByName(path_interface);
  }
  if (!call.intf)
    throw ESoapRequestError("No interface is published under the namespace '" + Quote(op_ns) + "'");
  const std::string_view op_name = LocalName(op_element.name());
  call.op = call.intf->FindOperation(op_name);
  if (!call.op)
    throw ESoapRequestError("Interface " + call.intf->name + " has no operation '" +
                            Quote(op_name) + "'");

  TIdIndex body_ids(soap_body);
  for (const TParamDef& p : call.op->params) {
    const pugi::xml_node found = FindParamElement(op_element, p.name);
    pugi::xml_node e = found ? Dereference(found, body_ids, document_ids) : found;
    // A referenced element may be anywhere: its scope is gathered from the root.
    const bool nil = e && (e == found ? IsNil(e, TNsScope(e, &op_scope)) : IsNil(e, TNsScope(e)));
    if (!e || nil) {
      if (p.kind == TParamKind::Var || (e && p.type == TParamType::String)) {
        call.args.push_back(p.type == TParamType::String    ? TParamValue(std::string())
                            : p.type == TParamType::Integer ? TParamValue(int32_t{0})
                                                            : TParamValue(false));
        continue;
      }
      throw ESoapRequestError("Parameter " + p.name + " of " + call.op->name + " is missing");
    }
    call.args.push_back(ReadParam(p, TextOf(e)));
  }

  return call;
}

std::string WriteSoapResponse(const TInvocation& call) {
  const TOperationDef& op = call.Operation();
  std::string out;
  size_t size_hint = 512;
  for (const auto& a : call.Args())
    if (const auto* s = std::get_if<std::string>(&a)) size_hint += s->size() + s->size() / 16;
  if (call.Result())
    if (const auto* s = std::get_if<std::string>(&*call.Result())) size_hint += s->size() * 17 / 16;
  out.reserve(size_hint);
  out += kEnvelopeHead;
  out += "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
  out += "<NS1:";
  out += op.name;
  out += "Response xmlns:NS1=\"";
  out += call.Interface().Namespace();
  out += "\">";
  if (op.result) {
    const TParamValue& r = call.Result()
                               ? *call.Result()
                               : (*op.result == TParamType::String    ? TParamValue(std::string())
                                  : *op.result == TParamType::Integer ? TParamValue(int32_t{0})
                                                                      : TParamValue(false));
    AppendValue(&out, "return", r);
  }
  for (size_t i = 0; i < op.params.size(); ++i)
    if (op.params[i].kind == TParamKind::Var) AppendValue(&out, op.params[i].name, call.Args()[i]);
  out += "</NS1:";
  out += op.name;
  out += "Response>";
  out += kEnvelopeTail;
  return out;
}

std::string WriteSoapFault(const std::exception& error) {
  std::string out;
  out.reserve(1024);
  out += kEnvelopeHead;
  out += "<SOAP-ENV:Body><SOAP-ENV:Fault>";
  const auto* remotable = dynamic_cast<const ERemotableException*>(&error);
  const auto* request_error = dynamic_cast<const ESoapRequestError*>(&error);
  out += "<faultactor>";
  if (remotable) AppendXmlText(&out, remotable->FaultActor());
  out += "</faultactor><faultcode>SOAP-ENV:";
  if (remotable)
    AppendXmlText(&out, remotable->FaultCode());
  else if (request_error)
    out += request_error->Code();
  else
    out += "Server";
  out += "</faultcode><faultstring>";
  AppendXmlText(&out, error.what());
  out += "</faultstring>";
  if (remotable) {
    const std::string cls = remotable->ClassName();
    out += "<detail><NS2:";
    out += cls;
    out += " xmlns:NS2=\"urn:";
    out += remotable->UnitName();
    out += "\" xsi:type=\"NS2:";
    out += cls;
    out += "\">";
    for (const auto& [name, value] : remotable->Properties()) AppendValue(&out, name, value);
    out += "</NS2:";
    out += cls;
    out += "></detail>";
  }
  out += "</SOAP-ENV:Fault>";
  out += kEnvelopeTail;
  return out;
}

}  // namespace zoras
