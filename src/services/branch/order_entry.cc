/*
 * Branch operations on entered orders and packages, each a thin step over the order-entry
 * functions on the call's connection: requests arrive as the AXMLDPREQUEST packet or named
 * parameters, and replies go back as the call's result or as a multi-packet in AXMLMPDPRESPONSE.
 */
#include "services/branch/order_entry.h"

#include <string>
#include <string_view>

#include "base/errors.h"
#include "clients/packet_layout.h"
#include "orders/netnrc.h"
#include "orders/order_entry.h"
#include "orders/order_kinds.h"
#include "orders/text_keys.h"
#include "packet/multi_packet.h"
#include "packet/request.h"
#include "packet/text_packet.h"
#include "settings/codelists.h"

namespace zoras {
namespace {

constexpr std::string_view kRequest = "AXMLDPREQUEST";
constexpr std::string_view kResponse = "AXMLMPDPRESPONSE";

}  // namespace

void SaveTransactionWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequest request = LoadRequest(call.Str(kRequest));
  call.SetResult(std::string("OK"));
  SaveEnteredOrder(scope.Connection(), request);
}

void DeleteTransactionWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  // A key that is no number reads as 0 through KeyOrZero.
  RemoveEnteredOrder(scope.Connection(), KeyOrZero(call.Str("AIdNetNrc")),
                     call.Bool("OnlyByStat_0"));
}

void StornoTransactionWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequest request = LoadRequest(call.Str(kRequest));
  // Any SF other than STORNOCHANGE revises the order with change false.
  const bool change = request.Text("SF") == "STORNOCHANGE";
  const int64_t id = request.IntegerOr("IDNETNRC", 0);
  const TRevisedPackage revision = ReviseEnteredOrder(scope.Connection(), id, change);

  TNameValueList row;
  row.Add("IDNETPAKET", std::to_string(revision.package));
  row.Add("SFOSB", revision.client);
  // Always sent empty, so the client sees no client-data error.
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
  // A missing order is an internal error, not an empty response.
  if (order.empty()) ThrowInternalError("NETNRC " + std::to_string(id) + " not found");
  TMultiPacketWriter response;
  response.Add("NETNRC", order);
  // GetOrder returns only a packet; FindOrder positions CurrentOrder so the kind and back-office
  // key can be read.
  orders->FindOrder(id);
  if (IsTradedKind(FieldText(orders->CurrentOrder(), "Transakcija"))) {
    // A null IdNrc (order not yet in the back office) asks for executions of key 0.
    const TFieldView back_office = orders->CurrentOrder().FieldByName("IdNrc");
    auto trades = TBODM::CreateOnConnection<TPSLBODM>(scope.Connection());
    response.Add("PSL",
                 trades->ExecutionsPacket(back_office.IsNull() ? 0 : back_office.AsInteger()));
  }
  call.Var(kResponse) = response.Text();
  // The result stays empty; the data travel only in the response variable.
  call.SetResult(std::string());
}

void ChangeOrderStatusWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  // AStatus is parsed before the request packet is loaded.
  const TPackageCommand command = ParsePackageCommand(call.Str("AStatus"));
  ChangePackageStatus(scope.Connection(), command, LoadRequest(call.Str(kRequest)));
}

void DeleteOrderWork(TOperationScope& scope) {
  DeletePackageWithOrders(scope.Connection(), KeyOrZero(scope.Call().Str("AIdNetPaket")));
}

}  // namespace zoras
