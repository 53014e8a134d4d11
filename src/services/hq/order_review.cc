// Headquarters' review of sent packages. The processing hold is the package's UsrPrj: a
// column value, not a database lock, taken by GetOrderAccount with one conditional update
// so that two reviewers opening the same package never both edit it. The bulk
// confirmation decides each entered order as ChangeTransactionStatus does, inside the
// call's one transaction, so it confirms all of them or none.
#include "services/hq/order_review.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "clients/osb.h"
#include "clients/packet_layout.h"
#include "clients/pog.h"
#include "clients/rcn.h"
#include "db/database.h"
#include "orders/acceptance.h"
#include "orders/netnrc.h"
#include "orders/netpaket.h"
#include "orders/netrcn.h"
#include "orders/package_listing.h"
#include "orders/package_mode.h"
#include "orders/text_keys.h"
#include "orders/thirdright.h"
#include "packet/multi_packet.h"
#include "packet/packet_reader.h"
#include "packet/packet_writer.h"
#include "packet/request.h"
#include "packet/row_packets.h"
#include "packet/text_packet.h"
#include "services/hq/hq_parties.h"
#include "settings/codelists.h"

namespace zoras {
namespace {

// Sent packages are listed in the order they were sent.
constexpr std::string_view kListingOrder = "N.SPR";

constexpr std::string_view kClosed = "Z";
constexpr std::string_view kInProcessing = "O";
// A package that opens a contract: IdPog "-1" until its account opening is confirmed.
constexpr std::string_view kNewContract = "-1";
// The order statuses the review lists: every status past new ("0") and changed ("C").
constexpr std::string_view kListedOrderStatuses = "'V','Z','P','B','D','S','N','R'";
constexpr std::string_view kRefusalReasons = "RAZZAV";

// A one-row text packet of `fields` (each value escaped), in their order.
std::string TextRowPacket(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::vector<std::string> names;
  TNameValueList row;
  for (const auto& [name, value] : fields) {
    names.push_back(name);
    row.Add(name, value);
  }
  return AppendTextRow(names, {}, row, "", "");
}

// The package named by the request field `name`, found and current in `packages`; a
// missing, empty or non-numeric key names none. Throws EZoras "INTERNAL ERROR !" for
// none.
int64_t RequirePackage(TNETPaketBODM& packages, const TRequest& request, std::string_view name) {
  int64_t id = 0;
  if (!regional::TryParseInt(request.OptionalText(name).value_or(std::string()), &id) ||
      !packages.FindPackage(id)) {
    ThrowInternalError("NETPAKET '" + request.OptionalText(name).value_or(std::string()) + "' of " +
                       std::string(name) + " not found");
  }
  return id;
}

// ---- GetOrderAccount

class TOrderAccount {
 public:
  explicit TOrderAccount(TDM& connection)
      : connection_(connection),
        caller_(connection.CallContext().Usr),
        packages_(TBODM::CreateOnConnection<TNETPaketBODM>(connection)) {}

  // Opens the request's package; returns the mode, the packets in `response`.
  std::string Open(std::string_view request_packet, std::string* response);

 private:
  // Takes the package into the caller's hold when it is free; whether the caller holds it.
  bool TakeHold();
  // "Nzv Ime" of the package's authorised person when that is not the client; "" for
  // none.
  std::string AuthorisedPersonName(const TMemTable& package);
  std::string MoneyAccount(const TMemTable& package);

