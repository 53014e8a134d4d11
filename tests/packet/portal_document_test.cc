// Reading a portal request document and finding its request node; the response and
// error documents; the DepositoryData block.
#include "packet/portal_document.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "packet/value.h"
#include "support/error_of.h"
#include "support/xml_char_refs.h"

namespace zoras {
namespace {

// Concatenates s times times. A count of zero or less gives "". Used below to build deep nesting
// and long runs of elements.
std::string Repeat(std::string_view s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// The request node's name as the request table sees it, or the failure's message.
std::string RequestName(const std::string& text) {
  // Folds success and failure into one string so a single table can hold both. Success is prefixed
  // "name:", and an EZoras failure is returned as its bare message. Any other exception propagates
  // out of the helper.
  try {
    pugi::xml_document doc;
    LoadPortalRequest(text, &doc);
    // The request node is the root's first child node of any type. A comment, text, processing
    // instruction or CDATA node has no name, so those cases read "name:".
    return "name:" + std::string(PortalRequestName(PortalRequestNode(doc)));
  } catch (const EZoras& e) {
    return e.what();
  }
}

// A leading BOM and comments outside the root are accepted. Whitespace-only text is not a node. A
// root with no child node is refused in Slovene.
TEST(PortalRequestTest, TheRootsFirstChildNodeIsTheRequest) {
  struct TCase {
    std::string document;
    std::string expected;
  } cases[] = {
      {"<Request><RequestUserData><UserId>42</UserId></RequestUserData></Request>",
       "name:RequestUserData"},
      {"<Anything><RequestUserData/></Anything>", "name:RequestUserData"},  // root not examined
      {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<R>\n  <PlaceOrder/>\n</R>",
       "name:PlaceOrder"},  // whitespace is no node; the declaration's encoding is not used
      {"<R><requestUserData/></R>", "name:requestUserData"},  // the case is kept for the table
      {"<R><A/><B/></R>", "name:A"},
      {"\xEF\xBB\xBF<R><A/></R>\n", "name:A"},
      {"<!-- before --><R><A/></R><!-- after -->", "name:A"},
      // A comment or a text before the request element is the request node.
      {"<R><!-- first --><RequestUserData/></R>", "name:"},
      {"<R>text<RequestUserData/></R>", "name:"},
      {"<R><?pi x?><RequestUserData/></R>", "name:"},
      {"<R><![CDATA[x]]><RequestUserData/></R>", "name:"},
      {"<R/>", "Korenski element zahteve nima elementa zahteve."},
      {"<R></R>", "Korenski element zahteve nima elementa zahteve."},
      {"<R>  </R>", "Korenski element zahteve nima elementa zahteve."},
  };
  for (const TCase& c : cases) EXPECT_EQ(RequestName(c.document), c.expected) << c.document;
}

// Only the message's start is compared, because the parser's own wording follows it in several
// cases. In "mesto 11", 11 is the length of "<R><A/></R>", where the second root begins. A BOM
// preceded by whitespace is malformed, though a leading BOM is accepted above.
TEST(PortalRequestTest, HostileOrBrokenDocumentsAreRefusedWithAMessage) {
  struct TCase {
    std::string document;
    std::string message_start;
  } cases[] = {
      {"", "Zahteva ni pravilno oblikovan dokument XML: No document element found"},
      {"<R><A></R>", "Zahteva ni pravilno oblikovan dokument XML: "},
      {"not xml", "Zahteva ni pravilno oblikovan dokument XML: "},
      {"<R><A/></R><S/>",
       "Zahteva ni pravilno oblikovan dokument XML: a second root element (mesto 11)."},
      {"<R><A/></R>tail",
       "Zahteva ni pravilno oblikovan dokument XML: text outside the root element"},
      {"head<R><A/></R>",
       "Zahteva ni pravilno oblikovan dokument XML: text outside the root element"},
      {"  \xEF\xBB\xBF<R><A/></R>", "Zahteva ni pravilno oblikovan dokument XML: "},
      {"<!DOCTYPE R [<!ENTITY e \"x\">]><R><A>&e;</A></R>",
       "Zahteva ne sme vsebovati deklaracije tipa dokumenta (DOCTYPE)."},
      {"<!DOCTYPE R><R><A/></R>", "Zahteva ne sme vsebovati deklaracije tipa dokumenta (DOCTYPE)."},
      {Repeat("<a>", 66) + Repeat("</a>", 66), "Zahteva gnezdi elemente globlje od 64 ravni."},
      {"<R>" + Repeat("<a/>", 10'000) + "</R>", "Zahteva ima ve\u010d kot 10000 elementov."},
  };
  for (const TCase& c : cases) {
    const std::string got = RequestName(c.document);
    EXPECT_EQ(got.substr(0, c.message_start.size()), c.message_start)
        << c.document.substr(0, 80) << " -> " << got;
  }
  // Just inside both bounds: the root and 64 levels below it.
  EXPECT_EQ(RequestName(Repeat("<a>", 65) + Repeat("</a>", 65)), "name:a");
  // 9,999 children plus the root make 10,000 elements, the largest count accepted, so 10,000
  // children are refused. Likewise 65 nested elements are the root plus 64 levels, while 66 are
  // refused.
  EXPECT_EQ(RequestName("<R>" + Repeat("<a/>", 9'999) + "</R>"), "name:a");
}

// The parser decoded every numeric reference it was given, NUL, surrogates and numbers
// wrapped round to an allowed character included, so "4&#x1;2" reached a request as a
// user id. XML makes every such document malformed: error document 2000.
TEST(PortalRequestTest, ReferencesToCharactersXmlForbidsAreMalformed) {
  // Each shared case pairs a reference with the UTF-8 it must decode to, or with null when the
  // document must be refused.
  for (const testing::TCharRefCase& c : testing::kCharRefCases) {
    SCOPED_TRACE(c.ref);
    const std::string ref = c.ref;
    const struct {
      std::string document;
      std::string offset;  // of the reference
      bool in_attribute;
    } places[] = {{"<R><A>a" + ref + "b</A></R>", "7", false},
                  {"<R><A v=\"a" + ref + "b\">t</A></R>", "10", true}};
    // The offsets are the lengths before the reference: "<R><A>a" is 7 bytes and "<R><A v=\"a" is
    // 10.
    for (const auto& place : places) {
      try {
        pugi::xml_document doc;
        LoadPortalRequest(place.document, &doc);
        // A null expectation means the document should have been refused, so reaching here fails
        // the case.
        ASSERT_NE(c.utf8, nullptr) << "accepted: " << place.document;
        const pugi::xml_node a = PortalRequestNode(doc);
        EXPECT_EQ(place.in_attribute ? a.attribute("v").value() : a.child_value(),
                  "a" + std::string(c.utf8) + "b");
      } catch (const EZoras& e) {
        // Refusal is right only for cases with no expected text. The message must quote the
        // reference and give its byte offset as "mesto".
        EXPECT_EQ(c.utf8, nullptr) << e.what();
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with("Zahteva ni pravilno oblikovan dokument XML: '&#"))
            << message;
        EXPECT_TRUE(message.ends_with("' is no reference to a character XML allows (mesto " +
                                      place.offset + ")."))
            << message;
      }
    }
  }
}

// References inside processing instructions, CDATA and comments are not decoded or checked.
// "&amp;#0;" decodes to the literal text "&#0;". So the joined text is CDATA's "&#0;" followed by
// that decoded text.
TEST(PortalRequestTest, WhereTextIsNoReferenceNothingIsRefused) {
  pugi::xml_document doc;
  LoadPortalRequest(
      "<?pi &#0;?><R><A><![CDATA[&#0;]]><!-- &#xFFFE; --><?pi &#x110000;?>&amp;#0;</A></R>", &doc);
  std::string text;
  for (const pugi::xml_node n : PortalRequestNode(doc).children())
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
  EXPECT_EQ(text, "&#0;&#0;");
}

// The parser takes '<' and '>' in an attribute value as they are; what looks like a
// comment there is none and hides no reference from the check.
TEST(PortalRequestTest, MarkupInAnAttributeValueHidesNoReference) {
  // Each value hides a bad reference behind comment-, CDATA- or PI-like characters. The expected
  // offset is 9, the length of "<R><A v=\"", plus the position of '&'. For ">&#1;" that gives 9 +
  // 1 = 10.
  for (const std::string value :
       {"<!-- &#8; -->", "<![CDATA[&#0;]]>", "<?pi &#xFFFE;?>", ">&#1;", "'&#xD800;'"}) {
    const std::string message = RequestName("<R><A v=\"" + value + "\">t</A></R>");
    EXPECT_TRUE(message.starts_with("Zahteva ni pravilno oblikovan dokument XML: '&#")) << value;
    EXPECT_TRUE(message.ends_with("' is no reference to a character XML allows (mesto " +
                                  std::to_string(9 + value.find('&')) + ")."))
        << value << ": " << message;
  }
}

// A bad reference is named in the message, cut short when its digits run on.
TEST(PortalRequestTest, ALongBadReferenceIsQuotedShort) {
  // A run of 100,000 digits is quoted as "&#", the first 30 digits and "...". Offset 6 is the
  // length of "<R><A>".
  EXPECT_EQ(RequestName("<R><A>&#" + std::string(100'000, '9') + ";</A></R>"),
            "Zahteva ni pravilno oblikovan dokument XML: '&#" + std::string(30, '9') +
                "...' is no reference to a character XML allows (mesto 6).");
  // A reference with no closing ';' is refused as well and, being short, is quoted whole.
  EXPECT_EQ(RequestName("<R><A>&#65</A></R>"),
            "Zahteva ni pravilno oblikovan dokument XML: '&#65' is no reference to a character "
            "XML allows (mesto 6).");
}

// Responses start with the standalone UTF-8 declaration, but the 2000 and 2020 error documents
// have none. No document contains a line break.
TEST(PortalResponseTest, DocumentsAreOneLine) {
  const std::string decl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
  EXPECT_EQ(PortalResponse("ResponseUserData", "<UserId>42</UserId>"),
            decl + "<Response><ResponseUserData><UserId>42</UserId></ResponseUserData></Response>");
  EXPECT_EQ(PortalEmptyResponse("ResponseUserData"),
            decl + "<Response><ResponseUserData/></Response>");
  EXPECT_EQ(PortalError2000("Function not supported !"),
            "<Response><ResponseError><ErrorCode>2000</ErrorCode><ErrorMessage>Function not "
            "supported !</ErrorMessage></ResponseError></Response>");
  // In the message, <, >, & and " become entity references.
  EXPECT_EQ(PortalError2000("a <b> & \"c\""),
            "<Response><ResponseError><ErrorCode>2000</ErrorCode><ErrorMessage>a &lt;b&gt; "
            "&amp; &quot;c&quot;</ErrorMessage></ResponseError></Response>");
  EXPECT_EQ(PortalError2000(""),
            "<Response><ResponseError><ErrorCode>2000</ErrorCode><ErrorMessage></ErrorMessage>"
            "</ResponseError></Response>");
  // Code 2020 puts its fixed Slovene text directly inside ResponseError, with no ErrorMessage
  // element.
  EXPECT_EQ(PortalError2020(),
            "<Response><ResponseError><ErrorCode>2020</ErrorCode>Napaka pri pretvorbi "
            "podatkov.</ResponseError></Response>");
}

// A contracts table with the six fields PortalDepositoryData reads, defined and opened empty
// before each test.
class DepositoryDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, type] : {std::pair{"IdPog", TFieldType::kI4},
                                     {"KrtKDD", TFieldType::kString},
                                     {"PogDesc", TFieldType::kString},
                                     {"DanPog", TFieldType::kDate},
                                     {"PogActive", TFieldType::kBoolean},
                                     {"SkpPog", TFieldType::kString}})
      contracts_.AddField(TFieldDef{name, type});
    contracts_.Open();
  }
  TMemTable contracts_;
};

// Each row becomes one DepositoryData element, in row order. IdPog maps to DepositoryId, KrtKDD to
// CSDAccountCode, and PogDesc to an escaped DepositoryDescription. DanPog maps to OpenDate as
// year-month-day, PogActive to true or false, and SkpPog to the DepoLevel text.
TEST_F(DepositoryDataTest, OneElementPerContractInOrder) {
  contracts_.AppendRow(
      {TValue::Integer(1201), TValue::Text("1234-567"), TValue::Text("Kova\u010d & sin <A>"),
       TValue::Date(TDateTime::Encode(2024, 2, 3)), TValue::Boolean(true), TValue::Text("1")});
  // A null date leaves out OpenDate entirely, yet empty strings still produce empty elements. Code
  // "7" has no level, so DepoLevel is left out too.
  contracts_.AppendRow({TValue::Integer(1202), TValue::Text(""), TValue::Text(""), TValue(),
                        TValue::Boolean(false), TValue::Text("7")});
  EXPECT_EQ(PortalDepositoryData(contracts_),
            "<DepositoryData><DepositoryId>1201</DepositoryId><CSDAccountCode>1234-567"
            "</CSDAccountCode><DepositoryDescription>Kova\u010d &amp; sin &lt;A&gt;"
            "</DepositoryDescription><OpenDate>2024-02-03</OpenDate><DepositoryActive>true"
            "</DepositoryActive><DepoLevel>Vro\u010de upravljanje</DepoLevel></DepositoryData>"
            "<DepositoryData><DepositoryId>1202</DepositoryId><CSDAccountCode></CSDAccountCode>"
            "<DepositoryDescription></DepositoryDescription><DepositoryActive>false"
            "</DepositoryActive></DepositoryData>");
}

// Only the exact codes "0" to "2" add DepoLevel. "01" is not read as the number 1.
TEST_F(DepositoryDataTest, DepoLevelByCode) {
  struct TCase {
    std::string skp_pog;
    std::string element;
  } cases[] = {
      {"0", "<DepoLevel>Konzervativno upravljanje</DepoLevel>"},
      {"1", "<DepoLevel>Vro\u010de upravljanje</DepoLevel>"},
      {"2", "<DepoLevel>ETF upravljanje</DepoLevel>"},
      {"3", ""},
      {"", ""},
      {"01", ""},
  };
  for (const TCase& c : cases) {
    // Closing and reopening leaves no rows, so each case sees only its own row.
    contracts_.Close();
    contracts_.Open();
    contracts_.AppendRow({TValue::Integer(1), TValue::Text("K"), TValue::Text("D"), TValue(),
                          TValue::Boolean(true), TValue::Text(c.skp_pog)});
    EXPECT_EQ(PortalDepositoryData(contracts_),
              "<DepositoryData><DepositoryId>1</DepositoryId><CSDAccountCode>K</CSDAccountCode>"
              "<DepositoryDescription>D</DepositoryDescription><DepositoryActive>true"
              "</DepositoryActive>" +
                  c.element + "</DepositoryData>")
        << c.skp_pog;
  }
}

// An empty table gives "". A table lacking fields fails on KrtKDD, even though four other read
// fields are missing as well.
TEST_F(DepositoryDataTest, NoRowsNoElementsAndAMissingFieldIsNamed) {
  EXPECT_EQ(PortalDepositoryData(contracts_), "");
  TMemTable other;
  other.AddField(TFieldDef{"IdPog", TFieldType::kI4});
  other.Open();
  EXPECT_EQ(ErrorOf([&] { PortalDepositoryData(other); }), "Field 'KrtKDD' not found");
}

}  // namespace
}  // namespace zoras
