/*
 * Parses multi-packet text into an ordered list of named entries and checks them. Each section in
 * the text is wrapped in a begin and an end DATAPACKET marker. Lookup by name must be exact, and a
 * name that is not there must throw. TMultiPacketWriter output must parse back with the same order
 * and empty sections. Failures are compared by their full message, including the byte offset where
 * parsing stopped.
 */
#include "packet/multi_packet.h"

#include <gtest/gtest.h>

#include "packet/test_util.h"
#include "packet/text_packet.h"

namespace zoras {
namespace {

TEST(MultiPacketTest, SplitsEntriesInOrder) {
  const std::string a = NewTextPacket({"SID"}, "");
  const std::string b = MakeRowPacket({"PAGES"}, {}, "PAGES=3", "", "");
  // The "\r\n" after the last end marker is accepted and adds no entry, while other trailing text
  // such as "garbage" in the next test is refused.
  const TMultiPacket m = TMultiPacket::Parse(WrapPacket("NETPAKET", a) + WrapPacket("RESPONSE", b) +
                                             WrapPacket("EMPTY", "") + "\r\n");
  ASSERT_EQ(m.Count(), 3u);
  EXPECT_EQ(m.Entries()[0].name, "NETPAKET");
  EXPECT_EQ(m.Entries()[0].packet, a);
  EXPECT_EQ(m.Entries()[1].name, "RESPONSE");
  EXPECT_EQ(m.Packet("RESPONSE"), b);
  EXPECT_EQ(m.Packet("EMPTY"), "");
  EXPECT_TRUE(m.Has("EMPTY"));
  // Names are matched case-sensitively.
  EXPECT_FALSE(m.Has("response"));
  // A missing name throws, which is not the same as the empty string returned for the EMPTY
  // section.
  EXPECT_EQ(ErrorOf([&] { m.Packet("REVISION"); }), "Packet 'REVISION' not found");
  // Empty text is valid and holds no sections.
  EXPECT_EQ(TMultiPacket::Parse("").Count(), 0u);
}

TEST(MultiPacketTest, RefusesTextThatIsNotAMultiPacket) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"<END DATAPACKET=\"A\"/>", "Invalid multi-packet text at offset 0: begin marker expected"},
      {"<BEGIN DATAPACKET=\"A\"/>x<END DATAPACKET=\"B\"/>",
       "Invalid multi-packet text at offset 24: end marker 'B' does not match packet 'A'"},
      {"<BEGIN DATAPACKET=\"A\"/>x",
       "Invalid multi-packet text at offset 0: end marker of packet 'A' missing"},
      {"<BEGIN DATAPACKET=\"A\"/>x<END DATAPACKET=\"A\"",
       "Invalid multi-packet text at offset 24: end marker of packet 'A' missing"},
      {WrapPacket("A", "x") + "garbage",
       "Invalid multi-packet text at offset 45: begin marker expected"},
      {"<?xml version=\"1.0\"?>" + WrapPacket("A", "x"),
       "Invalid multi-packet text at offset 0: begin marker expected"},
      {"<BEGIN DATAPACKET=\"A\">x<END DATAPACKET=\"A\"/>",
       "Invalid multi-packet text at offset 0: begin marker expected"},
      // A second packet opened inside the first.
      {"<BEGIN DATAPACKET=\"A\"/>" + WrapPacket("B", "x") + "<END DATAPACKET=\"A\"/>",
       "Invalid multi-packet text at offset 47: end marker 'B' does not match packet 'A'"},
  };
  // The offsets follow from the marker lengths: a begin marker for a one-letter name is 23 bytes
  // and an end marker is 21. So "x" ends at 24 and a whole WrapPacket is 45. In the nested case
  // the first end marker found, at 23 + 23 + 1 = 47, closes A and does not match it. A missing end
  // marker is reported at the begin marker, offset 0. An end marker without "/>" is reported at
  // its own offset, 24.
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf([&] { TMultiPacket::Parse(c.text); }), c.message) << c.text;
}

// Add returns the writer, so calls chain, and sections come out in call order.
TEST(MultiPacketTest, WriterKeepsOrderAndEmptySections) {
  const std::string a = NewTextPacket({"SID"}, "");
  TMultiPacketWriter w;
  w.Add("NETPAKET", a).Add("EMPTY", "").Add("RESPONSE", a);
  const TMultiPacket m = TMultiPacket::Parse(w.Text());
  ASSERT_EQ(m.Count(), 3u);
  EXPECT_EQ(m.Entries()[1].name, "EMPTY");
  EXPECT_EQ(m.Packet("EMPTY"), "");
  EXPECT_EQ(m.Entries()[2].packet, a);
}

}  // namespace
}  // namespace zoras
