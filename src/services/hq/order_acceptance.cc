#include "services/hq/order_acceptance.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "clients/katosb.h"
#include "clients/osb.h"
#include "clients/packet_layout.h"
#include "clients/pog.h"
#include "clients/pogbon.h"
#include "clients/pos.h"
#include "clients/rcn.h"
#include "orders/netnrc.h"
#include "orders/netpaket.h"
#include "orders/netpoo.h"
#include "orders/netrcn.h"
#include "orders/thirdright.h"
#include "packet/multi_packet.h"
#include "packet/packet_reader.h"
#include "packet/packet_writer.h"
#include "packet/request.h"
#include "packet/text_packet.h"
#include "services/print_data.h"
#include "services/row_packets.h"
#include "settings/codelists.h"
#include "settings/iniset.h"

namespace zoras {
namespace {

using TFields = TTextFields;

constexpr std::string_view kAccept = "ACCEPT";
constexpr std::string_view kEdit = "EDIT";
constexpr std::string_view kBrowse = "BROWSE";
constexpr std::string_view kRefuse = "REFUSE";

// An order that headquarters may still decide: new or entered. Every other status means
// it was confirmed, refused, or carried on by the back office already.
constexpr std::string_view kOpenOrderStatuses = "0V";
// A third-right entry is decided for good once carried into the register or refused; a
// bulk confirmation ("P") still waits for the register.
constexpr std::string_view kDecidedEntryStatuses = "RZ";
// Confirmed orders of these kinds go on to the back office to be executed ("P"); the
// confirmation itself carries out the other kinds ("R").
constexpr std::string_view kExecutedByBackOffice = "NPSsXQC";
// The kinds whose package accounts and persons move to the contract before the order is
// saved, so that an order naming only a package account gets that account's SfRcn.
constexpr std::string_view kTransferFirst = "NPTSsX";
// The kinds that open the package's contract when it has none yet (an account opening
// always does).
constexpr std::string_view kOpenContractWhenMissing = "SsI";
// The kinds the back office trades, whose realization lists the trades.
constexpr std::string_view kTradedKinds = "NPSsX";
// The INI row that holds an account opening's default credit-rating groups.
constexpr int kIniRow = 1;

bool IsOneOf(std::string_view codes, std::string_view code) {
  return code.size() == 1 && codes.find(code) != std::string_view::npos;
}

// A code list value read as a number, 0 when it is not one.
int64_t NumberOrZero(std::string_view text) {
  int64_t n = 0;
  return regional::TryParseInt(text, &n) ? n : 0;
}

std::optional<int64_t> OptionalId(const TRequest& request, std::string_view name) {
  return request.Has(name) ? request.Integer(name) : std::nullopt;
}

// What the decision reads of the order before anything changes it.
struct TOrderFacts {
  int64_t package = 0;
  std::string kind;
  std::string address;          // TxtNsl
  std::string note;             // Opomba
  std::string internal_number;  // StNrcInt
  int64_t security = 0;
};

// What the decision reads of the package.
struct TPackageFacts {
  std::string client;  // SfOsb
  std::string number;  // Krt
  std::string activity;
  int64_t contract = 0;  // IdPog: -1 while the package opens a contract
  std::string domestic;  // PogDMC
  std::string foreign;   // PogTT
  std::string unit;
  std::string user;
  std::string client_type;     // SfPri
  std::string client_profile;  // SfPro
};

TPackageFacts ReadPackage(TNETPaketBODM& packages, int64_t id) {
  if (!packages.FindPackage(id)) throw EZoras(Msg(msg::ecInternalError));
  const TMemTable& row = packages.CurrentPackage();
  TPackageFacts facts;
  facts.client = FieldText(row, "SfOsb");
  facts.number = FieldText(row, "Krt");
  facts.activity = FieldText(row, "SfDjv");
  facts.contract = row.FieldByName("IdPog").IsNull() ? 0 : row.FieldByName("IdPog").AsInteger();
  facts.domestic = FieldText(row, "PogDMC");
  facts.foreign = FieldText(row, "PogTT");
  facts.unit = FieldText(row, "SfOrg");
  facts.user = FieldText(row, "Usr");
  facts.client_type = FieldText(row, "SfPri");
  facts.client_profile = FieldText(row, "SfPro");
  return facts;
}

void RefuseOrder(TDM& connection, TNETNRCBODM& orders, const TOrderFacts& order,
                 const TRequest& request) {
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  if (order.kind == "O") {
    // Without the account opening the package's other orders have no contract to go to.
    packages->RefusePackageOrders(order.package, request.Text("OpombaC"));
  } else {
    orders.SaveOrder(RequestWithFields(request, {{"Status", "Z"}}));
  }
  packages->UpdatePackageSummary(order.package, false);
}

void TransferPackageParties(TDM& connection, int64_t package) {
  const std::string id = std::to_string(package);
  TBODM::CreateOnConnection<TNETRCNBODM>(connection)->TransferPaketRcns(id);
  TBODM::CreateOnConnection<TNETPOOBODM>(connection)->TransferPaketPoo(id);
}

void AcceptOrder(TDM& connection, TNETNRCBODM& orders, const TOrderFacts& order,
                 const TRequest& request) {
  const bool opening = order.kind == "O";
  const std::string kdd = request.Has("PogKrtKDD") ? request.Text("PogKrtKDD") : "";
  const std::string group = request.Has("SfBnt") ? request.Text("SfBnt") : "";
  // A new contract trades abroad in the same credit-rating group as at home.
  const std::string foreign_group = opening ? group : "";
  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(connection);
  if (opening) {
    if (kdd.empty()) throw EZoras(Msg(msg::ecWarningKDDStev));
    if (group.empty()) throw EZoras(Msg(msg::ecWarningBNTMissing));
    if (contracts->LocatePogByKrtKDD(kdd)) throw EZoras(Msg(msg::ecWarningTrgRacExists));
  }

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  const TPackageFacts package = ReadPackage(*packages, order.package);
  std::string bank_key;
  {
    auto persons = TBODM::CreateOnConnection<TOSBBODM>(connection);
    if (persons->LocateOsb(NumberOrZero(package.client))) {
      bank_key = FieldText(persons->CurrentOsb(), "KrtBnk");
    }
  }

  int64_t contract = package.contract;
  if (opening || (IsOneOf(kOpenContractWhenMissing, order.kind) && package.contract == -1)) {
    contract = contracts->CreatePog(RowPacket({{"KrtKDD", kdd},
                                               {"SfDjv", package.activity},
                                               {"PogDMC", package.domestic},
                                               {"PogTT", package.foreign},
                                               {"SfOsb", package.client},
                                               {"TxtNsl", EncodeLineBreaks(order.address)},
                                               {"Krt", package.number},
                                               {"SfBnt", group},
                                               {"SfBntTT", foreign_group},
                                               {"Opomba", order.note},
                                               {"KrtBis", bank_key},
                                               {"SfOrg", package.unit},
                                               {"Usr", package.user}}));
    if (contract != 0) {
      packages->SavePackage(RowPacket(
          {{"IdNetPaket", std::to_string(order.package)}, {"IdPog", std::to_string(contract)}}));
    }
  }

  const std::string saved = RequestWithFields(
      request, {{"Status", IsOneOf(kExecutedByBackOffice, order.kind) ? "P" : "R"},
                {"Dan", regional::FormatDate(Now())},
                {"SfBnt", group}});
  const bool transfer_first = IsOneOf(kTransferFirst, order.kind);
  if (transfer_first) TransferPackageParties(connection, order.package);
  orders.SaveOrder(saved);

  if (opening && contract > 0) {
    auto members = TBODM::CreateOnConnection<TPOGBONBODM>(connection);
    if (package.domestic == "D") members->AddPogBon(contract, "D", NumberOrZero(group));
    if (package.foreign == "D") members->AddPogBon(contract, "T", NumberOrZero(foreign_group));
    TBODM::CreateOnConnection<TKatOsbBODM>(connection)
        ->AddKatOsb(RowPacket({{"SfOsb", package.client},
                               {"SfPri", package.client_type},
                               {"SfPro", package.client_profile},
                               {"IdPog", std::to_string(contract)}}));
  }
  if (order.kind == "I") {
    if (contract == 0) throw EZoras(Msg(msg::ecWarningPogNotCreated));
    auto positions = TBODM::CreateOnConnection<TPOSBODM>(connection);
    if (!positions->LocatePosBySecurity(contract, "S", order.security)) {
      positions->CreatePos(RowPacket({{"IdPog", std::to_string(contract)},
                                      {"SfPos", "S"},
                                      {"SfVP", std::to_string(order.security)},
                                      {"Krt", order.internal_number}}));
    }
  }
  if (!transfer_first) TransferPackageParties(connection, order.package);
}

void DecideOrder(TDM& connection, std::string_view status, int64_t id, const TRequest& request) {
  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  // The lock makes a second caller deciding the same order wait here, then find it
  // decided: one contract and one transfer, whoever is first.
  if (!orders->FindOrder(id, TFilter::TLock::kForUpdate)) throw EZoras(Msg(msg::ecInternalError));
  if (status != kAccept && status != kRefuse) throw EZoras(Msg(msg::ecInternalError));
  const TMemTable& row = orders->CurrentOrder();
  const std::string current = FieldText(row, "Status");
  if (!IsOneOf(kOpenOrderStatuses, current)) {
    throw EZoras(Msg(msg::ecWarningNrcZeObdelano, {std::to_string(id), current}));
  }
  TOrderFacts order;
  order.package =
      row.FieldByName("IdNetPaket").IsNull() ? 0 : row.FieldByName("IdNetPaket").AsInteger();
  order.kind = FieldText(row, "Transakcija");
  order.address = FieldText(row, "TxtNsl");
  order.note = FieldText(row, "Opomba");
  order.internal_number = FieldText(row, "StNrcInt");
  order.security = row.FieldByName("SfVP").IsNull() ? 0 : row.FieldByName("SfVP").AsInteger();

  if (status == kRefuse) {
    RefuseOrder(connection, *orders, order, request);
  } else {
    AcceptOrder(connection, *orders, order, request);
  }
}

void DecideThirdRight(TDM& connection, std::string_view status, int64_t id,
                      std::optional<int64_t> package, const TRequest& request) {
  auto rights = TBODM::CreateOnConnection<TTHIRDRIGHT>(connection);
  if (!rights->LocateNetPt(id, TFilter::TLock::kForUpdate)) {
    throw EZoras(Msg(msg::ecInternalError));
  }
  if (status != kAccept && status != kRefuse) throw EZoras(Msg(msg::ecInternalError));
  const std::string current = FieldText(rights->CurrentNetPt(), "STATUS");
  if (IsOneOf(kDecidedEntryStatuses, current)) {
    throw EZoras(Msg(msg::ecWarningPtZeObdelan, {std::to_string(id), current}));
  }
  // The package is checked before the entry changes: a wrong package leaves it as it was.
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  if (!package || !packages->FindPackage(*package)) throw EZoras(Msg(msg::ecInternalError));

  if (status == kRefuse) {
    rights->SetNetPtStatus(RequestWithFields(request, {{"Status", "Z"}}));
    packages->UpdatePackageSummary(*package, true);
  } else {
    rights->SetNetPtStatus(RequestWithFields(request, {{"Status", "R"}}));
    rights->TransferNetPt(id);
  }
}

// "EDIT" when an order or entry in `status` may still be decided by `caller`: it is
// entered and the caller holds its package.
std::string_view ReviewMode(std::string_view status, const TMemTable& package,
                            const std::string& caller) {
  return status == "V" && FieldText(package, "UsrPrj") == caller ? kEdit : kBrowse;
}

}  // namespace

void DecideTransaction(TDM& connection, std::string_view status, std::string_view request_packet) {
  const TRequest request = LoadRequest(request_packet);
  const std::optional<int64_t> package = OptionalId(request, "IdNetPaket");
  const std::optional<int64_t> order = OptionalId(request, "IdNetNrc");
  const std::optional<int64_t> entry = OptionalId(request, "IdNetPT");
  if (order) {
    DecideOrder(connection, status, *order, request);
  } else if (entry) {
    DecideThirdRight(connection, status, *entry, package, request);
  }
}

void ChangeTransactionStatusWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  DecideTransaction(scope.Connection(), call.Str("AStatus"), call.Str("AXMLDPREQUEST"));
}

