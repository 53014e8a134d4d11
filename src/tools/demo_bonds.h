// The coupon terms of the demo's bonds, so that every accrual the coupon engine knows has
// a bond to value: fixed rates on each interest-period code and boundary mode, an
// amortising bond, a zero coupon, bonds linked to the monthly consumer-price index, a bond
// traded on its own period dates, one valued from theoretical values and one that may
// take them in place of the accrual. Dates follow `today` as the rest of the demo does.
#pragma once

#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "db/database.h"

namespace zoras {

// The index code of the consumer-price index the linked bonds follow.
inline constexpr std::string_view kDemoPriceIndex = "C";

// One row of KPN.
struct TDemoCoupon {
  int st_kpn = 0;
  TDateTime prv_dan, zdn_dan;
  TDateTime prv_dan_trg, zdn_dan_trg;  // zero when the bond trades on the issuer's dates
  bool last = false;
  double glv = 0, glv_obr = 0;  // principal outstanding during the coupon, repaid with it
  std::string_view sf_obr;
  double obr_obr = 0, obr_prc = 0;
  int sf_obd = 12;
  std::string_view sf_obm, sf_obm_trg, sf_inx, sfzkr, usedtvo;
};

struct TDemoBondTerms {
  TDateTime maturity;
  std::vector<TDemoCoupon> coupons;  // in the order of StKpn
  bool theoretical = false;          // has theoretical values (TRN)
};

// The terms of the bond at place `index` (0..9) among the demo's bonds.
TDemoBondTerms DemoBondTerms(int index, TDateTime today);

// The coupon of `terms` whose period holds `day` (PrvDan <= day < ZdnDan), else null.
const TDemoCoupon* DemoCouponAt(const TDemoBondTerms& terms, TDateTime day);

// Inserts the index code with its monthly values up to the month before `today` (the
// current month is not yet published) and the theoretical values of the bonds that have
// them on `days`; `bonds` pairs each bond's SfVp with its terms. Throws EDatabaseError.
void InsertDemoIndexAndTheoreticalValues(TDbConnection& db, TDateTime today,
                                         const std::vector<std::pair<int, TDemoBondTerms>>& bonds,
                                         const std::vector<TDateTime>& days);

}  // namespace zoras
