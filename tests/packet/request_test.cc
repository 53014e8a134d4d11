/*
 * Tests the helpers that turn a branch client's request packet (one row of name=value text fields)
 * into parameters and into typed column values of a record being saved. GetPacketParam and
 * LoadRequestPacket read the packet. The CopyRequest* functions write its text into Target's
 * columns, converting to integer, float, date, date-time and boolean, and clearing on empty text.
 * TRequest parses the same packet and reads each field strictly, throwing on text that does not
 * convert. Each test builds its own request and target, so no state passes between tests.
 */
#include "packet/request.h"

#include <gtest/gtest.h>

#include "packet/packet_reader.h"
#include "packet/test_util.h"
#include "packet/text_packet.h"

namespace zoras {
namespace {

// Hour and minute default to zero, so Dt(2008, 3, 5) is midnight of that day.
TDateTime Dt(int y, int mo, int d, int h = 0, int mi = 0) {
  return TDateTime::Encode(y, mo, d, h, mi);
}

// A request as a branch client sends it: one row of string fields.
TMemTable Request(const std::string& name_values, const std::vector<std::string>& names) {
  // Pairs in name_values are separated by CR LF, as in "IDPOG=12\r\nOPIS=a b"; a listed name with
  // no pair, like NULA below, holds an empty string.
  return LoadPacket(MakeRowPacket(names, {}, name_values, "", ""));
}

// A record being saved, with one column of each kind a request fills.
TMemTable Target() {
  // The starting row is IDPOG 1, OPIS "old", LOT 1, DAN 1 Jan 2000, VNESENO 1 Jan 2000 08:00 and
  // AKT false, so a test can tell a column left alone from one overwritten or cleared.
  TMemTable t;
  t.AddField({"IDPOG", TFieldType::kI4});
  t.AddField({"OPIS", TFieldType::kString, 250});
  t.AddField({"LOT", TFieldType::kR8});
  t.AddField({"DAN", TFieldType::kDate});
  t.AddField({"VNESENO", TFieldType::kDateTime});
  t.AddField({"AKT", TFieldType::kBoolean});
  t.Open();
  t.AppendRow({TValue::Integer(1), TValue::Text("old"), TValue::Float(1),
               TValue::Date(Dt(2000, 1, 1)), TValue::DateTime(Dt(2000, 1, 1, 8)),
               TValue::Boolean(false)});
  return t;
}

TEST(RequestTest, GetPacketParam) {
  const TMemTable r = Request("IDPOG=12\r\nOPIS=a b", {"IDPOG", "OPIS", "NULA"});
  EXPECT_EQ(GetPacketParam(r, "IDPOG"), "12");
  // Names match regardless of case: "opis" finds OPIS.
  EXPECT_EQ(GetPacketParam(r, "opis"), "a b");
  EXPECT_EQ(GetPacketParam(r, "NULA"), "");
  // A name with no column throws here because the packet has a row; without rows the same name
  // reads empty.
  EXPECT_EQ(ErrorOf([&] { GetPacketParam(r, "SFOSB"); }), "Field 'SFOSB' not found");

  // A request without rows reads as empty parameters; so does one that is not open.
  const TMemTable no_rows = LoadPacket(NewTextPacket({"IDPOG"}, ""));
  EXPECT_EQ(GetPacketParam(no_rows, "IDPOG"), "");
  EXPECT_EQ(GetPacketParam(no_rows, "SFOSB"), "");
  // An empty string loads as a table that is not open, and it still reads as empty.
  EXPECT_EQ(GetPacketParam(LoadPacket(""), "IDPOG"), "");
}

TEST(RequestTest, LoadRequestPacketWantsAnOpenTable) {
  EXPECT_EQ(LoadRequestPacket(MakeRowPacket({"A"}, {}, "A=1", "", "")).RecordCount(), 1u);
  // Unlike GetPacketParam, LoadRequestPacket throws on a table it cannot open: empty text gives
  // the generic error, while a packet without field definitions names what is missing.
  EXPECT_EQ(ErrorOf([] { LoadRequestPacket(""); }), "INTERNAL ERROR !");
  EXPECT_EQ(ErrorOf([] { LoadRequestPacket("<DATAPACKET/>"); }),
            "The data packet has no field definitions (METADATA/FIELDS)");
}

TEST(RequestTest, CopyRequestFieldsConvertsTextToTheTargetTypes) {
  // "|#" stands for a line break, "1,5" uses a decimal comma, dates are day.month.year, and "True"
  // with a capital counts as true; OTHER has no target column.
  const TMemTable r = Request(
      "IDPOG=42\r\nOPIS=nov|#opis\r\nLOT=1,5\r\nDAN=05.03.2008\r\nVNESENO=05.03.2008 14:02\r\n"
      "AKT=True\r\nOTHER=x",
      {"IDPOG", "OPIS", "LOT", "DAN", "VNESENO", "AKT", "OTHER"});
  TMemTable t = Target();
  // Lower-case "idpog" still matches, and MISSING, in neither table, is skipped without error.
  CopyRequestFields(t, r, {"idpog", "OPIS", "LOT", "DAN", "VNESENO", "AKT", "OTHER", "MISSING"},
                    true);
  EXPECT_EQ(t.FieldByName("IDPOG").Value(), TValue::Integer(42));
  EXPECT_EQ(t.FieldByName("OPIS").AsString(), "nov\r\nopis");
  EXPECT_EQ(t.FieldByName("LOT").Value(), TValue::Float(1.5));
  EXPECT_EQ(t.FieldByName("DAN").Value(), TValue::Date(Dt(2008, 3, 5)));
  // VNESENO is a date-time column, so it keeps 14:02; DAN, a date column, holds the day alone.
  EXPECT_EQ(t.FieldByName("VNESENO").Value(), TValue::DateTime(Dt(2008, 3, 5, 14, 2)));
  EXPECT_EQ(t.FieldByName("AKT").Value(), TValue::Boolean(true));
}

TEST(RequestTest, CopyRules) {
  // Empty text and null clear; a field the request lacks is left alone; without the copy
  // flag every named field the target has is cleared.
  const TMemTable r = Request("OPIS=", {"IDPOG", "OPIS"});  // IDPOG written as ""
  TMemTable t = Target();
  CopyRequestFields(t, r, {"IDPOG", "OPIS", "LOT"}, true);
  EXPECT_TRUE(t.FieldByName("IDPOG").IsNull());
  EXPECT_TRUE(t.FieldByName("OPIS").IsNull());
  EXPECT_EQ(t.FieldByName("LOT").Value(), TValue::Float(1));

  TMemTable u = Target();
  // NOPE exists in neither table and is skipped; OPIS is not named, so it keeps "old".
  CopyRequestFields(u, r, {"LOT", "DAN", "NOPE"}, false);
  EXPECT_TRUE(u.FieldByName("LOT").IsNull());
  EXPECT_TRUE(u.FieldByName("DAN").IsNull());
  EXPECT_EQ(u.FieldByName("OPIS").AsString(), "old");
}

TEST(RequestTest, TypedRequestValuesAreCopiedDirectly) {
  TMemTable r;
  r.AddField({"LOT", TFieldType::kR8});
  r.AddField({"DAN", TFieldType::kDateTime});
  r.Open();
  r.AppendRow({TValue::Float(2.25), TValue::DateTime(Dt(2008, 3, 5, 10))});
  TMemTable t = Target();
  CopyRequestFields(t, r, {"LOT", "DAN", "OPIS"}, true);
  EXPECT_EQ(t.FieldByName("LOT").Value(), TValue::Float(2.25));
  // The date-time value at 10:00 lands in the date column as the bare date.
  EXPECT_EQ(t.FieldByName("DAN").Value(), TValue::Date(Dt(2008, 3, 5)));
  EXPECT_EQ(t.FieldByName("OPIS").AsString(), "old");
}

TEST(RequestTest, CopyFailsOnValuesThatDoNotFit) {
  // "12a" is not an integer, and "1.234,5" is refused because digit grouping is not read.
  const TMemTable r = Request("IDPOG=12a\r\nLOT=1.234,5", {"IDPOG", "LOT"});
  TMemTable t = Target();
  EXPECT_EQ(ErrorOf([&] { CopyRequestFields(t, r, {"IDPOG"}, true); }),
            "'12a' is not a valid integer value");
  // Each call copies one field, so each failure is checked on its own and names the offending
  // text.
  EXPECT_EQ(ErrorOf([&] { CopyRequestFields(t, r, {"LOT"}, true); }),
            "'1.234,5' is not a valid floating point value");
}

TEST(RequestTest, CopyRequestFieldsExcept) {
  const TMemTable r =
      Request("IDPOG=42\r\nOPIS=nov\r\nLOT=2\r\nEXTRA=1", {"IDPOG", "OPIS", "LOT", "EXTRA"});
  TMemTable t = Target();
  // The excluded names match regardless of case; EXTRA has no target column and is skipped, and
  // OPIS is copied.
  CopyRequestFieldsExcept(t, r, {"idpog", "LOT"});
  EXPECT_EQ(t.FieldByName("IDPOG").AsInteger(), 1);
  EXPECT_EQ(t.FieldByName("OPIS").AsString(), "nov");
  EXPECT_EQ(t.FieldByName("LOT").AsFloat(), 1);
}

TEST(RequestTest, CopyRequestField) {
  const TMemTable r = Request("IDPOGTRG=77", {"IDPOGTRG"});
  TMemTable t = Target();
  // The request field is looked up by its own name, regardless of case ("IdPogTrg" finds
  // IDPOGTRG), and written to a differently named target column.
  CopyRequestField(t, "IDPOG", r, "IdPogTrg", true);
  EXPECT_EQ(t.FieldByName("IDPOG").AsInteger(), 77);
  // With an absent source field, the flag decides: true keeps "old", and false clears the column
  // to null.
  CopyRequestField(t, "OPIS", r, "NOPE", true);
  EXPECT_EQ(t.FieldByName("OPIS").AsString(), "old");
  CopyRequestField(t, "OPIS", r, "NOPE", false);
  EXPECT_TRUE(t.FieldByName("OPIS").IsNull());
  // A target column that does not exist throws, even when the source field is present.
  EXPECT_EQ(ErrorOf([&] { CopyRequestField(t, "SFOSB", r, "IDPOGTRG", true); }),
            "Field 'SFOSB' not found");
}

TEST(TRequestTest, ReadsTypedFieldsStrictly) {
  // " 12 " shows that surrounding spaces are trimmed before IDPOG is read as an integer.
  const TRequest r = TRequest::Parse(
      MakeRowPacket({"IDPOG", "PAGE", "ZNESEK", "TOCKA", "DAN", "ISO", "CAS", "PRAZNO", "OPIS"}, {},
                    "IDPOG= 12 \r\nPAGE=x\r\nZNESEK=1234,5\r\nTOCKA=0.25\r\nDAN=5.3.2008\r\n"
                    "ISO=2008-03-05\r\nCAS=05.03.2008 14:02:11\r\nPRAZNO=\r\nOPIS=a & b",
                    "", ""));
  EXPECT_EQ(r.Integer("IDPOG"), 12);
  // Empty text reads as no value rather than an error.
  EXPECT_EQ(r.Integer("PRAZNO"), std::nullopt);
  EXPECT_EQ(ErrorOf([&] { r.Integer("PAGE"); }), "'x' is not a valid integer value");
  // IntegerOr falls back to its default on text that does not convert, instead of throwing.
  EXPECT_EQ(r.IntegerOr("PAGE", 1), 1);
  EXPECT_EQ(r.IntegerOr("IDPOG", 1), 12);
  // Amount accepts both a decimal comma ("1234,5") and a decimal point ("0.25").
  EXPECT_EQ(r.Amount("ZNESEK"), 1234.5);
  EXPECT_EQ(r.Amount("TOCKA"), 0.25);
  EXPECT_EQ(ErrorOf([&] { r.Amount("OPIS"); }), "'a & b' is not a valid floating point value");
  // Three date forms are read: d.m.yyyy without leading zeros, ISO yyyy-mm-dd, and dd.mm.yyyy
  // hh:nn:ss with the time kept.
  EXPECT_EQ(r.Date("DAN"), Dt(2008, 3, 5));
  EXPECT_EQ(r.Date("ISO"), Dt(2008, 3, 5));
  EXPECT_EQ(r.Date("CAS"), TDateTime::Encode(2008, 3, 5, 14, 2, 11));
  EXPECT_EQ(r.Date("PRAZNO"), std::nullopt);
  EXPECT_EQ(ErrorOf([&] { r.Date("OPIS"); }), "'a & b' is not a valid date");
  EXPECT_EQ(r.Text("OPIS"), "a & b");
  // OptionalText gives nullopt for a missing field, while Text throws.
  EXPECT_EQ(r.OptionalText("opis"), "a & b");
  EXPECT_EQ(r.OptionalText("SFOSB"), std::nullopt);
  EXPECT_EQ(ErrorOf([&] { r.Text("SFOSB"); }), "Field 'SFOSB' not found");
}

TEST(TRequestTest, RefusesDatesThatDoNotExist) {
  // The cases cover an impossible day or month, a missing year, slashes, a trailing character and
  // ISO text without two-digit month and day.
  for (const std::string text :
       {"30.2.2024", "2024-02-30", "2024-13-01", "5.3", "05/03/2008", "2008-03-05x", "2008-3-5"}) {
    const TRequest r = TRequest::Parse(MakeRowPacket({"DAN"}, {}, "DAN=" + text, "", ""));
    EXPECT_EQ(ErrorOf([&] { r.Date("DAN"); }), "'" + text + "' is not a valid date") << text;
  }
  // Typed date fields are taken as they are; a request without rows has no values.
  TMemTable typed;
  typed.AddField({"DAN", TFieldType::kDate});
  typed.Open();
  typed.AppendRow({TValue::Date(Dt(2026, 6, 15))});
  // The cursor is placed on the row before the table is moved into TRequest, which reads the typed
  // date as stored.
  typed.First();
  EXPECT_EQ(TRequest(std::move(typed)).Date("DAN"), Dt(2026, 6, 15));
  // A packet without rows gives no date rather than an error.
  EXPECT_EQ(TRequest::Parse(NewTextPacket({"DAN"}, "")).Date("DAN"), std::nullopt);
}

}  // namespace
}  // namespace zoras
