/*
 * Decides headquarters' answer to net orders and third-right entries. DecideTransaction picks the
 * target from the request's ids. DecideOrder locks the order, checks it is still open, reads its
 * facts, then refuses it or accepts it. Accepting may create a contract for the package, save the
 * order with its new status, add the contract's bond and category rows and a position, and
 * transfer the package's parties. DecideThirdRight locks the entry, checks its package, then sets
 * the status. ConfirmEnteredOrders accepts a package's entered orders in bulk and then confirms
 * its third-right entries.
 */
#include "orders/acceptance.h"

#include <memory>
#include <string>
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
#include "db/database.h"
#include "orders/netnrc.h"
#include "orders/netpaket.h"
#include "orders/netpoo.h"
#include "orders/netrcn.h"
#include "orders/order_kinds.h"
#include "orders/text_keys.h"
#include "orders/thirdright.h"
#include "packet/packet_reader.h"
#include "packet/row_packets.h"
#include "settings/iniset.h"

namespace zoras {
namespace {

std::optional<int64_t> OptionalId(const TRequest& request, std::string_view name) {
  // A field missing from the request yields nullopt, not zero.
  return request.Has(name) ? request.Integer(name) : std::nullopt;
}

// An order that headquarters may still decide: new or entered. Every other status means
// it was confirmed, refused, or carried on by the back office already.
constexpr std::string_view kOpenOrderStatuses = "0V";
// A third-right entry is decided for good once carried into the register or refused; a
// bulk confirmation ("P") still waits for the register.
constexpr std::string_view kDecidedEntryStatuses = "RZ";

// The INI row that holds an account opening's default credit-rating groups.
constexpr int kIniRow = 1;

// The orders the bulk confirmation decides: the entered ones; and those that stop it.
constexpr std::string_view kEnteredOrders = "'V'";
constexpr std::string_view kOrdersInStatusO = "'O'";

bool IsOneOf(std::string_view codes, std::string_view code) {
  // find of an empty string would match at 0, so the size check keeps an empty or multi-letter
  // status out: "V" is one of "0V", while "" and "0V" are not.
  return code.size() == 1 && codes.find(code) != std::string_view::npos;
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
  // A missing package is an internal error, not a user warning.
  if (!packages.FindPackage(id))
    ThrowInternalError("NETPAKET " + std::to_string(id) + " not found");
  const TMemTable& row = packages.CurrentPackage();
  TPackageFacts facts;
  facts.client = FieldText(row, "SfOsb");
  facts.number = FieldText(row, "Krt");
  facts.activity = FieldText(row, "SfDjv");
  // A null IdPog reads as 0; callers then treat the package as having no contract.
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
  // Refusing an account opening refuses every order of its package, using the request's OpombaC
  // note; any other kind refuses just this order with status Z.
  if (order.kind == "O") {
    // Without the account opening the package's other orders have no contract to go to.
    packages->RefusePackageOrders(order.package, request.Text("OpombaC"));
  } else {
    orders.SaveOrder(RequestWith(request, {{"Status", "Z"}}));
  }
  // The package summary is refreshed on both paths.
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
  // Missing fields read as empty text, which an account opening rejects below.
  const std::string kdd = request.Has("PogKrtKDD") ? request.Text("PogKrtKDD") : "";
  const std::string group = request.Has("SfBnt") ? request.Text("SfBnt") : "";
  // A new contract trades abroad in the same credit-rating group as at home.
  const std::string foreign_group = opening ? group : "";
  auto contracts = TBODM::CreateOnConnection<TPOGBODM>(connection);
  if (opening) {
    if (kdd.empty()) throw EZoras(Msg(msg::ecWarningKDDStev));
    if (group.empty()) throw EZoras(Msg(msg::ecWarningBNTMissing));
    // A second contract with the same KrtKDD is refused before anything is written.
    if (contracts->LocatePogByKrtKDD(kdd)) throw EZoras(Msg(msg::ecWarningTrgRacExists));
  }

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  const TPackageFacts package = ReadPackage(*packages, order.package);
  std::string bank_key;
  {
    auto persons = TBODM::CreateOnConnection<TOSBBODM>(connection);
    // When the client is not found, the bank key stays empty and the contract is created without
    // one.
    if (persons->LocateOsb(KeyOrZero(package.client))) {
      bank_key = FieldText(persons->CurrentOsb(), "KrtBnk");
    }
  }

  int64_t contract = package.contract;
  // A contract is created for an account opening, and for kinds that open a missing contract when
  // the package still carries -1.
  if (opening || (OpensMissingContract(order.kind) && package.contract == -1)) {
    TNewPog pog;
    pog.sf_osb = KeyOrZero(package.client);
    pog.krt_kdd = kdd;
    pog.krt = package.number;
    pog.sf_djv = package.activity;
    pog.pog_dmc = package.domestic;
    pog.pog_tt = package.foreign;
    pog.usr = package.user;
    pog.sf_org = package.unit;
    pog.krt_bis = bank_key;
    // The address keeps its line breaks: it is stored as the clerk entered it.
    pog.txt_nsl = order.address;
    pog.opomba = order.note;
    contract = contracts->CreatePog(pog);
    // A zero from CreatePog leaves the package without a contract; an order of kind "I" then fails
    // below.
    if (contract != 0) {
      packages->SavePackage(RowRequest(
          {{"IdNetPaket", std::to_string(order.package)}, {"IdPog", std::to_string(contract)}}));
    }
  }

  // Back-office kinds wait in P, the others are accepted as R; the decision date is today, and
  // SfBnt is stored even when empty.
  const TRequest saved =
      RequestWith(request, {{"Status", IsExecutedByBackOffice(order.kind) ? "P" : "R"},
                            {"Dan", regional::FormatDate(Now())},
                            {"SfBnt", group}});
  // Depending on the kind, parties move before or after the order is saved; exactly one of the two
  // transfer calls runs.
  const bool transfer_first = PartiesMoveFirst(order.kind);
  if (transfer_first) TransferPackageParties(connection, order.package);
  orders.SaveOrder(saved);

  // Bond rows are added only for the sides the package flags with "D", domestic under "D" and
  // foreign under "T".
  if (opening && contract > 0) {
    auto members = TBODM::CreateOnConnection<TPOGBONBODM>(connection);
    if (package.domestic == "D") members->AddPogBon(contract, "D", KeyOrZero(group));
    if (package.foreign == "D") members->AddPogBon(contract, "T", KeyOrZero(foreign_group));
    TBODM::CreateOnConnection<TKatOsbBODM>(connection)
        ->AddKatOsb({.sf_osb = KeyOrZero(package.client),
                     .id_pog = contract,
                     .sf_pri = package.client_type,
                     .sf_pro = package.client_profile});
  }
  if (order.kind == "I") {
    if (contract == 0) throw EZoras(Msg(msg::ecWarningPogNotCreated));
    auto positions = TBODM::CreateOnConnection<TPOSBODM>(connection);
    // A position already held for this security is reused rather than duplicated.
    if (!positions->LocatePosBySecurity(contract, "S", order.security)) {
      positions->CreatePos({.id_pog = contract,
                            .sf_pos = "S",
                            .sf_vp = order.security,
                            .krt = order.internal_number});
    }
  }
  if (!transfer_first) TransferPackageParties(connection, order.package);
}

}  // namespace

void DecideOrder(TDM& connection, std::string_view status, int64_t id, const TRequest& request) {
  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  // The lock makes a second caller deciding the same order wait here, then find it
  // decided: one contract and one transfer, whoever is first.
  if (!orders->FindOrder(id, TFilter::TLock::kForUpdate))
    ThrowInternalError("NETNRC " + std::to_string(id) + " not found");
  // The decision code is checked only after the order is found and locked; an unknown one is an
  // internal error.
  if (status != kAcceptDecision && status != kRefuseDecision)
    ThrowInternalError("unknown decision '" + std::string(status) + "'");
  const TMemTable& row = orders->CurrentOrder();
  const std::string current = FieldText(row, "Status");
  // An order no longer new or entered gets a warning naming its id and current status.
  if (!IsOneOf(kOpenOrderStatuses, current)) {
    throw EZoras(Msg(msg::ecWarningNrcZeObdelano, {std::to_string(id), current}));
  }
  TOrderFacts order;
  // A null package or security reads as 0.
  order.package =
      row.FieldByName("IdNetPaket").IsNull() ? 0 : row.FieldByName("IdNetPaket").AsInteger();
  order.kind = FieldText(row, "Transakcija");
  order.address = FieldText(row, "TxtNsl");
  order.note = FieldText(row, "Opomba");
  order.internal_number = FieldText(row, "StNrcInt");
  order.security = row.FieldByName("SfVP").IsNull() ? 0 : row.FieldByName("SfVP").AsInteger();

  if (status == kRefuseDecision) {
    RefuseOrder(connection, *orders, order, request);
  } else {
    AcceptOrder(connection, *orders, order, request);
  }
}

void DecideThirdRight(TDM& connection, std::string_view status, int64_t id,
                      std::optional<int64_t> package) {
  auto rights = TBODM::CreateOnConnection<TTHIRDRIGHT>(connection);
  if (!rights->LocateNetPt(id, TFilter::TLock::kForUpdate)) {
    ThrowInternalError("NETPT " + std::to_string(id) + " not found");
  }
  if (status != kAcceptDecision && status != kRefuseDecision)
    ThrowInternalError("unknown decision '" + std::string(status) + "'");
  const std::string current = FieldText(rights->CurrentNetPt(), "STATUS");
  // Any other status, including P and empty, may still be decided.
  if (IsOneOf(kDecidedEntryStatuses, current)) {
    throw EZoras(Msg(msg::ecWarningPtZeObdelan, {std::to_string(id), current}));
  }
  // The package is checked before the entry changes: a wrong package leaves it as it was.
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  // An absent package id and a package that is not found both end as an internal error.
  if (!package || !packages->FindPackage(*package)) {
    ThrowInternalError("NETPAKET " + (package ? std::to_string(*package) : "(none)") +
                       " of NETPT " + std::to_string(id) + " not found");
  }

  if (status == kRefuseDecision) {
    // Refusal marks the entry Z and refreshes the package summary; acceptance marks it R and
    // transfers it.
    rights->SetNetPtStatus(id, "Z");
    packages->UpdatePackageSummary(*package, true);
  } else {
    rights->SetNetPtStatus(id, "R");
    rights->TransferNetPt(id);
  }
}

void DecideTransaction(TDM& connection, std::string_view status, const TRequest& request) {
  const std::optional<int64_t> package = OptionalId(request, "IdNetPaket");
  const std::optional<int64_t> order = OptionalId(request, "IdNetNrc");
  const std::optional<int64_t> entry = OptionalId(request, "IdNetPT");
  // An order id takes precedence over an entry id; with neither, nothing is decided and no error
  // is raised.
  if (order) {
    DecideOrder(connection, status, *order, request);
  } else if (entry) {
    DecideThirdRight(connection, status, *entry, package);
  }
}

void ConfirmEnteredOrders(TDM& connection, int64_t package) {
  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  // The entered orders come back as packet text, empty when there are none.
  const std::string entered = orders->ListPackageOrders(package, kEnteredOrders, "");
  if (!entered.empty()) {
    std::vector<std::string> ids;
    TMemTable rows = LoadPacket(entered);
    // The whole list is checked before any order is decided, so an account opening anywhere stops
    // the bulk before any order changes.
    for (rows.First(); !rows.Eof(); rows.Next()) {
      if (FieldText(rows, "Transakcija") == kAccountOpeningKind) {
        throw EZoras(Msg(msg::ecWarningOtvTrgConfirm));
      }
      ids.push_back(FieldText(rows, "IdNetNrc"));
    }
    for (const std::string& id : ids) {
      // Each order gets a request carrying only its id, so nothing from the bulk caller reaches
      // DecideOrder.
      DecideOrder(connection, kAcceptDecision, KeyOrZero(id), RowRequest({{"IdNetNrc", id}}));
    }
  } else if (!orders->ListPackageOrders(package, kOrdersInStatusO, "").empty()) {
    throw EZoras(Msg(msg::ecWarningOtvTrgConfirm));
  }
  try {
    TBODM::CreateOnConnection<TTHIRDRIGHT>(connection)->ConfirmPaketNetPts(package);
  } catch (const EDatabaseError&) {
    throw EZoras(Msg(msg::ecWarningOtvTrgConfirm));
  }
}

std::optional<std::string> DefaultCreditRatingGroup(TDM& connection, bool foreign) {
  auto ini = TBODM::CreateOnConnection<TINIBODM>(connection);
  // A missing INI row gives nullopt, while a null field gives an empty string, so callers can tell
  // the two apart.
  if (!ini->FindIni(kIniRow)) return std::nullopt;
  const TFieldView group = ini->IniField(foreign ? "SfBntTT" : "SfBnt");
  return group.IsNull() ? std::string() : group.AsString();
}

}  // namespace zoras
