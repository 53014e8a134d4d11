// The portal's transport encoding, byte by byte: what a response becomes on the wire and
// how the peer gets it back.
#include "packet/portal_transport.h"

#include <gtest/gtest.h>

#include <string>

namespace zoras {
namespace {

// The UTF-8 bytes of a transported text, as hex, so a failure shows what travelled.
std::string Hex(std::string_view s) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : s) {
    if (!out.empty()) out += ' ';
    out += kDigits[static_cast<uint8_t>(c) >> 4];
    out += kDigits[static_cast<uint8_t>(c) & 0xF];
  }
  return out;
}

TEST(PortalTransportTest, EveryUtf8ByteTravelsAsItsWindows1250Character) {
  struct TCase {
    std::string text;
    std::string wire;  // the UTF-8 bytes of the transported string
  } cases[] = {
      {"abc", "61 62 63"},
      // č is C4 8D: the characters Ä (U+00C4) and Ť (U+0164).
      {"\u010d", "C3 84 C5 A4"},
      // š is C5 A1: Ĺ (U+0139) and ˇ (U+02C7).
      {"\u0161", "C4 B9 CB 87"},
      // ž is C5 BE: Ĺ and ľ (U+013E).
      {"\u017e", "C4 B9 C4 BE"},
      // € is E2 82 AC: â (U+00E2), ‚ (U+201A) and ¬ (U+00AC).
      {"\u20ac", "C3 A2 E2 80 9A C2 AC"},
      // ø, which Windows-1250 cannot hold, still travels as its UTF-8 bytes C3 B8: Ă (U+0102)
      // and ¸ (U+00B8).
      {"\u00f8", "C4 82 C2 B8"},
      // Á is C3 81; 81 has no Windows-1250 character and travels as U+0081.
      {"\u00c1", "C4 82 C2 81"},
      {"A&B", "41 21 3F 7E 3F 21 42"},
  };
  for (const TCase& c : cases) {
    std::string wire;
    ASSERT_TRUE(EncodePortalTransport(c.text, &wire)) << c.text;
    EXPECT_EQ(Hex(wire), c.wire) << c.text;
    EXPECT_EQ(DecodePortalTransport(wire), c.text) << c.wire;
  }
}

TEST(PortalTransportTest, AmpersandsOfEntityReferencesTravelToo) {
  std::string wire;
  ASSERT_TRUE(EncodePortalTransport("<Name>A&amp;B</Name>", &wire));
  EXPECT_EQ(wire, "<Name>A!?~?!amp;B</Name>");
  EXPECT_EQ(DecodePortalTransport(wire), "<Name>A&amp;B</Name>");
}

TEST(PortalTransportTest, EveryByteValueMakesTheRoundTrip) {
  // Every lead and continuation byte, in well-formed sequences: U+0080..U+07FF covers
  // C2..DF followed by 80..BF, the three-byte forms E0..EF.
  std::string text;
  for (char32_t cp = 0x80; cp < 0x800; ++cp) {
    text += static_cast<char>(0xC0 | (cp >> 6));
    text += static_cast<char>(0x80 | (cp & 0x3F));
  }
  text += "\u4e2d\u6587\U0001F600";
  std::string wire;
  ASSERT_TRUE(EncodePortalTransport(text, &wire));
  EXPECT_EQ(DecodePortalTransport(wire), text);
  EXPECT_EQ(DecodePortalText(*EncodePortalText(text)), text);
}

TEST(PortalTransportTest, TextThatIsNotUtf8CannotTravel) {
  std::string wire = "unchanged";
  EXPECT_FALSE(EncodePortalTransport("Kova\xE8", &wire));
  EXPECT_FALSE(EncodePortalTransport("\xC3", &wire));
  EXPECT_FALSE(EncodePortalText("\xFF").has_value());
}

TEST(PortalTransportTest, PeerSideRefusesWhatNoResponseCanBe) {
  // A character without a Windows-1250 byte, and bytes that are not UTF-8.
  EXPECT_FALSE(DecodePortalTransport("\u00f8").has_value());
  EXPECT_FALSE(DecodePortalTransport("\u010d").has_value()) << "č as itself is the byte E8";
  EXPECT_FALSE(DecodePortalText("\u00c4").has_value()) << "a lead byte alone";
  EXPECT_EQ(DecodePortalText(""), "");
}

}  // namespace
}  // namespace zoras
