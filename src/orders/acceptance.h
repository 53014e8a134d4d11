// Headquarters' decision on one order or one third-right entry of a package under review:
// confirming ("ACCEPT") or refusing ("REFUSE") it. Confirming an account opening creates
// the client's contract from the package; confirming the other orders carries the
// package's money accounts and authorised persons over to the contract. Every function
// runs on `connection` inside the caller's transaction, which must undo everything on a
// failure: the steps write several rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/dm.h"
#include "packet/request.h"

namespace zoras {

inline constexpr std::string_view kAcceptDecision = "ACCEPT";
inline constexpr std::string_view kRefuseDecision = "REFUSE";

// Decides order `id` by `status`. `request` carries the order's fields as the reviewer
// edited them (the order save copies them), and PogKrtKDD, SfBnt (an account opening's
// depository account and credit-rating group) and OpombaC (a refusal's note); each is
// read only when sent. The order is locked for the caller's transaction first, so of two
// callers deciding it at once the second finds it decided. Throws EZoras "INTERNAL ERROR
// !" for a missing order or package and a `status` other than "ACCEPT" or "REFUSE"
// (letter case matters); "Naročilo %s je že obdelano ..." for an order decided before;
// "KDD številka ni vpisana !", "Manjka bonitetna skupina !" and "Trgovalni račun s to
// številko že obstaja v ZOR Mastru !" for an account opening (checked before anything is
// written); "Pogodba ni kreirana!" for an accession without contract; and the messages
// of the order save, the contract, position, package, transfer and trail modules.
void DecideOrder(TDM& connection, std::string_view status, int64_t id, const TRequest& request);

// Decides third-right entry `id` of package `package` by `status`: "REFUSE" sets it to
// "Z" and recomputes the package's summary, "ACCEPT" sets it to "R" and carries it into
// the register. The entry is locked first. Throws EZoras "INTERNAL ERROR !" for a missing
// entry or package and another `status`; "Vpis tretje pravice %s je že obdelan ..." for
// one decided before; and the third-right and package modules' messages.
void DecideThirdRight(TDM& connection, std::string_view status, int64_t id,
                      std::optional<int64_t> package);

// The decision ChangeTransactionStatus asks for: the order IdNetNrc of `request`
// (DecideOrder), or else its third-right entry IdNetPT of package IdNetPaket
// (DecideThirdRight); neither: nothing. Throws as those, and the request reader's
// conversion error for a key that is no number.
void DecideTransaction(TDM& connection, std::string_view status, const TRequest& request);

// The bulk confirmation of package `package`: confirms its entered orders (DecideOrder
// "ACCEPT" with nothing edited) and its third-right entries that are not refused. Throws
// EZoras "Najprej potrdite transakcijo ..." while an account opening is entered (it
// creates the contract the other orders go to, so it is confirmed on its own first),
// when no order is entered but one is in status "O", or when the entries' confirmation
// fails; and DecideOrder's errors.
void ConfirmEnteredOrders(TDM& connection, int64_t package);

// The default credit-rating group of a new contract: INI's group for foreign markets
// when `foreign` (those groups are in use and the contract trades abroad), its domestic
// one otherwise; nothing without the INI row. Throws the database's error.
std::optional<std::string> DefaultCreditRatingGroup(TDM& connection, bool foreign);

}  // namespace zoras
