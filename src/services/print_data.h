// The data of a printed document: the records a form shows, each as the packet its module
// gives, gathered for the branch's and headquarters' print operations. The client lays
// the form out; the server only supplies the packets and records each print in the
// activity trail.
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

// The packets of one document, read on the call's connection. Every getter throws the
// database's error.
class TPrintPackets {
 public:
  explicit TPrintPackets(TDM& connection);
  ~TPrintPackets();

  // OSB: the person `sf_osb` (empty when there is none).
  std::string Person(int64_t sf_osb);
  // POG: the contract `id_pog` (empty when there is none).
  std::string Contract(int64_t id_pog);
  // SFVP: the security `sf_vp` (empty when there is none).
  std::string Security(int64_t sf_vp);
  // USR: the user `usr` with its unit's names (empty when there is none).
  std::string User(std::string_view usr);
  // POO: the contract's authorised persons; with `own_person_only` only the contract's
  // own authorised person when it has one.
  std::string ContractPersons(int64_t id_pog, bool own_person_only);
  // NETPOO: the package's authorised persons not yet transferred to the contract.
  std::string PackagePersons(int64_t id_net_paket);

  // RCN: the money account a document of package `id_net_paket` names, by contract
  // account `sf_rcn` or else by package account `id_net_rcn` (a key of 0 names none).
  // With `without_person_accounts` (the documents of the client's own accounts) an
  // account of an authorised person (a package account with RcnPoo "D") is left out.
  // Nothing when neither key names an account to show.
  std::optional<std::string> Account(int64_t id_net_paket, int64_t sf_rcn, int64_t id_net_rcn,
                                     bool without_person_accounts);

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
