// The rows the coupon engines read: a security with its instrument kind, its coupons
// (KPN), index values (INX) with the index codes' periods (SfInx) and theoretical values
// (TRN). TCouponData reads them with its owner module's statements over a set of
// securities, so that valuing many securities costs a few statements, not a few per
// security; a security it was not given beforehand is read on first use. It writes
// nothing, and it lives as long as its owner, one call: nothing it holds is seen by
// another caller.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/datetime.h"
#include "db/bodm.h"
#include "db/query.h"

namespace zoras {

// SFVP with its instrument kind (FIN); `has_fin` is false when the kind has no FIN row,
// and then the three FIN columns are empty.
struct TSecurityRow {
  int64_t sf_vp = 0;
  std::string krt;
  double glv_nmn = 0;
  std::string sf_glv_ent;
  std::string sf_vlt_nmn;
  std::string sf_vln;
  std::string sf_fin;  // FIN.SfFin: empty without a FIN row
  std::string sf_lst;
  std::string sf_fis;
  bool has_fin = false;
};

// One KPN row. A date that is empty reads as nullopt; an empty number as 0.
struct TCoupon {
  int64_t sf_kpn = 0;
  int64_t sf_vp = 0;
  int64_t st_kpn = 0;
  std::optional<TDateTime> prv_dan, zdn_dan, prv_dan_trg, zdn_dan_trg;
  std::string zdn_kpn;
  double glv = 0;
  double glv_obr = 0;
  std::string sf_obr;
  double obr_obr = 0;
  double obr_prc = 0;
  int sf_obd = 0;
  std::string sf_obm, sf_obm_trg;
  std::string sf_inx;
  double inx_obr = 0;
  std::string sf_inx_obr, sf_inx_inx;
  double obr_prp_prc = 0;
  double inx_prp_prc = 0;
  std::string sf_frq_obr_prp, sf_frq_inx_prp;
  std::string sfzkr;
  std::string usedtvo;
  double inxvrd = 0;
};

struct TIndexRow {
  TDateTime dan;
  double inx = 0;
};

struct TTheoreticalRow {
  TDateTime dan;
  double glv = 0;
  double obr = 0;
  double rev = 0;
};

class TCouponData {
 public:
  // The statements run on `owner`'s connection.
  explicit TCouponData(TBODM* owner);

  // Reads the rows of `securities` for computations at `date` with set statements: the
  // securities, all their coupons, the index values their coupons name and their latest
  // theoretical values on or before the date.
  void Prepare(const std::vector<int64_t>& securities, TDateTime date);

  // The security `sf_vp`, or nullopt when SFVP has no such row.
  const std::optional<TSecurityRow>& Security(int64_t sf_vp);
  // The coupon in force at `date`: the first by coupon number of those whose accrual
  // period holds the day (a trading period when the coupon has one, up to and with its
  // last day; otherwise from the first day up to the day before the last, the last day
  // itself for the last coupon and for method "D").
  std::optional<TCoupon> CouponAt(int64_t sf_vp, TDateTime date);
  // The coupon number 1.
  std::optional<TCoupon> FirstCoupon(int64_t sf_vp);
  // The first day of the first coupon period that starts on or after `date` (the trading
  // period's when the coupon has one); nullopt when there is none.
  std::optional<TDateTime> NextCouponStart(int64_t sf_vp, TDateTime date);

  // The value of index `code` in force at `date`: the latest value dated on or before it.
  std::optional<double> IndexValue(const std::string& code, TDateTime date);
  // The values of index `code` in force from `start` to `last`: the latest one dated on
  // or before `start`, then every later one dated up to `last`, in day order. Empty when
  // no value is dated on or before `start`. A row without a value (an index not yet
  // published) is not a value: the one before it stays in force.
  std::vector<TIndexRow> IndexValues(const std::string& code, TDateTime start, TDateTime last);
  // The period code by which index `code` compounds (SfInx.Obd); 0 when it has none.
  int IndexPeriod(const std::string& code);

  // The theoretical values of `sf_vp` dated latest on or before `date`.
  std::optional<TTheoreticalRow> Theoretical(int64_t sf_vp, TDateTime date);

 private:
  void LoadSecurities(const std::vector<int64_t>& securities);
  // Reads the coupons of `securities` that computations at `date` or later can use.
  void LoadCoupons(const std::vector<int64_t>& securities, TDateTime date);
  void LoadIndices(const std::vector<std::string>& codes);
  void LoadTheoretical(const std::vector<int64_t>& securities, TDateTime date);
  const std::vector<TCoupon>& Coupons(int64_t sf_vp, TDateTime date);
  const std::vector<TIndexRow>& Index(const std::string& code);

  std::map<int64_t, std::optional<TSecurityRow>> securities_;
  // A security's coupons usable at `from` and later, by StKpn, then SfKpn.
  struct TCoupons {
    TDateTime from;
    std::vector<TCoupon> rows;
  };
  std::map<int64_t, TCoupons> coupons_;
  std::map<std::string, std::vector<TIndexRow>> indices_;  // values only, by day
  std::optional<std::map<std::string, int>> index_periods_;
  std::map<std::pair<int64_t, int64_t>, std::optional<TTheoreticalRow>> theoretical_;

  TFQuery qSecurities;
  TFQuery qCoupons;
  TFQuery qIndices;
  TFQuery qIndexPeriods;
  TFQuery qTheoretical;
};

}  // namespace zoras
