#include "services/hq/hq_print.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/errors.h"
#include "base/messages.h"
#include "orders/netnrc.h"
#include "packet/multi_packet.h"
#include "packet/request.h"
#include "services/print_data.h"

namespace zoras {

namespace {

// The headquarters documents. An order document is keyed by the request's IDNETNRC, a
// package document by its IdNetPaket.
enum class TDocument { kOrder, kTakeover, kPledgeOrTransfer, kContract, kOrderList };

std::optional<TDocument> DocumentOf(std::string_view print) {
  if (print == "NAKUPPRODAJA") return TDocument::kOrder;
  if (print == "PREVZEM") return TDocument::kTakeover;
  if (print == "PRENOS" || print == "ZASTAVA") return TDocument::kPledgeOrTransfer;
  if (print == "POGODBA") return TDocument::kContract;
  if (print == "SEZNAMTRANSAKCIJ") return TDocument::kOrderList;
  return std::nullopt;
}

// The statuses of the orders a package's order list shows: all but new ("0") and
// cancelled ("C") ones.
constexpr std::string_view kListedOrderStatuses = "'V','Z','P','B','D','S','N','R'";

// The packets of one headquarters document, in the order the form reads them.
std::string HqPrintPackets(TDM& connection, TDocument document, const TRequest& request) {
  const bool package_document =
      document == TDocument::kContract || document == TDocument::kOrderList;
  TPrintPackets print(connection);
  int64_t paket = 0;
  int64_t sf_rcn = 0;
  int64_t id_net_rcn = 0;
  int64_t security = 0;
  std::string order_packet;
  if (package_document) {
    paket = request.Integer("IdNetPaket").value_or(0);
  } else {
    const int64_t id = request.Integer("IDNETNRC").value_or(0);
    const std::optional<TPrintedOrder> order = print.FindOrder(id);
    // A missing order names no package: the document cannot be printed.
    if (!order) ThrowInternalError("NETNRC " + std::to_string(id) + " not found");
    paket = order->id_net_paket;
    sf_rcn = order->sf_rcn;
    id_net_rcn = order->id_net_rcn;
    if (document == TDocument::kOrder) security = order->sf_vp;
    if (document != TDocument::kTakeover) order_packet = print.Order(id);
  }

  const TPrintedPackage package = print.RequirePackage(paket);
  const int64_t client = package.sf_osb;
  const int64_t contract = document == TDocument::kTakeover ? 0 : package.id_pog;
  const std::string user = document == TDocument::kOrder ? package.usr : "";
  if (package_document) {
    sf_rcn = package.sf_rcn;
    id_net_rcn = package.id_net_rcn;
  }

  TMultiPacketWriter response;
  if (package_document) response.Add("NETPAKET", print.Package(paket));
  if (client > 0) response.Add("OSB", print.Person(client));
  if (contract > 0) response.Add("POG", print.Contract(contract));
  // The order list shows the client's own accounts, not those of authorised persons.
  if (const std::optional<std::string> account =
          print.Account(paket, sf_rcn, id_net_rcn, document == TDocument::kOrderList)) {
    response.Add("RCN", *account);
  }
  if (security > 0) response.Add("SFVP", print.Security(security));
  if (!user.empty()) response.Add("USR", print.User(user));
  if (package_document) {
    if (contract > 0) response.Add("POO", print.ContractPersons(contract, true));
    if (paket > 0) response.Add("NETPOO", print.PackagePersons(paket));
  }
  if (document == TDocument::kOrderList) {
    auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
    order_packet = orders->ListPackageOrders(paket, kListedOrderStatuses, "");
    if (!order_packet.empty()) response.Add("NETNRC", order_packet);
    const std::pair<const char*, std::string> rights[] = {
        {"NETPT", orders->ListNetPt(paket, "IDNETPT")},
        {"NETPTVP", orders->ListNetPtVp(paket, "IDNETPTVP")},
        {"NETPTUPR", orders->ListNetPtUpr(paket, "IDNETPTUPR")},
        {"NETPTUPRDNS", orders->ListNetPtUprDns(paket, "IDNETPTUPRDNS")},
    };
    for (const auto& [name, packet] : rights) {
      if (!packet.empty()) response.Add(name, packet);
    }
  } else if (!order_packet.empty()) {
    response.Add("NETNRC", order_packet);
  }
  print.RecordPrint(request);
  return response.Text();
}

}  // namespace

void HqGetPrintdataWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequest request = LoadRequest(call.Str("AXMLDPREQUEST"));
  const std::optional<TDocument> document = DocumentOf(request.Text("PRINT"));
  // The client asks for other documents too and expects nothing back; nothing was
  // printed, so nothing is recorded.
  call.SetResult(document ? HqPrintPackets(scope.Connection(), *document, request) : std::string());
}

}  // namespace zoras
