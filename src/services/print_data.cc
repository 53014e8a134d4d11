/*
 * Gathers the packets a printed form needs, all read on one connection. Most methods create the
 * data module they need on that connection, use it for one lookup and release it on return. The
 * package-account module is the exception: it is created on first use and kept, so PackageAccount,
 * PersonAccounts and Account share it and each moves its current row. A missing record gives 0, an
 * empty packet or nullopt depending on the method; only RequirePackage throws.
 */
#include "services/print_data.h"

#include "base/clock.h"
#include "base/errors.h"
#include "clients/osb.h"
#include "clients/packet_layout.h"
#include "clients/pog.h"
#include "clients/pos.h"
#include "clients/rcn.h"
#include "orders/netnrc.h"
#include "orders/netpaket.h"
#include "orders/netpoo.h"
#include "orders/netrcn.h"
#include "orders/thirdright.h"
#include "packet/packet_reader.h"
#include "packet/packet_writer.h"
#include "securities/sfvp.h"
#include "security/activity.h"
#include "security/users.h"
#include "settings/codelists.h"

namespace zoras {
namespace {

// The trail's table and kind of a print.
constexpr std::string_view kPrintTable = "PRINT";
constexpr std::string_view kPrintKind = "P";
// The request field that names the document, the print's key in the trail.
constexpr std::string_view kPrintField = "PRINT";
// A package account that belongs to an authorised person, not to the client.
constexpr std::string_view kPersonAccount = "D";
// The kind of position a fund's accession statement is about.
constexpr std::string_view kFundPosition = "S";

}  // namespace

// Only a reference is kept, so the connection must outlive this object.
TPrintPackets::TPrintPackets(TDM& connection) : connection_(connection) {}

// The destructor is defined here, where TNETRCNBODM is a complete type, so the unique_ptr member
// can delete it. The header only forward-declares it.
TPrintPackets::~TPrintPackets() = default;

std::optional<TPrintedOrder> TPrintPackets::FindOrder(int64_t id) {
  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection_);
  // Returns before CurrentOrder is read, so no row is touched when the order is missing.
  if (!orders->FindOrder(id)) return std::nullopt;
  const TMemTable& order = orders->CurrentOrder();
  TPrintedOrder found;
  // The keys are copied into a plain struct because the orders module is released when this
  // function returns.
  found.id_net_paket = FieldKey(order, "IdNetPaket");
  found.kind = FieldText(order, "Transakcija");
  found.sf_rcn = FieldKey(order, "SfRcn");
  found.id_net_rcn = FieldKey(order, "IdNetRcn");
  found.sf_vp = FieldKey(order, "SfVP");
  found.sf_osb2 = FieldKey(order, "SfOsb2");
  return found;
}

TPrintedPackage TPrintPackets::RequirePackage(int64_t id) {
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection_);
  // The package id goes into the internal error's detail, e.g. "NETPAKET 42 not found" for id 42.
  if (!packages->FindPackage(id))
    ThrowInternalError("NETPAKET " + std::to_string(id) + " not found");
  const TMemTable& package = packages->CurrentPackage();
  TPrintedPackage found;
  found.sf_osb = FieldKey(package, "SfOsb");
  found.id_pog = FieldKey(package, "IdPog");
  found.usr = FieldText(package, "Usr");
  found.sf_osb_poo = FieldKey(package, "SfOsbPoo");
  found.sf_rcn = FieldKey(package, "SfRcn");
  found.id_net_rcn = FieldKey(package, "IdNetRcn");
  return found;
}

int64_t TPrintPackets::ContractAccount(int64_t id_pog) {
  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(connection_);
  return contracts->LocatePog(id_pog) ? FieldKey(contracts->CurrentPog(), "SfRcn") : 0;
}

int64_t TPrintPackets::PackageAccount(int64_t id_net_paket, int64_t id_net_rcn) {
  TNETRCNBODM& accounts = PackageAccounts();
  // Both conditions must hold. For example, if account 7 belongs to package 3, a call for package
  // 5 returns 0. Locating the row also moves the shared module's current row.
  return accounts.LocateNetRcn(id_net_rcn) &&
                 FieldKey(accounts.CurrentNetRcn(), "IdNetPaket") == id_net_paket
             ? id_net_rcn
             : 0;
}

