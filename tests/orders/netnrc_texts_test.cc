// The orders module's constant lists and the text forms of its numbers: no database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "orders/netnrc.h"
#include "packet/packet_reader.h"

namespace zoras {
namespace {

// The named field of every row of a packet, ","-joined.
std::string Column(const std::string& packet, const std::string& field) {
  // An empty packet stands for an empty list, so it gives an empty string without loading
  // anything.
  if (packet.empty()) return {};
  TMemTable table = LoadPacket(packet);
  std::string out;
  for (table.First(); !table.Eof(); table.Next()) {
    // A comma goes only between values, so a one-row packet gives just its value.
    out += (out.empty() ? "" : ",") + table.FieldByName(field).AsString();
  }
  return out;
}

// The cases cover units, teens, tens, hundreds, thousands and each plural form of millions and
// billions. For example, 2000000 gives "dvamiljona", 3000000 gives "trimiljone" and 5000000 gives
// "petmiljonov". A negative number gets a "minus " prefix.
TEST(NetNrcTexts, NumberInWords) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "nič"},
      {1, "en"},
      {7, "sedem"},
      {10, "deset"},
      {11, "enajst"},
      {14, "štirinajst"},
      {20, "dvajset"},
      {21, "enaindvajset"},
      {30, "trideset"},
      {35, "petintrideset"},
      {100, "sto"},
      {200, "dvesto"},
      {345, "tristopetinštirideset"},
      {1000, "tisoč"},
      {1200, "tisočdvesto"},
      {2021, "dvatisočenaindvajset"},
      {1000000, "miljon"},
      {2000000, "dvamiljona"},
      {3000000, "trimiljone"},
      {5000000, "petmiljonov"},
      {101000000, "stoenmiljona"},
      {1000000000, "miljarda"},
      {2000000000, "dvemiljardi"},
      {3000000000, "trimiljarde"},
      {7000000000, "sedemmiljard"},
      {-21, "minus enaindvajset"},
  };
  // Streaming n into the failure names the case that broke.
  for (const auto& [n, words] : cases) EXPECT_EQ(NumberInWords(n), words) << n;
}

// Thousands are grouped with dots and decimals follow a comma. The second argument is a minimum
// count of decimals, so 25 with 2 gives "25,00". With 0, only the decimals present are kept, at
// most eight. Zero with no decimals gives the empty string.
TEST(NetNrcTexts, NumberFormatsGroupThousandsAndTrimDecimals) {
  EXPECT_EQ(FormatOrderNumber(1234567.5, 0), "1.234.567,5");
  EXPECT_EQ(FormatOrderNumber(25, 0), "25");
  EXPECT_EQ(FormatOrderNumber(25, 2), "25,00");
  EXPECT_EQ(FormatOrderNumber(0.123456789, 0), ",12345679");
  EXPECT_EQ(FormatOrderNumber(-1000, 2), "-1.000,00");
  EXPECT_EQ(FormatOrderNumber(0, 0), "");
}

TEST(NetNrcTexts, CodeListsKeepTheAskedCodesInTheAskedOrder) {
  // Of the five asked codes, only four give a row.
  EXPECT_EQ(Column(TNETNRCBODM::ListTransactionKinds("NPBYT"), "SIF"), "N,P,T,Y");
  EXPECT_EQ(Column(TNETNRCBODM::ListTransactionKinds("sS", "NZV"), "NZV"), "Nakup TS,Prodaja TS");
  EXPECT_EQ(Column(TNETNRCBODM::ListTransactionKinds("+-b", "GRP;SIF"), "SIF"), "+,-,b");
  EXPECT_EQ(TNETNRCBODM::ListTransactionKinds("'"), "");
  EXPECT_EQ(Column(TNETNRCBODM::ListTransactionGroups("B3"), "NZV"), "Pravice tretjih,Prenos VP");
  EXPECT_EQ(Column(TNETNRCBODM::ListOwnerRoles("UD"), "NZV"), "Druga oseba,Zastavni upnik");
  // The column list is checked as well: a ";" followed by anything but a column name is refused
  // with EZoras and never reaches a statement.
  EXPECT_THROW(TNETNRCBODM::ListTransactionKinds("N", "SIF; DROP"), EZoras);
  EXPECT_EQ(TNETNRCBODM::KindGroupName("-"), "Prenos VP");
  EXPECT_EQ(TNETNRCBODM::StatusName("C"), "Spremenjeno");
}

}  // namespace
}  // namespace zoras
