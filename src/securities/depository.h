// TDOGBODM, the depository events module: reads a contract's depository events (DOG),
// grouped into accounting periods (OBD), for the client portal. A contract's events in a
// period, the securities a client has moved, the lots a contract holds and has reserved,
// and the valuation of its holdings at a date: every security at its market price with
// its accrued interest, every money balance converted, all in domestic currency.
//
// The valuation values securities with the coupon engine under its valuation rules
// (security_values.h). The security values, exchange rates and the rows they are computed
// from are kept for the module's life, one call: a security in several rows is computed
// once, and nothing is seen by another call. It writes nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/datetime.h"
#include "db/bodm.h"
#include "db/query.h"
#include "securities/coupon_data.h"
#include "securities/security_values.h"

namespace zoras {

// A security's valuation data at a date: its valuation market (0 when none) and flag
// ("0": not valued; empty when none).
struct TValuationListing {
  int64_t market = 0;
  std::string flag;
};

// Principal and interest of a contract's open coupon events, in domestic currency.
struct TCouponAmounts {
  double principal = 0;
  double interest = 0;
};

class TDOGBODM : public TBODM {
 public:
  TDOGBODM();

  // The transactions packet (IdDog, Dan, DogNzv, KrtVP, NzvVP, Lot, GlvTcj, GlvVlt, ObrVlt,
  // TcjVlt, GlvDMCVLT, ObrDMCVLT, VrdDMCVLT, SfFis, KrtEnt, SfPdg, IdPsl, SfDog, IdNrc) of
  // contract `id_pog`'s events from `first` to `last`, without those of sub-kind ":", by
  // day and short code; the amounts in domestic currency are Lot × GlvVlt / TcjVlt and
  // Lot × ObrVlt / TcjVlt (undivided when TcjVlt is 0 or empty) and their sum. `securities`
  // and `fiscal` are lists of quoted short codes and fiscal codes ('KRKG','PETG'), empty
  // for all; a code that names nothing matches nothing. The empty text when no event
  // qualifies. Throws EZoras "Neveljaven seznam šifer: %s" for a list that does not parse.
  std::string GetPogTransactions(int64_t id_pog, std::string_view securities,
                                 std::string_view fiscal, TDateTime first, TDateTime last);

  // The client securities packet (IdPog, SfVP, Krt, Nzv): the contracts whose holder or
  // authorised person has the register key `krt_bnk`, each with every security that has
  // events on it from `first` to `last` (a zero date: no bound), by contract and short
  // code. The empty text for an empty key (without a query) or when nothing qualifies.
  std::string GetClientSecurities(std::string_view krt_bnk, TDateTime first, TDateTime last);

  // The lots of `sf_vp` contract `id_pog` holds, and of those the lots reserved or pledged:
  // the sums over every event of the accounting period in force today, whatever its date;
  // 0 without events.
  double GetHeldLots(int64_t id_pog, int64_t sf_vp);
  double GetReservedLots(int64_t id_pog, int64_t sf_vp);

  // The valuation packet of contract `id_pog` at `date` (KRT, Nzv, ZAP, IdPog, IdPogDpt,
  // SfDjv, SfVp, ISIN, SfZrr, SfGlvEnt, Vp, Zst, Cena, Vrednost, Vrd1, Obr, Obresti,
  // ZnesekSIT, KRT_1, DanTcn, SFFIS, KRTENT, Ter, Obv): with "P" in `fiscal` one row per
  // security, holding kind and fiscal kind whose balance in the period in force at the
  // date is at least one lot either way, by short code; with "G" then one row per money
  // balance of at least 1 either way. Each row valued at the date (see the .cc); a row
  // whose security values cannot be computed keeps its balances with price and values 0.
  // The empty text when `fiscal` names neither "P" nor "G". Throws EZoras "Manjka tecaj
  // valute." when a row's exchange rate is missing.
  std::string GetPogValuation(int64_t id_pog, std::string_view fiscal, TDateTime date);

