/*
 * Answers what became of one decided order or third-right entry, named by the request's IDNETNRC
 * or IDNETPT. Each branch finds the row, then the package it belongs to. The screen mode comes
 * from the row's status, the package's UsrPrj hold and the caller. The packets go to
 * AXMLMPDPRESPONSE and the mode to the call's result.
 */
#include "services/hq/order_realization.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/messages.h"
#include "clients/packet_layout.h"
#include "orders/netnrc.h"
#include "orders/netpaket.h"
#include "orders/order_kinds.h"
#include "orders/package_mode.h"
#include "orders/thirdright.h"
#include "packet/multi_packet.h"
#include "packet/request.h"
#include "settings/codelists.h"

namespace zoras {

void HqGetTransactionRealizationWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequest request = LoadRequest(call.Str("AXMLDPREQUEST"));
  // Both ids are read up front; when a request carries both, the order wins and IDNETPT is
  // ignored.
  const std::optional<int64_t> order = request.Integer("IDNETNRC");
  const std::optional<int64_t> entry = request.Integer("IDNETPT");
  const std::string& caller = scope.Connection().CallContext().Usr;
  TDM& connection = scope.Connection();
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  TMultiPacketWriter response;
  std::string_view mode;

  if (order) {
    auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
    if (!orders->FindOrder(*order))
      ThrowInternalError("NETNRC " + std::to_string(*order) + " not found");
    const std::string status = FieldText(orders->CurrentOrder(), "Status");
    const std::string kind = FieldText(orders->CurrentOrder(), "Transakcija");
    const TFieldView back_office = orders->CurrentOrder().FieldByName("IdNrc");
    // A null IdNrc falls back to key 0, which is only used when the order's kind is traded.
    const int64_t trades_of = back_office.IsNull() ? 0 : back_office.AsInteger();
    const TFieldView paket = orders->CurrentOrder().FieldByName("IdNetPaket");
    // A null package key is reported as missing rather than read, so FindPackage never sees it.
    if (paket.IsNull() || !packages->FindPackage(paket.AsInteger())) {
      ThrowInternalError("NETPAKET '" + paket.AsString() + "' of NETNRC " + std::to_string(*order) +
                         " not found");
    }
    // The hold is read from the order's package, so only that package's current holder can get
    // EDIT, and only while the order is entered.
    mode = ReviewEntryMode(status, FieldText(packages->CurrentPackage(), "UsrPrj"), caller);
    response.Add("NETNRC", orders->GetOrder(*order));
    if (IsTradedKind(kind)) {
      response.Add("PSL",
                   TBODM::CreateOnConnection<TPSLBODM>(connection)->ExecutionsPacket(trades_of));
    }
  } else if (entry) {
    auto rights = TBODM::CreateOnConnection<TTHIRDRIGHT>(connection);
    if (!rights->LocateNetPt(*entry))
      ThrowInternalError("NETPT " + std::to_string(*entry) + " not found");
    const std::string status = FieldText(rights->CurrentNetPt(), "STATUS");
    const TFieldView paket = rights->CurrentNetPt().FieldByName("IDNETPAKET");
    if (paket.IsNull() || !packages->FindPackage(paket.AsInteger())) {
      ThrowInternalError("NETPAKET '" + paket.AsString() + "' of NETPT " + std::to_string(*entry) +
                         " not found");
    }
    mode = ReviewEntryMode(status, FieldText(packages->CurrentPackage(), "UsrPrj"), caller);
    response.Add("NETPT", rights->GetNetPt(*entry, true));
  } else {
    // With neither id, the response and the result are both empty strings, not an error.
    call.Var("AXMLMPDPRESPONSE") = std::string();
    call.SetResult(std::string());
    return;
  }
  call.Var("AXMLMPDPRESPONSE") = response.Text();
  call.SetResult(std::string(mode));
}

}  // namespace zoras
