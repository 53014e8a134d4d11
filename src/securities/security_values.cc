/*
 * Computes a security's values at a date: its principal, interest and revaluation, each split into
 * the part in the price and a prepaid part. ComputeValues checks the security row, then hands it
 * to TEngine::Compute. Compute picks the coupon in force and derives its accrual window [s, e] and
 * the day a reached so far. For methods in kAccrualMethods it runs Accrue; other methods read
 * fixed, theoretical or index-priced amounts. The valuation rules (options.rules == kValuation)
 * turn some missing data into zeros and report errors without details, while other rules throw
 * messages naming the security and date.
 */
#include "securities/security_values.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "base/regional.h"
#include "securities/day_count.h"

namespace zoras {
namespace {

// First characters of SfObr handled by the accrual engine; any other method goes to the switch in
// Compute's else branch, where an unlisted one throws.
constexpr std::string_view kAccrualMethods = "GMOPRXZadgklmorxz";

// The first character of a code; 255 for an empty one, which no rule names.
unsigned char FirstChar(const std::string& code) {
  return code.empty() ? 255 : static_cast<unsigned char>(code[0]);
}

// A missing day becomes a default-constructed TDateTime rather than failing.
TDateTime Day(const std::optional<TDateTime>& day) { return day.value_or(TDateTime()); }

// How the accrual engine runs for one method.
struct TAccrualKind {
  // Chooses CompoundRate over SimpleRate for the interest growth M of each interval.
  bool compound = true;
  // Selects the per-interval formula in Accrue's loop and the final step after it.
  int variant = 1;
  // After each index interval, add its revaluation U to the running base N.
  bool add_revaluation = false;
  // After each index interval, add its interest Y to the running base N.
  bool add_interest = false;
};

// Every character in kAccrualMethods except G has its own case, so only G reaches the default.
// Example: 'O' compounds with variant 1 and folds both U and Y back into N.
TAccrualKind AccrualKind(char method) {
  switch (method) {
    case 'M':
      return {true, 5, false, false};
    case 'O':
      return {true, 1, true, true};
    case 'P':
      return {true, 9, false, false};
    case 'R':
      return {false, 1, true, true};
    case 'X':
      return {true, 2, false, false};
    case 'Z':
      return {true, 3, false, false};
    case 'a':
      return {false, 8, false, false};
    case 'd':
      return {true, 7, false, false};
    case 'g':
      return {true, 10, false, false};
    case 'k':
      return {true, 4, false, false};
    case 'l':
      return {false, 2, false, false};
    case 'm':
      return {true, 6, false, false};
    case 'o':
      return {true, 1, true, false};
    case 'r':
      return {false, 1, true, false};
    case 'x':
      return {false, 2, false, false};
    case 'z':
      return {false, 3, false, false};
    default:
      return {true, 7, false, false};  // G, which runs it twice
  }
}

struct TAccrual {
  double interest = 0;
  double revaluation = 0;
};

// One run of the accrual engine over [c, t].
struct TAccrualRun {
  TAccrualKind kind;
  bool round = true;       // R2 rounds to 2 decimals
  double base = 0;         // b0
  double rate = 0;         // ObrPrc
  int period = 0;          // SfObd
  std::string index;       // SfInx; empty: no revaluation
  TDateTime first, last;   // c, t
  char index_kind = 'K';   // 'R': the index grows by simple interest
  double fixed_index = 0;  // a fixed index value for the whole run; 0: the INX values
  TDateTime window_end;    // the accrual window's last day
};

class TEngine {
 public:
  TEngine(TCouponData& data, const TSecurityRow& security, TDateTime date,
          const TValueOptions& options)
      : data_(data), security_(security), date_(date), options_(options) {}

  TSecurityValues Compute();

 private:
  bool Valuation() const { return options_.rules == TValueRules::kValuation; }
  std::string Krt() const { return security_.krt; }
  TAccrual Accrue(const TAccrualRun& run) const;
  double R2(bool round, double v) const { return round ? RoundDec(2, v) : v; }
  double IndexValueAt(const std::string& code) const;

