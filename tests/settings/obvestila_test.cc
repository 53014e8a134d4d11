// The notices module: a notice's text by its exact key, and every notice as one packet,
// the same on both drivers.
#include "settings/obvestila.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "packet/packet_reader.h"
#include "support/schema_db.h"

namespace zoras {
namespace {

// Fixture run once per driver, on a schema database from the base; each test gets a fresh notices
// module made on the base's connection.
class NoticesTest : public TSchemaDatabaseTest {
 protected:
  // The base set-up must run first, since it provides dm_; when it skips the test, notices_ stays
  // unset and nothing else is prepared.
  void SetUp() override {
    TSchemaDatabaseTest::SetUp();
    if (IsSkipped()) return;
    notices_ = TBODM::CreateOnConnection<TOBVESTILABODM>(*dm_);
  }
  void TearDown() override {
    // Released before the base tears down, because it was made on the base's dm_ connection.
    notices_.reset();
    TSchemaDatabaseTest::TearDown();
  }
  // Four rows: a text with quotes, an ampersand and angle brackets, which a packet must escape; a
  // key whose apostrophe is doubled in the SQL literal; and a NULL text.
  void AddNotices() {
    db_->Run(
        "INSERT INTO OBVESTILA (SIF, NAZIV) VALUES "
        "('TVEGANJA', 'Naložbe so tvegane: \"vrednost\" se lahko zmanjša & <poveča>.'), "
        "('IZVRSEVANJE', 'Politika izvrševanja naročil.'), "
        "('O''NEIL', 'Ključ z opuščajem.'), ('PRAZNO', NULL)");
  }

  std::unique_ptr<TOBVESTILABODM> notices_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, NoticesTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// A missing key and a NULL text both read as "".
TEST_P(NoticesTest, NoticeTextIsFoundByItsExactKey) {
  AddNotices();
  struct TCase {
    std::string sif, text;
  };
  const std::vector<TCase> cases = {
      {"IZVRSEVANJE", "Politika izvrševanja naročil."},
      {"TVEGANJA", "Naložbe so tvegane: \"vrednost\" se lahko zmanjša & <poveča>."},
      {"O'NEIL", "Ključ z opuščajem."},
      {"PRAZNO", ""},
      // Only the exact key: no other letter case, no blanks, no prefix, no pattern.
      {"tveganja", ""},
      {"TVEGANJA ", ""},
      {"TVEG", ""},
      {"TVEG%", ""},
      {"' OR '1'='1", ""},
      {"", ""},
  };
  // Streaming c.sif names the failing key in the message.
  for (const TCase& c : cases) EXPECT_EQ(notices_->GetObvestiloText(c.sif), c.text) << c.sif;
}

TEST_P(NoticesTest, EveryNoticeInOnePacketByKey) {
  // With an empty table, both calls give "".
  EXPECT_EQ(notices_->GetObvestila(), "");
  EXPECT_EQ(notices_->GetObvestiloText("TVEGANJA"), "");
  AddNotices();
  const std::string packet = notices_->GetObvestila();
  // The notice text is a memo: the packet carries it as base64 text, on both drivers.
  EXPECT_EQ(packet.substr(0, packet.find("<ROWDATA>")),
            "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
            "<FIELDS><FIELD attrname=\"SIF\" fieldtype=\"string\" WIDTH=\"20\"/>"
            "<FIELD attrname=\"NAZIV\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/></FIELDS><PARAMS/>"
            "</METADATA>");
  // Each row becomes "SIF=NAZIV", with a null text shown as "(null)", so the packet keeps PRAZNO's
  // NULL even though the lookup gave "".
  std::vector<std::string> rows;
  TMemTable table = LoadPacket(packet);
  for (table.First(); !table.Eof(); table.Next()) {
    const TFieldView text = table.FieldByName("NAZIV");
    rows.push_back(table.FieldByName("SIF").AsString() + "=" +
                   (text.IsNull() ? "(null)" : text.AsString()));
  }
  // The expected rows are in key order, not the order they were inserted (TVEGANJA was first).
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "IZVRSEVANJE=Politika izvrševanja naročil.",
                      "O'NEIL=Ključ z opuščajem.",
                      "PRAZNO=(null)",
                      "TVEGANJA=Naložbe so tvegane: \"vrednost\" se lahko zmanjša & <poveča>.",
                  }));
}

}  // namespace
}  // namespace zoras
