// The sector code list, on both drivers.
#include "clients/sektorizacija.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/clients_fixture.h"

namespace zoras {
namespace {

// Runs on both drivers and checks the sector code list: empty with no rows, then two fields 20
// wide with rows ordered by code and quote, ampersand and angle characters kept intact, and the
// same packet whatever pair of arguments is passed.
class SektorizacijaTest : public ClientsTest {};

INSTANTIATE_TEST_SUITE_P(Drivers, SektorizacijaTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(SektorizacijaTest, WholeListByCodeWhateverThePersonAndCountry) {
  auto sectors = TBODM::CreateOnConnection<TSEKTORIZACIJABODM>(*dm_);
  // With no rows the call gives an empty string, not a packet without rows.
  EXPECT_EQ(sectors->GetSektorizacija("F", "S"), "");

  Run("INSERT INTO Sektorizacija (Sektorizacija, NZV) VALUES ('S.14', 'Gospodinjstva'), "
      "('S.11', 'Nefinančne družbe'), ('S.122', 'Banke \"&<>')");
  const std::string packet = sectors->GetSektorizacija("F", "S");
  TMemTable list = LoadPacket(packet);
  std::vector<std::string> fields;
  for (const TFieldDef& f : list.FieldDefs()) {
    fields.push_back(f.name + ":" + std::to_string(f.width));
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"Sektorizacija:20", "NZV:20"}));
  std::vector<std::string> rows;
  // Codes sort as text, so S.122 falls between S.11 and S.14.
  for (list.First(); !list.Eof(); list.Next()) {
    rows.push_back(list.FieldByName("Sektorizacija").AsString() + " " +
                   list.FieldByName("NZV").AsString());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"S.11 Nefinančne družbe", "S.122 Banke \"&<>",
                                            "S.14 Gospodinjstva"}));
  // Empty strings and single quotes in the arguments leave the packet byte for byte the same.
  for (auto [sos, drz] : {std::pair{"P", "A"}, std::pair{"", ""}, std::pair{"'", "x'y"}}) {
    EXPECT_EQ(sectors->GetSektorizacija(sos, drz), packet) << sos << " " << drz;
  }
}

}  // namespace
}  // namespace zoras