  TCouponData& data_;
  const TSecurityRow& security_;
  TDateTime date_;
  TValueOptions options_;
};

// Late variants round each interval's index growth to 8 decimals, and they end an interval at t
// only when the next index value starts strictly after t.
bool LateVariant(int variant) {
  return (variant >= 4 && variant <= 7) || variant == 9 || variant == 10;
}

// Returns zeros when the run is empty (c after t). With no index and no fixed index, the interest
// is plain growth of the base. Otherwise it walks the intervals of constant index value,
// accumulates U and Y or chains J or L, and finishes with the variant's final step.
TAccrual TEngine::Accrue(const TAccrualRun& run) const {
  const TDateTime c = run.first;
  const TDateTime t = run.last;
  TAccrual result;
  if (c > t) return result;
  const int variant = run.kind.variant;
  const bool late = LateVariant(variant);
  const auto growth = [&](int p, TDateTime r, TDateTime o, double d) {
    return run.kind.compound ? CompoundRate(p, r, o, d) : SimpleRate(p, r, o, d);
  };
  // N is the running base for variants 1, 2, 3, 8 and 11; K the base that only revaluation grows
  // (3, 8); J the chained principal (4, 7, 9, 10); L the chained growth factor (5, 6).
  double N = run.base, K = run.base, J = run.base, L = 1;
  TDateTime c0 = c;
  if (run.index.empty() && run.fixed_index == 0) {
    result.interest = run.base * growth(run.period, t, c, run.rate);
  } else {
    TDateTime start = c;
    // These variants chain from the first coupon's start and principal; a first coupon starting
    // after t means nothing has accrued yet.
    if (variant == 4 || variant == 10) {
      const std::optional<TCoupon> first = data_.FirstCoupon(security_.sf_vp);
      if (!first || !first->prv_dan)
        throw EZoras(Valuation() ? Msg(msg::ecErrorMissingPrviKupon)
                                 : Msg(msg::ecErrorMissingFirstKup, {Krt()}));
      if (*first->prv_dan > t) return result;
      J = first->glv;
      start = *first->prv_dan;
    }
    // The intervals of constant index value, each with the value in force on its first day.
    std::vector<TIndexRow> values;
    if (Valuation() && run.fixed_index != 0) {
      values.push_back({start, run.fixed_index});
    } else {
      values = data_.IndexValues(run.index, start, t);
      if (values.empty())
        throw EZoras(Valuation()
                         ? Msg(msg::ecErrorMissingIndexPlain)
                         : Msg(msg::ecErrorMissingIndex, {run.index, regional::FormatDate(start)}));
    }
    // Outside valuation the index growth uses period 1; in valuation, variant 11 uses the coupon's
    // period and the others use the index's own period.
    const int index_period = !Valuation()    ? 1
                             : variant == 11 ? run.period
                                             : data_.IndexPeriod(run.index);
    TDateTime o = start;
    for (size_t i = 0; i < values.size(); ++i) {
      const double Q = values[i].inx;
      const bool has_next = i + 1 < values.size();
      // Example with values on days 1, 10 and 20 and t = 15: intervals [start, 9] and [10, 15],
      // then stop. With a next value exactly on t, non-late variants stop at t; late variants end
      // at t-1 and give t an interval of its own.
      const bool ends = !has_next || (late ? values[i + 1].dan > t : values[i + 1].dan >= t);
      const TDateTime r = ends ? t : values[i + 1].dan.AddDays(-1);
      const auto S = [&] {
        const double s = run.index_kind == 'R' ? SimpleRate(index_period, r, o, Q)
                                               : CompoundRate(index_period, r, o, Q);
        return late ? RoundDec(8, s) : s;
      };
      const auto M = [&] { return growth(run.period, r, o, run.rate); };
      double U = 0, Y = 0;
      switch (variant) {
        case 1:
          // Variant 1 takes revaluation first and charges interest on the revalued base.
          U = N * S();
          Y = (N + U) * M();
          break;
        case 2:
          // Variant 2 takes interest first and revalues the base plus that interest.
          Y = N * M();
          U = (N + Y) * S();
          break;
        case 3:
        case 8:
          Y = N * M();
          U = K * S();
          K += U;
          break;
        case 4:
        case 9:
          // J is rounded to 2 decimals at every step, so the rounding compounds across intervals.
          J = RoundDec(2, (S() + 1) * J);
          break;
        case 5:
        case 6: {
          const double A = PeriodDays(12, r) * run.rate;
          // The nominal rate is spread by PeriodDays(12, r) over the coupon period's days and the
          // index value Q is added; variant 5 then divides by 100.
          double rate = A / PeriodDays(run.period, r) + Q;
          if (variant == 5) rate /= 100;
          L = (RoundDec(8, CompoundRate(12, r, o, rate)) + 1) * L;
          break;
        }
        case 7:
          J = RoundDec(2, (RoundDec(8, CompoundRate(12, r, o, Q)) + 1) * J);
          break;
        case 10:
          J = (RoundDec(8, CompoundRate(12, r, o, Q)) + 1) * J;
          break;
        case 11:
          U = N * S();
          Y = N * M();
          break;
      }
      result.revaluation += U;
      result.interest += Y;
      if (run.kind.add_revaluation) N += U;
      if (run.kind.add_interest) N += Y;
      if (ends) break;
      o = r.AddDays(1);
    }
  }
  // The variant's final step.
  const bool round = run.round;
  switch (variant) {
    case 4:
    case 7:
    case 9: {
      const double M = RoundDec(8, CompoundRate(run.period, t, c0, run.rate));
      // K still equals the base for these variants, so the revaluation is J less the base, with
      // both sides rounded under run.round.
      result.revaluation = R2(round, J - R2(round, variant == 4 ? K : run.base));
      result.interest = R2(round, (variant == 9 ? run.base : J) * M);
      break;
    }
    case 10: {
      double M;
      if (Valuation()) {
        // In valuation: rate percent times the inclusive day count of [c0, t], divided by
        // PeriodDays(12) at the window's end.
        M = run.rate / 100 * static_cast<double>(t.Days() + 1 - c0.Days()) /
            PeriodDays(12, run.window_end);
      } else {
        M = SimpleRate(run.period, t, c0, run.rate);
      }
      N = R2(round, J);
      result.revaluation = N - run.base;
      result.interest = R2(round, N * M);
      break;
    }
    case 5:
      result.revaluation = 0;
      // Example: L = 1.0123456 gives RoundDec(4, 1.23456) = 1.2346, times the base.
      result.interest = RoundDec(4, (L - 1) * 100) * run.base;
      break;
    case 6:
      result.revaluation = 0;
      // Example: L = 1.0123456 with base 1000 gives 0.0123 × 1000 = 12.3.
      result.interest = RoundDec(4, L - 1) * run.base;
      break;
    case 8:
      if (round) {
        result.interest = RoundDec(1, result.interest);
        result.revaluation = RoundDec(1, result.revaluation);
      }
      break;
    default:
      break;
  }
  return result;
}

double TEngine::IndexValueAt(const std::string& code) const {
  const std::optional<double> value = data_.IndexValue(code, date_);
  if (value) return *value;
  // In valuation a missing index value counts as 0, making the dependent amount 0.
  if (Valuation()) return 0;
  throw EZoras(Msg(msg::ecErrorMissingIndex, {code, regional::FormatDate(date_)}));
}

TSecurityValues TEngine::Compute() {
  TSecurityValues v;
  v.security = security_;
  // For a "%" principal unit the price base is 100 in the nominal currency; otherwise it is
  // glv_nmn in the unit's own currency code.
  const bool percent = security_.sf_glv_ent == "%";
  v.GlvTcjTrn = percent ? 100 : security_.glv_nmn;
  v.SfVlnVp = security_.sf_vln.empty() ? "0" : security_.sf_vln;
  v.SfVlt = percent ? security_.sf_vlt_nmn : security_.sf_glv_ent;

  const std::string& listing = security_.sf_lst;
  // Without one of these listings or force, no coupon is read and only the final checks run.
  if (listing == "D" || listing == "K" || listing == "k" || options_.force) {
    const int64_t sf_vp = security_.sf_vp;
    std::optional<TCoupon> found = data_.CouponAt(sf_vp, date_);
    // A valuation of a bond (SfFin "F") before its first coupon period uses the coupon that starts
    // next.
    if (!found && Valuation() && security_.sf_fin == "F") {
      // A bond before its first coupon period: the coupon that starts next.
      if (const std::optional<TDateTime> next = data_.NextCouponStart(sf_vp, date_))
        found = data_.CouponAt(sf_vp, *next);
    }
    if (!found)
      throw EZoras(Valuation()
                       ? Msg(msg::ecErrorMissingKupon)
                       : Msg(msg::ecErrorMissingKuponDan, {regional::FormatDate(date_), Krt()}));
    const TCoupon& k = *found;
    const std::string stkpn = std::to_string(k.st_kpn);
    unsigned char method = FirstChar(k.sf_obr);
    const unsigned char mode = FirstChar(options_.issuer_dates ? k.sf_obm_trg : k.sf_obm);
    // Issuer dates apply when the coupon has no trading end date or the options ask for them.
    const bool issuer = !k.zdn_dan_trg || options_.issuer_dates;
    const TDateTime h = Day(issuer ? k.prv_dan : k.prv_dan_trg);
    const TDateTime z = Day(issuer ? k.zdn_dan : k.zdn_dan_trg);

    // The accrual window [s, e] and the day a up to which it has accrued.
    TDateTime s = h, e = z, a = date_;
    // The boundary code trims the window: '0' drops both ends, '<' the start, '>' the end, '='
    // neither. Example: h = 1 Mar, z = 31 Mar, mode '0', date 31 Mar gives s = 2 Mar, e = 30 Mar,
    // a = 30 Mar.
    switch (mode) {
      case '0':
        s = h.AddDays(1), e = z.AddDays(-1), a = std::min(date_, e);
        break;
      case '<':
        s = h.AddDays(1);
        break;
      case '=':
        break;
      case '>':
        e = z.AddDays(-1), a = std::min(date_, e);
        break;
      default:
        // An unknown boundary code keeps [h, z]; outside valuation it fails only for methods A, N,
        // O and R.
        if (!Valuation() &&
            std::string_view("ANOR").find(static_cast<char>(method)) != std::string_view::npos)
          throw EZoras(Msg(msg::ecErrorMissingMejeKupona, {stkpn, Krt()}));
        break;
    }
    v.ZdnDanKpn = e;
    double elapsed = 0;
    // The elapsed fraction, used only by method 'A', is 30/360 in valuation for periods 360 and
    // 365, else actual inclusive days. Example: s = 1, e = 30, a = 10 gives 10/30. An empty window
    // leaves it 0.
    if (Valuation() && (k.sf_obd == 360 || k.sf_obd == 365)) {
      const int whole = Days30360(e, s);
      if (whole > 0) elapsed = static_cast<double>(Days30360(a, s)) / whole;
    } else {
      const int64_t whole = e.Days() + 1 - s.Days();
      if (whole > 0) elapsed = static_cast<double>(a.Days() + 1 - s.Days()) / whole;
    }

    // With the day's theoretical values the valuation takes them instead of the accrual.
    if (Valuation() && options_.dtvo && (method == 'A' || method == 'l' || method == 'a') &&
        k.usedtvo == "D") {
      const std::optional<TTheoreticalRow> latest = data_.Theoretical(sf_vp, date_);
      // The theoretical values replace the accrual only when the latest one falls exactly on the
      // date.
      if (latest && latest->dan == date_) method = '#';
    }

    // A coupon with its own rounding code rounds the results instead of the engine.
    const bool own_rounding = !k.sfzkr.empty() && k.sfzkr != "#";
    // Any code other than "1" or "2" (say "3") still stops the engine rounding but gives 0
    // decimals, so nothing is rounded at the end.
    const int round_decimals = !own_rounding ? 0 : k.sfzkr == "1" ? 1 : k.sfzkr == "2" ? 2 : 0;

    double interest = 0, revaluation = 0;
    if (std::string_view(kAccrualMethods).find(static_cast<char>(method)) !=
        std::string_view::npos) {
      const double p = k.glv;
      const double b = k.glv;
      v.GlvKpn = k.glv_obr;
      // On the window's start day nothing has accrued, and interest and revaluation stay 0.
      if (a != h) {
        TAccrualRun run;
        run.kind = AccrualKind(static_cast<char>(method));
        run.round = !own_rounding;
        run.base = b;
        run.rate = k.obr_prc;
        run.period = k.sf_obd;
        run.index = k.sf_inx;
        run.first = s;
        run.last = a;
        run.window_end = e;
        if (Valuation() && method == 'l') {
          // Valuation runs 'l' as variant 11 with simple index growth over one fixed index base.
          run.kind = {false, 11, false, false};
          run.index_kind = 'R';
          // The index base: the coupon's own, else the index value of the period's start
          // (of the day before it when the trading boundary counts the first day).
          if (k.inxvrd != 0) {
            run.fixed_index = k.inxvrd;
          } else if (!k.sf_inx.empty()) {
            const TDateTime start = Day(k.zdn_dan_trg ? k.prv_dan_trg : k.prv_dan);
            const bool day_before = k.sf_obm_trg == ">" || k.sf_obm_trg == "=";
            run.fixed_index =
                data_.IndexValue(k.sf_inx, day_before ? start.AddDays(-1) : start).value_or(0);
          }
        }
        try {
          // G runs twice, to a and to the window's end; interest is simple interest from s to a on
          // the base plus the whole period's revaluation, and the revaluation is what has accrued
          // to a.
          if (method == 'G') {
            const TAccrual to_date = Accrue(run);
            run.last = e;
            const TAccrual whole = Accrue(run);
            interest = RoundDec(
                2, SimpleRate(k.sf_obd, a, s, k.obr_prc) * RoundDec(2, b + whole.revaluation));
            revaluation = RoundDec(2, to_date.revaluation);
          } else {
            const TAccrual accrued = Accrue(run);
            interest = accrued.interest;
            revaluation = accrued.revaluation;
          }
        } catch (const EZoras& failure) {
          if (!Valuation()) throw;
          // Valuation wraps the engine's error with the security and coupon identifiers; other
          // rules rethrow it unchanged.
          throw EZoras(Msg(msg::ecErrorSfVPSfKpn,
                           {failure.what(), std::to_string(sf_vp), std::to_string(k.sf_kpn)}));
        }
      }
      // Example: interest 10 with obr_prp_prc 20 gives ObrKpnPrp 2 and ObrKpn 8.
      v.ObrKpnPrp = k.obr_prp_prc * interest / 100;
      v.ObrKpn = interest - v.ObrKpnPrp;
      v.RevKpnPrp = k.inx_prp_prc * revaluation / 100;
      v.RevKpn = revaluation - v.RevKpnPrp;
      v.GlvTrn = p;
      // With frequency "1" the prepaid part moves into the principal GlvTrn and only the rest
      // stays as RevTrn (ObrTrn below).
      if (k.sf_frq_inx_prp == "1") {
        v.RevPrp = k.inx_prp_prc * revaluation / 100;
        v.GlvTrn += v.RevPrp;
        v.RevTrn = revaluation - v.RevPrp;
      } else {
        v.RevTrn = revaluation;
      }
      if (k.sf_frq_obr_prp == "1") {
        v.ObrPrp = k.obr_prp_prc * interest / 100;
        v.GlvTrn += v.ObrPrp;
        v.ObrTrn = interest - v.ObrPrp;
      } else {
        v.ObrTrn = interest;
      }
      v.GlvOsn = v.GlvTrn;
    } else {
      double p = 0;
      switch (method) {
        case '#': {
          std::optional<TTheoreticalRow> row = data_.Theoretical(sf_vp, date_);
          if (!row && !Valuation())
            throw EZoras(
                Msg(msg::ecErrorMissingTheoretical, {Krt(), regional::FormatDateTime(date_)}));
          // In valuation a missing theoretical row leaves principal, interest and revaluation at
          // 0.
          if (row) {
            p = row->glv;
            interest = row->obr;
            revaluation = row->rev;
          }
          v.GlvKpn = k.glv_obr;
          v.ObrKpn = interest;
          v.RevKpn = revaluation;
          break;
        }
        case '0':
        case 'N':
          p = k.glv;
          v.GlvKpn = k.glv_obr;
          break;
        case 'A':
          p = k.glv;
          v.GlvKpn = k.glv_obr;
          v.ObrKpn = k.obr_obr;
          // Interest accrues in proportion to the elapsed fraction of the window.
          interest = k.obr_obr * elapsed;
          break;
        case 'D':
          p = security_.glv_nmn;
          v.ObrKpn = k.obr_obr;
          break;
        case 'K':
          p = k.glv;
          v.GlvKpn = k.glv_obr;
          // Each amount is a unit count priced at its index value on the date, and only when that
          // count is positive.
          if (k.obr_obr > 0) interest = k.obr_obr * IndexValueAt(k.sf_inx_obr);
          v.ObrKpn = interest;
          if (k.inx_obr > 0) revaluation = k.inx_obr * IndexValueAt(k.sf_inx_inx);
          v.RevKpn = revaluation;
          break;
        default:
          throw EZoras(Valuation() ? Msg(msg::ecErrorMissingNacObrVP)
                                   : Msg(msg::ecErrorMissingNacObrKupon, {Krt(), stkpn}));
      }
      v.GlvTrn = p;
      v.ObrTrn = interest;
      v.RevTrn = revaluation;
      // No part is added to the principal, so the base is the principal itself.
      v.GlvOsn = p;
    }
    // !(glv > 0) also rejects a NaN principal; methods D and 0 are exempt.
    if (method != 'D' && method != '0' && !(k.glv > 0))
      throw EZoras(Valuation() ? Msg(msg::ecErrorMissingGlavKup)
                               : Msg(msg::ecErrorMissingGlavKupon, {stkpn, Krt()}));
    if (round_decimals > 0) {
      for (double* result :
           {&v.GlvTrn, &v.GlvKpn, &v.ObrPrp, &v.ObrTrn, &v.ObrKpn, &v.ObrKpnPrp, &v.ObrKpnPrn,
            &v.RevPrp, &v.RevTrn, &v.RevKpn, &v.RevKpnPrp, &v.RevKpnPrn, &v.GlvOsn, &v.GlvTcjTrn})
        *result = RoundDec(round_decimals, *result);
    }
    v.SfKpn = k.sf_kpn;
    v.SfObr = std::string(1, static_cast<char>(method));
  }

  // Runs on every path, including securities whose values were not computed.
  for (const double result : {v.GlvTrn, v.ObrTrn, v.RevTrn, v.GlvKpn, v.ObrKpn, v.RevKpn,
                              v.ObrKpnPrp, v.RevKpnPrp, v.ObrPrp, v.RevPrp, v.GlvOsn, v.GlvTcjTrn})
    if (!std::isfinite(result))
      throw EZoras(Msg(msg::ecErrorValueNotComputable, {"VP = " + Krt()}));
  if (percent && !(v.GlvOsn > 0))
    throw EZoras(Valuation()
                     ? Msg(msg::ecErrorMissingGlavVP)
                     : Msg(msg::ecErrorMissingGlavVPDan, {regional::FormatDate(date_), Krt()}));
  return v;
}

}  // namespace

TSecurityValues ComputeValues(TCouponData& data, int64_t sf_vp, TDateTime date,
                              const TValueOptions& options) {
  const bool valuation = options.rules == TValueRules::kValuation;
  const std::optional<TSecurityRow>& security = data.Security(sf_vp);
  // Outside valuation the security must have financial data; in valuation, identifier 0 is
  // rejected.
  if (!security || (!valuation && !security->has_fin) || (valuation && sf_vp == 0))
    throw EZoras(valuation ? Msg(msg::ecErrorMissingVP)
                           : Msg(msg::ecErrorMissingVPId, {std::to_string(sf_vp)}));
  const TSecurityRow& row = *security;
  if (row.sf_glv_ent.empty())
    throw EZoras(valuation ? Msg(msg::ecErrorMissingEnGl)
                           : Msg(msg::ecErrorMissingEnGlVP, {row.krt}));
  if (row.sf_glv_ent == "%" && row.sf_vlt_nmn.empty())
    throw EZoras(valuation ? Msg(msg::ecErrorMissingNomVal)
                           : Msg(msg::ecErrorMissingNomValVP, {row.krt}));
  if (row.sf_fin.empty())
    throw EZoras(valuation ? Msg(msg::ecErrorMissingFin)
                           : Msg(msg::ecErrorMissingFinId, {row.krt}));
  TValueOptions rules = options;
  // Theoretical values are only used under the valuation rules; the engine also works on the
  // date's day only.
  if (!valuation) rules.dtvo = false;
  return TEngine(data, row, date.DatePart(), rules).Compute();
}

}  // namespace zoras