std::string TPrintPackets::Order(int64_t id) {
  return TBODM::CreateOnConnection<TNETNRCBODM>(connection_)->GetOrder(id);
}

std::string TPrintPackets::Package(int64_t id) {
  return TBODM::CreateOnConnection<TNETPaketBODM>(connection_)->GetPackage(id);
}

std::string TPrintPackets::Person(int64_t sf_osb) {
  return TBODM::CreateOnConnection<TOSBBODM>(connection_)->GetOsb(sf_osb);
}

std::string TPrintPackets::PersonByKrtBnk(std::string_view krt_bnk, int64_t* sf_osb) {
  auto persons = TBODM::CreateOnConnection<TOSBBODM>(connection_);
  std::string packet = persons->GetOsbByKrtBnk(krt_bnk);
  *sf_osb = packet.empty() ? 0 : FieldKey(persons->CurrentOsb(), "SfOsb");
  return packet;
}

std::string TPrintPackets::Contract(int64_t id_pog) {
  return TBODM::CreateOnConnection<TPOGBODM>(connection_)->GetPog(id_pog);
}

std::string TPrintPackets::FundPosition(int64_t id_pog, int64_t sf_vp) {
  return TBODM::CreateOnConnection<TPOSBODM>(connection_)
      ->GetPosBySecurity(id_pog, sf_vp, kFundPosition);
}

std::string TPrintPackets::Security(int64_t sf_vp) {
  return TBODM::CreateOnConnection<TSFVPBODM>(connection_)->GetSfvp(sf_vp);
}

std::string TPrintPackets::SecurityWithListingKind(int64_t sf_vp) {
  auto securities = TBODM::CreateOnConnection<TSFVPBODM>(connection_);
  const std::string packet = securities->GetSfvp(sf_vp);
  // An empty packet is returned unchanged, so no column is added when the security is missing.
  if (packet.empty()) return packet;
  // The order form words an order for a security traded only on markets of kind "3"
  // differently; the flag rides on the security's own packet.
  TMemTable security = LoadPacket(packet);
  TFieldDef flag;
  flag.name = "SFVPNST";
  flag.type = TFieldType::kString;
  flag.width = 1;
  security.AddField(flag);
  // The flag is computed once, at the current time, so every row of the packet gets the same "D"
  // or "N".
  const std::string_view only_kind3 = securities->IsListedOnlyOnKind3(sf_vp, Now()) ? "D" : "N";
  for (security.First(); !security.Eof(); security.Next())
    security.FieldByName("SFVPNST").SetString(only_kind3);
  // Rewound after the loop so the table is back on its first row when it is turned into a packet.
  security.First();
  return DataSetToPacket(security, -1);
}

std::string TPrintPackets::User(std::string_view usr) {
  return TBODM::CreateOnConnection<TUSRBODM>(connection_)->UserPacket(usr);
}

std::string TPrintPackets::UserBroker(std::string_view usr) {
  auto users = TBODM::CreateOnConnection<TUSRBODM>(connection_);
  // The broker module is created only when the user exists and names a nonzero broker.
  if (!users->FindUser(usr) || users->Broker() == 0) return {};
  return TBODM::CreateOnConnection<TBRKBODM>(connection_)->BrokerPacket(users->Broker());
}

std::string TPrintPackets::UserPerson(std::string_view usr) {
  auto users = TBODM::CreateOnConnection<TUSRBODM>(connection_);
  // A missing user or a person key of 0 gives an empty packet; otherwise the lookup is delegated
  // to Person.
  if (!users->FindUser(usr) || users->Person() == 0) return {};
  return Person(users->Person());
}

std::string TPrintPackets::ContractPersons(int64_t id_pog, bool own_person_only) {
  // Keys are passed as decimal strings, and unused keys as empty strings. For example, contract 15
  // becomes ("", "15", "", own_person_only).
  return TBODM::CreateOnConnection<TNETPOOBODM>(connection_)
      ->GetPooList("", std::to_string(id_pog), "", own_person_only);
}

