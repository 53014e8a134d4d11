/*
 * Translates between the portal's words and the one-letter codes the database stores, using small
 * constant tables searched in order. Each word-to-code function passes its table and a fallback to
 * CodeOf. Each code-to-word function passes its table to WordOf, which marks an unknown code with
 * "?". Fiscal words, the fiscal filter and the DepoLevel texts are chosen by explicit branches
 * instead.
 */
#include "packet/portal_codes.h"

#include <span>

#include "base/messages.h"

namespace zoras {
namespace {

// One word and its code. Within each table both the words and the codes are distinct, so one table
// serves both directions without ambiguity.
struct TWordCode {
  std::string_view word;
  std::string_view code;
};

constexpr TWordCode kTransactions[] = {{"buy", "N"}, {"sell", "P"}};
constexpr TWordCode kPriceTypes[] = {{"market", "T"}, {"limited", "L"}};
constexpr TWordCode kDurations[] = {{"daily", "D"}, {"datelimited", "T"}};
constexpr TWordCode kRestrictions[] = {
    {"minimalvolume", "m"}, {"allornothing", "A"}, {"other", "P"}};
constexpr TWordCode kPlacements[] = {{"portal", "O"}, {"poslovalnica", "P"}};
constexpr TWordCode kFiscal[] = {{"security", "P"}, {"bankinstrument", "B"}, {"currency", "G"}};

// Linear search where the first match wins and the comparison is exact. For example, "sell" in
// kTransactions gives "P", while "Sell" matches nothing and gives the fallback.
std::string CodeOf(std::span<const TWordCode> table, std::string_view word,
                   std::string_view fallback) {
  for (const TWordCode& row : table)
    if (row.word == word) return std::string(row.code);
  return std::string(fallback);
}

// The word of `code`; "?" followed by the code when the table has none.
std::string WordOf(std::span<const TWordCode> table, std::string_view code) {
  for (const TWordCode& row : table)
    if (row.code == code) return std::string(row.word);
  return "?" + std::string(code);
}

}  // namespace

std::string PortalTransactionCode(std::string_view word) { return CodeOf(kTransactions, word, ""); }
std::string PortalTransactionWord(std::string_view code) { return WordOf(kTransactions, code); }

std::string PortalPriceTypeCode(std::string_view word) {
  return CodeOf(kPriceTypes, word, kPortalNoCode);
}
std::string PortalPriceTypeWord(std::string_view code) { return WordOf(kPriceTypes, code); }

std::string PortalDurationCode(std::string_view word) {
  return CodeOf(kDurations, word, kPortalNoCode);
}
std::string PortalDurationWord(std::string_view code) { return WordOf(kDurations, code); }

std::string PortalRestrictionCode(std::string_view word) { return CodeOf(kRestrictions, word, ""); }
std::string PortalRestrictionWord(std::string_view code) { return WordOf(kRestrictions, code); }

std::string PortalPlacementCode(std::string_view word) { return CodeOf(kPlacements, word, ""); }

std::string PortalFiscalCode(std::string_view word) { return CodeOf(kFiscal, word, ""); }

// Not a table lookup. Any non-empty code other than G or B reads as "security", so "P" and "X"
// alike give "security".
std::string PortalFiscalWord(std::string_view code) {
  if (code.empty()) return std::string();
  if (code == "G") return "currency";
  if (code == "B") return "bankinstrument";
  return "security";
}

std::string PortalFiscalFilter(std::string_view word) {
  // An empty word means no fiscal kind was sent. A word outside the table gets the code "", so the
  // result is "''", which matches nothing.
  if (word.empty()) return "'P','G'";
  return "'" + PortalFiscalCode(word) + "'";
}

std::string PortalYesNoCode(bool yes) { return yes ? "D" : "N"; }

std::string PortalDepoLevel(std::string_view skp_pog) {
  if (skp_pog == "0") return Msg(msg::ecTextKonzervatinoUpravljanje);
  if (skp_pog == "1") return Msg(msg::ecTextVroceUpravljanje);
  if (skp_pog == "2") return Msg(msg::ecTextETFUpravljanje);
  return std::string();
}

}  // namespace zoras
