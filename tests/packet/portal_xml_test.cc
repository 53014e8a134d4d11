// The portal's parameter readers and element writers, each over a table of cases: what a
// request element holds, and what the reader gives for it.
#include "packet/portal_xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "base/regional.h"

namespace zoras {
namespace {

// A request element whose one parameter P holds `content` (raw XML); no P at all when
// `content` is nullopt.
class TRequestElement {
 public:
  explicit TRequestElement(const std::optional<std::string>& content) {
    const std::string xml = content ? "<R><P>" + *content + "</P><P>second</P></R>" : "<R/>";
    EXPECT_TRUE(doc_.load_string(xml.c_str())) << xml;
  }
  pugi::xml_node Node() const { return doc_.child("R"); }

 private:
  pugi::xml_document doc_;
};

constexpr std::nullopt_t kMissing = std::nullopt;

TEST(PortalTextReaderTest, CharactersAreWindows1250BytesOfUtf8) {
  struct TCase {
    std::optional<std::string> content;
    std::string expected;
  } cases[] = {
      {"Kovac", "Kovac"},                            // ASCII passes unchanged
      {"Kova\u00c4\u0164", "Kova\u010d"},            // č travels as Ä Ť (bytes C4 8D)
      {"\u0139\u02c7\u0139\u013e", "\u0161\u017e"},  // š ž: C5 A1, C5 BE
      {"\u00e2\u201a\u00ac", "\u20ac"},              // € is E2 82 AC
      {"\u0102\u0081", "\u00c1"},                    // Á is C3 81: 81 travels as U+0081
      {"A &amp; B", "A & B"},
      {"Kova\u010d", ""},  // č as itself is the byte E8: not UTF-8
      {"\u00f8", ""},      // ø has no Windows-1250 byte
      {"", ""},
      {kMissing, "default"},
  };
  for (const TCase& c : cases) {
    const TRequestElement r(c.content);
    EXPECT_EQ(GetChildText(r.Node(), "P", "default"), c.expected) << c.content.value_or("(none)");
  }
  const TRequestElement r(std::string("x"));
  EXPECT_EQ(GetChildText(r.Node(), "p", "default"), "default") << "names are exact";
  EXPECT_EQ(GetChildText(r.Node(), "", "default"), "default");
}

TEST(PortalNumberReaderTest, IntegerCommaAndPointNumbers) {
  struct TCase {
    std::optional<std::string> content;
    int64_t integer;  // default 7
    double comma;     // default -1
    double point;     // default 0
  } cases[] = {
      {"42", 42, 42, 42},         // an integer is every kind of number
      {"-42", -42, -42, -42},     // with its sign
      {"12,5", 7, 12.5, 12.5},    // twelve and a half with a comma: both number readers
      {"12.5", 7, -1, 12.5},      // with a point: only the point reader
      {"-1,5E2", 7, -150, -150},  // an exponent
      {"1.000,5", 7, -1, 0},      // no digit grouping
      {"1,2,3", 7, -1, 0},        // one comma at most
      {"1.2.3", 7, -1, 0},        // only the first point becomes a comma
      {"4x", 7, -1, 0},           // no number
      {"", 7, -1, 0},             // empty
      {kMissing, 7, -1, 0},       // absent
  };
  for (const TCase& c : cases) {
    const TRequestElement r(c.content);
    const std::string what = c.content.value_or("(none)");
    EXPECT_EQ(GetChildInt(r.Node(), "P", 7), c.integer) << what;
    EXPECT_DOUBLE_EQ(GetChildFloat(r.Node(), "P", -1), c.comma) << what;
    EXPECT_DOUBLE_EQ(GetChildPointFloat(r.Node(), "P"), c.point) << what;
  }
}

TEST(PortalDateReaderTest, ReadByPosition) {
  const TDateTime today = TDateTime::Encode(2026, 6, 15);
  struct TCase {
    std::optional<std::string> content;
    TDateTime expected;
  } cases[] = {
      {"2024-02-03", TDateTime::Encode(2024, 2, 3)},
      {"2024/02/03", TDateTime::Encode(2024, 2, 3)},  // the separators are not examined
      {"2008-03-05T10:00:00", TDateTime::Encode(2008, 3, 5)},
      {"2024-02-29", TDateTime::Encode(2024, 2, 29)},
      {"2024-02-30", today},  // 30 February: not a date
      {"2023-02-29", today},
      {"2024-13-01", today},
      {"2008-3-5", today},
      {"abcd-01-01", today},
      {"2024-02", today},
      {"", today},
      {kMissing, today},
  };
  for (const TCase& c : cases) {
    const TRequestElement r(c.content);
    EXPECT_EQ(GetChildDate(r.Node(), "P", today), c.expected) << c.content.value_or("(none)");
  }
  // A request whose default is "no date".
  const TRequestElement r(std::string("2024-02-30"));
  EXPECT_TRUE(GetChildDate(r.Node(), "P", TDateTime()).IsZero());
}

TEST(PortalFlagReaderTest, OnlyLowerCaseTrueIsYes) {
  struct TCase {
    std::optional<std::string> content;
    bool expected;
  } cases[] = {
      {"true", true}, {"false", false}, {"True", false}, {"TRUE", false},
      {"1", false},   {" true", false}, {"", false},     {kMissing, false},
  };
  for (const TCase& c : cases) {
    const TRequestElement r(c.content);
    EXPECT_EQ(GetChildBool(r.Node(), "P", false), c.expected) << c.content.value_or("(none)");
  }
}

TEST(PortalListReaderTest, EveryNonEmptyElementAsALiteral) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<R><C>EUR</C><C/><Other>GBP</Other><C>it's</C><C>USD</C><C>Ko\u010d</C><E/></R>"));
  const pugi::xml_node r = doc.child("R");
  // Taken as received: no decoding of the transport form.
  EXPECT_EQ(GetChildValueList(r, "C", ""), "'EUR','it''s','USD','Ko\u010d'");
  EXPECT_EQ(GetChildValueList(r, "E", ""), "") << "only empty ones: no filter";
  EXPECT_EQ(GetChildValueList(r, "Missing", ""), "");
  EXPECT_EQ(GetChildValueList(r, "c", ""), "") << "names are exact";
}

TEST(PortalWriterTest, TextElementEscapesOnlyTheFourCharacters) {
  EXPECT_EQ(XmlTextElement("Name", "a<b & \"c\" 'd' >", false),
            "<Name>a&lt;b &amp; &quot;c&quot; 'd' &gt;</Name>");
  EXPECT_EQ(XmlTextElement("Name", "Kova\u010d", false), "<Name>Kova\u010d</Name>");
  EXPECT_EQ(XmlTextElement("Name", "", false), "") << "optional: left out";
  EXPECT_EQ(XmlTextElement("Name", "", true), "<Name></Name>") << "always: written empty";
}

TEST(PortalWriterTest, NumberElementsWriteTheNumberTextWithAPoint) {
  struct TCase {
    double value;
    std::string number_text;
    std::string element;
  } cases[] = {
      {1234.5, "1234,5", "<Amount>1234.5</Amount>"},
      {100, "100", "<Amount>100</Amount>"},
      {0.25, "0,25", "<Amount>0.25</Amount>"},
      {-0.5, "-0,5", "<Amount>-0.5</Amount>"},
      {1.5e-6, "1,5E-6", "<Amount>1.5E-6</Amount>"},
      {1.0 / 3, "0,333333333333333", "<Amount>0.333333333333333</Amount>"},
  };
  for (const TCase& c : cases) {
    const std::string text = regional::FormatFloat(c.value);
    EXPECT_EQ(text, c.number_text);
    EXPECT_EQ(XmlNumberElement("Amount", text, true), c.element) << c.number_text;
  }
  EXPECT_EQ(XmlNumberElement("Amount", "", true), "<Amount>0</Amount>");
  EXPECT_EQ(XmlNumberElement("Amount", "", false), "<Amount></Amount>");
  EXPECT_EQ(XmlNumberElement("Amount", "1,2,3", true), "<Amount>1.2,3</Amount>")
      << "only the first comma";
  EXPECT_EQ(XmlOptionalNumberElement("Id", "12,5"), "<Id>12.5</Id>");
  EXPECT_EQ(XmlOptionalNumberElement("Id", "42"), "<Id>42</Id>");
  EXPECT_EQ(XmlOptionalNumberElement("Id", ""), "<Id/>");
}

TEST(PortalWriterTest, DateElements) {
  const TDateTime d = TDateTime::Encode(2008, 3, 5, 14, 2, 11);
  EXPECT_EQ(XmlDateElement("Date", "yyyy-mm-dd", d, false), "<Date>2008-03-05</Date>");
  EXPECT_EQ(XmlDateElement("Date", "yyyy-mm-dd hh:nn:ss", d, false),
            "<Date>2008-03-05 14:02:11</Date>");
  EXPECT_EQ(XmlDateElement("Date", "yyyy-mm-dd hh:mm", d, false), "<Date>2008-03-05 14:02</Date>");
  EXPECT_EQ(
      XmlDateElement("Date", "yyyy-mm-dd hh:nn:ss", TDateTime::Encode(2008, 3, 5, 9, 5, 0), false),
      "<Date>2008-03-05 09:05:00</Date>");
  EXPECT_EQ(XmlDateElement("Date", "yyyy-mm-dd", TDateTime(), false), "") << "no date: left out";
  EXPECT_EQ(XmlDateElement("Date", "yyyy-mm-dd", TDateTime(), true), "<Date></Date>");
}

TEST(PortalXmlTest, IsInListComparesExactly) {
  EXPECT_TRUE(IsInList("EUR", {"USD", "EUR"}));
  EXPECT_FALSE(IsInList("eur", {"USD", "EUR"}));
  EXPECT_FALSE(IsInList("", std::vector<std::string>{}));
}

}  // namespace
}  // namespace zoras
