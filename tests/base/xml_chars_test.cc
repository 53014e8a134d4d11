// The characters XML allows and the references to them, as both XML readers decode them.
#include "base/xml_chars.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "support/xml_char_refs.h"

namespace zoras {
namespace {

TEST(XmlChars, CharRefValueTable) {
  for (const testing::TCharRefCase& c : testing::kCharRefCases) {
    std::string_view ref = c.ref;
    ref.remove_prefix(2);  // "&#"
    ref.remove_suffix(1);  // ";"
    const std::optional<uint32_t> cp = CharRefValue(ref);
    ASSERT_EQ(cp.has_value(), c.utf8 != nullptr) << c.ref;
    if (!cp) continue;
    std::string utf8;
    ASSERT_TRUE(AppendUtf8(*cp, &utf8));
    EXPECT_EQ(utf8, c.utf8) << c.ref;
  }
}

TEST(XmlChars, EdgesOfTheAllowedRanges) {
  const struct {
    uint32_t cp;
    bool allowed;
  } cases[] = {{0x0, false},     {0x8, false},      {0x9, true},        {0xA, true},
               {0xB, false},     {0xD, true},       {0x1F, false},      {0x20, true},
               {0xD7FF, true},   {0xD800, false},   {0xDFFF, false},    {0xE000, true},
               {0xFFFD, true},   {0xFFFE, false},   {0xFFFF, false},    {0x10000, true},
               {0x10FFFF, true}, {0x110000, false}, {0xFFFFFFFF, false}};
  for (const auto& c : cases) EXPECT_EQ(IsXmlChar(c.cp), c.allowed) << std::hex << c.cp;
}

// Quoted values are stepped over whole, whatever markup they hold; the first bad
// reference in one stops the scan.
TEST(XmlChars, ScanTagAtStepsOverQuotedValuesWhole) {
  const struct {
    std::string_view doc;
    size_t end, attributes;
    std::optional<size_t> bad_reference;
  } cases[] = {
      {"<a>text", 3, 0, {}},
      {"<a b='1' c=\"2\"/>", 16, 2, {}},
      {"<a b=\"x>y<z=\">rest", 14, 1, {}},  // '>', '<' and '=' inside quotes
      {"<a b=\"<!--\" c='&#0;'>", 19, 2, 15},
      {"<a b='&#65;&amp;&#x1;'>", 21, 1, 16},
      {"<a b <c>", 5, 0, {}},        // a '<' outside quotes ends it short
      {"<a b='never", 11, 1, {}},    // nor does an unterminated one run past the end
      {"</a b='&#0;'>", 13, 0, {}},  // end tags, declarations: to the first '>'
      {"<!DOCTYPE a>x", 12, 0, {}},
  };
  for (const auto& c : cases) {
    const TTagAt tag = ScanTagAt(c.doc, 0);
    EXPECT_EQ(tag.end, c.end) << c.doc;
    EXPECT_EQ(tag.attributes, c.attributes) << c.doc;
    EXPECT_EQ(tag.bad_reference, c.bad_reference) << c.doc;
  }
}

TEST(XmlChars, UnparsedSectionEnd) {
  const struct {
    std::string_view doc;
    std::optional<size_t> end;
  } cases[] = {{"<!-- <a> -->x", 12}, {"<![CDATA[<a>]]>x", 15},
               {"<?pi <a>?>x", 10},   {"<!-- never", 10},
               {"<a>", {}},           {"<!DOCTYPE a>", {}}};
  for (const auto& c : cases) EXPECT_EQ(UnparsedSectionEnd(c.doc, 0), c.end) << c.doc;
}

}  // namespace
}  // namespace zoras
