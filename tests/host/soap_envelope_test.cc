/*
 * Tests the SOAP 1.1 request reader ParseSoapCall and the writers WriteSoapResponse,
 * WriteSoapFault and AppendXmlText. Most tests are tables of cases run in a loop under
 * SCOPED_TRACE. Each request body is parsed against one shared standard registry. The test then
 * checks either the resolved interface name, the arguments rendered as strings by Show and Args,
 * and the session cookie, or the fault code and message of the thrown ESoapRequestError. Sizes of
 * hostile inputs come from the limits in host/limits.h, and one test times parses of
 * multi-megabyte bodies. Writer tests compare exact output text, or load it back with pugixml to
 * check that it is well-formed and carries the expected text.
 */
#include "host/soap_envelope.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "host/limits.h"
#include "security/session_exceptions.h"
#include "support/xml_char_refs.h"

namespace zoras {
namespace {

// The namespace the Envelope helper binds to prefix m; operations qualified by it resolve to
// interface IZORPoslovalnica.
constexpr const char* kBranchNs = "urn:UZORPoslovalnicaIntf-IZORPoslovalnica";
// Namespace of IZORCentrala, used to show that an operation's namespace outranks both the path and
// the SOAP action.
constexpr const char* kHqNs = "urn:UZORCentralaIntf-IZORCentrala";

// Built once on first use, as a function-local static, so every test and every case parses against
// the same registry object.
const TInvRegistry& Registry() {
  static const TInvRegistry r = TInvRegistry::Standard();
  return r;
}

// An envelope with the usual prefixes bound on the Envelope element.
std::string Envelope(const std::string& body, const std::string& header = "") {
  // SOAP-ENV, SOAP-ENC, xsd, xsi and m are all bound here, so case bodies can use those prefixes
  // without declaring them.
  std::string e =
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:m=\"urn:UZORPoslovalnicaIntf-IZORPoslovalnica\">";
  // An empty header string writes no Header element at all, which is why the "empty header"
  // session case expects no cookie; an explicit empty Header is checked separately.
  if (!header.empty()) e += "<SOAP-ENV:Header>" + header + "</SOAP-ENV:Header>";
  return e + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Prefixes keep kinds apart: a string "7" shows as "7", the integer 7 as "int:7", so a parameter
// read with the wrong type fails the comparison. Anything neither string nor int32_t is taken to
// be the bool.
std::string Show(const TParamValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int32_t>(&v)) return "int:" + std::to_string(*i);
  return std::get<bool>(v) ? "bool:true" : "bool:false";
}

// Arguments come out in the operation's declared parameter order, not request order: the case with
// swapped, differently cased parameters still expects {"a", "b"}.
std::vector<std::string> Args(const TSoapCall& c) {
  std::vector<std::string> out;
  for (const auto& a : c.args) out.push_back(Show(a));
  return out;
}

// Each of these is how some client really writes a call (or a shape SOAP allows): all
// must read as the same typed call.
TEST(SoapEnvelopeParse, RequestVariantsReadAsTheSameCall) {
  // One request spelling per case; args is the expected Args rendering of the parsed call.
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> args;
  } cases[] = {
      {"prefix bound on the envelope, no xsi:type",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
           Envelope("<m:GetOrders><AXMLDPRequest>a</AXMLDPRequest>"
                    "<AXMLMPDPResponse>b</AXMLMPDPResponse></m:GetOrders>"),
       {"a", "b"}},
      {"prefix bound on the operation element, xsi:type and encodingStyle",
       "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
       "<soapenv:Body soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
       "<ns2:GetOrders xmlns:ns2=\"urn:UZORPoslovalnicaIntf-IZORPoslovalnica\" "
       "xmlns:t=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xmlns:s=\"http://www.w3.org/2001/XMLSchema\">"
       "<AXMLDPRequest t:type=\"s:string\">a</AXMLDPRequest>"
       "<AXMLMPDPResponse t:type=\"s:string\">b</AXMLMPDPResponse>"
       "</ns2:GetOrders></soapenv:Body></soapenv:Envelope>",
       {"a", "b"}},
      {"default namespace, parameters qualified by it",
       "<Envelope xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\"><Body>"
       "<GetOrders xmlns=\"urn:UZORPoslovalnicaIntf-IZORPoslovalnica\">"
       "<AXMLDPRequest>a</AXMLDPRequest><AXMLMPDPResponse>b</AXMLMPDPResponse>"
       "</GetOrders></Body></Envelope>",
       {"a", "b"}},
      {"one prefix rebound to other namespaces inside",
       "<ns1:Envelope xmlns:ns1=\"http://schemas.xmlsoap.org/soap/envelope/\">"
       "<ns1:Body><ns1:GetOrders xmlns:ns1=\"urn:UZORPoslovalnicaIntf-IZORPoslovalnica\">"
       "<AXMLDPRequest xmlns:ns1=\"http://www.w3.org/2001/XMLSchema\" "
       "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:type=\"ns1:string\">a"
       "</AXMLDPRequest><AXMLMPDPResponse>b</AXMLMPDPResponse></ns1:GetOrders></ns1:Body>"
       "</ns1:Envelope>",
       {"a", "b"}},
      {"SOAP-ENC typed, parameters in another order, names in other letter case",
       Envelope("<m:GetOrders><axmlmpdpresponse xsi:type=\"SOAP-ENC:string\">b"
                "</axmlmpdpresponse><AXMLDPRequest xsi:type=\"SOAP-ENC:string\">a"
                "</AXMLDPRequest></m:GetOrders>"),
       {"a", "b"}},
      {"parameters by reference to multiRef elements before and after the call",
       Envelope("<multiRef id=\"r2\" SOAP-ENC:root=\"0\">b</multiRef>"
                "<m:GetOrders><AXMLDPRequest href=\"#r1\"/><AXMLMPDPResponse href=\"#r2\"/>"
                "</m:GetOrders><multiRef id=\"r1\" SOAP-ENC:root=\"0\">a</multiRef>"),
       {"a", "b"}},
      {"CDATA and character references",
       Envelope("<m:GetOrders><AXMLDPRequest><![CDATA[<a>]]>&#13;&#10;&#x10D;</AXMLDPRequest>"
                "<AXMLMPDPResponse>&lt;&amp;&quot;</AXMLMPDPResponse></m:GetOrders>"),
       {"<a>\r\n\xC4\x8D", "<&\""}},
      {"nil string in-param and missing var param read as empty",
       Envelope("<m:GetOrders><AXMLDPRequest xsi:nil=\"true\"/></m:GetOrders>"),
       {"", ""}},
      {"integers with spaces and sign, booleans as words and digits",
       Envelope("<m:GetUstreznost><ASfOsb> +42 </ASfOsb><ASfVp>-2147483648</ASfVp>"
                "</m:GetUstreznost>"),
       {"int:42", "int:-2147483648"}},
      {"boolean 1",
       Envelope("<m:DeleteTransaction><AIdNetNrc>7</AIdNetNrc>"
                "<OnlyByStat_0>1</OnlyByStat_0></m:DeleteTransaction>"),
       {"7", "bool:true"}},
      {"boolean false with spaces",
       Envelope("<m:DeleteTransaction><AIdNetNrc>7</AIdNetNrc>"
                "<OnlyByStat_0> false </OnlyByStat_0></m:DeleteTransaction>"),
       {"7", "bool:false"}},
  };
  // An ASSERT failing inside this loop returns from the whole test, so later cases are skipped;
  // EXPECT failures let the loop go on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // No path or SOAP action is given, so the interface must come from the operation's namespace
      // in every spelling.
      const TSoapCall call = ParseSoapCall(Registry(), c.body, "");
      ASSERT_NE(call.intf, nullptr);
      EXPECT_EQ(call.intf->name, "IZORPoslovalnica");
      EXPECT_EQ(Args(call), c.args);
      // None of these bodies has a Header, so no session cookie may be read.
      EXPECT_FALSE(call.cookie.has_value());
    } catch (const ESoapRequestError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// Every case here must throw; the expected code is the SOAP fault code, and the message is matched
// as a substring.
TEST(SoapEnvelopeParse, BadRequestsAreRefusedWithTheirCode) {
  std::string deep;
  // One more nested level than kMaxXmlDepth inside the parameter, so the document exceeds the
  // limit whatever the envelope levels add; the expected text ties the message to a limit of 64.
  for (int i = 0; i < kMaxXmlDepth + 1; ++i) deep += "<a>";
  for (int i = 0; i < kMaxXmlDepth + 1; ++i) deep += "</a>";
  // Shared by the SOAP 1.2 and unknown-operation cases, so that only the envelope or the operation
  // name is wrong.
  const std::string orders_a = "<AXMLDPRequest>a</AXMLDPRequest>";
  struct Case {
    const char* name;
    std::string body;
    const char* code;
    std::string message;
  } cases[] = {
      {"missing in-param", Envelope("<m:GetOrders><AXMLMPDPResponse/></m:GetOrders>"), "Client",
       "Parameter AXMLDPRequest of GetOrders is missing"},
      {"nil integer",
       Envelope("<m:GetUstreznost><ASfOsb xsi:nil=\"1\"/><ASfVp>1</ASfVp>"
                "</m:GetUstreznost>"),
       "Client", "Parameter ASfOsb of GetUstreznost is missing"},
      {"integer out of range",
       Envelope("<m:GetUstreznost><ASfOsb>2147483648</ASfOsb><ASfVp>1</ASfVp></m:GetUstreznost>"),
       "Client", "Parameter ASfOsb: '2147483648' is not a valid integer value"},
      {"integer with a fraction",
       Envelope("<m:GetUstreznost><ASfOsb>1</ASfOsb><ASfVp>4.0</ASfVp></m:GetUstreznost>"),
       "Client", "Parameter ASfVp: '4.0' is not a valid integer value"},
      {"empty integer",
       Envelope("<m:GetUstreznost><ASfOsb></ASfOsb><ASfVp>1</ASfVp></m:GetUstreznost>"), "Client",
       "Parameter ASfOsb: '' is not a valid integer value"},
      {"boolean in capitals",
       Envelope("<m:DeleteTransaction><AIdNetNrc>7</AIdNetNrc>"
                "<OnlyByStat_0>TRUE</OnlyByStat_0></m:DeleteTransaction>"),
       "Client", "Parameter OnlyByStat_0: 'TRUE' is not a valid boolean value"},
      {"DOCTYPE",
       "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"eeee\">]>" +
           Envelope("<m:GetOrders><AXMLDPRequest>&e;</AXMLDPRequest></m:GetOrders>"),
       "Client", "A SOAP message must not contain a document type declaration"},
      {"SOAP 1.2 envelope",
       "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body>"
       "<m:GetOrders xmlns:m=\"urn:UZORPoslovalnicaIntf-IZORPoslovalnica\">" +
           orders_a + "</m:GetOrders></e:Body></e:Envelope>",
       "VersionMismatch", "Only SOAP 1.1 envelopes are served"},
      {"envelope in no namespace", "<Envelope><Body/></Envelope>", "VersionMismatch",
       "The envelope is not in the SOAP 1.1 namespace"},
      {"body in the wrong namespace",
       "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><Body/></S:Envelope>",
       "Client", "The SOAP envelope has no Body"},
      {"empty body", Envelope(""), "Client", "The SOAP Body names no operation"},
      {"nesting too deep",
       Envelope("<m:GetOrders><AXMLDPRequest>" + deep + "</AXMLDPRequest></m:GetOrders>"), "Client",
       "deeper than 64 levels"},
      {"not UTF-8", Envelope("<m:GetOrders><AXMLDPRequest>\xE8</AXMLDPRequest></m:GetOrders>"),
       "Client", "The request is not valid UTF-8"},
      {"unterminated", Envelope("<m:GetOrders>"), "Client", "not well-formed XML"},
      {"dangling reference", Envelope("<m:GetOrders><AXMLDPRequest href=\"#nope\"/></m:GetOrders>"),
       "Client", "Reference '#nope' not found"},
      {"empty reference (no element has the empty id)",
       Envelope("<m:GetOrders><AXMLDPRequest href=\"#\"/></m:GetOrders><x id=\"\">a</x>"), "Client",
       "Reference '#' not found"},
      {"long names are quoted cut", Envelope("<m:" + std::string(100'000, 'X') + "/>"), "Client",
       "has no operation '" + std::string(256, 'X') + "...'"},
      {"circular references",
       Envelope("<m:GetOrders><AXMLDPRequest href=\"#a\"/></m:GetOrders>"
                "<x id=\"a\" href=\"#b\"/><x id=\"b\" href=\"#a\"/>"),
       "Client", "Too many chained references"},
      {"unknown operation", Envelope("<m:GetOrdersX>" + orders_a + "</m:GetOrdersX>"), "Client",
       "Interface IZORPoslovalnica has no operation 'GetOrdersX'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The path names the branch interface for operations that are not namespace-qualified.
      // Several messages, such as the unknown operation one, name that interface.
      ParseSoapCall(Registry(), c.body, "IZORPoslovalnica");
      // Reached only when parsing returned normally.
      ADD_FAILURE() << "accepted";
    } catch (const ESoapRequestError& e) {
      EXPECT_EQ(e.Code(), c.code);
      // A substring match, so a case may give only the distinctive part, e.g. "not well-formed
      // XML" or a name cut to 256 X's followed by "...".
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The parser would write NUL, surrogates and wrapped-round numbers into the call's text
// ("ana&#0;x" read as "ana"); XML makes every such document malformed.
TEST(SoapEnvelopeParse, ReferencesToCharactersXmlForbidsAreMalformed) {
  // Each case gives a character reference and either its UTF-8 reading or nullptr when XML forbids
  // the character it names.
  for (const testing::TCharRefCase& c : testing::kCharRefCases) {
    SCOPED_TRACE(c.ref);
    // The same reference is placed once in parameter text and once in an attribute value; the
    // attribute case checks only acceptance or refusal.
    const std::string in_text = Envelope("<m:GetOrders><AXMLDPRequest>a" + std::string(c.ref) +
                                         "b</AXMLDPRequest></m:GetOrders>");
    const std::string in_attribute =
        Envelope("<m:GetOrders><AXMLDPRequest note=\"a" + std::string(c.ref) +
                 "b\">t</AXMLDPRequest></m:GetOrders>");
    // By address: a list of the strings themselves would hold copies, and the text case
    // would never be told apart.
    for (const std::string* body : {&in_text, &in_attribute}) {
      try {
        const TSoapCall call = ParseSoapCall(Registry(), *body, "");
        // Accepted means the reference must be one XML allows.
        ASSERT_NE(c.utf8, nullptr) << "accepted";
        // Only the text case puts the reference into an argument; Args(call)[0] is AXMLDPRequest,
        // with "a" and "b" around the decoded character.
        if (body == &in_text) {
          EXPECT_EQ(Args(call)[0], "a" + std::string(c.utf8) + "b");
        }
      } catch (const ESoapRequestError& e) {
        // Refusal must be reported as malformed XML with the Client code, not as some other
        // failure.
        EXPECT_EQ(c.utf8, nullptr) << e.what();
        EXPECT_EQ(e.Code(), "Client");
        EXPECT_NE(std::string(e.what()).find("The request is not well-formed XML"),
                  std::string::npos)
            << e.what();
      }
    }
  }
  // Where the text is no reference, nothing is refused.
  const TSoapCall literal = ParseSoapCall(
      Registry(),
      Envelope("<m:GetOrders><AXMLDPRequest><![CDATA[&#0;]]><!-- &#0; --><?pi &#0;?>&amp;#0;"
               "</AXMLDPRequest></m:GetOrders>"),
      "");
  EXPECT_EQ(Args(literal)[0], "&#0;&#0;");
}

// Written as they are, the characters XML forbids are refused as well.
TEST(SoapEnvelopeParse, RawCharactersXmlForbidsAreMalformed) {
  // Three raw control bytes and two three-byte sequences, each placed in text and inside a
  // comment; both placements must be refused, so comment contents are checked too.
  for (const std::string& bad : {std::string("\x01"), std::string("\x08"), std::string("\x1F"),
                                 std::string("\xEF\xBF\xBE"), std::string("\xEF\xBF\xBF")}) {
    for (const std::string& body :
         {Envelope("<m:GetOrders><AXMLDPRequest>a" + bad + "b</AXMLDPRequest></m:GetOrders>"),
          Envelope("<m:GetOrders><AXMLDPRequest><!--" + bad +
                   "-->a</AXMLDPRequest>"
                   "</m:GetOrders>")}) {
      try {
        ParseSoapCall(Registry(), body, "");
        ADD_FAILURE() << "accepted " << body;
      } catch (const ESoapRequestError& e) {
        EXPECT_EQ(e.Code(), "Client");
        EXPECT_NE(std::string(e.what()).find("a character XML does not allow"), std::string::npos)
            << e.what();
      }
    }
  }
  // Tab, CR, LF and the last characters below U+FFFE pass.
  EXPECT_EQ(Args(ParseSoapCall(Registry(),
                               Envelope("<m:GetOrders><AXMLDPRequest>\t\n\xEF\xBF\xBD"
                                        "</AXMLDPRequest></m:GetOrders>"),
                               ""))[0],
            "\t\n\xEF\xBF\xBD");
}

// The passes before parsing step over plain text a word at a time: what they stop at is
// found wherever it falls in a word, the last bytes of the body included.
TEST(SoapEnvelopeParse, ForbiddenCharactersAreFoundAtEveryOffsetOfAWord) {
  const auto in_text = [](const std::string& text) {
    return Envelope("<m:GetOrders><AXMLDPRequest>" + text + "</AXMLDPRequest></m:GetOrders>");
  };
  // Padding from 0 to 16 bytes moves the bad bytes across every offset of a word of up to 16
  // bytes, both before and after it.
  for (size_t pad = 0; pad <= 16; ++pad) {
    const std::string plain(pad, 'x');
    for (const std::string bad : {"\x01", "\xEF\xBF\xBF", "&#1;"}) {
      SCOPED_TRACE(std::to_string(pad) + " bytes before " + bad);
      EXPECT_THROW(ParseSoapCall(Registry(), in_text(plain + bad + plain), ""), ESoapRequestError);
      // The raw forms are also appended after the closing envelope tag, as the very last bytes of
      // the body; the reference form is not.
      if (bad != "&#1;") {
        EXPECT_THROW(ParseSoapCall(Registry(), in_text("t") + plain + bad, ""), ESoapRequestError);
      }
    }
    // Control case: "&amp;" and a tab at the same offsets are accepted, with "&amp;" read as "&".
    EXPECT_EQ(Args(ParseSoapCall(Registry(), in_text(plain + "&amp;\t" + plain), ""))[0],
              plain + "&\t" + plain);
  }
}

// The parser keeps every attribute; namespace lookups look at each one. Both are
// bounded per element, like the elements per document.
TEST(SoapEnvelopeParse, AttributesPerElementAreBounded) {
  // The attributes go on the operation element, and the call stays otherwise valid, so only the
  // attribute limits can refuse it.
  auto call_with = [](const std::string& attributes) {
    return Envelope("<m:GetOrders" + attributes +
                    "><AXMLDPRequest>a</AXMLDPRequest></m:GetOrders>");
  };
  // For example, attributes(2, "1") is ` p0:root="1" p1:root="1"`. The p-prefixes are never
  // declared, yet every attribute still counts.
  auto attributes = [](size_t n, const std::string& value) {
    std::string a;
    for (size_t i = 0; i < n; ++i) a += " p" + std::to_string(i) + ":root=\"" + value + "\"";
    return a;
  };
  struct Case {
    const char* name;
    std::string body;
    // Substring of the expected fault message; the expected code is always Client.
    const char* refused;  // nullptr: accepted
  } cases[] = {
      {"as many as allowed", call_with(attributes(kMaxXmlAttributes, "1")), nullptr},
      {"one more", call_with(attributes(kMaxXmlAttributes + 1, "1")), "more than 64 attributes"},
      {"a hundred thousand", call_with(attributes(100'000, "1")), "more than 64 attributes"},
      {"'=' in values counts no attribute", call_with(attributes(kMaxXmlAttributes, "a=b=c")),
       nullptr},
      {"'>' in a value ends no tag", call_with(" a=\">\"" + attributes(kMaxXmlAttributes, "1")),
       "more than 64 attributes"},
      {"bytes as many as allowed",
       call_with(" a=\"" + std::string(kMaxXmlAttributeBytes - 5, 'x') + "\""), nullptr},
      {"one byte more", call_with(" a=\"" + std::string(kMaxXmlAttributeBytes - 4, 'x') + "\""),
       "more than 16384 bytes of attributes"},
      {"one long value", call_with(" a=\"" + std::string(4'000'000, 'x') + "\""),
       "more than 16384 bytes of attributes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseSoapCall(Registry(), c.body, "");
      EXPECT_EQ(c.refused, nullptr) << "accepted";
    } catch (const ESoapRequestError& e) {
      ASSERT_NE(c.refused, nullptr) << e.what();
      EXPECT_EQ(e.Code(), "Client");
      EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
    }
  }
}

// Bodies of a few megabytes that took minutes while a pass over them was quadratic (a
// rescan at each unterminated comment, a walk over every ancestor's attributes per
// prefix, a search of the document per reference). Linear passes read each in moments;
// the bound is generous so that a slow machine never fails it, while a quadratic pass
// would still be far past it.
TEST(SoapEnvelopeParse, EveryPassStaysLinearOnHostileBodies) {
  // Appends whole pieces until the size reaches bytes, so it may overshoot by less than one piece;
  // reserve leaves room for that.
  auto repeat = [](const std::string& piece, size_t bytes) {
    std::string s;
    s.reserve(bytes + piece.size());
    while (s.size() < bytes) s += piece;
    return s;
  };
  constexpr size_t kMB = 1024 * 1024;
  std::string undeclared;  // as many undeclared prefixes as leave room for three attributes
  // From i = 3 up to kMaxXmlAttributes - 1 gives kMaxXmlAttributes - 3 attributes (61 for 64), so
  // each element plus its own few attributes stays under the limit.
  for (size_t i = 3; i < kMaxXmlAttributes; ++i)
    undeclared += " p" + std::to_string(i) + ":%s=\"x\"";
  // Fills every "%s" placeholder with the local name; the loop ends because no local name used
  // contains "%s".
  auto with = [&](const std::string& local) {
    std::string a = undeclared;
    for (size_t at; (at = a.find("%s")) != std::string::npos;) a.replace(at, 2, local);
    return a;
  };
  std::string multirefs;
  // 9,000 multiRef elements, each with 61 undeclared-prefix attributes plus SOAP-ENC:root, so
  // resolving root on each one walks many attributes.
  for (int i = 0; i < 9'000; ++i)
    multirefs += "<multiRef id=\"r" + std::to_string(i) + "\"" + with("root") +
                 " SOAP-ENC:root=\"0\">v" + std::to_string(i) + "</multiRef>";
  struct Case {
    const char* name;
    std::string body;
    bool accepted;
  } cases[] = {
      {"unterminated comments", repeat("<!--]", 4 * kMB), false},
      {"unterminated CDATA sections", repeat("<![CDATA[", 4 * kMB), false},
      {"unterminated processing instructions", repeat("<?", 4 * kMB), false},
      {"comment openers inside one comment", "<!--" + repeat("<!--", 4 * kMB) + "-->", false},
      {"a reference of leading zeros",
       Envelope("<m:GetOrders><AXMLDPRequest>&#x" + std::string(4 * kMB, '0') +
                "41;</AXMLDPRequest></m:GetOrders>"),
       true},
      {"header blocks with undeclared actor prefixes",
       Envelope("<m:Logout/>", repeat("<w:T xmlns:w=\"urn:w\"" + with("actor") + "/>", 3 * kMB)),
       true},
      {"multiRef elements with undeclared root prefixes",
       Envelope(multirefs + "<m:GetOrders><AXMLDPRequest href=\"#r8990\"/>"
                            "<AXMLMPDPResponse href=\"#r8991\"/></m:GetOrders>"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Time is measured around the parse only, so building the body does not count.
    const auto start = std::chrono::steady_clock::now();
    try {
      ParseSoapCall(Registry(), c.body, "");
      EXPECT_TRUE(c.accepted);
    } catch (const ESoapRequestError& e) {
      EXPECT_FALSE(c.accepted) << e.what();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // A 10 second bound per body; the printed timings are for reading, not checked.
    EXPECT_LT(took, std::chrono::seconds(10)) << c.body.size() << " bytes";
    std::printf("%s: %zu bytes in %lld ms\n", c.name, c.body.size(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  }
}

// cookie is nullopt when no session header was recognised, and "" when the header was present but
// had no Cookie element.
TEST(SoapEnvelopeParse, SessionHeaderInEveryFormAndMustUnderstand) {
  const std::string call = "<m:Logout/>";
  struct Case {
    const char* name;
    std::string header;
    std::optional<std::string> cookie;  // nullopt: no session header read
    const char* refused = nullptr;      // MustUnderstand fault text, when refused
  } cases[] = {
      {"qualified, mustUnderstand",
       "<h:TCookieSOAPHeader xmlns:h=\"urn:UCookieSOAPHeader\" SOAP-ENV:mustUnderstand=\"1\">"
       "<Cookie>SID=1;USR=A</Cookie></h:TCookieSOAPHeader>",
       "SID=1;USR=A"},
      {"qualified by default namespace, Cookie qualified too, xsi:type",
       "<TCookieSOAPHeader xmlns=\"urn:UCookieSOAPHeader\" xsi:type=\"TCookieSOAPHeader\">"
       "<Cookie xsi:type=\"xsd:string\">a&amp;b</Cookie></TCookieSOAPHeader>",
       "a&b"},
      {"unqualified", "<TCookieSOAPHeader><Cookie>x</Cookie></TCookieSOAPHeader>", "x"},
      {"by reference", "<TCookieSOAPHeader href=\"#h\"/><r id=\"h\"><Cookie>y</Cookie></r>", "y"},
      {"no Cookie element", "<TCookieSOAPHeader/>", ""},
      {"the first of two counts",
       "<TCookieSOAPHeader><Cookie>1</Cookie></TCookieSOAPHeader>"
       "<TCookieSOAPHeader><Cookie>2</Cookie></TCookieSOAPHeader>",
       "1"},
      {"empty header", "", std::nullopt},
      {"unknown block without mustUnderstand", "<w:Trace xmlns:w=\"urn:w\">1</w:Trace>",
       std::nullopt},
      {"unknown block, mustUnderstand 0",
       "<w:Trace xmlns:w=\"urn:w\" SOAP-ENV:mustUnderstand=\"0\">1</w:Trace>", std::nullopt},
      {"unknown block for another actor",
       "<w:Trace xmlns:w=\"urn:w\" SOAP-ENV:mustUnderstand=\"1\" "
       "SOAP-ENV:actor=\"http://example.com/other\">1</w:Trace>",
       std::nullopt},
      {"unknown block for us", "<w:Trace xmlns:w=\"urn:w\" SOAP-ENV:mustUnderstand=\"1\"/>",
       std::nullopt, "Header Trace of namespace 'urn:w' is not understood"},
      {"unknown block for the next actor",
       "<w:Trace xmlns:w=\"urn:w\" SOAP-ENV:mustUnderstand=\"true\" "
       "SOAP-ENV:actor=\"http://schemas.xmlsoap.org/soap/actor/next\"/>",
       std::nullopt, "Header Trace of namespace 'urn:w' is not understood"},
      {"session header name in a foreign namespace",
       "<h:TCookieSOAPHeader xmlns:h=\"urn:other\" SOAP-ENV:mustUnderstand=\"1\">"
       "<Cookie>z</Cookie></h:TCookieSOAPHeader>",
       std::nullopt, "Header TCookieSOAPHeader of namespace 'urn:other' is not understood"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Every case calls Logout with only the header changing, so any refusal comes from header
      // handling.
      const TSoapCall parsed = ParseSoapCall(Registry(), Envelope(call, c.header), "");
      EXPECT_EQ(c.refused, nullptr) << "accepted";
      EXPECT_EQ(parsed.cookie, c.cookie);
    } catch (const ESoapRequestError& e) {
      ASSERT_NE(c.refused, nullptr) << e.what();
      // Header refusals here must use the MustUnderstand code, and their whole message is compared
      // exactly.
      EXPECT_EQ(e.Code(), "MustUnderstand");
      EXPECT_EQ(e.what(), std::string(c.refused));
    }
  }
  // An empty Header element reads like none.
  EXPECT_FALSE(ParseSoapCall(Registry(),
                             "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                             "<S:Header/><S:Body><m:Logout xmlns:m=\"" +
                                 std::string(kBranchNs) + "\"/></S:Body></S:Envelope>",
                             "")
                   .cookie.has_value());
}

// The interface is the operation's namespace; only an unqualified operation or one in the
// WSDL's placeholder namespace (node soap) falls back to the SOAP action, then the path.
TEST(SoapEnvelopeParse, InterfaceFromNamespaceActionOrPath) {
  // An empty ns writes an unqualified <Login>; otherwise Login is bound to ns under prefix q on
  // the element itself.
  auto body = [](const std::string& ns) {
    const std::string open = ns.empty() ? "<Login>" : "<q:Login xmlns:q=\"" + ns + "\">";
    const std::string close = ns.empty() ? "</Login>" : "</q:Login>";
    return Envelope(open + "<AUsername>u</AUsername><APassword>p</APassword>" + close);
  };
  // A SOAP action naming the HQ interface namespace, with the operation after '#'.
  const std::string hq_action = std::string(kHqNs) + "#Login";
  struct Case {
    const char* name;
    std::string ns, path, action;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"namespace wins over path and action", kHqNs, "IZORPoslovalnica",
       std::string(kBranchNs) + "#Login", "IZORCentrala"},
      {"placeholder namespace, quoted action", "http://tempuri.org/", "IZORPoslovalnica",
       "\"" + hq_action + "\"", "IZORCentrala"},
      {"placeholder namespace, unquoted action", "http://tempuri.org/", "", hq_action,
       "IZORCentrala"},
      {"placeholder namespace, empty action: path", "http://tempuri.org/", "izorcentrala", "",
       "IZORCentrala"},
      {"placeholder namespace, quoted empty action: path", "http://tempuri.org/", "IZORCentrala",
       "\"\"", "IZORCentrala"},
      {"unqualified, action names no interface: path", "", "IZORCentrala", "\"Login\"",
       "IZORCentrala"},
      {"unqualified, no path, no action", "", "", "", nullptr},
      {"foreign namespace is refused whatever the path and action", "urn:nope", "IZORCentrala",
       hq_action, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // This overload also takes the SOAP action after the path.
      const TSoapCall call = ParseSoapCall(Registry(), body(c.ns), c.path, c.action);
      ASSERT_NE(c.expected, nullptr) << "accepted as " << call.intf->name;
      EXPECT_EQ(call.intf->name, c.expected);
      // Both interfaces' Login take AUsername then APassword, so the arguments match whichever
      // interface is chosen.
      EXPECT_EQ(Args(call), (std::vector<std::string>{"u", "p"}));
    } catch (const ESoapRequestError& e) {
      EXPECT_EQ(c.expected, nullptr) << e.what();
      // Every refusal in this table reports that no interface is published under the namespace,
      // even the unqualified one with neither path nor action.
      EXPECT_NE(std::string(e.what()).find("No interface is published under the namespace"),
                std::string::npos);
    }
  }
}

// Prolog and envelope start tag that both writers emit; unlike Envelope, it binds no m prefix.
constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">";

// Both names must exist in the registry, since both lookups are dereferenced without a check.
const TOperationDef& Op(const char* intf, const char* op) {
  return *Registry().FindByName(intf)->FindOperation(op);
}

TEST(SoapEnvelopeWrite, ResponseHasResultThenVarParamsUntyped) {
  const TInterfaceDef& branch = *Registry().FindByName("IZORPoslovalnica");
  // The first value is the in-param AXMLDPRequest, which the response leaves out. The second is
  // the var param, echoed back with special characters.
  TInvocation orders(branch, Op("IZORPoslovalnica", "GetOrders"),
                     {std::string("in"), std::string("a<b&c>\r\n\"\xC4\x8D")}, std::nullopt);
  orders.SetResult(std::string(""));
  // In the expected text, "<", "&" and ">" are escaped, CR becomes "&#13;" so a parser does not
  // fold it into LF, and LF and the quote stay literal. Neither element has an xsi:type.
  EXPECT_EQ(WriteSoapResponse(orders),
            std::string(kHead) +
                "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/"
                "encoding/\"><NS1:GetOrdersResponse xmlns:NS1=\"" +
                kBranchNs +
                "\"><return></return><AXMLMPDPResponse>a&lt;b&amp;c&gt;&#13;\n\"\xC4\x8D"
                "</AXMLMPDPResponse></NS1:GetOrdersResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");

  TInvocation ustreznost(branch, Op("IZORPoslovalnica", "GetUstreznost"), {int32_t{1}, int32_t{2}},
                         std::nullopt);
  // A bool result is written as the word "true".
  ustreznost.SetResult(true);
  EXPECT_NE(WriteSoapResponse(ustreznost)
                .find("<NS1:GetUstreznostResponse xmlns:NS1=\"" + std::string(kBranchNs) +
                      "\"><return>true</return></NS1:GetUstreznostResponse>"),
            std::string::npos);

  // A procedure answers an empty response element; a function whose code set no result
  // answers the type's empty value.
  TInvocation logout(branch, Op("IZORPoslovalnica", "Logout"), {}, std::nullopt);
  // Logout has no result, so its response element is empty.
  EXPECT_NE(WriteSoapResponse(logout).find("<NS1:LogoutResponse xmlns:NS1=\"" +
                                           std::string(kBranchNs) + "\"></NS1:LogoutResponse>"),
            std::string::npos);
  TInvocation unset(branch, Op("IZORPoslovalnica", "GetUstreznost"), {int32_t{1}, int32_t{2}},
                    std::nullopt);
  // No SetResult was called, so the bool function answers false.
  EXPECT_NE(WriteSoapResponse(unset).find("<return>false</return>"), std::string::npos);
}

TEST(SoapEnvelopeWrite, FaultTexts) {
  const std::string tail = "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  // A plain EZoras becomes a Server fault with an empty faultactor; its text is escaped, but the
  // double quote is left as it is.
  EXPECT_EQ(WriteSoapFault(EZoras("Napaka <1> & \"2\"")),
            std::string(kHead) +
                "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor></faultactor>"
                "<faultcode>SOAP-ENV:Server</faultcode>"
                "<faultstring>Napaka &lt;1&gt; &amp; \"2\"</faultstring>" +
                tail);
  // This exception writes "SOAP-ENV:" with no local code, plus a detail element typed by its own
  // namespace that carries SID and USR escaped.
  EXPECT_EQ(WriteSoapFault(EPasswordExpiredException("Geslo je poteklo", "S<1>", "U&1")),
            std::string(kHead) +
                "<SOAP-ENV:Body><SOAP-ENV:Fault><faultactor></faultactor>"
                "<faultcode>SOAP-ENV:</faultcode><faultstring>Geslo je poteklo</faultstring>"
                "<detail><NS2:EPasswordExpiredException "
                "xmlns:NS2=\"urn:UEPasswordExpiredException\" "
                "xsi:type=\"NS2:EPasswordExpiredException\"><SID>S&lt;1&gt;</SID>"
                "<USR>U&amp;1</USR></NS2:EPasswordExpiredException></detail>" +
                tail);
  // The same fault shape with an empty detail element.
  EXPECT_NE(WriteSoapFault(ESessionSecurityException("Seja ni veljavna"))
                .find("<faultcode>SOAP-ENV:</faultcode><faultstring>Seja ni veljavna"
                      "</faultstring><detail><NS2:ESessionSecurityException "
                      "xmlns:NS2=\"urn:UESessionSecurityException\" "
                      "xsi:type=\"NS2:ESessionSecurityException\"></NS2:"
                      "ESessionSecurityException></detail>" +
                      tail),
            std::string::npos);
  // A request error's own code becomes the fault code's local part.
  EXPECT_NE(WriteSoapFault(ESoapRequestError("x", "MustUnderstand"))
                .find("<faultcode>SOAP-ENV:MustUnderstand</faultcode><faultstring>x<"),
            std::string::npos);
}

// A fault quoted the bytes of a request (a user name decoded from "&#xD800;") or of a
// database value as they were, and the answer was no UTF-8, so no XML either.
TEST(SoapEnvelopeWrite, FaultIsValidXmlWhateverItsTextHolds) {
  // The six replacements expected below come from the three bytes after "ana", each becoming one,
  // plus the control byte, 0xFF and the final three-byte group.
  const std::string text("ana\xED\xA0\x80\x01\xFF\xEF\xBF\xBF");
  const std::string fault = WriteSoapFault(EZoras(text));
  EXPECT_TRUE(IsValidUtf8(fault));
  pugi::xml_document doc;
  // The fault must parse as XML at all before its text can be read back.
  ASSERT_TRUE(doc.load_string(fault.c_str())) << fault;
  std::string expected = "ana";
  for (int i = 0; i < 6; ++i) expected += "\xEF\xBF\xBD";
  // pugixml matches element names literally, prefix included, so the names follow the writer's own
  // prefixes.
  EXPECT_EQ(std::string(doc.first_child()
                            .child("SOAP-ENV:Body")
                            .child("SOAP-ENV:Fault")
                            .child_value("faultstring")),
            expected);
}

// Whatever a result holds, a conforming XML parser must read back the same text, or the
// closest text XML can carry.
TEST(SoapEnvelopeWrite, XmlTextRoundTripsThroughAParser) {
  struct Case {
    std::string in, read_back;
  } cases[] = {
      {"CR LF\r\nlone CR\r lone LF\n tab\t end", "CR LF\r\nlone CR\r lone LF\n tab\t end"},
      {"  lead and trail  ", "  lead and trail  "},
      {"<a href=\"x\">&amp;</a> ]]>", "<a href=\"x\">&amp;</a> ]]>"},
      {"\xC4\x8D\xC5\xA1\xC5\xBE \xE2\x82\xAC \xF0\x9F\x98\x80", "čšž € 😀"},
      {std::string("nul\0bel\x07"
                   "esc\x1B",
                   12),
       "nul\xEF\xBF\xBD"
       "bel\xEF\xBF\xBD"
       "esc\xEF\xBF\xBD"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // Bytes that are no UTF-8: each that starts no well-formed sequence is one U+FFFD.
      {"s\xED\xA0\x80"
       "e",
       "s\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "e"},
      {"\xFF<\xC0\xAF&\xF4\x90\x80\x80 end\xC4",
       "\xEF\xBF\xBD<\xEF\xBF\xBD\xEF\xBF\xBD&\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end"
       "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // Text is appended inside an element, so the parser reads it back as element text.
    std::string xml = "<r>";
    AppendXmlText(&xml, c.in);
    xml += "</r>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
    // Carriage returns survive only if written as references; the first case checks that CR LF, a
    // lone CR and a lone LF all come back as they went in.
    EXPECT_EQ(std::string(doc.child("r").text().get()), c.read_back) << xml;
  }
}

}  // namespace
}  // namespace zoras
