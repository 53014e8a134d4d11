#include "services/hq/hq_print.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/errors.h"
#include "base/messages.h"
#include "clients/packet_layout.h"
#include "orders/netnrc.h"
#include "orders/netpaket.h"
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
  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  int64_t paket = 0;
  int64_t sf_rcn = 0;
  int64_t id_net_rcn = 0;
  int64_t security = 0;
  std::string order_packet;
  if (package_document) {
    paket = request.Integer("IdNetPaket").value_or(0);
  } else {
    const int64_t id = request.Integer("IDNETNRC").value_or(0);
    // A missing order names no package: the document cannot be printed.
    if (!orders->FindOrder(id)) ThrowInternalError("NETNRC " + std::to_string(id) + " not found");
    const TMemTable& order = orders->CurrentOrder();
    paket = FieldKey(order, "IdNetPaket");
    sf_rcn = FieldKey(order, "SfRcn");
    id_net_rcn = FieldKey(order, "IdNetRcn");
    if (document == TDocument::kOrder) security = FieldKey(order, "SfVP");
    if (document != TDocument::kTakeover) order_packet = orders->GetOrder(id);
  }

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  if (!packages->FindPackage(paket))
    ThrowInternalError("NETPAKET " + std::to_string(paket) + " not found");
  const TMemTable& package = packages->CurrentPackage();
  const int64_t client = FieldKey(package, "SfOsb");
  const int64_t contract = document == TDocument::kTakeover ? 0 : FieldKey(package, "IdPog");
  const std::string user = document == TDocument::kOrder ? FieldText(package, "Usr") : "";
  if (package_document) {
    sf_rcn = FieldKey(package, "SfRcn");
    id_net_rcn = FieldKey(package, "IdNetRcn");
  }

  TPrintPackets print(connection);
  TMultiPacketWriter response;
  if (package_document) response.Add("NETPAKET", packages->GetPackage(paket));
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
    order_packet = orders->ListPackageOrders(paket, kListedOrderStatuses, "");
  }
  if (!order_packet.empty()) response.Add("NETNRC", order_packet);
  if (document == TDocument::kOrderList) {
    const std::pair<const char*, std::string> rights[] = {
        {"NETPT", orders->ListNetPt(paket, "IDNETPT")},
        {"NETPTVP", orders->ListNetPtVp(paket, "IDNETPTVP")},
        {"NETPTUPR", orders->ListNetPtUpr(paket, "IDNETPTUPR")},
        {"NETPTUPRDNS", orders->ListNetPtUprDns(paket, "IDNETPTUPRDNS")},
    };
    for (const auto& [name, packet] : rights) {
      if (!packet.empty()) response.Add(name, packet);
    }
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
