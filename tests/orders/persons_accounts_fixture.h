// The fixture of the tests of a package's authorised persons and money accounts: the
// contracts' fixture (client 7, bank 9, person 8) with one more person of a foreign
// country, the kinds of authorisation and of account, contract 3 of client 7 without an
// authorised person or default account, and packages written straight into NETPAKET:
// 1 and 2 on contract 3, 4 without a contract, 5 on contract 99 that does not exist.
#pragma once

#include <string>
#include <vector>

#include "clients/contracts_fixture.h"
#include "db/fault_injection.h"
#include "db/transaction.h"
#include "support/error_of.h"
#include "support/golden.h"
#include "support/packet_view.h"

namespace zoras {

class PersonsAccountsTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    if (IsSkipped()) return;
    Run("INSERT INTO OSB (SfOsb, Nzv, Ime, SfDrz, KrtBnk, Roj) VALUES "
        "(6, 'Auer', 'Anton', 'A', '5150', '1970-05-04')");
    Run("INSERT INTO SIF (SSF, SIF, NZV) VALUES ('SPO', 'P', 'Pooblaščenec'), "
        "('SPO', 'Z', 'Zakoniti zastopnik')");
    Run("INSERT INTO RCV (SfRcv, Krt, Nzv) VALUES ('Q', 'PRN', 'Prenesen račun')");
    AddPog(3, "SfOsb, SfDjv, Nzv", "7, 'N', 'KOVAČ ŽIGA'");
    Run("INSERT INTO NETPAKET (IdNetPaket, SfOsb, IdPog, Status) VALUES "
        "(1, 7, 3, 'V'), (2, 7, 3, 'V'), (4, 7, NULL, 'V'), (5, 7, 99, 'V')");
  }

  // Expects `packet` to be the golden packet of `label`, which both drivers' runs compare
  // with (each test case runs in a process of its own).
  static void ExpectSameOnBothDrivers(const std::string& label, const std::string& packet) {
    ExpectGolden("orders/golden/persons_accounts_" + label + ".txt", packet);
  }

  // A connection on which every statement containing `pattern` fails.
  std::unique_ptr<TDM> FaultyConnection(const std::string& pattern) {
    auto plan = std::make_shared<TFaultPlan>();
    plan->FailStatements(pattern);
    return std::make_unique<TDM>(FaultyFactory(*db_, plan)(), "");
  }
};

}  // namespace zoras
