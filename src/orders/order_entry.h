// A branch clerk's order entry: creating an order in a package being entered, saving and
// removing it, revising an order the back office holds, saving or sending the package,
// and deleting a package with its orders. Every function runs on `connection` inside the
// caller's transaction, which must undo everything on a failure: most write several rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/dm.h"
#include "packet/request.h"

namespace zoras {

// Checks that `kind` names a kind of order a clerk may start, or the transfer group "B".
// Throws EZoras "Potrebno je izbrati vrsto transakcije !" for no kind, "INTERNAL ERROR !"
// for a text that is no order kind.
void CheckEnteredKind(std::string_view kind);

// Creates the order of kind `kind` that the clerk starts on the entry screen in package
// `package` (0: none yet) and returns its key. The group code "B" stands for the
// transfers and is stored as the transfer to the trading account ("+"), as are "b" and
// "-"; a pledge "Y" is stored as its entry "y". Throws CheckEnteredKind's errors, EZoras
// "INTERNAL ERROR !" for a package that does not exist, and "Za obstoječo pogodbo ne obstaja
// izrečno soglasje
// ..." when the consent check is on and the package's client has given none (the kinds
// "X", "s", "S" and "I" need none); all checked before the row is created.
int64_t CreateEnteredOrder(TDM& connection, int64_t package, std::string_view kind);

// Saves order IdNetNrc of `request` from the entry screen: its fields as the clerk
// entered them, status "V", and the package's summary. SF "SAVE" saves the whole package
// again: an order saved before is left as it is, except an account opening, a
// cancellation or change entry and a revised order; a value order ("S", "N" by
// TRANSAKCIJA) then takes the exchange-rate list of its client's kind, and an account
// opening's address becomes the package's. An IdNetNrc of 0 or less saves nothing.
// Throws EZoras "INTERNAL ERROR !" for a missing order, package or client, and the
// order save's and package's messages.
void SaveEnteredOrder(TDM& connection, const TRequest& request);

// Removes order `id` and recomputes its package's summary; nothing when the order does
// not exist, or, with `only_new`, when it is past status "0".
void RemoveEnteredOrder(TDM& connection, int64_t id, bool only_new);

// The package a revision was entered in, and its client.
struct TRevisedPackage {
  int64_t package = 0;
  std::string client;
};

// Revises order `id` into a copy of its package: `change` enters a change ("S"), else a
// cancellation ("C"). Throws EZoras "Preklicati ali spremeniti je mogoče le ..." (the
// order is not revisable, or revised before: one order never becomes two live ones),
// "INTERNAL ERROR !" for a missing order or package, and the package copy's messages.
TRevisedPackage ReviseEnteredOrder(TDM& connection, int64_t id, bool change);

// The commands ChangeOrderStatus takes for a package.
enum class TPackageCommand { kSave, kSaveAddress, kSend };

// The command named `text` ("SAVE", "SAVE_PRIIZJ" and "SAVE_PRINT_ORDER" save,
// "SAVEADDRESS", "SEND"; letter case matters). Throws EZoras "INTERNAL ERROR !" for
// another text.
TPackageCommand ParsePackageCommand(std::string_view text);

// Saves package IdNetPaket of `request` as the clerk edited it. A save moves a package
// still being entered to "V" (one past entry keeps the status the caller sent); a send
// moves it to "P" whatever its number of orders. kSaveAddress also gives the package's
// account opening the address TxtNsl. Throws EZoras "INTERNAL ERROR !" for a missing
// package and the package and order saves' messages.
void ChangePackageStatus(TDM& connection, TPackageCommand command, const TRequest& request);

// Keeps the account-opening order of package `package` in step with its contract as the
// clerk's list shows it: a package that opens a contract (`contract` "-1") of any
// activity but fund marketing ("X") has one, entered (status "V") at the package's entry
// time with the package's address; any other has none. Recomputes the package's summary
// when it created or removed the order. Throws EZoras "INTERNAL ERROR !" for a missing
// package, and the order module's messages.
void MatchAccountOpening(TDM& connection, int64_t package, std::string_view contract,
                         std::string_view activity);

// Deletes package `package` and every order in it, whatever their status: none is left
// without its package. Throws the package module's messages.
void DeletePackageWithOrders(TDM& connection, int64_t package);

}  // namespace zoras
