/*
 * Serves headquarters' package-party screens: each operation reads its request packet, requires
 * the package it names to exist, and builds a multi-packet response from business modules opened
 * on the frame's connection. The package row and the session's user give the screen's mode.
 * GetOrderPoo and GetOsbSif return that mode as their result, and GetOsbSif also uses it to decide
 * whether to send code lists. A contract or client key missing from the request falls back to the
 * package's own. GetThirdRight reaches its package through the third-right entry instead.
 */
#include "services/hq/hq_parties.h"

#include <cstdint>
#include <optional>
#include <string>

#include "base/errors.h"
#include "base/messages.h"
#include "clients/bank_register.h"
#include "clients/osb.h"
#include "clients/packet_layout.h"
#include "clients/pog.h"
#include "orders/netpaket.h"
#include "orders/netpoo.h"
#include "orders/package_mode.h"
#include "orders/text_keys.h"
#include "orders/thirdright.h"
#include "packet/multi_packet.h"
#include "packet/packet_writer.h"
#include "packet/request.h"
#include "services/register_log.h"
#include "settings/codelists.h"

namespace zoras {
namespace {

// The parameter names of the first three operations; GetThirdRight's differ in case, so they are
// written out there.
constexpr std::string_view kRequest = "AXMLDPREQUEST";
constexpr std::string_view kResponse = "AXMLMPDPRESPONSE";
// A closed package: reviewed for good, shown read-only to everybody.
// The authorisation a person added at headquarters gets: full.
constexpr std::string_view kFullAuthorisation = "P";

// The package `id`, found on `packages`; "INTERNAL ERROR !" when there is none.
const TMemTable& RequirePackage(TNETPaketBODM& packages, int64_t id) {
  // FindPackage makes the row current; the returned reference is that current row of `packages`,
  // so the caller keeps the module alive while it reads the row.
  if (!packages.FindPackage(id))
    ThrowInternalError("NETPAKET " + std::to_string(id) + " not found");
  return packages.CurrentPackage();
}

// A key the screens send as text; "0" when empty.
std::string KeyText(std::string text) { return text.empty() ? "0" : text; }

}  // namespace

std::string_view HqPackageMode(const TMemTable& package, std::string_view caller) {
  return ReviewPackageMode(FieldText(package, "Status"), FieldText(package, "UsrPrj"), caller);
}

void HqGetOrderPooWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TDM& connection = scope.Connection();
  const TRequest request = LoadRequest(call.Str(kRequest));
  // An empty IdPog becomes "0", so an empty key and "0" both take the package's contract below.
  std::string id_pog = KeyText(request.Text("IdPog"));
  const std::string id_net_paket = KeyText(request.Text("IdNetPaket"));
  std::string sf_osb = request.Text("SfOsb");
  const std::string krt_bnk = request.Text("KrtBnk");

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  const TMemTable& package = RequirePackage(*packages, KeyOrZero(id_net_paket));
  // The mode follows the session's user, not any name in the request.
  const std::string_view mode = HqPackageMode(package, connection.CallContext().Usr);
  // The screen may open without the contract or client: the package's are meant.
  if (id_pog == "0" && !FieldText(package, "IdPog").empty()) id_pog = FieldText(package, "IdPog");
  // SfOsb has no KeyText: both an empty key and "0" are replaced. For a package without a client,
  // an empty key stays empty and no OSB packet is sent.
  if ((sf_osb.empty() || sf_osb == "0") && !FieldText(package, "SfOsb").empty()) {
    sf_osb = FieldText(package, "SfOsb");
  }

  auto persons = TBODM::CreateOnConnection<TOSBBODM>(connection);
  auto poo = TBODM::CreateOnConnection<TNETPOOBODM>(connection);
  // Only a person who is a client already may be added here; the register refreshes the
  // person's details first.
  if (!krt_bnk.empty() && persons->LocateOsbByKrtBnk(krt_bnk)) {
    // ImportClient returns the key the refreshed person is stored under; locating it again
    // confirms the row exists before it is added to the package.
    const int64_t refreshed = OpenBankRegister(connection)->ImportClient(krt_bnk);
    if (!persons->LocateOsb(refreshed)) throw EZoras(Msg(msg::ecInternalErrorPrepisDadaru));
    poo->AddNetPoo(id_net_paket, std::to_string(refreshed), kFullAuthorisation);
  }

  TMultiPacketWriter response;
  // Built after the add, so a person just added already shows in NETPOO; POO uses the contract
  // after the fallback.
  response.Add("NETPOO", poo->GetPooList(id_net_paket, "", "", false));
  response.Add("POO", poo->GetPooList("", id_pog, "", false));
  if (!sf_osb.empty()) response.Add("OSB", persons->GetOsb(KeyOrZero(sf_osb)));
  response.Add("POG", TBODM::CreateOnConnection<TPOGBODM>(connection)->GetPog(KeyOrZero(id_pog)));
  call.Var(kResponse) = response.Text();
  // The packets go back through the var parameter, the mode as the result.
  call.SetResult(std::string(mode));
}

void HqGetOsbSifWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TDM& connection = scope.Connection();
  const TRequest request = LoadRequest(call.Str(kRequest));
  // An empty optional when SfOsb has no value; the package's client is then used if it has one.
  std::optional<int64_t> sf_osb = request.Integer("SfOsb");
  // A package key that is no number names no package.
  const int64_t id_net_paket = request.IntegerOr("IdNetPaket", 0);

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  const TMemTable& package = RequirePackage(*packages, id_net_paket);
  const std::string_view mode = HqPackageMode(package, connection.CallContext().Usr);
  if (!sf_osb && !FieldText(package, "SfOsb").empty()) {
    sf_osb = KeyOrZero(FieldText(package, "SfOsb"));
  }

  TMultiPacketWriter response;
  if (sf_osb) {
    response.Add("OSB", TBODM::CreateOnConnection<TOSBBODM>(connection)->GetOsb(*sf_osb));
  }
  // Code lists go only to a caller who may edit; in BROWSE the screen gets just the client.
  if (mode == kEditMode) {
    auto codes = TBODM::CreateOnConnection<TSIFBODM>(connection);
    response.Add("SIFSOS", codes->CodeListPacket("SOS"));
    response.Add("SIFKDL", codes->CodeListPacket("KDL"));
    response.Add("SIFBON", codes->CodeListPacket("BON"));
  }
  call.Var(kResponse) = response.Text();
  call.SetResult(std::string(mode));
}

void HqSaveOsbSifWork(TOperationScope& scope) {
  TDM& connection = scope.Connection();
  const std::string& packet = scope.Call().Str(kRequest);
  const TRequest request = LoadRequest(packet);
  const std::string sf_osb = request.Text("SfOsb");
  // Read only so that a request lacking any code field fails with "Field '%s' not found" before
  // anything is saved.
  for (std::string_view field : {"SfSos", "SfBon", "SfKdl"}) request.Text(field);
  const int64_t id_net_paket = request.IntegerOr("IdNetPaket", 0);

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  // The package must exist even when the request names the client, so a missing package stops the
  // save.
  const TMemTable& package = RequirePackage(*packages, id_net_paket);
  auto persons = TBODM::CreateOnConnection<TOSBBODM>(connection);
  if (!sf_osb.empty()) {
    persons->SaveOsbFromPacket(packet);
    return;
  }
  // Without a client the codes are the package's client's.
  TMemTable row = request.Table();
  row.First();
  if (row.IsEmpty()) ThrowInternalError("parties request packet without a row");
  // Only the first row gets the package's client; the rebuilt packet then goes through the same
  // save.
  row.FieldByName("SfOsb").SetString(FieldText(package, "SfOsb"));
  persons->SaveOsbFromPacket(DataSetToPacket(row, -1));
}

void HqGetThirdRightWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TDM& connection = scope.Connection();
  const TRequest request = LoadRequest(call.Str("AXMLDPRequest"));
  // The screen sends the package and client too; the entry names its own package.
  for (std::string_view field : {"IdNetPaket", "SfOsb"}) GetPacketParam(request.Table(), field);
  const std::string entry_text = GetPacketParam(request.Table(), "IdNetPT");
  const std::string command = GetPacketParam(request.Table(), "SF");
  // An empty key names no entry.
  if (entry_text.empty()) ThrowInternalError("third-right request without IdNetPT");
  const int64_t entry = request.Integer("IdNetPT").value_or(0);

  auto rights = TBODM::CreateOnConnection<TTHIRDRIGHT>(connection);
  if (!rights->LocateNetPt(entry))
    ThrowInternalError("NETPT " + std::to_string(entry) + " not found");
  // The package comes from the entry row; the request's IdNetPaket is not used.
  const std::string paket = FieldText(rights->CurrentNetPt(), "IDNETPAKET");
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  if (paket.empty()) ThrowInternalError("NETPT " + std::to_string(entry) + " has no IDNETPAKET");
  RequirePackage(*packages, KeyOrZero(paket));

  TMultiPacketWriter response;
  // Any other SF, an empty one included, gets the full entry with its lookups.
  if (command == "VP") {
    response.Add("Depo", rights->GetDepoContracts());
    response.Add("PTVP_list", rights->GetNetPtVpList(0, entry));
    response.Add("PT", rights->GetNetPt(entry, false));
  } else if (command == "UPR") {
    response.Add("UPR_list", rights->GetNetPtUprList(0, entry, false));
  } else if (command == "UPR_DNS") {
    response.Add("UPRDNS_list", rights->GetNetPtUprList(0, entry, true));
  } else {
    response.Add("NETPT", rights->GetNetPt(entry, true));
  }
  call.Var("AXMLMPDPResponse") = response.Text();
}

}  // namespace zoras
