// The coupon engine: what one lot of a security is worth at a date. Its principal and,
// for a bond, the interest and the revaluation (indexation) accrued in the current coupon
// period, split into what the coupon pays and what it adds to the principal.
//
// Two sets of rules share it. The trade calculator's (kTrade) fails with texts that name
// the security, coupon and date. The depository valuation's (kValuation) finds a bond's
// first coupon before its issue, lets the day's theoretical values replace the accrual
// (DTVO), accrues index-linked method "l" on the coupon's index base, compounds an index
// by its own period, and fails with short coded texts; a failure inside its accrual is
// reported with the security and coupon keys.
#pragma once

#include <cstdint>
#include <string>

#include "base/datetime.h"
#include "securities/coupon_data.h"

namespace zoras {

enum class TValueRules { kTrade, kValuation };

struct TValueOptions {
  TValueRules rules = TValueRules::kTrade;
  // Compute the coupon even for a security whose listing class (FIN.SfLst) is not a
  // bond's ("D", "K", "k").
  bool force = false;
  // Use the issuer's coupon dates (PrvDan, ZdnDan) even where the coupon has trading
  // dates, with the trading boundary mode SfObmTrg.
  bool issuer_dates = false;
  // kValuation: the INISET switch DTVO.
  bool dtvo = false;
};

// The security row and what one lot is worth at the date, in the nominal currency.
struct TSecurityValues {
  TSecurityRow security;
  double GlvTrn = 0;     // principal per lot
  double ObrTrn = 0;     // accrued interest per lot
  double RevTrn = 0;     // accrued revaluation per lot
  double GlvKpn = 0;     // principal repaid with the current coupon
  double ObrKpn = 0;     // the coupon's interest less its ObrKpnPrp part
  double RevKpn = 0;     // the coupon's revaluation less its RevKpnPrp part
  double ObrKpnPrp = 0;  // ObrPrpPrc percent of the interest
  double RevKpnPrp = 0;  // InxPrpPrc percent of the revaluation
  double ObrKpnPrn = 0;  // always 0
  double RevKpnPrn = 0;  // always 0
  double ObrPrp = 0;     // the interest part the coupon adds to the principal
  double RevPrp = 0;     // the revaluation part the coupon adds to the principal
  double GlvOsn = 0;     // principal base after those additions
  double GlvTcjTrn = 0;  // price multiplier: GlvNmn, or 100 for price unit "%"
  std::string SfVlnVp;   // exchange-rate kind: SfVln, "0" when empty
  std::string SfVlt;     // currency of the price: SfGlvEnt, or SfVltNmn for price unit "%"
  int64_t SfKpn = 0;     // coupon used; 0 when none
  std::string SfObr;     // its calculation method as computed ("#" after a DTVO override)
  TDateTime ZdnDanKpn;   // last day of the coupon's accrual window
};

// The values of security `sf_vp` at `date` (a whole day). Throws EZoras with the rules'
// texts for a missing security, price unit, nominal currency, instrument kind, coupon,
// coupon principal, first coupon or index value, an unknown method or boundary mode, a
// principal base of 0 for price unit "%", an amount that cannot be computed; EObresti
// (kTrade) for an unknown interest period code.
TSecurityValues ComputeValues(TCouponData& data, int64_t sf_vp, TDateTime date,
                              const TValueOptions& options);

}  // namespace zoras
