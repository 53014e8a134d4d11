// The characters XML allows and the references to them, as both XML readers decode them.
#include "base/xml_chars.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace zoras
