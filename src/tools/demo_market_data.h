// The reference data `zorasctl demo` adds beside the login data: the code lists, banks,
// brokers, currencies, countries, markets, some forty securities of invented issuers with
// their listings, valuation listings and fund terms, the bonds' complete coupon tables
// (tools/demo_bonds.h) with the price index and theoretical values, a year of daily prices
// and exchange rates up to `today`, and clients with their categories and consents. Every
// name is invented; the figures come from a generator with a fixed seed, so two demo
// databases made on the same day hold the same rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/datetime.h"
#include "db/database.h"

namespace zoras {

// The instrument kind of the SFVP entries that stand for money rather than a security.
inline constexpr std::string_view kDemoMoneyKind = "G";

// The demo clients' register keys (OSB.KrtBnk): the last natural persons of the demo
// register, so a branch that imports from its head finds entries that are no client yet.
inline constexpr int kDemoFirstClientRegisterKey = 100201;

// The money account the register keeps for the demo client `sf_osb`, "SI56 dddd dddd dddd
// ddd": the country and check digits, then the account number.
std::string DemoClientAccount(int64_t sf_osb);

// Inserts the reference data on the caller's connection and transaction, after the login
// data (it moves the ID counter of persons past its own clients). Throws EDatabaseError
// when a row does not go in.
void InsertDemoMarketData(TDbConnection& db, TDateTime today);

}  // namespace zoras
