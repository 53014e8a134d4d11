// Mutated inputs for every parser and patcher of the packet codec: each call either
// succeeds or throws EZoras; under the sanitizer build nothing may read out of bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "base/errors.h"
#include "packet/filter.h"
#include "packet/multi_packet.h"
#include "packet/packet_reader.h"
#include "packet/packet_writer.h"
#include "packet/test_util.h"
#include "packet/text_packet.h"
#include "support/xml_char_refs.h"

namespace zoras {
namespace {

// Mutated inputs per seed; each round mutates the original seed again, not the previous result.
constexpr int kRounds = 1500;

// Flips, drops, duplicates and inserts bytes, favouring the characters the formats use.
std::string Mutate(std::string s, std::mt19937& rng) {
  // Markup, quote, separator, digit and exponent characters plus high bytes; the sizeof - 1 below
  // keeps the terminating NUL out of the choices.
  static const char kSpecial[] = "<>&;'\"=/()#|\r\n\\ ,.-0123456789eE\x80\xC3\xED\xFF";
  // One to four edits per input.
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    // pos may equal size so an insert can append; a replace or erase at that position does
    // nothing.
    const size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
    // Half the time a format character, otherwise any byte value.
    const char c = rng() % 2 ? kSpecial[rng() % (sizeof kSpecial - 1)] : static_cast<char>(rng());
    switch (rng() % 4) {
      case 0:
        if (pos < s.size()) s[pos] = c;
        break;
      case 1:
        // Removes 1 to 8 bytes; std::string::erase stops at the end of the string.
        if (pos < s.size()) s.erase(pos, 1 + rng() % 8);
        break;
      case 2:
        s.insert(pos, 1, c);
        break;
      default:
        // Truncates at pos, which cuts a packet off mid-element.
        s.resize(pos);
    }
  }
  return s;
}

template <typename F>
void Survives(const std::string& seed, F f) {
  // A fixed seed gives the same sequence of inputs on every run, so a failure repeats. Only EZoras
  // is caught; any other exception fails the test.
  std::mt19937 rng(12345);
  for (int i = 0; i < kRounds; ++i) {
    const std::string input = Mutate(seed, rng);
    try {
      f(input);
    } catch (const EZoras&) {
    }
  }
}

std::string SamplePacket() {
  TMemTable t;
  t.AddField({"ID", TFieldType::kI4});
  t.AddField({"NAZIV", TFieldType::kString, 20});
  t.AddField({"ZNESEK", TFieldType::kR8});
  t.AddField({"DAN", TFieldType::kDateTime});
  t.AddField({"VRD", TFieldType::kFixed, 10, 2});
  t.AddField({"OPIS", TFieldType::kMemo});
  t.Open();
  // The row covers every field type, with markup characters and CR LF in text, a small exponent,
  // milliseconds and a decimal value, so the mutations reach each value parser.
  t.AppendRow({TValue::Integer(1), TValue::Text("a<&>\"'\r\n"), TValue::Float(1.5e-7),
               TValue::DateTime(TDateTime::Encode(2008, 3, 5, 14, 2, 11, 250)),
               TValue::Decimal("12.5"), TValue::Text("memo")});
  t.First();
  return DataSetToPacket(t, -1);
}

TEST(RobustnessTest, Reader) {
  Survives(SamplePacket(), [](const std::string& s) {
    TMemTable t = LoadPacket(s);
    // Writing back only runs when the mutated packet still opened as a table.
    if (t.Active()) DataSetToPacket(t, -1);
  });
}

// attrname and value are inserted unescaped so a test can put character references into either;
// the row attribute is S, so it matches a column only when attrname is S.
std::string OneFieldPacket(const std::string& attrname, const std::string& value) {
  return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
         "<FIELDS><FIELD attrname=\"" +
         attrname +
         "\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW "
         "S=\"" +
         value + "\"/></ROWDATA></DATAPACKET>";
}

// A reference to a character XML does not allow makes the value malformed: it was
// decoded into NUL-free but invalid text (a surrogate, a control character) before.
TEST(RobustnessTest, ReferencesToCharactersXmlForbidsAreBadValues) {
  for (const testing::TCharRefCase& c : testing::kCharRefCases) {
    SCOPED_TRACE(c.ref);
    const std::string value = "a" + std::string(c.ref) + "b";
    try {
      TMemTable t = LoadPacket(OneFieldPacket("S", value));
      // Reaching this line with a null utf8 means a forbidden reference was accepted.
      ASSERT_NE(c.utf8, nullptr) << "accepted";
      EXPECT_EQ(t.Field(0).AsString(), "a" + std::string(c.utf8) + "b");
    } catch (const EZoras& e) {
      EXPECT_EQ(c.utf8, nullptr) << e.what();
      EXPECT_EQ(e.what(), "Invalid value '" + value + "' of field 'S' in row 1 of data packet");
    }
    const std::string field_error =
        ErrorOf([&] { LoadPacket(OneFieldPacket("S" + std::string(c.ref), "x")); });
    if (c.utf8)
      EXPECT_EQ(field_error, "(no error)");
    else
      EXPECT_EQ(field_error,
                "Invalid attrname 'S" + std::string(c.ref) + "' of field '1' in data packet");
  }
}

// Rows whose attributes are not in column order, or name no column, were matched by a
// scan over every column for each attribute.
TEST(RobustnessTest, RowAttributesOutOfColumnOrderStayLinear) {
  // The column count sits at the largest number allowed.
  constexpr int kFields = static_cast<int>(kMaxPacketFields), kRows = 120;
  std::string packet = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  for (int f = 0; f < kFields; ++f)
    packet += "<FIELD attrname=\"F" + std::to_string(f) + "\" fieldtype=\"i4\"/>";
  packet += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
  for (int r = 0; r < kRows; ++r) {
    packet += "<ROW";
    // Attributes are written in reverse column order; odd rows use X names that match no column.
    for (int f = kFields - 1; f >= 0; --f)
      packet += (r % 2 ? " X" : " F") + std::to_string(f) + "=\"" + std::to_string(f) + "\"";
    packet += "/>";
  }
  packet += "</ROWDATA></DATAPACKET>";
  const auto start = std::chrono::steady_clock::now();
  TMemTable t = LoadPacket(packet);
  // A scan over every column for each attribute would cost kFields squared comparisons per row.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_EQ(t.RecordCount(), size_t{kRows});
  // The value read shows that reversed attributes still reached their own columns.
  EXPECT_EQ(t.Field(kFields - 1).AsString(), std::to_string(kFields - 1));
}

// A packet of thousands of columns, or of millions of empty rows, cost the reader
// quadratic time or gigabytes before anything refused it.
TEST(RobustnessTest, PacketsBeyondTheFieldAndValueBoundsAreRefused) {
  auto packet = [](size_t fields, size_t rows) {
    std::string p = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (size_t f = 0; f < fields; ++f)
      p += "<FIELD attrname=\"F" + std::to_string(f) + "\" fieldtype=\"i4\"/>";
    p += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (size_t r = 0; r < rows; ++r) p += "<ROW/>";
    return p + "</ROWDATA></DATAPACKET>";
  };
  // Exactly the maximum number of fields loads; one more is refused.
  EXPECT_EQ(LoadPacket(packet(kMaxPacketFields, 1)).FieldCount(), kMaxPacketFields);
  EXPECT_EQ(ErrorOf([&] { LoadPacket(packet(kMaxPacketFields + 1, 1)); }),
            "The data packet declares more than 1024 fields");
  // With 4 columns, this many rows reach the value limit exactly; even empty rows count 4 values
  // each.
  const size_t rows = kMaxPacketValues / 4;
  EXPECT_EQ(LoadPacket(packet(4, rows)).RecordCount(), rows);
  EXPECT_EQ(ErrorOf([&] { LoadPacket(packet(4, rows + 1)); }),
            "The data packet holds more than 2000000 values");
}

TEST(RobustnessTest, Filter) {
  TMemTable t;
  t.AddField({"A", TFieldType::kI4});
  t.AddField({"B", TFieldType::kString, 5});
  t.AddField({"D", TFieldType::kDate});
  t.Open();
  t.AppendRow({TValue::Integer(1), TValue::Text("x"), TValue::Date(TDateTime::Encode(2008, 3, 5))});
  // The seed uses OR, AND, NOT, a doubled quote inside a literal, an IN list, IS NOT NULL and a
  // date compared as text.
  Survives("(A = 1 OR B <> 'x''y') AND NOT D >= '05.03.2008' AND B IN ('N', 'P') AND A IS NOT NULL",
           [&](const std::string& s) {
             TFilterExpr e = TFilterExpr::Parse(s);
             // Binding to the field definitions comes before Matches; the table has only row 0.
             e.Bind(t.FieldDefs());
             e.Matches(t.StoredRow(0));
           });
}

TEST(RobustnessTest, MultiPacketAndPatchers) {
  const std::string packet = MakeRowPacket({"SID", "USR"}, {}, "SID=A1\r\nUSR=B2", "", "");
  // Two wrapped packets, the second empty, so both a full and an empty part are mutated.
  Survives(WrapPacket("A", packet) + WrapPacket("B", ""),
           [](const std::string& s) { TMultiPacket::Parse(s); });
  Survives(packet, [](const std::string& s) {
    // Each patcher takes the mutated text as its target packet, while its other arguments stay
    // fixed.
    AddTextColumn("X", "1\r\n2", s);
    AddRowFields({"X"}, {}, "X=1", s);
    MakeRowPacket({"SID"}, {}, "SID=1", s, "");
  });
}

}  // namespace
}  // namespace zoras
