// Lists of quoted codes read into their codes, and the parameters that bind them.
#include "settings/quoted_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/dm_test_util.h"

namespace zoras {
namespace {

using Strings = std::vector<std::string>;

// Blanks around items are allowed and blanks alone give no codes; a doubled quote inside a code is
// one quote, so "''''" is the code "'"; a comma inside quotes belongs to the code.
TEST(CodeListTest, ReadsTheCodesOfAQuotedList) {
  const struct {
    const char* list;
    Strings codes;
  } cases[] = {
      {"", {}},
      {" \t\r\n", {}},
      {"'EUR'", {"EUR"}},
      {"'EUR','USD'", {"EUR", "USD"}},
      {" 'P' , 'G' ", {"P", "G"}},
      {"''", {""}},
      {"'O''BR'", {"O'BR"}},
      {"''''", {"'"}},
      {"'a,b'", {"a,b"}},
      {"'Š'", {"Š"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseQuotedCodes(c.list), c.codes) << c.list;
}

// Any other form is refused with "Neveljaven seznam šifer: " followed by the list exactly as
// given.
TEST(CodeListTest, RefusesAnythingButQuotedCodes) {
  for (const char* list : {"EUR", "1", "'EUR',", ",'EUR'", "'EUR',,'USD'", "'EUR' 'USD'", "'EUR",
                           "'EUR''", "'EUR') OR (1=1", "'EUR' -- x", "'EUR' /* x */", "$$EUR$$",
                           "$t$EUR$t$", "\"EUR\"", "'EUR';DROP TABLE VLN", "('EUR')", "NULL"}) {
    EXPECT_EQ(ErrorOf([&] { ParseQuotedCodes(list); }),
              std::string("Neveljaven seznam šifer: ") + list);
  }
}

// For n codes the placeholders are the prefix numbered 0 to n-1, joined by ", ", so 3 gives FIS0
// to FIS2; zero gives "".
TEST(CodeListTest, ParametersAreNumberedFromZero) {
  EXPECT_EQ(CodeListParams("KRT", 0), "");
  EXPECT_EQ(CodeListParams("KRT", 1), ":KRT0");
  EXPECT_EQ(CodeListParams("FIS", 3), ":FIS0, :FIS1, :FIS2");
}

}  // namespace
}  // namespace zoras
