#include "services/branch/order_entry.h"

#include <algorithm>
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
#include "orders/netnrc.h"
#include "orders/netpaket.h"
#include "orders/order_kinds.h"
#include "orders/text_keys.h"
#include "packet/multi_packet.h"
#include "packet/packet_reader.h"
#include "packet/packet_writer.h"
#include "packet/request.h"
#include "packet/row_packets.h"
#include "settings/codelists.h"
#include "settings/iniset.h"

namespace zoras {
namespace {

constexpr std::string_view kRequest = "AXMLDPREQUEST";
constexpr std::string_view kResponse = "AXMLMPDPRESPONSE";

// Every status an order can have: a deleted package takes all of its orders along.
constexpr std::string_view kAllOrderStatuses = "'0','V','Z','P','B','D','S','N','R','C'";
// The INI row that holds the exchange-rate lists of value orders.
constexpr int kIniRow = 1;

bool IsOneOf(std::string_view codes, std::string_view code) {
  return code.size() == 1 && codes.find(code) != std::string_view::npos;
}

int64_t PackageOf(const TNETNRCBODM& orders) {
  const TFieldView paket = orders.CurrentOrder().FieldByName("IdNetPaket");
  return paket.IsNull() ? 0 : paket.AsInteger();
}

// The exchange-rate list of a value order in package `id_net_paket`: INI's list for
// natural persons or for the others, by the package's client; "0" when INI names none.
// Throws EZoras "INTERNAL ERROR !" when the package or its client does not exist.
std::string ValueOrderRateList(TDM& connection, int64_t id_net_paket) {
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  if (!packages->FindPackage(id_net_paket))
    ThrowInternalError("NETPAKET " + std::to_string(id_net_paket) + " not found");
  const TFieldView client = packages->CurrentPackage().FieldByName("SfOsb");
  auto persons = TBODM::CreateOnConnection<TOSBBODM>(connection);
  if (client.IsNull() || !persons->LocateOsb(client.AsInteger())) {
    ThrowInternalError("OSB " + client.AsString() + " of NETPAKET " + std::to_string(id_net_paket) +
                       " not found");
  }
  const bool natural = FieldText(persons->CurrentOsb(), "SfSos") == "F";
  auto ini = TBODM::CreateOnConnection<TINIBODM>(connection);
  std::string list;
  if (ini->FindIni(kIniRow)) {
    const TFieldView f = ini->IniField(natural ? "SfVlnF" : "SfVlnP");
    if (!f.IsNull()) list = f.AsString();
  }
  return list.empty() ? "0" : list;
}

}  // namespace

void SaveTransactionWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequest request = LoadRequest(call.Str(kRequest));
  const int64_t id = request.Integer("IdNetNrc").value_or(0);
  const std::string kind = request.Text("TRANSAKCIJA");
  const std::string mode = request.Text("SF");
  call.SetResult(std::string("OK"));
  if (id <= 0) return;

  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(scope.Connection());
  if (!orders->FindOrder(id)) ThrowInternalError("NETNRC " + std::to_string(id) + " not found");
  const TMemTable& stored = orders->CurrentOrder();
  // Saving a whole package again leaves the orders saved before as they are; an account
  // opening, a cancellation or change entry and a revised order are saved every time.
  if (mode == "SAVE" && FieldText(stored, "Status") != "0" &&
      !IsOneOf("OQC", FieldText(stored, "Transakcija")) &&
      stored.FieldByName("IdNetNrcGen").IsNull()) {
    return;
  }
  const int64_t paket = PackageOf(*orders);

  std::vector<std::pair<std::string, std::string>> added = {{"Status", "V"}};
  if (mode == "SAVE" && (kind == "S" || kind == "N")) {
    added.emplace_back("SfVln", ValueOrderRateList(scope.Connection(), paket));
  }
  orders->SaveOrder(RequestWithFields(request, added));
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(scope.Connection());
  packages->UpdatePackageSummary(paket, false);

  // The address of an account opening is the address of the contract the package opens.
  if (mode == "SAVE" && orders->FindOrder(id) &&
      FieldText(orders->CurrentOrder(), "Transakcija") == "O") {
    const std::string address = FieldText(orders->CurrentOrder(), "TxtNsl");
    if (!address.empty()) {
      packages->SavePackage(
          RowPacket({{"IdNetPaket", std::to_string(paket)}, {"TxtNsl", address}}));
    }
  }
}

void DeleteTransactionWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const int64_t id = KeyOrZero(call.Str("AIdNetNrc"));
  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(scope.Connection());
  if (!orders->FindOrder(id)) return;
  if (call.Bool("OnlyByStat_0") && FieldText(orders->CurrentOrder(), "Status") != "0") return;
  const int64_t paket = PackageOf(*orders);
  orders->RemoveOrder(id);
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(scope.Connection());
  // An order left without its package has no summary to keep.
  if (packages->FindPackage(paket)) packages->UpdatePackageSummary(paket, false);
}

void StornoTransactionWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequest request = LoadRequest(call.Str(kRequest));
  const std::string kind = request.Text("SF") == "STORNOCHANGE" ? "S" : "C";
  const int64_t id = request.IntegerOr("IDNETNRC", 0);

  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(scope.Connection());
  if (!orders->FindOrder(id)) ThrowInternalError("NETNRC " + std::to_string(id) + " not found");
  const int64_t old_paket = PackageOf(*orders);
  // Without this check one order could be revised twice into two live orders.
  if (!orders->IsStornable(id)) throw EZoras(Msg(msg::ecWarningNiStornirljivo));

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(scope.Connection());
  const int64_t new_paket = packages->CopyPackage(old_paket);
  orders->ReviseOrder(id, new_paket, packages.get(), kind);
  packages->UpdatePackageSummary(new_paket, false);
  if (!packages->FindPackage(old_paket))
    ThrowInternalError("NETPAKET " + std::to_string(old_paket) + " not found");
  const std::string client = FieldText(packages->CurrentPackage(), "SfOsb");

  TNameValueList row;
  row.Add("IDNETPAKET", std::to_string(new_paket));
  row.Add("SFOSB", client);
  row.Add("OsbDataErr", "");
  call.Var(kResponse) =
      TMultiPacketWriter()
          .Add("RESPONSE", AppendTextRow({"IDNETPAKET", "SFOSB", "OsbDataErr"}, {}, row, "", ""))
          .Text();
}

void GetTransactionRealizationWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequest request = LoadRequest(call.Str(kRequest));
  const int64_t id = request.IntegerOr("IDNETNRC", 0);

  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(scope.Connection());
  const std::string order = orders->GetOrder(id);
  if (order.empty()) ThrowInternalError("NETNRC " + std::to_string(id) + " not found");
  TMultiPacketWriter response;
  response.Add("NETNRC", order);
  orders->FindOrder(id);
  if (IsTradedKind(FieldText(orders->CurrentOrder(), "Transakcija"))) {
    const TFieldView back_office = orders->CurrentOrder().FieldByName("IdNrc");
    auto trades = TBODM::CreateOnConnection<TPSLBODM>(scope.Connection());
    response.Add("PSL",
                 trades->ExecutionsPacket(back_office.IsNull() ? 0 : back_office.AsInteger()));
  }
  call.Var(kResponse) = response.Text();
  call.SetResult(std::string());
}

void ChangeOrderStatusWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const std::string& status = call.Str("AStatus");
  const bool send = status == "SEND";
  const bool save_address = status == "SAVEADDRESS";
  if (!send && !save_address && status != "SAVE" && status != "SAVE_PRIIZJ" &&
      status != "SAVE_PRINT_ORDER") {
    ThrowInternalError("unknown order status command '" + status + "'");
  }
  const TRequest request = LoadRequest(call.Str(kRequest));
  const int64_t paket = request.IntegerOr("IdNetPaket", 0);
  const std::string address = save_address ? request.Text("TxtNsl") : std::string();

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(scope.Connection());
  if (!packages->FindPackage(paket))
    ThrowInternalError("NETPAKET " + std::to_string(paket) + " not found");
  const std::string stored_status = FieldText(packages->CurrentPackage(), "Status");
  std::vector<std::pair<std::string, std::string>> added;
  if (send) {
    // A package may be sent whatever the number of its orders.
    added = {{"Status", "P"}};
  } else if (stored_status.empty() || stored_status == "0") {
    added = {{"Status", "V"}};
  }
  // A package past entry keeps the status fields the caller sent.
  packages->SavePackage(RequestWithFields(request, added));

  if (save_address) {
    auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(scope.Connection());
    if (orders->FindOrderOfKind(paket, "O") &&
        FieldText(orders->CurrentOrder(), "TxtNsl") != address) {
      orders->SaveOrder(RowPacket({{"IdNetNrc", FieldText(orders->CurrentOrder(), "IdNetNrc")},
                                   {"IdNetPaket", std::to_string(paket)},
                                   {"TxtNsl", address}}));
    }
  }
}

void DeleteOrderWork(TOperationScope& scope) {
  const int64_t paket = KeyOrZero(scope.Call().Str("AIdNetPaket"));
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(scope.Connection());
  packages->DeletePackage(paket);
  // Every order goes with its package, new and changed ones too: none is left behind
  // without the package it belongs to.
  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(scope.Connection());
  const std::string listing = orders->ListPackageOrders(paket, kAllOrderStatuses, "");
  if (listing.empty()) return;
  TMemTable rows = LoadPacket(listing);
  std::vector<int64_t> ids;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    ids.push_back(rows.FieldByName("IdNetNrc").AsInteger());
  }
  for (const int64_t id : ids) orders->RemoveOrder(id);
}

}  // namespace zoras
