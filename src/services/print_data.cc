#include "services/print_data.h"

#include "clients/osb.h"
#include "clients/packet_layout.h"
#include "clients/pog.h"
#include "clients/rcn.h"
#include "orders/netpoo.h"
#include "orders/netrcn.h"
#include "securities/sfvp.h"
#include "security/activity.h"
#include "security/users.h"

namespace zoras {
namespace {

// The trail's table and kind of a print.
constexpr std::string_view kPrintTable = "PRINT";
constexpr std::string_view kPrintKind = "P";
// The request field that names the document, the print's key in the trail.
constexpr std::string_view kPrintField = "PRINT";
// A package account that belongs to an authorised person, not to the client.
constexpr std::string_view kPersonAccount = "D";

}  // namespace

TPrintPackets::TPrintPackets(TDM& connection) : connection_(connection) {}

TPrintPackets::~TPrintPackets() = default;

std::string TPrintPackets::Person(int64_t sf_osb) {
  return TBODM::CreateOnConnection<TOSBBODM>(connection_)->GetOsb(sf_osb);
}

std::string TPrintPackets::Contract(int64_t id_pog) {
  return TBODM::CreateOnConnection<TPOGBODM>(connection_)->GetPog(id_pog);
}

std::string TPrintPackets::Security(int64_t sf_vp) {
  return TBODM::CreateOnConnection<TSFVPBODM>(connection_)->GetSfvp(sf_vp);
}

std::string TPrintPackets::User(std::string_view usr) {
  return TBODM::CreateOnConnection<TUSRBODM>(connection_)->UserPacket(usr);
}

std::string TPrintPackets::ContractPersons(int64_t id_pog, bool own_person_only) {
  return TBODM::CreateOnConnection<TNETPOOBODM>(connection_)
      ->GetPooList("", std::to_string(id_pog), "", own_person_only);
}

std::string TPrintPackets::PackagePersons(int64_t id_net_paket) {
  return TBODM::CreateOnConnection<TNETPOOBODM>(connection_)
      ->GetPooList(std::to_string(id_net_paket), "", "", false);
}

std::optional<std::string> TPrintPackets::Account(int64_t id_net_paket, int64_t sf_rcn,
                                                  int64_t id_net_rcn,
                                                  bool without_person_accounts) {
  TNETRCNBODM& accounts = PackageAccounts();
  if (sf_rcn > 0) {
    // A contract account that came from an authorised person's package account is that
    // person's, not the client's.
    if (without_person_accounts && accounts.LocateNetRcnBySfRcn(id_net_paket, sf_rcn) &&
        FieldText(accounts.CurrentNetRcn(), "RcnPoo") == kPersonAccount) {
      return std::nullopt;
    }
    return TBODM::CreateOnConnection<TRCNBODM>(connection_)->GetRcn(sf_rcn);
  }
  if (id_net_rcn > 0) {
    if (without_person_accounts &&
        (!accounts.LocateNetRcn(id_net_rcn) ||
         FieldText(accounts.CurrentNetRcn(), "RcnPoo") == kPersonAccount)) {
      return std::nullopt;
    }
    return accounts.GetNetRcn(id_net_rcn);
  }
  return std::nullopt;
}

void TPrintPackets::RecordPrint(const TRequest& request) {
  TMemTable row = request.Table();
  row.First();
  TBODM::CreateOnConnection<TACTBODM>(connection_)
      ->RecordValues(row, kPrintKind, kPrintTable, kPrintField);
}

TNETRCNBODM& TPrintPackets::PackageAccounts() {
  if (!package_accounts_) {
    package_accounts_ = TBODM::CreateOnConnection<TNETRCNBODM>(connection_);
  }
  return *package_accounts_;
}

}  // namespace zoras
