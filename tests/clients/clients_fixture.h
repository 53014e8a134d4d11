// The fixture of the client modules' tests: a scratch database on both drivers with the
// code lists and countries a person's derived fields read, and request packets built
// from name=value pairs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "packet/mem_table.h"
#include "packet/packet_reader.h"
#include "packet/text_packet.h"
#include "security/activity.h"
#include "support/request_packet.h"
#include "support/schema_db.h"

namespace zoras {

// Noon, so that a date of birth 30 × 365.25 days back is a whole day.
inline const TDateTime kToday = TDateTime::Encode(2026, 3, 16, 12, 0, 0);

class ClientsTest : public TSchemaDatabaseTest {
 protected:
  void SetUp() override {
    TSchemaDatabaseTest::SetUp();
    if (IsSkipped()) return;
    // The writes of these modules record themselves in the activity trail.
    ASSERT_TRUE(UntrailedTable("ACT"));
    SetClockForTesting(kToday);
    dm_->CallContext().Usr = "JNOVAK";
    Run("INSERT INTO SIF (SSF, SIF, NZV) VALUES "
        "('SOS', 'F', 'Fizična oseba'), ('SOS', 'B', 'Banka'), ('BON', 'A', 'Boniteta A'), "
        "('KDL', 'K', 'Komitent'), ('OSD', 'P', 'Potni list'), ('SGS', 'D', 'Soglaša'), "
        "('SGS', 'N', 'Ne soglaša')");
    Run("INSERT INTO DRZ (SfDrz, NZV) VALUES ('S', 'Slovenija'), ('A', 'Avstrija')");
  }
  void TearDown() override { ResetClockForTesting(); }

  void Run(const std::string& sql) { dm_->dbZor().Execute(sql, {}); }
  std::string Value(const std::string& sql) {
    TMemTable rows = dm_->dbZor().Query(sql);
    rows.First();
    return rows.Field(0).IsNull() ? "<null>" : rows.Field(0).AsString();
  }
  // Every trail row as "SfAct Tbl Id", in key order.
  std::vector<std::string> Trail() {
    TMemTable rows = dm_->dbZor().Query("SELECT SfAct, Tbl, Id FROM ACT ORDER BY IdAct");
    std::vector<std::string> out;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      out.push_back(rows.Field(0).AsString() + " " + rows.Field(1).AsString() + " " +
                    rows.Field(2).AsString());
    }
    return out;
  }

  // A request packet of one row whose text fields are `fields`, in order.
  static std::string Request(const std::vector<std::pair<std::string, std::string>>& fields) {
    return RequestPacket(fields);
  }

  // The first row of a packet.
  static TMemTable Row(const std::string& packet) {
    TMemTable table = LoadPacket(packet);
    table.First();
    return table;
  }
};

}  // namespace zoras
