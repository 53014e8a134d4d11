// The portal's code tables in both directions, with the fallbacks for words and codes
// outside them.
#include "packet/portal_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace zoras {
namespace {

using TTranslate = std::string (*)(std::string_view);

// One translation case. table only labels failure output, and translate is any of the word-to-code
// or code-to-word functions that share the string_view-to-string signature.
struct TCase {
  const char* table;
  TTranslate translate;
  std::string in;
  std::string out;
};

// Words must match exactly, so "Buy" and "limit" miss. A miss or an empty word gives "" for the
// transaction, restriction, placement and fiscal tables. For price type and duration it gives "-1"
// instead. Restriction "none" and placement "branch" both yield "".
TEST(PortalCodesTest, WordsToCodes) {
  const TCase cases[] = {
      {"transaction", PortalTransactionCode, "buy", "N"},
      {"transaction", PortalTransactionCode, "sell", "P"},
      {"transaction", PortalTransactionCode, "Buy", ""},
      {"transaction", PortalTransactionCode, "", ""},
      {"price type", PortalPriceTypeCode, "market", "T"},
      {"price type", PortalPriceTypeCode, "limited", "L"},
      {"price type", PortalPriceTypeCode, "limit", "-1"},
      {"price type", PortalPriceTypeCode, "", "-1"},
      {"duration", PortalDurationCode, "daily", "D"},
      {"duration", PortalDurationCode, "datelimited", "T"},
      {"duration", PortalDurationCode, "weekly", "-1"},
      {"restriction", PortalRestrictionCode, "minimalvolume", "m"},
      {"restriction", PortalRestrictionCode, "allornothing", "A"},
      {"restriction", PortalRestrictionCode, "other", "P"},
      {"restriction", PortalRestrictionCode, "none", ""},
      {"placement", PortalPlacementCode, "portal", "O"},
      {"placement", PortalPlacementCode, "poslovalnica", "P"},
      {"placement", PortalPlacementCode, "branch", ""},
      {"fiscal", PortalFiscalCode, "security", "P"},
      {"fiscal", PortalFiscalCode, "bankinstrument", "B"},
      {"fiscal", PortalFiscalCode, "currency", "G"},
      {"fiscal", PortalFiscalCode, "fund", ""},
      {"fiscal", PortalFiscalCode, "", ""},
  };
  // On failure, the table name and the input word are streamed so the failing row can be found.
  for (const TCase& c : cases) EXPECT_EQ(c.translate(c.in), c.out) << c.table << " " << c.in;
  // The yes/no code takes a bool instead of a word: true is "D", false is "N".
  EXPECT_EQ(PortalYesNoCode(true), "D");
  EXPECT_EQ(PortalYesNoCode(false), "N");
}

// An unknown code comes back as "?" followed by the code, so "" gives "?" and "K" gives "?K".
// Codes are case-sensitive, so "d" and "M" are unknown. The fiscal table is different: any
// nonempty code other than "G" or "B" reads as "security", and "" stays "".
TEST(PortalCodesTest, CodesToWords) {
  const TCase cases[] = {
      {"transaction", PortalTransactionWord, "N", "buy"},
      {"transaction", PortalTransactionWord, "P", "sell"},
      {"transaction", PortalTransactionWord, "K", "?K"},
      {"transaction", PortalTransactionWord, "", "?"},
      {"price type", PortalPriceTypeWord, "T", "market"},
      {"price type", PortalPriceTypeWord, "L", "limited"},
      {"price type", PortalPriceTypeWord, "-1", "?-1"},
      {"duration", PortalDurationWord, "D", "daily"},
      {"duration", PortalDurationWord, "T", "datelimited"},
      {"duration", PortalDurationWord, "d", "?d"},
      {"restriction", PortalRestrictionWord, "m", "minimalvolume"},
      {"restriction", PortalRestrictionWord, "M", "?M"},  // letter case matters
      {"restriction", PortalRestrictionWord, "A", "allornothing"},
      {"restriction", PortalRestrictionWord, "P", "other"},
      {"fiscal", PortalFiscalWord, "G", "currency"},
      {"fiscal", PortalFiscalWord, "B", "bankinstrument"},
      {"fiscal", PortalFiscalWord, "P", "security"},
      {"fiscal", PortalFiscalWord, "X", "security"},  // any other code
      {"fiscal", PortalFiscalWord, "", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.translate(c.in), c.out) << c.table << " " << c.in;
}

// Only the exact codes "0", "1" and "2" have a management level text. Any other code, the empty
// one included, gives "".
TEST(PortalCodesTest, DepoLevel) {
  EXPECT_EQ(PortalDepoLevel("0"), "Konzervativno upravljanje");
  EXPECT_EQ(PortalDepoLevel("1"), "Vro\u010de upravljanje");
  EXPECT_EQ(PortalDepoLevel("2"), "ETF upravljanje");
  EXPECT_EQ(PortalDepoLevel("3"), "");
  EXPECT_EQ(PortalDepoLevel(""), "");
}

}  // namespace
}  // namespace zoras
