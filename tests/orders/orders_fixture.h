// The fixture of the order package modules' tests: the contracts' fixture with two
// organisation units (one with a code, one without), a branch user whose person is
// known, the client code lists, two securities, and orders and packages written straight
// into their tables; and a connection whose n-th matching statement fails, to show what
// a unit of work leaves behind when a late step fails.
#pragma once

#include <memory>
#include <string>

#include "clients/contracts_fixture.h"
#include "db/fault_injection.h"

namespace zoras {

class OrdersTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    if (IsSkipped()) return;
    dm_->CallContext().SfApp = "P";
    dm_->CallContext().SfOrg = 1;
    Run("INSERT INTO ORG (SfOrg, Krt, Nzv) VALUES (1, 'LJ', 'Ljubljana'), (2, NULL, 'Koper')");
    Run("INSERT INTO USR (Usr, SfOsb) VALUES ('JNOVAK', 8), ('MKRANJC', 7)");
    Run("INSERT INTO SIF (SSF, SIF, NZV) VALUES ('PRI', 'A', 'Neprofesionalna stranka'), "
        "('PRO', 'K', 'Konzervativen profil')");
    Run("INSERT INTO SFVP (SfVP, Krt, Nzv) VALUES (12, 'KRKG', 'Krka'), (13, 'PETG', 'Petrol')");
  }

  // A package with the columns `columns` (SQL text) and `values` (SQL literals).
  void AddPaket(int id, const std::string& columns, const std::string& values) {
    Run("INSERT INTO NETPAKET (IdNetPaket, " + columns + ") VALUES (" + std::to_string(id) + ", " +
        values + ")");
  }
  // An order of package `paket`: kind, status and the further columns given.
  void AddOrder(int id, int paket, const std::string& kind, const std::string& status,
                const std::string& columns = "", const std::string& values = "") {
    Run("INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status" +
        (columns.empty() ? "" : ", " + columns) + ") VALUES (" + std::to_string(id) + ", " +
        std::to_string(paket) + ", '2026-03-16 10:00:" + (id < 10 ? "0" : "") +
        std::to_string(id % 60) + "', '" + kind + "', '" + status + "'" +
        (values.empty() ? "" : ", " + values) + ")");
  }
  // A connection to the test database whose `nth` statement containing `pattern` fails.
  std::unique_ptr<TDM> LateFaultConnection(const std::string& pattern, int nth) const {
    auto connection = std::make_unique<TDM>(
        std::make_unique<TLateFaultConnection>(db_->Open(), pattern, nth), "");
    connection->CallContext() = dm_->CallContext();
    return connection;
  }
};

}  // namespace zoras