namespace {

int64_t IdOf(const TMemTable& row, std::string_view field) {
  const TFieldView f = row.FieldByName(field);
  return f.IsNull() ? 0 : f.AsInteger();
}

// The default credit-rating group of a new contract: INI's group for foreign markets
// when those groups are in use and the contract trades abroad, its domestic one
// otherwise; nothing without the INI row.
std::optional<std::string> DefaultGroup(TDM& connection, bool foreign) {
  auto ini = TBODM::CreateOnConnection<TINIBODM>(connection);
  if (!ini->FindIni(kIniRow)) return std::nullopt;
  const TFieldView group = ini->IniField(foreign ? "SfBntTT" : "SfBnt");
  return group.IsNull() ? std::string() : group.AsString();
}

}  // namespace

void HqGetTransactionWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TDM& connection = scope.Connection();
  const bool foreign_groups = TBODM::CreateOnConnection<TINISETBODM>(connection)->BntTTEnabled();
  const TMemTable request = LoadRequestPacket(call.Str("AXMLDPRequest"));
  for (std::string_view field : {"IdNetPaket", "Transakcija", "SfOsb", "KrtBnk", "SfRcn"}) {
    GetPacketParam(request, field);
  }
  const std::string id_text = GetPacketParam(request, "IdNetNrc");
  const std::string requested_kind = GetPacketParam(request, "Transakcija");
  if (id_text.empty()) throw EZoras(Msg(msg::ecInternalError));
  const int64_t id = TRequest(request).Integer("IdNetNrc").value_or(0);

  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  if (!orders->FindOrder(id)) throw EZoras(Msg(msg::ecInternalError));
  const TMemTable& order = orders->CurrentOrder();
  const std::string kind = FieldText(order, "Transakcija");
  const std::string status = FieldText(order, "Status");
  const int64_t receiver = IdOf(order, "SfOsb2");
  const int64_t receiving_contract = IdOf(order, "IdPog2");
  int64_t sf_rcn = IdOf(order, "SfRcn");
  int64_t id_net_rcn = IdOf(order, "IdNetRcn");
  const int64_t paket = IdOf(order, "IdNetPaket");
  if (!packages->FindPackage(paket)) throw EZoras(Msg(msg::ecInternalError));
  const TMemTable& package = packages->CurrentPackage();
  const int64_t contract = IdOf(package, "IdPog");
  const bool trades_abroad = FieldText(package, "PogTT") == "D";
  const std::string_view mode = ReviewMode(status, package, connection.CallContext().Usr);
  if (sf_rcn == 0 && id_net_rcn == 0) {
    sf_rcn = IdOf(package, "SfRcn");
    id_net_rcn = IdOf(package, "IdNetRcn");
  }

  // The other orders go to the contract the account opening creates: none to edit before.
  if (mode == kEdit && kind != "O" && contract == -1 && orders->FindOrderOfKind(paket, "O")) {
    throw EZoras(Msg(msg::ecWarningOtvTrg));
  }

  TMultiPacketWriter response;
  response.Add("NETNRC", orders->GetOrder(id));
  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(connection);
  std::optional<std::string> group;
  std::string package_packet;
  if (kind == "O") {
    if (mode == kBrowse) {
      response.Add("POG", contracts->GetPog(contract));
    } else {
      package_packet = packages->GetPackage(paket);
      response.Add("NETPAKET", package_packet);
      group = DefaultGroup(connection, foreign_groups && trades_abroad);
      response.Add("BNT", TBODM::CreateOnConnection<TBNTBODM>(connection)->BankListPacket(true));
    }
  }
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
  if (id_net_rcn > 0) {
    response.Add("RCN", TBODM::CreateOnConnection<TNETRCNBODM>(connection)->GetNetRcn(id_net_rcn));
  } else if (sf_rcn > 0) {
    response.Add("RCN", TBODM::CreateOnConnection<TRCNBODM>(connection)->GetRcn(sf_rcn));
  }
  if (group) {
    TMemTable shown = LoadPacket(package_packet);
    shown.First();
    response.Add("RESPONSE", RowPacket({{"SfBnt", *group},
                                        {"SfBntLkp", FieldText(shown, "SfBntLkp")},
                                        {"SfBntttLkp", FieldText(shown, "SfBntTTLkp")}}));
  }
  call.Var("AXMLMPDPResponse") = response.Text();
  call.SetResult(std::string(mode));
}

void HqGetTransactionRealizationWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  const TRequest request = LoadRequest(call.Str("AXMLDPREQUEST"));
  const std::optional<int64_t> order = request.Integer("IDNETNRC");
  const std::optional<int64_t> entry = request.Integer("IDNETPT");
  const std::string& caller = scope.Connection().CallContext().Usr;
  TDM& connection = scope.Connection();
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  TMultiPacketWriter response;
  std::string_view mode;

  if (order) {
    auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
    if (!orders->FindOrder(*order)) throw EZoras(Msg(msg::ecInternalError));
    const std::string status = FieldText(orders->CurrentOrder(), "Status");
    const std::string kind = FieldText(orders->CurrentOrder(), "Transakcija");
    const TFieldView back_office = orders->CurrentOrder().FieldByName("IdNrc");
    const int64_t trades_of = back_office.IsNull() ? 0 : back_office.AsInteger();
    const TFieldView paket = orders->CurrentOrder().FieldByName("IdNetPaket");
    if (paket.IsNull() || !packages->FindPackage(paket.AsInteger())) {
      throw EZoras(Msg(msg::ecInternalError));
    }
    mode = ReviewMode(status, packages->CurrentPackage(), caller);
    response.Add("NETNRC", orders->GetOrder(*order));
    if (IsOneOf(kTradedKinds, kind)) {
      response.Add("PSL",
                   TBODM::CreateOnConnection<TPSLBODM>(connection)->ExecutionsPacket(trades_of));
    }
  } else if (entry) {
    auto rights = TBODM::CreateOnConnection<TTHIRDRIGHT>(connection);
    if (!rights->LocateNetPt(*entry)) throw EZoras(Msg(msg::ecInternalError));
    const std::string status = FieldText(rights->CurrentNetPt(), "STATUS");
    const TFieldView paket = rights->CurrentNetPt().FieldByName("IDNETPAKET");
    if (paket.IsNull() || !packages->FindPackage(paket.AsInteger())) {
      throw EZoras(Msg(msg::ecInternalError));
    }
    mode = ReviewMode(status, packages->CurrentPackage(), caller);
    response.Add("NETPT", rights->GetNetPt(*entry, true));
  } else {
    call.Var("AXMLMPDPRESPONSE") = std::string();
    call.SetResult(std::string());
    return;
  }
  call.Var("AXMLMPDPRESPONSE") = response.Text();
  call.SetResult(std::string(mode));
}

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
    if (!orders->FindOrder(id)) throw EZoras(Msg(msg::ecInternalError));
    const TMemTable& order = orders->CurrentOrder();
    paket = IdOf(order, "IdNetPaket");
    sf_rcn = IdOf(order, "SfRcn");
    id_net_rcn = IdOf(order, "IdNetRcn");
    if (document == TDocument::kOrder) security = IdOf(order, "SfVP");
    if (document != TDocument::kTakeover) order_packet = orders->GetOrder(id);
  }

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  if (!packages->FindPackage(paket)) throw EZoras(Msg(msg::ecInternalError));
  const TMemTable& package = packages->CurrentPackage();
  const int64_t client = IdOf(package, "SfOsb");
  const int64_t contract = document == TDocument::kTakeover ? 0 : IdOf(package, "IdPog");
  const std::string user = document == TDocument::kOrder ? FieldText(package, "Usr") : "";
  if (package_document) {
    sf_rcn = IdOf(package, "SfRcn");
    id_net_rcn = IdOf(package, "IdNetRcn");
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

void HqGetDepositoryWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  LoadRequest(call.Str("AXMLDPREQUEST"));
  call.Var("AXMLMPDPResponse") = std::string();
  call.SetResult(std::string());
}

}  // namespace zoras