std::string TPrintPackets::PackagePersons(int64_t id_net_paket) {
  return TBODM::CreateOnConnection<TNETPOOBODM>(connection_)
      ->GetPooList(std::to_string(id_net_paket), "", "", false);
}

std::string TPrintPackets::PackagePerson(int64_t id_net_paket, int64_t id_pog, int64_t sf_osb) {
  return TBODM::CreateOnConnection<TNETPOOBODM>(connection_)
      ->GetPooList(std::to_string(id_net_paket), std::to_string(id_pog), std::to_string(sf_osb),
                   false);
}

std::string TPrintPackets::ContractPersonDetails(int64_t id_pog, std::string_view sf_spo) {
  return TBODM::CreateOnConnection<TNETPOOBODM>(connection_)
      ->GetPooDetails("", std::to_string(id_pog), sf_spo, false);
}

std::string TPrintPackets::PackagePersonDetails(int64_t id_net_paket, std::string_view sf_spo) {
  return TBODM::CreateOnConnection<TNETPOOBODM>(connection_)
      ->GetPooDetails(std::to_string(id_net_paket), "", sf_spo, false);
}

std::string TPrintPackets::HolderAndAttorneys(int64_t id_pog, int64_t id_net_paket) {
  return TBODM::CreateOnConnection<TNETPOOBODM>(connection_)
      ->GetHolderAndPooDetails(id_pog, id_net_paket);
}

std::string TPrintPackets::PersonAccounts(int64_t id_net_paket) {
  // Goes through the shared package-account module rather than a fresh one.
  return PackageAccounts().GetPaketPooRcns(id_net_paket);
}

std::optional<std::string> TPrintPackets::ThirdRight(int64_t id_net_pt) {
  auto rights = TBODM::CreateOnConnection<TTHIRDRIGHT>(connection_);
  // Locating first lets a missing entry give nullopt instead of whatever GetNetPt returns for it.
  if (!rights->LocateNetPt(id_net_pt)) return std::nullopt;
  return rights->GetNetPt(id_net_pt, true);
}

std::optional<std::string> TPrintPackets::Account(int64_t id_net_paket, int64_t sf_rcn,
                                                  int64_t id_net_rcn,
                                                  bool without_person_accounts) {
  // sf_rcn is checked first: when both keys are positive, id_net_rcn is ignored.
  TNETRCNBODM& accounts = PackageAccounts();
  if (sf_rcn > 0) {
    // A contract account that came from an authorised person's package account is that
    // person's, not the client's.
    if (without_person_accounts && accounts.LocateNetRcnBySfRcn(id_net_paket, sf_rcn) &&
        FieldText(accounts.CurrentNetRcn(), "RcnPoo") == kPersonAccount) {
      return std::nullopt;
    }
    return ContractAccountPacket(sf_rcn);
  }
  if (id_net_rcn > 0) {
    // In this branch, an account missing from the package's accounts is also left out when
    // without_person_accounts is set. For example, key 9 not found gives nullopt here, but without
    // the flag GetNetRcn(9) is returned.
    if (without_person_accounts &&
        (!accounts.LocateNetRcn(id_net_rcn) ||
         FieldText(accounts.CurrentNetRcn(), "RcnPoo") == kPersonAccount)) {
      return std::nullopt;
    }
    return accounts.GetNetRcn(id_net_rcn);
  }
  // Reached when both keys are 0 or negative.
  return std::nullopt;
}

std::string TPrintPackets::ContractAccountPacket(int64_t sf_rcn) {
  return TBODM::CreateOnConnection<TRCNBODM>(connection_)->GetRcn(sf_rcn);
}

void TPrintPackets::RecordPrint(const TRequest& request) {
  TMemTable row = request.Table();
  // The request's table is positioned on its first row before the trail records its values.
  row.First();
  TBODM::CreateOnConnection<TACTBODM>(connection_)
      ->RecordValues(row, kPrintKind, kPrintTable, kPrintField);
}

TNETRCNBODM& TPrintPackets::PackageAccounts() {
  // Created on the first call and reused afterwards. The reference returned stays valid as long as
  // this object.
  if (!package_accounts_) {
    package_accounts_ = TBODM::CreateOnConnection<TNETRCNBODM>(connection_);
  }
  return *package_accounts_;
}

}  // namespace zoras
