// The code tables of the portal protocol: the portal speaks in words, the database stores
// one-letter codes. Each function translates one concept in one direction; a word or code
// outside the table gives the stated fallback, never a failure.
#pragma once

#include <string>
#include <string_view>

namespace zoras {

// The code for a price type or duration the portal did not name (or, in an order change,
// left unchanged).
inline constexpr std::string_view kPortalNoCode = "-1";

// Transaction (OrderType, TransactionType): "buy" N, "sell" P, else "".
std::string PortalTransactionCode(std::string_view word);
// N "buy", P "sell", else "?" + code.
std::string PortalTransactionWord(std::string_view code);

// Price type (PriceType): "market" T, "limited" L, else "-1".
std::string PortalPriceTypeCode(std::string_view word);
// T "market", L "limited", else "?" + code.
std::string PortalPriceTypeWord(std::string_view code);

// Duration (OrderDuration): "daily" D, "datelimited" T, else "-1".
std::string PortalDurationCode(std::string_view word);
// D "daily", T "datelimited", else "?" + code.
std::string PortalDurationWord(std::string_view code);

// Restriction (OrderRestriction): "minimalvolume" m, "allornothing" A, "other" P, else "".
std::string PortalRestrictionCode(std::string_view word);
// m "minimalvolume", A "allornothing", P "other", else "?" + code.
std::string PortalRestrictionWord(std::string_view code);

// Placement location (OrderPlacementLocation): "portal" O, "poslovalnica" P, else "".
// Not translated back.
std::string PortalPlacementCode(std::string_view word);

// Fiscal instrument (FiscalInstrument, column SfFis): "security" P, "bankinstrument" B,
// "currency" G, else "" (the empty text stays empty).
std::string PortalFiscalCode(std::string_view word);
// G "currency", B "bankinstrument", any other non-empty code "security", "" stays "".
std::string PortalFiscalWord(std::string_view code);
// The fiscal kinds a balance or transaction list asks for, as a list of quoted codes: the
// word's code ("'P'"), "''" (which names none) for a word outside the table, and
// "'P','G'" (securities and money, not bank instruments) when no word was sent.
std::string PortalFiscalFilter(std::string_view word);

// Yes/no (FirstPrivatizationSale): D for yes, N for no. Not translated back.
std::string PortalYesNoCode(bool yes);

// The DepoLevel text of a contract's SkpPog: "0" Konzervativno upravljanje, "1" Vroče
// upravljanje, "2" ETF upravljanje; "" for any other value (the element is left out).
std::string PortalDepoLevel(std::string_view skp_pog);

}  // namespace zoras
