// The kinds of order (NETNRC.Transakcija) and what each kind means to the workflow: one
// table, so that a rule about kinds reads a property instead of a string of codes.
#pragma once

#include <span>
#include <string_view>

#include "base/messages.h"

namespace zoras {

struct TOrderKind {
  std::string_view code;   // Transakcija: one character
  std::string_view group;  // the kind group shown on the screens (GRP)
  const TMessage& name;
  // Confirming it hands it on to the back office to be executed (status "P"); the
  // confirmation itself carries out the other kinds (status "R").
  bool executed_by_back_office = false;
  // The package's money accounts and authorised persons move to the contract before the
  // confirmed order is saved, so that an order naming only a package account gets the
  // SfRcn that account was given; for the other kinds they move last.
  bool parties_move_first = false;
  // Confirming it opens the package's contract when the package has none yet (an
  // account opening always opens one).
  bool opens_missing_contract = false;
  // The back office trades it: its realization lists the trades (PSL).
  bool traded = false;
  // It gets the unit's next internal order number (StNrcInt) when first saved without.
  bool numbered = false;
  // A clerk may enter it only for a client who consented, while the consent check is on.
  bool needs_consent = false;
  // A save of the whole package saves it again, though it was saved before.
  bool saved_again = false;
  // The kind its row is stored as when a clerk starts it.
  std::string_view entered_as;
};

// The kinds, in the order the screens list them.
std::span<const TOrderKind> OrderKinds();

// The kind `code`; nullptr for a text that names none (also "" and longer texts).
const TOrderKind* FindOrderKind(std::string_view code);

// The account opening: confirming it creates the client's contract.
inline constexpr std::string_view kAccountOpeningKind = "O";
// The accession to a fund's rules: confirming it gives the contract a position in the fund.
inline constexpr std::string_view kAccessionKind = "I";

// Properties of the kind `code`; false for a code that names no kind.
bool IsExecutedByBackOffice(std::string_view code);
bool PartiesMoveFirst(std::string_view code);
bool OpensMissingContract(std::string_view code);
bool IsTradedKind(std::string_view code);
bool IsNumberedKind(std::string_view code);
bool NeedsConsent(std::string_view code);
bool IsSavedAgain(std::string_view code);

}  // namespace zoras
