/*
 * Holds the single table of order kinds and answers every question about a kind by looking up its
 * row. FindOrderKind compares the whole code, so only an exact one-character code matches, and
 * letter case matters ("s" and "S" are different kinds). Each property query goes through one
 * helper that reads a flag of the found row and returns false for an unknown code. The entered_as
 * column folds some codes into others: "b" and "-" are stored as "+", and "Y" as "y".
 */
#include "orders/order_kinds.h"

namespace zoras {
namespace {

// clang-format off
//  code group  name                  back office  parties first  opens contract  traded  numbered  consent  saved again  entered as
const TOrderKind kKinds[] = {
    {"O", "O", msg::ecTextTrnO,     false, false, false, false, false, true,  true,  "O"},
    {"N", "N", msg::ecTextTrnN,     true,  true,  false, true,  true,  true,  false, "N"},
    {"P", "P", msg::ecTextTrnP,     true,  true,  false, true,  true,  true,  false, "P"},
    {"+", "B", msg::ecTextTrnPlus,  false, false, false, false, false, true,  false, "+"},
    {"b", "B", msg::ecTextTrnb,     false, false, false, false, false, true,  false, "+"},
    {"-", "B", msg::ecTextTrnMinus, false, false, false, false, false, true,  false, "+"},
    {"y", "Y", msg::ecTextTrny,     false, false, false, false, false, true,  false, "y"},
    {"Y", "Y", msg::ecTextTrnY,     false, false, false, false, false, true,  false, "y"},
    {"T", "T", msg::ecTextTrnT,     false, true,  false, false, false, true,  false, "T"},
    {"S", "S", msg::ecTextTrnS,     true,  true,  true,  true,  true,  false, false, "S"},
    {"s", "s", msg::ecTextTrns,     true,  true,  true,  true,  true,  false, false, "s"},
    {"I", "I", msg::ecTextTrnI,     false, false, true,  false, true,  false, false, "I"},
    {"X", "X", msg::ecTextTrnX,     true,  true,  false, true,  false, false, false, "X"},
    {"Q", "Q", msg::ecTextTrnQ,     true,  false, false, false, false, true,  true,  "Q"},
    {"C", "C", msg::ecTextTrnC,     true,  false, false, false, false, true,  true,  "C"},
};
// clang-format on

}  // namespace

// The span views the static array, so it stays valid for the whole run and keeps the screen order
// of the rows.
std::span<const TOrderKind> OrderKinds() { return kKinds; }

const TOrderKind* FindOrderKind(std::string_view code) {
  // A linear scan over the fifteen rows. Their codes are all distinct, so the first match is the
  // only one. An empty or longer text matches no code and falls through to nullptr.
  for (const TOrderKind& k : kKinds) {
    if (k.code == code) return &k;
  }
  return nullptr;
}

namespace {

// Whether kind `code` exists and has `property`.
bool HasProperty(std::string_view code, bool TOrderKind::*property) {
  // A pointer to a bool member lets one lookup serve all seven property queries.
  const TOrderKind* k = FindOrderKind(code);
  // The null check comes first, so an unknown code is never dereferenced. For example,
  // &TOrderKind::opens_missing_contract gives true for "S", false for "N", and false for "Z",
  // which names no kind.
  return k != nullptr && k->*property;
}

}  // namespace

bool IsExecutedByBackOffice(std::string_view code) {
  return HasProperty(code, &TOrderKind::executed_by_back_office);
}
bool PartiesMoveFirst(std::string_view code) {
  return HasProperty(code, &TOrderKind::parties_move_first);
}
bool OpensMissingContract(std::string_view code) {
  return HasProperty(code, &TOrderKind::opens_missing_contract);
}
bool IsTradedKind(std::string_view code) { return HasProperty(code, &TOrderKind::traded); }
bool IsNumberedKind(std::string_view code) { return HasProperty(code, &TOrderKind::numbered); }
bool NeedsConsent(std::string_view code) { return HasProperty(code, &TOrderKind::needs_consent); }
bool IsSavedAgain(std::string_view code) { return HasProperty(code, &TOrderKind::saved_again); }

}  // namespace zoras
