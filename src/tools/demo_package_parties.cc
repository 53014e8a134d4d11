/*
 * Adds to the demo packages the accounts (NETRCN) and authorised persons (NETPOO) the branches
 * would enter, from the clients in OSB, their current accounts in RCN and the packages in
 * NETPAKET. Each package gets its client's account, and a package at an even place gets the next
 * client as a signing attorney. At a place divisible by four an open package also gets that
 * attorney's account. For a closed package with a contract the attorney is also put onto the
 * contract in POO under a new IdPoo, continuing the counter in ID. The keys used are written back
 * to GENID and ID at the end.
 */
#include "tools/demo_package_parties.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clients/packet_layout.h"

namespace zoras {
namespace {

constexpr std::string_view kPackagesSql =
    "SELECT IdNetPaket, SfOsb, IdPog, Status FROM NETPAKET ORDER BY IdNetPaket";
// Only persons with a register key (KrtBnk) count as clients here.
constexpr std::string_view kClientsSql =
    "SELECT SfOsb, Nzv, Ime FROM OSB WHERE KrtBnk IS NOT NULL ORDER BY SfOsb";
// The current accounts of the contracts, the oldest of a client first.
constexpr std::string_view kAccountsSql =
    "SELECT SfRcn, SfOsb, IdPog, Rcn, IBAN, SfOsbBnk FROM RCN WHERE SfRcv = 'T' ORDER BY SfRcn";
// The last IdPoo handed out; new contract persons continue from it.
constexpr std::string_view kLastPooSql = "SELECT IDPOO FROM ID WHERE Id = 1";
constexpr std::string_view kInsertPersonSql =
    "INSERT INTO NETPOO (IdNetPoo, IdNetPaket, IdPog, IdPoo, SfOsb, SfSpo) "
    "VALUES (:IdNetPoo, :IdNetPaket, :IdPog, :IdPoo, :SfOsb, :SfSpo)";
constexpr std::string_view kInsertContractPersonSql =
    "INSERT INTO POO (IdPoo, IdPog, SfOsb, Nzv, SfSpo) VALUES (:IdPoo, :IdPog, :SfOsb, :Nzv, "
    ":SfSpo)";
constexpr std::string_view kInsertAccountSql =
    "INSERT INTO NETRCN (IdNetRcn, Rcn, IBAN, SfOsbBnk, Prenos, Mdl, Skl, IdNetPaket, SfRcn, "
    "RcnPoo) VALUES (:IdNetRcn, :Rcn, :IBAN, :SfOsbBnk, :Prenos, :Mdl, :Skl, :IdNetPaket, "
    ":SfRcn, :RcnPoo)";
constexpr std::string_view kSetGeneratorSql = "INSERT INTO GENID (GENNAME, ID) VALUES (:N, :ID)";
constexpr std::string_view kSetPooCounterSql = "UPDATE ID SET IDPOO = :IDPOO WHERE Id = 1";

// A package closed by headquarters: its persons and accounts went to the contract.
constexpr std::string_view kClosed = "Z";
// The authorised persons the branches enter sign for the client.
constexpr std::string_view kSigning = "P";

// The RCN columns copied into NETRCN, kept as raw values so that nulls pass through.
struct TAccount {
  TValue sf_rcn, id_pog, rcn, iban, bank;
};

// Unlike the orders' helper, empty text stays an empty string, not null.
TValue Text(std::string_view text) { return TValue::Text(std::string(text)); }
TValue Int(int64_t value) { return TValue::Integer(value); }

}  // namespace

void InsertDemoPackageParties(TDbConnection& db) {
  // The clients in key order with their display names; a client's attorney is the next.
  std::vector<std::pair<int64_t, std::string>> clients;
  TMemTable rows = db.Query(kClientsSql);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    // The display name is the surname, a space, then the given name.
    clients.emplace_back(rows.FieldByName("SfOsb").AsInteger(),
                         FieldText(rows, "Nzv") + " " + FieldText(rows, "Ime"));
  }
  std::map<int64_t, size_t> client_index;
  // A client's place in the list, used to find the next client as attorney.
  for (size_t i = 0; i < clients.size(); ++i) client_index[clients[i].first] = i;