  TDM& connection_;
  const std::string caller_;
  std::unique_ptr<TNETPaketBODM> packages_;
  int64_t id_ = 0;
};

bool TOrderAccount::TakeHold() {
  std::string contract;
  std::string copied;
  {
    const TMemTable& row = packages_->CurrentPackage();
    contract = FieldText(row, "IdPog");
    copied = FieldText(row, "IdNetPaketGen");
  }
  std::vector<std::pair<std::string, std::string>> fields = {
      {"IdNetPaket", std::to_string(id_)},
      {"UsrPrj", caller_},
      {"Status", std::string(kInProcessing)}};
  // A later version of a package that opens a contract works with the contract the first
  // version opened.
  bool copy_missing = false;
  if (contract == kNewContract && KeyOrZero(copied) > 0) {
    if (packages_->FindPackage(KeyOrZero(copied))) {
      fields.emplace_back("IdPog", FieldText(packages_->CurrentPackage(), "IdPog"));
    } else {
      copy_missing = true;
    }
  }
  if (!packages_->HoldPackage(RowRequest(fields))) return false;
  // Only the holder would have taken the contract over: the call's transaction undoes
  // the hold.
  if (copy_missing) ThrowInternalError("held package has no contract copy to take over");
  return true;
}

std::string TOrderAccount::AuthorisedPersonName(const TMemTable& package) {
  const std::string person = FieldText(package, "SfOsbPoo");
  if (KeyOrZero(person) == 0 || person == FieldText(package, "SfOsb")) return {};
  auto persons = TBODM::CreateOnConnection<TOSBBODM>(connection_);
  if (!persons->LocateOsb(KeyOrZero(person)))
    ThrowInternalError("OSB " + std::string(person) + " not found");
  return FieldText(persons->CurrentOsb(), "Nzv") + " " + FieldText(persons->CurrentOsb(), "Ime");
}

std::string TOrderAccount::MoneyAccount(const TMemTable& package) {
  const int64_t package_account = KeyOrZero(FieldText(package, "IdNetRcn"));
  if (package_account > 0) {
    return TBODM::CreateOnConnection<TNETRCNBODM>(connection_)->GetNetRcn(package_account);
  }
  const int64_t account = KeyOrZero(FieldText(package, "SfRcn"));
  if (account != 0) return TBODM::CreateOnConnection<TRCNBODM>(connection_)->GetRcn(account);
  return {};
}

std::string TOrderAccount::Open(std::string_view request_packet, std::string* response) {
  const TRequest request = LoadRequest(request_packet);
  id_ = RequirePackage(*packages_, request, "IDNETPAKET");
  const bool closed = FieldText(packages_->CurrentPackage(), "Status") == kClosed;
  const bool editing = !closed && TakeHold();

  TMemTable package = LoadPacket(packages_->GetPackage(id_));
  package.First();
  const std::string authorised = AuthorisedPersonName(package);
  const int64_t contract = KeyOrZero(FieldText(package, "IdPog"));
  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(connection_);
  std::string activity = FieldText(package, "SfDjv");
  if (contract > 0 && contracts->LocatePog(contract)) {
    activity = FieldText(contracts->CurrentPog(), "SfDjv");
  }

  TMultiPacketWriter out;
  out.Add("OSB", TBODM::CreateOnConnection<TOSBBODM>(connection_)
                     ->GetOsb(KeyOrZero(FieldText(package, "SfOsb"))));
  out.Add("POG", contracts->GetPog(contract));
  if (std::string account = MoneyAccount(package); !account.empty()) {
    out.Add("RCN", account);
  }
  out.Add("RESPONSE", TextRowPacket({{"Krt", FieldText(package, "Krt")},
                                     {"PogDmcLKPOpis", FieldText(package, "PogDmcLKPOpis")},
                                     {"PogTTLKPOpis", FieldText(package, "PogTTLKPOpis")},
                                     {"SfBntLkp", FieldText(package, "SfBntLkp")},
                                     {"SfBntTTLkp", FieldText(package, "SfBntTTLkp")},
                                     // A closed package is read-only for everybody, not locked.
                                     {"Locked", editing || closed ? "FALSE" : "TRUE"},
                                     {"SfDjv", activity},
                                     {"SfOsbPoo", authorised}}));
  *response = out.Text();
  return std::string(editing ? kEditMode : kBrowseMode);
}

// ---- ChangeOrderStatus

}  // namespace

void HqGetOrdersWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequestedListing listing = ListRequestedPackages(
      scope.Connection(), LoadRequest(call.Str("AXMLDPRequest")), kListingOrder);
  TMultiPacketWriter out;
  out.Add("NETPAKET", listing.list.packet);
  out.Add("RESPONSE", TextRowPacket({{"DATEFROM", regional::FormatDate(listing.from)},
                                     {"DATETO", regional::FormatDate(listing.to)},
                                     {"PAGES", std::to_string(listing.list.pages)}}));
  call.Var("AXMLMPDPResponse") = out.Text();
  call.SetResult(std::string());
}

void HqGetOrderAccountWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TOrderAccount screen(scope.Connection());
  std::string response;
  const std::string mode = screen.Open(call.Str("AXMLDPRequest"), &response);
  call.Var("AXMLMPDPResponse") = std::move(response);
  call.SetResult(mode);
}

void HqGetOrderTransactionsWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TDM& connection = scope.Connection();
  const TRequest request = LoadRequest(call.Str("AXMLDPRequest"));
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  const int64_t id = RequirePackage(*packages, request, "IDNETPAKET");
  const TMemTable& package = packages->CurrentPackage();
  const bool editing = HqPackageMode(package, connection.CallContext().Usr) == kEditMode;
  const int64_t client = KeyOrZero(FieldText(package, "SfOsb"));
  const int64_t contract = KeyOrZero(FieldText(package, "IdPog"));

  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  TMultiPacketWriter out;
  out.Add("OSB", TBODM::CreateOnConnection<TOSBBODM>(connection)->GetOsb(client));
  out.Add("POG", TBODM::CreateOnConnection<TPOGBODM>(connection)->GetPog(contract));
  out.Add("NETNRC", orders->ListPackageOrders(id, kListedOrderStatuses, ""));
  out.Add("NETPT", orders->ListNetPt(id, "IDNETPT"));
  out.Add("RAZZAV",
          TBODM::CreateOnConnection<TSIFBODM>(connection)->CodeListPacket(kRefusalReasons));
  call.Var("AXMLMPDPResponse") = out.Text();
  call.SetResult(std::string(editing ? kEditMode : kBrowseMode));
}

void HqChangeOrderStatusWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TDM& connection = scope.Connection();
  const std::string requested = call.Str("AStatus");
  std::string_view status;
  if (requested == "SAVE") {
    status = kInProcessing;
  } else if (requested == "FINISH") {
    status = kClosed;
  } else {
    ThrowInternalError("unknown package review command '" + requested + "'");
  }
  const TRequest request = LoadRequest(call.Str("AXMLDPREQUEST"));
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  const int64_t id = RequirePackage(*packages, request, "IdNetPaket");
  ConfirmEnteredOrders(connection, id);
  packages->SavePackage(RequestWith(request, {{"Status", std::string(status)}}));
}

void HqGetOrderRevisionWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TDM& connection = scope.Connection();
  int64_t id = 0;
  if (!regional::TryParseInt(call.Str("AIdNetPaket"), &id))
    ThrowInternalError("AIdNetPaket '" + call.Str("AIdNetPaket") + "' is no key");
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  if (!packages->FindPackage(id))
    ThrowInternalError("NETPAKET " + std::to_string(id) + " not found");
  const std::string mode(PackageMode(FieldText(packages->CurrentPackage(), "Status"),
                                     FieldText(packages->CurrentPackage(), "UsrPrj"),
                                     connection.CallContext().Usr));
  call.Var("AXMLMPDPRESPONSE") =
      TMultiPacketWriter().Add("REVISION", PackageRevision(connection, id)).Text();
  call.SetResult(mode);
}

void HqUnlockOrderWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const std::string key = call.Str("AIdNetPaket");
  int64_t id = 0;
  if (!regional::TryParseInt(key, &id)) throw EZoras(Msg(msg::ecInvalidInteger, {key}));
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(scope.Connection());
  if (!packages->FindPackage(id))
    ThrowInternalError("NETPAKET " + std::to_string(id) + " not found");
  packages->SavePackage(RowRequest({{"IdNetPaket", std::to_string(id)}, {"UsrPrj", ""}}));
}

}  // namespace zoras
