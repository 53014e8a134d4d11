/*
 * Carries out order entry in packages: checking and creating an order, saving it, removing it,
 * revising it into a copied package, changing a package's status, keeping a package's
 * account-opening order in step with its contract, and deleting a package with its orders. Each
 * function builds its own business objects on the caller's connection `TDM`, so every look-up
 * starts afresh. After an order is saved, removed or revised, the package's summary is refreshed
 * with `UpdatePackageSummary`. Package 0 stands for no package.
 */
#include "orders/order_entry.h"

#include <memory>
#include <string>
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
#include "packet/row_packets.h"
#include "settings/iniset.h"

namespace zoras {
namespace {

// The INI row that holds the exchange-rate lists of value orders.
constexpr int kIniRow = 1;
// The kind of an account opening, and the contract of a package that opens one.
constexpr std::string_view kAccountOpening = "O";
constexpr std::string_view kNewContract = "-1";
// Fund marketing: its contracts are opened without an account-opening order.
constexpr std::string_view kFundMarketing = "X";
// The transfer group the screen offers as one choice; started, it is the transfer to the
// trading account.
constexpr std::string_view kTransferGroup = "B";
constexpr std::string_view kTransferToTradingAccount = "+";

// A null IdNetPaket reads as package 0, the same value the other functions treat as no package.
int64_t PackageOf(const TMemTable& order) {
  const TFieldView paket = order.FieldByName("IdNetPaket");
  return paket.IsNull() ? 0 : paket.AsInteger();
}

// On success the package found is the current row of `packages`, which callers then read through
// CurrentPackage.
void RequirePackage(TNETPaketBODM& packages, int64_t id) {
  if (!packages.FindPackage(id))
    ThrowInternalError("NETPAKET " + std::to_string(id) + " not found");
}

// The exchange-rate list of a value order in package `id_net_paket`: INI's list for
// natural persons or for the others, by the package's client; "0" when INI names none.
std::string ValueOrderRateList(TDM& connection, int64_t id_net_paket) {
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  RequirePackage(*packages, id_net_paket);
  const TFieldView client = packages->CurrentPackage().FieldByName("SfOsb");
  auto persons = TBODM::CreateOnConnection<TOSBBODM>(connection);
  if (client.IsNull() || !persons->LocateOsb(client.AsInteger())) {
    ThrowInternalError("OSB " + client.AsString() + " of NETPAKET " + std::to_string(id_net_paket) +
                       " not found");
  }
  // A client whose SfSos is "F" takes INI's SfVlnF list, any other client SfVlnP; for example a
  // client with "P" and a null SfVlnP yields "0", as does a missing INI row.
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

// An empty kind is a user warning, not an internal error; the transfer group "B" is no order kind
// of its own, so it passes without a look-up.
void CheckEnteredKind(std::string_view kind) {
  if (kind.empty()) throw EZoras(Msg(msg::ecWarningIzbiraTransakcije));
  if (kind != kTransferGroup && FindOrderKind(kind) == nullptr)
    ThrowInternalError("unknown order kind '" + std::string(kind) + "'");
}

int64_t CreateEnteredOrder(TDM& connection, int64_t package, std::string_view kind) {
  CheckEnteredKind(kind);
  // CheckEnteredKind has already passed, so FindOrderKind returns non-null here for every kind but
  // "B", which is stored as "+".
  const std::string_view stored =
      kind == kTransferGroup ? kTransferToTradingAccount : FindOrderKind(kind)->entered_as;
  if (package != 0) {
    auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
    RequirePackage(*packages, package);
    const std::string consent = FieldText(packages->CurrentPackage(), "SfSgs");
    // Only when SgsCheck is set: a package with SfSgs "N" or empty refuses kinds that need
    // consent; package 0 skips this check.
    if (PoslDjvLU().SgsCheck && (consent == "N" || consent.empty()) && NeedsConsent(stored)) {
      throw EZoras(Msg(msg::ecWarningNiSoglasja));
    }
  }
  return TBODM::CreateOnConnection<TNETNRCBODM>(connection)->NewOrder(package, stored);
}

void SaveEnteredOrder(TDM& connection, const TRequest& request) {
  const int64_t id = request.Integer("IdNetNrc").value_or(0);
  const std::string kind = request.Text("TRANSAKCIJA");
  const bool whole_package = request.Text("SF") == "SAVE";
  // A missing or non-positive IdNetNrc makes the save do nothing.
  if (id <= 0) return;

  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  if (!orders->FindOrder(id)) ThrowInternalError("NETNRC " + std::to_string(id) + " not found");
  const TMemTable& stored = orders->CurrentOrder();
  // In a whole-package save, an order past status "0" stays untouched unless its kind is saved
  // again or it has an IdNetNrcGen.
  if (whole_package && FieldText(stored, "Status") != "0" &&
      !IsSavedAgain(FieldText(stored, "Transakcija")) &&
      stored.FieldByName("IdNetNrcGen").IsNull()) {
    return;
  }
  const int64_t paket = PackageOf(stored);

  // Every save marks the order "V"; value orders "S" and "N" also receive the rate list, but only
  // in a whole-package save.
  TTextFields added = {{"Status", "V"}};
  if (whole_package && (kind == "S" || kind == "N")) {
    added.emplace_back("SfVln", ValueOrderRateList(connection, paket));
  }
  orders->SaveOrder(RequestWith(request, added));
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  packages->UpdatePackageSummary(paket, false);

  // The address of an account opening is the address of the contract the package opens.
  if (whole_package && orders->FindOrder(id) &&
      FieldText(orders->CurrentOrder(), "Transakcija") == "O") {
    const std::string address = FieldText(orders->CurrentOrder(), "TxtNsl");
    if (!address.empty()) {
      packages->SavePackage(
          RowRequest({{"IdNetPaket", std::to_string(paket)}, {"TxtNsl", address}}));
    }
  }
}

// A missing order is no error; with `only_new`, only orders still in status "0" are removed.
void RemoveEnteredOrder(TDM& connection, int64_t id, bool only_new) {
  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  if (!orders->FindOrder(id)) return;
  if (only_new && FieldText(orders->CurrentOrder(), "Status") != "0") return;
  const int64_t paket = PackageOf(orders->CurrentOrder());
  orders->RemoveOrder(id);
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  // An order left without its package has no summary to keep.
  if (packages->FindPackage(paket)) packages->UpdatePackageSummary(paket, false);
}

TRevisedPackage ReviseEnteredOrder(TDM& connection, int64_t id, bool change) {
  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  if (!orders->FindOrder(id)) ThrowInternalError("NETNRC " + std::to_string(id) + " not found");
  // The old package is read before ReviseOrder moves the order into the copy.
  const int64_t old_paket = PackageOf(orders->CurrentOrder());
  // Without this check one order could be revised twice into two live orders.
  if (!orders->IsStornable(id)) throw EZoras(Msg(msg::ecWarningNiStornirljivo));

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  const int64_t new_paket = packages->CopyPackage(old_paket);
  // "S" revises the order as a change, "C" otherwise; the order goes into the new package made by
  // CopyPackage.
  orders->ReviseOrder(id, new_paket, packages.get(), change ? "S" : "C");
  packages->UpdatePackageSummary(new_paket, false);
  // The old package is found again so the returned client SfOsb comes from the package the order
  // was revised from.
  RequirePackage(*packages, old_paket);
  return {new_paket, FieldText(packages->CurrentPackage(), "SfOsb")};
}

TPackageCommand ParsePackageCommand(std::string_view text) {
  // Three save commands are treated as one; any other unknown text is an internal error.
  if (text == "SAVE" || text == "SAVE_PRIIZJ" || text == "SAVE_PRINT_ORDER")
    return TPackageCommand::kSave;
  if (text == "SAVEADDRESS") return TPackageCommand::kSaveAddress;
  if (text == "SEND") return TPackageCommand::kSend;
  ThrowInternalError("unknown order status command '" + std::string(text) + "'");
}

void ChangePackageStatus(TDM& connection, TPackageCommand command, const TRequest& request) {
  // A missing IdNetPaket reads as 0 and then fails in RequirePackage unless package 0 exists.
  const int64_t paket = request.IntegerOr("IdNetPaket", 0);
  const bool save_address = command == TPackageCommand::kSaveAddress;
  const std::string address = save_address ? request.Text("TxtNsl") : std::string();

  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
  RequirePackage(*packages, paket);
  const std::string stored_status = FieldText(packages->CurrentPackage(), "Status");
  TTextFields added;
  // Sending sets "P"; a save at entry (status empty or "0") sets "V"; any other status gets no
  // Status field added here.
  if (command == TPackageCommand::kSend) {
    // A package may be sent whatever the number of its orders.
    added = {{"Status", "P"}};
  } else if (stored_status.empty() || stored_status == "0") {
    added = {{"Status", "V"}};
  }
  // A package past entry keeps the status fields the caller sent.
  packages->SavePackage(RequestWith(request, added));

  if (save_address) {
    auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
    // Only the package's account-opening order gets the address, and only when its TxtNsl differs,
    // so an unchanged address writes nothing.
    if (orders->FindOrderOfKind(paket, "O") &&
        FieldText(orders->CurrentOrder(), "TxtNsl") != address) {
      orders->SaveOrder(RowRequest({{"IdNetNrc", FieldText(orders->CurrentOrder(), "IdNetNrc")},
                                    {"IdNetPaket", std::to_string(paket)},
                                    {"TxtNsl", address}}));
    }
  }
}

void MatchAccountOpening(TDM& connection, int64_t package, std::string_view contract,
                         std::string_view activity) {
  // A package needs an account-opening order when it opens a new contract ("-1") outside fund
  // marketing; for example contract "-1" with activity "X" needs none.
  const bool opening_contract = contract == kNewContract && activity != kFundMarketing;
  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  if (orders->FindOrderOfKind(package, kAccountOpening)) {
    // The order already matches the need, so nothing changes and the summary is not refreshed.
    if (opening_contract) return;
    orders->RemoveOrder(orders->CurrentOrder().FieldByName("IdNetNrc").AsInteger());
  } else {
    if (!opening_contract) return;
    auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(connection);
    RequirePackage(*packages, package);
    const TMemTable& row = packages->CurrentPackage();
    const TFieldView entered = row.FieldByName("Vneseno");
    const std::string address = FieldText(row, "TxtNsl");
    // The new opening order copies the package's Vneseno and address; a null Vneseno is sent as
    // empty text.
    const int64_t order = orders->NewOrder(package, kAccountOpening);
    orders->SaveOrder(RowRequest(
        {{"IdNetNrc", std::to_string(order)},
         {"Vneseno", entered.IsNull() ? "" : regional::FormatDateTime(entered.AsDateTime())},
         {"TxtNsl", address},
         {"Transakcija", std::string(kAccountOpening)},
         {"Status", "V"}}));
  }
  // Reached only when an opening order was removed or added.
  TBODM::CreateOnConnection<TNETPaketBODM>(connection)->UpdatePackageSummary(package, false);
}

void DeletePackageWithOrders(TDM& connection, int64_t package) {
  // The package is deleted first; its orders follow below.
  TBODM::CreateOnConnection<TNETPaketBODM>(connection)->DeletePackage(package);
  // Package 0 is none: the orders started outside a package are not its orders.
  if (package == 0) return;
  // Every order goes with its package, new and changed ones too.
  auto orders = TBODM::CreateOnConnection<TNETNRCBODM>(connection);
  // The ids are collected before any removal, so the loop does not run over rows it deletes.
  for (const int64_t id : orders->PackageOrderIds(package)) orders->RemoveOrder(id);
}

}  // namespace zoras