  // The values of `sf_vp` at `date` under the valuation rules (with the DTVO switch as the
  // last valuation read it); kept for the module's life, a failure is not kept. Throws
  // EZoras with the valuation rules' texts.
  const TSecurityValues& GetSecurityValuesAt(int64_t sf_vp, TDateTime date);
  // The value of index `code` in force at `date`; 0 when none.
  double GetIndexValueAt(const std::string& code, TDateTime date);
  // The first day of the next coupon period of `sf_vp` starting on or after `date`; the
  // zero date when none.
  TDateTime GetNextCouponStart(int64_t sf_vp, TDateTime date);

  // The latest valuation data of `sf_vp` on or before `date` (of that day's rows the first
  // by SfVpKro).
  TValuationListing GetValuationListing(int64_t sf_vp, TDateTime date);
  // The price of `sf_vp` on `market` latest on or before `date` (of that day's rows the
  // first by IdTcn). Throws EZoras "Manjka tečaj Vp." when there is none.
  double GetMarketPrice(int64_t market, int64_t sf_vp, TDateTime date);
  // The value in domestic currency of one unit of currency `currency` (rate kind `kind`)
  // at `date`, as RateFactor reads it: 1 for the home currency of the date; the rate of
  // the latest day with a positive rate, per unit before 2007 (Tcj / Stv) and units per
  // euro from then on (Tcj). "D" and "E" stand for each other across 2002 at 1,95583 D per
  // E. Throws EZoras "Manjka tecaj valute." when there is no rate.
  double GetValuationRate(const std::string& kind, const std::string& currency, TDateTime date);
  // A rate as a factor from the currency to domestic currency: `rate` before 1 January
  // 2007 (domestic currency per unit), 1 / `rate` from that day (units per euro); 0 stays 0.
  static double RateFactor(TDateTime date, double rate);
  // The open coupon events of `sf_vp` on the contract being valued other than those of
  // coupon `sf_kpn` (see the .cc). 0 and 0 outside a valuation.
  TCouponAmounts GetPortfolioCoupons(int64_t sf_vp, int64_t sf_kpn, TDateTime date);

 private:
  // What a valuation reads once: the contract, its period and the switches.
  struct TValuationContext {
    int64_t id_pog = 0;
    int64_t id_obd = 0;
    bool period = false;  // a period is in force at the date
    std::string sf_djv;
    bool has_kpn_ptf = false;
    TDateTime date;
    int64_t sf_vp_from = 0;  // EUROOBD.SfVPFrom: the old domestic currency's entry
  };
  struct TOpenCoupon {
    int64_t sf_vp = 0;
    std::optional<int64_t> sf_kpn;
    double lot = 0, glv_vlt = 0, obr_vlt = 0, rev_vlt = 0, tcj_vlt = 0;
    std::string sf_obr;
  };
  struct TRateRow {
    double tcj = 0;
    double stv = 0;
  };

  std::optional<int64_t> PeriodAt(TDateTime date);
  double SumOfPeriod(const char* const (&sql)[2], int64_t id_pog, int64_t sf_vp);
  void PrepareValuation(const std::vector<int64_t>& securities, TDateTime date);

  TCouponData data_{this};
  bool dtvo_ = false;
  std::optional<TValuationContext> context_;
  std::map<std::pair<int64_t, int64_t>, TSecurityValues> values_;
  std::map<std::tuple<std::string, std::string, int64_t>, std::optional<TRateRow>> rates_;
  std::map<std::pair<int64_t, int64_t>, TValuationListing> listings_;
  std::map<std::tuple<int64_t, int64_t, int64_t>, std::optional<double>> prices_;
  std::optional<std::vector<TOpenCoupon>> open_coupons_;

  TFQuery qTransactions{this, "qTransactions"};
  TFQuery qClientSecurities{this, "qClientSecurities"};
  TFQuery qPeriod{this, "qPeriod"};
  TFQuery qSum{this, "qSum"};
  TFQuery qEuro{this, "qEuro"};
  TFQuery qPog{this, "qPog"};
  TFQuery qBalances{this, "qBalances"};
  TFQuery qListings{this, "qListings"};
  TFQuery qPrices{this, "qPrices"};
  TFQuery qRateDay{this, "qRateDay"};
  TFQuery qRate{this, "qRate"};
  TFQuery qOpenCoupons{this, "qOpenCoupons"};
};

}  // namespace zoras
