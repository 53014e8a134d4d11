// The fixture of the contract modules' tests: the clients' fixture with a client, the
// house's own person, an authorised person and a bank, two members, a market, the
// position kinds and the account kinds, and contracts written straight into POG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clients/clients_fixture.h"

namespace zoras {

class ContractsTest : public ClientsTest {
 protected:
  void SetUp() override {
    ClientsTest::SetUp();
    if (IsSkipped()) return;
    Run("INSERT INTO OSB (SfOsb, Nzv, Ime, KrtBnk) VALUES "
        "(7, 'Kovač', 'Žiga', '4711'), (2, 'Vrednostnice d.d. - lastni portfelj', NULL, NULL), "
        "(9, 'Banka Koper d.d.', NULL, NULL)");
    Run("INSERT INTO OSB (SfOsb, Nzv, Ime, Nsl, Dvs, Mts) VALUES "
        "(8, 'Horvat', 'Maja', 'Cesta 5', '87654321', '1234567890123')");
    Run("INSERT INTO BNT (SfBnt, Krt, Nzv) VALUES (1, 'SVB', 'Savinjska banka d.d.'), "
        "(2, 'PKB', 'Primorska komercialna banka d.d.')");
    Run("INSERT INTO TRG (SfTrg, Nzv) VALUES (1, 'Ljubljanska borza')");
    Run("INSERT INTO SIF (SSF, SIF, NZV) VALUES ('POS', 'N', 'Nerazporejeno'), "
        "('POS', 'R', 'Rezervirano'), ('POS', 'S', 'Vrednostni papir')");
  }

  // A contract with the columns `columns` (SQL text) and `values` (SQL literals).
  void AddPog(int id_pog, const std::string& columns, const std::string& values) {
    Run("INSERT INTO POG (IdPog, " + columns + ") VALUES (" + std::to_string(id_pog) + ", " +
        values + ")");
  }
  // A field of a packet row as text; "<null>" for null.
  static std::string Text(const TMemTable& row, const std::string& name) {
    const TFieldView f = row.FieldByName(name);
    return f.IsNull() ? "<null>" : f.AsString();
  }
  // The rows of a one-column query, joined by ",".
  std::string Column(const std::string& sql) {
    TMemTable rows = dm_->dbZor().Query(sql);
    std::string out;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      if (!out.empty()) out += ",";
      out += rows.Field(0).IsNull() ? "<null>" : rows.Field(0).AsString();
    }
    return out;
  }
  using ClientsTest::Row;
  // The columns of the row of `table` whose `key` is `id`, "/"-joined ("<null>" for null).
  std::string Row(const std::string& table, const std::string& key, int64_t id,
                  const std::vector<std::string>& columns) {
    std::string out;
    for (const std::string& c : columns) {
      if (!out.empty()) out += "/";
      out += Value("SELECT " + c + " FROM " + table + " WHERE " + key + " = " + std::to_string(id));
    }
    return out;
  }
  // How many rows `table` has.
  int Count(const std::string& table) { return std::stoi(Value("SELECT COUNT(*) FROM " + table)); }
  // The values of `field` in every row of a packet, ","-joined ("<null>" for null); "" for
  // an empty packet.
  static std::string Fields(const std::string& packet, const std::string& field) {
    if (packet.empty()) return {};
    TMemTable table = LoadPacket(packet);
    std::string out;
    for (table.First(); !table.Eof(); table.Next()) {
      out += (table.RecNo() > 1 ? "," : "") + Text(table, field);
    }
    return out;
  }
};

}  // namespace zoras
