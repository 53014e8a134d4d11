/*
 * Builds headquarters' screen for one order of a package. The request is checked for its required
 * fields, then the order IdNetNrc is found, then its package. The mode comes from the order's
 * status, the package's UsrPrj hold and the caller. Editing is refused while the package still
 * awaits the contract its account opening creates. The packets then follow the order's kind, the
 * requested Transakcija and the money account, with the order's own account keys taking precedence
 * over the package's.
 */
#include "services/hq/order_screen.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/messages.h"
#include "clients/osb.h"
#include "clients/packet_layout.h"
#include "clients/pog.h"
#include "clients/pos.h"
#include "clients/rcn.h"
#include "orders/acceptance.h"
#include "orders/netnrc.h"
#include "orders/netpaket.h"
#include "orders/netrcn.h"
#include "orders/package_mode.h"
#include "packet/multi_packet.h"
#include "packet/packet_reader.h"
#include "packet/request.h"
#include "packet/row_packets.h"
#include "settings/codelists.h"
#include "settings/iniset.h"

namespace zoras {

void HqGetTransactionWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TDM& connection = scope.Connection();
  const bool foreign_groups = TBODM::CreateOnConnection<TINISETBODM>(connection)->BntTTEnabled();
  const TMemTable request = LoadRequestPacket(call.Str("AXMLDPRequest"));
  // Called only for its check that each field exists; the values are not used here.
  for (std::string_view field : {"IdNetPaket", "Transakcija", "SfOsb", "KrtBnk", "SfRcn"}) {
    GetPacketParam(request, field);
  }
  const std::string id_text = GetPacketParam(request, "IdNetNrc");
  const std::string requested_kind = GetPacketParam(request, "Transakcija");
  if (id_text.empty()) ThrowInternalError("order screen request without IdNetNrc");
  // An absent integer becomes key 0, which then fails at FindOrder like any unknown key.
  const int64_t id = TRequest(request).Integer("IdNetNrc").value_or(0);

  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  if (!orders->FindOrder(id)) ThrowInternalError("NETNRC " + std::to_string(id) + " not found");
  const TMemTable& order = orders->CurrentOrder();
  const std::string kind = FieldText(order, "Transakcija");
  const std::string status = FieldText(order, "Status");
  const int64_t receiver = FieldKey(order, "SfOsb2");
  const int64_t receiving_contract = FieldKey(order, "IdPog2");
  int64_t sf_rcn = FieldKey(order, "SfRcn");
  int64_t id_net_rcn = FieldKey(order, "IdNetRcn");
  const int64_t paket = FieldKey(order, "IdNetPaket");
  if (!packages->FindPackage(paket))
    ThrowInternalError("NETPAKET " + std::to_string(paket) + " not found");
  const TMemTable& package = packages->CurrentPackage();
  const int64_t contract = FieldKey(package, "IdPog");
  const bool trades_abroad = FieldText(package, "PogTT") == "D";
  const std::string_view mode =
      ReviewEntryMode(status, FieldText(package, "UsrPrj"), connection.CallContext().Usr);
  // The package's keys replace the order's only when both order keys are 0. For example, order
  // SfRcn 0 and IdNetRcn 0 with package SfRcn 17 gives the RCN packet of account 17. One nonzero
  // order key keeps both of the order's values.
  if (sf_rcn == 0 && id_net_rcn == 0) {
    sf_rcn = FieldKey(package, "SfRcn");
    id_net_rcn = FieldKey(package, "IdNetRcn");
  }

  // The other orders go to the contract the account opening creates: none to edit before.
  if (mode == kEditMode && kind != "O" && contract == -1 && orders->FindOrderOfKind(paket, "O")) {
    // Browsing is not blocked, and the account-opening order itself ("O") stays editable so it can
    // create the contract.
    throw EZoras(Msg(msg::ecWarningOtvTrg));
  }

  TMultiPacketWriter response;
  response.Add("NETNRC", orders->GetOrder(id));
  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(connection);
  std::optional<std::string> group;
  std::string package_packet;
  // package_packet and group are filled only on the editing path, so the RESPONSE packet at the
  // end appears only for an account opening being edited.
  if (kind == "O") {
    if (mode == kBrowseMode) {
      response.Add("POG", contracts->GetPog(contract));
    } else {
      package_packet = packages->GetPackage(paket);
      response.Add("NETPAKET", package_packet);
      // Foreign groups need both the setting and a package with PogTT "D"; if either is off, the
      // call asks for the default with false.
      group = DefaultCreditRatingGroup(connection, foreign_groups && trades_abroad);
      response.Add("BNT", TBODM::CreateOnConnection<TBNTBODM>(connection)->BankListPacket(true));
    }
  }
  // Keyed on the request's Transakcija, not the stored order's kind, so the two can differ.
  if (requested_kind == "I") {
    response.Add(
        "POS", TBODM::CreateOnConnection<TPOSBODM>(connection)->GetPosWithHoldings(contract, "S"));
  }
  if (kind == "b") {
    if (receiver > 0) {
      response.Add("OSB", TBODM::CreateOnConnection<TOSBBODM>(connection)->GetOsb(receiver));
    }
    if (receiving_contract > 0) response.Add("POGOSB", contracts->GetPog(receiving_contract));
  }
  // IdNetRcn is tried before SfRcn, so a row with both shows only the NETRCN account.
  if (id_net_rcn > 0) {
    response.Add("RCN", TBODM::CreateOnConnection<TNETRCNBODM>(connection)->GetNetRcn(id_net_rcn));
  } else if (sf_rcn > 0) {
    response.Add("RCN", TBODM::CreateOnConnection<TRCNBODM>(connection)->GetRcn(sf_rcn));
  }
  if (group) {
    // The package packet is reparsed from the text sent above, so RESPONSE shows the same lookup
    // values as the NETPAKET packet.
    TMemTable shown = LoadPacket(package_packet);
    shown.First();
    response.Add("RESPONSE", RowPacket({{"SfBnt", *group},
                                        {"SfBntLkp", FieldText(shown, "SfBntLkp")},
                                        {"SfBntttLkp", FieldText(shown, "SfBntTTLkp")}}));
  }
  call.Var("AXMLMPDPResponse") = response.Text();
  call.SetResult(std::string(mode));
}

}  // namespace zoras