  // Each client's current accounts, and each contract's.
  std::map<int64_t, TAccount> by_client, by_contract;
  rows = db.Query(kAccountsSql);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const TAccount a{rows.FieldByName("SfRcn").Value(), rows.FieldByName("IdPog").Value(),
                     rows.FieldByName("Rcn").Value(), rows.FieldByName("IBAN").Value(),
                     rows.FieldByName("SfOsbBnk").Value()};
    // try_emplace keeps the first row per key, which under the SfRcn order is the oldest account.
    by_client.try_emplace(rows.FieldByName("SfOsb").AsInteger(), a);
    if (!a.id_pog.IsNull()) by_contract.try_emplace(a.id_pog.AsInteger(), a);
  }

  rows = db.Query(kLastPooSql);
  rows.First();
  // With no row or a null counter, numbering starts from 0.
  int64_t id_poo = rows.Eof() || rows.Field(0).IsNull() ? 0 : rows.Field(0).AsInteger();
  const int64_t first_poo = id_poo;
  // One POO row per contract and attorney, even when several closed packages share a contract.
  std::map<std::pair<int64_t, int64_t>, int64_t> contract_persons;  // (IdPog, SfOsb) -> IdPoo
  int64_t id_net_poo = 0, id_net_rcn = 0;

  // A moved account is marked D and linked to its RCN row; the client's account gets a model 00
  // reference of 2000 plus the package key, so package 7 gives 2007, and an attorney's account
  // gets none and RcnPoo D.
  const auto add_account = [&](int64_t paket, const TAccount& a, bool attorney, bool moved) {
    ++id_net_rcn;
    db.Execute(kInsertAccountSql,
               {{"IdNetRcn", Int(id_net_rcn)},
                {"Rcn", a.rcn},
                {"IBAN", a.iban},
                {"SfOsbBnk", a.bank},
                {"Prenos", moved ? Text("D") : TValue()},
                // A reference under model 00, which has no control digits.
                {"Mdl", attorney ? TValue() : Text("00")},
                {"Skl", attorney ? TValue() : Text(std::to_string(2000 + paket))},
                {"IdNetPaket", Int(paket)},
                {"SfRcn", moved ? a.sf_rcn : TValue()},
                {"RcnPoo", Text(attorney ? "D" : "N")}});
  };

  TMemTable packages = db.Query(kPackagesSql);
  size_t n = 0;
  for (packages.First(); !packages.Eof(); packages.Next(), ++n) {
    const int64_t paket = packages.FieldByName("IdNetPaket").AsInteger();
    const int64_t client = packages.FieldByName("SfOsb").AsInteger();
    const TFieldView pog = packages.FieldByName("IdPog");
    const int64_t id_pog = pog.IsNull() ? 0 : pog.AsInteger();
    // Only a closed package with a contract counts as moved to it.
    const bool moved = FieldText(packages, "Status") == kClosed && id_pog > 0;

    // The client's account: the contract's own, or for a new contract the client's first.
    // Only the contract's own account can have been transferred to it.
    if (const auto own_account = by_contract.find(id_pog); own_account != by_contract.end()) {
      add_account(paket, own_account->second, false, moved);
    } else if (const auto first = by_client.find(client); first != by_client.end()) {
      add_account(paket, first->second, false, false);
    }

    const auto own = client_index.find(client);
    // Odd places, clients not in the list and a list of fewer than two clients get no attorney.
    if (n % 2 != 0 || own == client_index.end() || clients.size() < 2) continue;
    // The next client by key, wrapping round: with clients 100201 to 100205, the attorney of
    // 100205 is 100201.
    const auto& [attorney, name] = clients[(own->second + 1) % clients.size()];
    TValue person_pog, person_poo;
    if (moved) {
      // A new IdPoo is only taken for a new pair; a repeat reuses the earlier one, so id_poo grows
      // only with inserted rows.
      auto [known, added] = contract_persons.try_emplace({id_pog, attorney}, id_poo + 1);
      if (added) {
        ++id_poo;
        db.Execute(kInsertContractPersonSql, {{"IdPoo", Int(id_poo)},
                                              {"IdPog", Int(id_pog)},
                                              {"SfOsb", Int(attorney)},
                                              {"Nzv", Text(name)},
                                              {"SfSpo", Text(kSigning)}});
      }
      // Open packages leave IdPog and IdPoo null in NETPOO; only moved ones point at the contract
      // person.
      person_pog = Int(id_pog);
      person_poo = Int(known->second);
    }
    db.Execute(kInsertPersonSql, {{"IdNetPoo", Int(++id_net_poo)},
                                  {"IdNetPaket", Int(paket)},
                                  {"IdPog", person_pog},
                                  {"IdPoo", person_poo},
                                  {"SfOsb", Int(attorney)},
                                  {"SfSpo", Text(kSigning)}});
    // Every fourth package, while still open, also pays through the attorney's account.
    const auto attorney_account = by_client.find(attorney);
    // A place divisible by four is also even, so the attorney was set above.
    if (n % 4 == 0 && !moved && attorney_account != by_client.end()) {
      add_account(paket, attorney_account->second, true, false);
    }
  }

  if (id_net_poo > 0) {
    db.Execute(kSetGeneratorSql, {{"N", Text("NETPOO.IDNETPOO")}, {"ID", Int(id_net_poo)}});
  }
  if (id_net_rcn > 0) {
    db.Execute(kSetGeneratorSql, {{"N", Text("NETRCN.IDNETRCN")}, {"ID", Int(id_net_rcn)}});
  }
  // The ID counter is written only when a contract person was added.
  if (id_poo > first_poo) db.Execute(kSetPooCounterSql, {{"IDPOO", Int(id_poo)}});
}

}  // namespace zoras
