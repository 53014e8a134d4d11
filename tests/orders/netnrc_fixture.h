// The fixture of the orders module's tests: the order packages' fixture with the order
// code lists, currencies with their decimals, a fund with its accession held by contract
// 3, package 5 of that contract (unit LJ), a best-execution clause, and the module.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "orders/netnrc.h"
#include "orders/orders_fixture.h"
#include "support/error_of.h"

namespace zoras {

using TFields = std::vector<std::pair<std::string, std::string>>;

class NetNrcTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    if (IsSkipped()) return;
    Run("INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES "
        "('NRCTCJ', 'L', 'L', 'Limitirano'), ('NRCTCJ', 'T', 'T', 'Tržno'), "
        "('NRCTRM', 'T', 'T', 'Do datuma'), ('NRCTRM', 'O', 'O', 'Odprto'), "
        "('NRCPGJ', 'P', 'P', 'Delna izvršitev'), ('NRCPGJ', 'V', 'V', 'Vrednostno'), "
        "('PIR', 'D', 'D', 'Da'), ('ENT', 'E', 'EUR', 'Evro'), ('ENT', 'U', 'USD', 'Dolar'), "
        "('UPRDNS', 'Z', 'Z', 'Zastopnik')");
    Run("INSERT INTO VLT (SFVLT, KRT, NZV, DEC) VALUES ('E', 'EUR', 'Evro', 2), "
        "('U', 'USD', 'Ameriški dolar', 3)");
    Run("UPDATE SFVP SET SfGlvEnt = 'E', SfVltNmn = 'E', Isin = 'SI0031102120'");
    Run("INSERT INTO SFVP (SfVP, Krt, Nzv, SfGlvEnt, SfVltNmn) VALUES "
        "(20, 'TSGROW', 'Sklad Rast', 'E', 'E'), (21, 'TSUSA', 'Sklad Amerika', 'U', 'U')");
    AddPog(3, "SfOsb, Krt, KrtKDD, KrtBIS, Nzv", "7, '1001', 'K-1001', 'B1', 'Kovač Žiga'");
    AddPog(4, "SfOsb, Krt, KrtKDD, KrtBIS, Nzv", "8, '1002', 'K-1002', 'ILI', 'Ilirika'");
    Run("INSERT INTO POS (IdPos, IdPog, SfPos, Krt, SfVp) VALUES (1, 3, 'S', 'TSGROW-1', 20)");
    AddPaket(5, "Usr, SfOrg, SfOsb, IdPog, Status", "'JNOVAK', 1, 7, 3, 'V'");
    AddPaket(6, "Usr, SfOrg, SfOsb, Status", "'JNOVAK', 1, 8, 'V'");
    Run("INSERT INTO KLAVZULA (KLAVZULAID, SfTipKlavzule, TEKST) VALUES "
        "(1, 'B', 'Stara klavzula'), (2, 'B', 'Najboljša izvršitev'), (3, 'P', 'Drugo')");
    nrc_ = TBODM::CreateOnConnection<TNETNRCBODM>(*dm_);
  }
  void TearDown() override {
    nrc_.reset();
    OrdersTest::TearDown();
  }

  // A new order of `kind` in package `paket`, then saved with `fields` (its id added).
  int64_t Save(const std::string& kind, TFields fields, int paket = 5) {
    const int64_t id = nrc_->NewOrder(paket, kind);
    fields.insert(fields.begin(), {"IdNetNrc", std::to_string(id)});
    return nrc_->SaveOrder(Request(fields));
  }
  // Columns of order `id`, "/"-joined ("<null>" for null).
  std::string Columns(int64_t id, const std::vector<std::string>& columns) {
    return Row("NETNRC", "IdNetNrc", id, columns);
  }
  // The named field of every row of a packet, ","-joined ("<null>" for null).
  static std::string PacketColumn(const std::string& packet, const std::string& field) {
    if (packet.empty()) return {};
    TMemTable table = LoadPacket(packet);
    std::string out;
    for (table.First(); !table.Eof(); table.Next()) {
      out += (out.empty() ? "" : ",") + Text(table, field);
    }
    return out;
  }

  std::unique_ptr<TNETNRCBODM> nrc_;
};

}  // namespace zoras
