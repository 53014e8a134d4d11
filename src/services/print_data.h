// The data of a printed document: the records a form shows, each as the packet its module
// gives, gathered for the branch's and headquarters' print operations. The client lays
// the form out; the server only supplies the packets and records each print in the
// activity trail. Both services read the keys of a printed order and package, and build
// every packet their documents share, here; each keeps its own list of packets.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/dm.h"
#include "packet/request.h"

namespace zoras {

class TNETRCNBODM;

// The keys a printed order names (0 or empty for a column that is empty).
struct TPrintedOrder {
  int64_t id_net_paket = 0;
  std::string kind;  // Transakcija
  int64_t sf_rcn = 0;
  int64_t id_net_rcn = 0;
  int64_t sf_vp = 0;
  int64_t sf_osb2 = 0;  // the receiving person of a transfer
};

// The keys a printed package names (0 or empty for a column that is empty).
struct TPrintedPackage {
  int64_t sf_osb = 0;
  int64_t id_pog = 0;  // -1 while the package opens a new contract
  std::string usr;     // who entered it
  int64_t sf_osb_poo = 0;
  int64_t sf_rcn = 0;
  int64_t id_net_rcn = 0;
};

// The packets of one document, read on the call's connection. Every call throws the
// database's error.
class TPrintPackets {
 public:
  explicit TPrintPackets(TDM& connection);
  ~TPrintPackets();

  // The order `id`; nothing when it does not exist.
  std::optional<TPrintedOrder> FindOrder(int64_t id);
  // The package `id`. Throws EZoras "INTERNAL ERROR !" when it does not exist: an order
  // or contract document without its package cannot be printed.
  TPrintedPackage RequirePackage(int64_t id);
  // The contract account (POG.SfRcn) of contract `id_pog`; 0 when it names none or the
  // contract does not exist.
  int64_t ContractAccount(int64_t id_pog);
  // `id_net_rcn` when it is a money account of package `id_net_paket`, else 0.
  int64_t PackageAccount(int64_t id_net_paket, int64_t id_net_rcn);

  // NETNRC: the order `id` with its display fields (empty when there is none).
  std::string Order(int64_t id);
  // NETPAKET: the package `id` with its display fields (empty when there is none).
  std::string Package(int64_t id);
  // OSB: the person `sf_osb` (empty when there is none).
  std::string Person(int64_t sf_osb);
  // OSB: the person whose bank register key is `krt_bnk` (of several, the lowest SfOsb);
  // `*sf_osb` gets its key, 0 when there is none (and the packet is empty).
  std::string PersonByKrtBnk(std::string_view krt_bnk, int64_t* sf_osb);
  // POG: the contract `id_pog` (empty when there is none).
  std::string Contract(int64_t id_pog);
  // POS: the contract's position of kind "S" in security `sf_vp` (empty when none).
  std::string FundPosition(int64_t id_pog, int64_t sf_vp);
  // SFVP: the security `sf_vp` (empty when there is none).
  std::string Security(int64_t sf_vp);
  // SFVP with the column SFVPNST: "D" when the security's listings in force today all
  // are on markets of kind "3" (and it has one), "N" otherwise (empty when none).
  std::string SecurityWithListingKind(int64_t sf_vp);
  // USR: the user `usr` with its unit's names (empty when there is none).
  std::string User(std::string_view usr);
  // BRK: the broker record of user `usr` (empty when the user or the broker is unknown).
  std::string UserBroker(std::string_view usr);
  // USROSB: the person of user `usr` (empty when the user or the person is unknown).
  std::string UserPerson(std::string_view usr);

  // POO: the contract's authorised persons; with `own_person_only` only the contract's
  // own authorised person when it has one.
  std::string ContractPersons(int64_t id_pog, bool own_person_only);
  // NETPOO: the package's authorised persons not yet transferred to the contract.
  std::string PackagePersons(int64_t id_net_paket);
  // NETPOO: the package's untransferred row of person `sf_osb`, or else the contract's
  // rows of that person.
  std::string PackagePerson(int64_t id_net_paket, int64_t id_pog, int64_t sf_osb);
  // The person details (OSB columns) of the contract's, or the package's, authorised
  // persons of kind `sf_spo` ("P" attorneys, "Z" legal representatives).
  std::string ContractPersonDetails(int64_t id_pog, std::string_view sf_spo);
  std::string PackagePersonDetails(int64_t id_net_paket, std::string_view sf_spo);
  // POOSKB: the person details of the contract's client when the contract has a current
  // attorney, and of the package's untransferred current attorneys.
  std::string HolderAndAttorneys(int64_t id_pog, int64_t id_net_paket);
  // NETRCNPOO: the package's money accounts of authorised persons.
  std::string PersonAccounts(int64_t id_net_paket);
  // THIRDRIGHT: the third-right entry `id_net_pt` with its look-ups; nothing when there
  // is no such entry.
  std::optional<std::string> ThirdRight(int64_t id_net_pt);

  // RCN: the money account a document of package `id_net_paket` names, by contract
  // account `sf_rcn` or else by package account `id_net_rcn` (a key of 0 names none).
  // With `without_person_accounts` (the documents of the client's own accounts) an
  // account of an authorised person (a package account with RcnPoo "D") is left out.
  // Nothing when neither key names an account to show.
  std::optional<std::string> Account(int64_t id_net_paket, int64_t sf_rcn, int64_t id_net_rcn,
                                     bool without_person_accounts);
  // RCN: the contract account `sf_rcn`, as it stands (empty when there is none).
  std::string ContractAccountPacket(int64_t sf_rcn);

  // Records the print of `request` in the activity trail: kind "P", under the table
  // "PRINT" with the request's PRINT as its key, the request's values as the content.
  // Throws EZoras "Field 'PRINT' not found" without that field, and the trail's errors.
  void RecordPrint(const TRequest& request);

 private:
  TNETRCNBODM& PackageAccounts();

  TDM& connection_;
  std::unique_ptr<TNETRCNBODM> package_accounts_;
};

}  // namespace zoras
