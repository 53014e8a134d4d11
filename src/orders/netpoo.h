// TNETPOOBODM: the authorised persons of order packages (table NETPOO) and of contracts
// (table POO). A branch office adds persons to a package while entering it; when
// headquarters accept the package, its persons are transferred to the package's contract.
// The lists carry each person's display fields for the order screens and the printed
// order.
//
// A person is currently authorised while DANPGK is empty or after today. Numbers passed
// as text read as 0 when they are no integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clients/osb.h"
#include "clients/pog.h"
#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"
#include "orders/netpaket.h"

namespace zoras {

class TNETPOOBODM : public TBODM {
 public:
  // Adds person `sf_osb` with authorisation kind `sf_spo` to package `id_net_paket` and
  // returns the new IdNetPoo; 0 (nothing written) when the package or person reads as 0 or
  // the kind is empty. Throws EZoras "Pooblaščena oseba je že vnešena." when the package
  // or its contract already has the person, "Vrednost polja %s je predolga (največ %s
  // znakov)." for a kind longer than one character, "INTERNAL ERROR !" when the new row
  // cannot be found again, and the generator's, database's and trail's errors.
  int64_t AddNetPoo(std::string_view id_net_paket, std::string_view sf_osb,
                    std::string_view sf_spo);
  // Finds the package person `id_net_poo`. Throws the database's error.
  bool LocateNetPoo(int64_t id_net_poo);
  // Deletes the package person `id_net_poo`; false when there is none. Throws the
  // database's and trail's errors.
  bool DeleteNetPoo(int64_t id_net_poo);

  // With `sf_osb`: the package's untransferred row of that person, or else the contract's
  // rows of that person. Otherwise with `id_pog`: the contract's persons (only the
  // contract's own authorised person when `contract_person` is set and it has one).
  // Otherwise the package's untransferred persons. A package-person or contract-person
  // list with the person fields; empty when there are no rows. Throws the database's
  // error.
  std::string GetPooList(std::string_view id_net_paket, std::string_view id_pog,
                         std::string_view sf_osb, bool contract_person);
  // The person-detail list of the persons of kind `sf_spo`: with `id_pog` the contract's
  // (its own authorised person alone when `contract_person` is set and it has one),
  // otherwise the package's, in key order; empty when there are none. Throws the
  // database's error.
  std::string GetPooDetails(std::string_view id_net_paket, std::string_view id_pog,
                            std::string_view sf_spo, bool contract_person);
  // The person-detail list of the contract's client when the contract has a current
  // authorisation of kind "P", and of the package's untransferred current persons of
  // kind "P", by name; empty when there are none. Throws the database's error.
  std::string GetHolderAndPooDetails(int64_t id_pog, int64_t id_net_paket);
  // The current-person list of the package's untransferred and the contract's current
  // persons (a key of 0 leaves its part out), newest IdPoo first; empty when both keys
  // are 0 or there are none. Throws the database's error.
  std::string GetCurrentPoo(int64_t id_net_paket, int64_t id_pog);

  // Transfers the package's untransferred persons to its contract: a person the contract
  // does not have becomes a new POO row (and the contract's authorised person when it has
  // none), one it has is matched; each package row then names its contract and POO row.
  // Runs in the caller's transaction; the caller rolls back on failure. Throws EZoras
  // "INTERNAL ERROR! IdNetPaket not found." for a missing package, "INTERNAL ERROR! IdPog
  // not found." for a package without a contract, "INTERNAL ERROR !" for a contract that
  // does not exist, and the key counter's, database's and trail's errors.
  void TransferPaketPoo(std::string_view id_net_paket);

 private:
  // Binds the owned modules to the module's connection.
  void ConnectOwned();
  // The authorised person (IdPoo) of contract `id_pog`; nothing when the contract does
  // not exist or has none.
  std::optional<int64_t> ContractPerson(int64_t id_pog);
  // The package-person (`package` set) or contract-person list of `rows`.
  std::string PersonList(TSqlDataSet& rows, bool package);
  // Fills the person fields of the packet's current row from person `sf_osb`.
  void SetPersonFields(TMemTable* row, int64_t sf_osb);
  // The person-detail list of the OSB rows of `rows`; empty when none.
  std::string DetailList(TSqlDataSet& rows);
  // The name of authorisation kind `sf_spo`; empty when it is not in the list.
  std::string KindName(std::string_view sf_spo);

  TFilter tblNETPOO{this, "tblNETPOO", "NETPOO", "IdNetPoo"};
  TFilter tblNETPOOByPaket{this, "tblNETPOOByPaket", "NETPOO", "IdNetPaket;SfOsb"};
  TFilter tblPaketPersons{this, "tblPaketPersons", "NETPOO", "IdNetPaket;IdNetPoo"};
  TFilter tblPOOByPog{this, "tblPOOByPog", "POO", "IdPog;SfOsb"};
  TFilter tblSIF{this, "tblSIF", "SIF", "SSF;SIF"};
  TFQuery qPOO{this, "qPOO"};
  TOSBBODM persons_;
  TPOGBODM contracts_;
  TNETPaketBODM packages_;
};

}  // namespace zoras
