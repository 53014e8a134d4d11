// TVPCALCBODM, the value-calculation module: what one lot of a security is worth at a
// date (the coupon engine of security_values.h under the trade calculator's rules), the
// index and theoretical values it reads, and the portal's trade calculator. It writes
// nothing; its caches live as long as the module, one call.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "base/datetime.h"
#include "db/bodm.h"
#include "securities/coupon_data.h"
#include "securities/security_values.h"

namespace zoras {

// The four amounts of a purchase or sale.
struct TTrade {
  double total = 0;  // value with the commission
  double commission = 0;
  double price = 0;   // per lot, or in percent of the principal for price unit "%"
  double volume = 0;  // lots
};

class TVPCALCBODM : public TBODM {
 public:
  TVPCALCBODM();

  // The values of security `sf_vp` at `date`; see ComputeValues (kTrade). `force`
  // computes a coupon for any listing class, `issuer_dates` uses the issuer's coupon
  // dates. A computed result is kept for the module's life; a failure is not.
  const TSecurityValues& ComputeSecurityValues(int64_t sf_vp, bool force, bool issuer_dates,
                                               TDateTime date);

  // The value of index `code` in force at `date`. Throws EZoras "Manjka index %s z dne
  // %s." when it has none.
  double GetIndexValue(const std::string& code, TDateTime date);
  // The theoretical principal, interest and revaluation per lot of `sf_vp` dated latest
  // on or before `date`. Throws EZoras "Manjka teoretična vrednost VP = %s na dan %s.".
  TTheoreticalRow GetTheoreticalValues(int64_t sf_vp, TDateTime date);

  // The portal's trade calculator: from two of volume, price and value of a purchase
  // (`word` "buy") or sale (any other word) with `commission_rate` percent commission,
  // the third and the commission. `what` is "totalvalue", "volume" (whole lots, cut
  // toward zero) or "price"; any other text changes nothing. The amounts of `given` not
  // computed come back as given. Throws what ComputeSecurityValues throws, EZoras "Manjka
  // tecaj valute. ..." without an exchange rate, and EZoras "Vrednosti ni mogoče
  // izračunati: %s." where a rule would divide by zero (a sale with 100 % commission).
  TTrade CalculateTrade(int64_t sf_vp, std::string_view word, const TTrade& given,
                        std::string_view what, double commission_rate, TDateTime date);

 private:
  TCouponData data_{this};
  std::map<std::tuple<int64_t, int64_t, bool, bool>, TSecurityValues> values_;
};

}  // namespace zoras
