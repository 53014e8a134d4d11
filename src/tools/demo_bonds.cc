#include "tools/demo_bonds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>

#include "tools/demo_rows.h"

namespace zoras {
namespace {

enum class TShape { kBullet, kAmortising, kZero, kTrading };

struct TPlan {
  std::string_view sf_obr;
  int sf_obd;
  std::string_view sf_obm, sf_obm_trg;
  TShape shape;
  bool indexed, theoretical, usedtvo;
  std::string_view sfzkr;
};

// One bond per kind of accrual; the order is that of the demo's bonds (ALPE1 .. RAI10).
constexpr std::array<TPlan, 10> kPlans = {{
    {"O", 12, "0", "0", TShape::kBullet, false, false, false, ""},
    {"R", 365, "<", "<", TShape::kBullet, false, false, false, "2"},
    {"A", 360, "=", "=", TShape::kBullet, false, true, true, ""},
    {"O", 12, ">", ">", TShape::kAmortising, false, false, false, ""},
    {"R", 360, "0", ">", TShape::kTrading, false, false, false, ""},
    {"0", 12, ">", ">", TShape::kZero, false, false, false, ""},
    {"l", 12, ">", ">", TShape::kBullet, true, false, false, ""},
    {"o", 12, ">", ">", TShape::kBullet, true, false, false, ""},
    {"r", 365, "=", "=", TShape::kBullet, true, false, false, ""},
    {"#", 12, ">", ">", TShape::kBullet, false, true, false, ""},
}};

constexpr double kNominal = 1000;
// Trading in a coupon stops this many days before its coupon day (the record date).
constexpr int kExCouponDays = 7;

TValue Text(std::string_view text) { return TValue::Text(std::string(text)); }
TValue Num(double value) { return TValue::Float(value); }
TValue Day(TDateTime day) { return TValue::Date(day); }

double Round(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// The same day `years` years later (earlier for a negative count); 29 February becomes
// 28 February in a common year.
TDateTime AddYears(TDateTime day, int years) {
  const TDateParts p = day.Decode();
  const int year = p.year + years;
  return TDateTime::Encode(year, p.month, std::min(p.day, DaysInMonth(year, p.month)));
}

// The 30/360 day count the coupon engine uses for the codes 360 and 365, both days counted.
int Days30360(TDateTime last, TDateTime first) {
  TDateParts b = last.Decode(), c = first.Decode();
  if (c.day == 31) c = first.AddDays(-1).Decode();
  if (b.day == 31) b = last.AddDays(-1).Decode();
  return (b.year - c.year) * 360 + (b.month - c.month) * 30 + (b.day - c.day) + 1;
}

}  // namespace

TDemoBondTerms DemoBondTerms(int index, TDateTime today) {
  const TPlan& plan = kPlans.at(index);
  const int this_year = today.Decode().year;
  const int issued = this_year - 3 - index % 3;
  int years = index == 0 ? 3 : 5 + index;
  TDateTime due = TDateTime::Encode(issued + years, 6, 15);
  // The first bond matured half a year ago, so the lists that leave out matured securities
  // have one to leave out.
  if (index == 0) due = today.AddDays(-182);
  // The amortising bond's coupon fell due five days ago and is not paid yet, whatever the
  // day the demo is made.
  if (plan.shape == TShape::kAmortising) {
    years = 8;
    due = AddYears(today.AddDays(-5), 5);
  }
  const double rate = plan.indexed ? 0.25 * (index - 3) : 2.0 + 0.25 * index;

  TDemoBondTerms terms;
  terms.maturity = due;
  terms.theoretical = plan.theoretical;
  const int coupons = plan.shape == TShape::kZero ? 1 : years;
  for (int k = 1; k <= coupons; ++k) {
    TDemoCoupon c;
    c.st_kpn = k;
    c.prv_dan = AddYears(due, -(plan.shape == TShape::kZero ? years : coupons - k + 1));
    c.zdn_dan = AddYears(due, -(coupons - k));
    c.last = k == coupons;
    if (plan.shape == TShape::kAmortising) {
      const double repaid = kNominal / coupons;
      c.glv = kNominal - (k - 1) * repaid;
      c.glv_obr = repaid;
    } else {
      c.glv = kNominal;
      c.glv_obr = c.last ? kNominal : 0;
    }
    if (plan.shape == TShape::kTrading) {
      c.prv_dan_trg = k == 1 ? c.prv_dan : c.prv_dan.AddDays(1 - kExCouponDays);
      c.zdn_dan_trg = c.last ? c.zdn_dan : c.zdn_dan.AddDays(-kExCouponDays);
    }
    c.sf_obr = plan.sf_obr;
    c.obr_prc = plan.shape == TShape::kZero ? 0 : rate;
    c.obr_obr = plan.sf_obr == "A" ? Round(c.glv * rate / 100, 2) : 0;
    c.sf_obd = plan.sf_obd;
    c.sf_obm = plan.sf_obm;
    c.sf_obm_trg = plan.sf_obm_trg;
    c.sf_inx = plan.indexed ? kDemoPriceIndex : "";
    c.sfzkr = plan.sfzkr;
    c.usedtvo = plan.usedtvo ? "D" : "N";
    terms.coupons.push_back(c);
  }
  return terms;
}

const TDemoCoupon* DemoCouponAt(const TDemoBondTerms& terms, TDateTime day) {
  for (const TDemoCoupon& c : terms.coupons)
    if (c.prv_dan <= day && day < c.zdn_dan) return &c;
  return nullptr;
}

void InsertDemoIndexAndTheoreticalValues(TDbConnection& db, TDateTime today,
                                         const std::vector<std::pair<int, TDemoBondTerms>>& bonds,
                                         const std::vector<TDateTime>& days) {
  // The index compounds monthly: each value is the month's change in percent.
  InsertDemoRow(db, "SfInx", {{"SfInx", Text(kDemoPriceIndex)}, {"Obd", TValue::Integer(1)}});
  TDemoInsert inx(db, "INX", {"SfInx", "Dan", "Inx"});
  std::mt19937 random(19920101);
  std::normal_distribution<double> change(0.2, 0.25);
  const TDateParts now = today.Decode();
  const TDateTime published_until = TDateTime::Encode(now.year, now.month, 1).AddDays(-1);
  for (int year = now.year - 6;; ++year) {
    bool done = false;
    for (int month = 1; month <= 12 && !done; ++month) {
      const TDateTime first = TDateTime::Encode(year, month, 1);
      if (first > published_until) {
        done = true;
      } else {
        inx.Run({Text(kDemoPriceIndex), Day(first), Num(Round(change(random), 1))});
      }
    }
    if (done) break;
  }

  TDemoInsert trn(db, "TRN", {"SfVp", "Dan", "GLVVLT", "OBRVLT", "REVVLT"});
  for (const auto& [sf_vp, terms] : bonds) {
    if (!terms.theoretical) continue;
    for (TDateTime day : days) {
      const TDemoCoupon* c = DemoCouponAt(terms, day);
      if (c == nullptr) continue;
      // The fixed-amount coupon accrues on the 30/360 basis of its code; the other on
      // actual days.
      const double interest =
          c->sf_obr == "A"
              ? c->obr_obr * Days30360(day, c->prv_dan) / Days30360(c->zdn_dan, c->prv_dan)
              : c->glv * c->obr_prc / 100 * static_cast<double>(day.Days() - c->prv_dan.Days()) /
                    365;
      trn.Run({TValue::Integer(sf_vp), Day(day), Num(c->glv), Num(Round(interest, 4)), Num(0)});
    }
  }
}

}  // namespace zoras
