/*
 * Computes what one lot of a security is worth at a date, reads index and theoretical values from
 * the coupon data, and runs the trade calculator. ComputeSecurityValues caches each result per
 * security, day and option pair in values_. CalculateTrade builds on that cache: it takes the
 * day's values, converts the lot price and accrued part by an exchange rate, then derives the
 * amount that `what` names. It rejects any result that is not finite.
 */
#include "securities/value_calc.h"

#include <cmath>
#include <memory>

#include "base/messages.h"
#include "base/regional.h"
#include "securities/rates.h"

namespace zoras {

TVPCALCBODM::TVPCALCBODM() = default;

const TSecurityValues& TVPCALCBODM::ComputeSecurityValues(int64_t sf_vp, bool force,
                                                          bool issuer_dates, TDateTime date) {
  // Only the day part of `date` enters the key, so two calls at different times of one day share a
  // result; both flags are in the key because they change the computation.
  const auto key = std::make_tuple(sf_vp, date.DatePart().Days(), force, issuer_dates);
  if (const auto it = values_.find(key); it != values_.end()) return it->second;
  TValueOptions options;
  options.force = force;
  options.issuer_dates = issuer_dates;
  // If ComputeValues throws, nothing is emplaced and a later call computes again; the returned
  // reference stays valid because map nodes never move.
  return values_.emplace(key, ComputeValues(data_, sf_vp, date, options)).first->second;
}

double TVPCALCBODM::GetIndexValue(const std::string& code, TDateTime date) {
  const std::optional<double> value = data_.IndexValue(code, date);
  if (!value) throw EZoras(Msg(msg::ecErrorMissingIndex, {code, regional::FormatDate(date)}));
  return *value;
}

TTheoreticalRow TVPCALCBODM::GetTheoreticalValues(int64_t sf_vp, TDateTime date) {
  const std::optional<TTheoreticalRow> row = data_.Theoretical(sf_vp, date);
  if (!row) {
    // The security is read only to name it in the message; without one the name is empty.
    const std::optional<TSecurityRow>& security = data_.Security(sf_vp);
    throw EZoras(Msg(msg::ecErrorMissingTheoretical,
                     {security ? security->krt : std::string(), regional::FormatDateTime(date)}));
  }
  return *row;
}

TTrade TVPCALCBODM::CalculateTrade(int64_t sf_vp, std::string_view word, const TTrade& given,
                                   std::string_view what, double commission_rate, TDateTime date) {
  const TSecurityValues& v = ComputeSecurityValues(sf_vp, false, false, date);
  // Under price unit "%", the currency comes from sf_vlt_nmn instead of the price unit.
  const bool percent = v.security.sf_glv_ent == "%";
  const std::string currency = percent ? v.security.sf_vlt_nmn : v.security.sf_glv_ent;
  double k = 1;
  // Any currency other than "S" needs a rate; a rate of 0 means none was found and throws, so k is
  // never 0 below.
  if (currency != "S") {
    const std::string kind = v.security.sf_vln.empty() ? "0" : v.security.sf_vln;
    k = CreateOnConnection<TVLNBODM>(RequireConnection())->GetRate(kind, currency, date);
    if (k == 0)
      throw EZoras(
          Msg(msg::ecErrorMissingTecajValuteDan, {kind, currency, regional::FormatDate(date)}));
  }
  // A purchase adds the commission and a sale subtracts it: 0.5 % gives c = 0.005 for "buy",
  // -0.005 otherwise.
  const double c = word == "buy" ? commission_rate / 100 : -commission_rate / 100;
  // The value of one lot at the given price, and its accrued part, in domestic currency.
  const double o = percent ? v.GlvTrn * k * given.price / 100 : given.price * k;
  const double accrued = (v.RevTrn + v.ObrTrn) * k;
  const auto net_of_commission = [&](double total) {
    // Only a sale at exactly 100 % commission makes c + 1 zero.
    if (c + 1 == 0) throw EZoras(Msg(msg::ecErrorValueNotComputable, {"provizija prodaje 100 %"}));
    return total / (c + 1);
  };

  TTrade trade = given;
  if (what == "totalvalue") {
    // Example: o = 980, accrued = 20, volume 10 and a 0.5 % purchase give 10000, commission 50,
    // total 10050.
    trade.total = (o + accrued) * given.volume;
    trade.commission = std::fabs(c * trade.total);
    trade.total = (c + 1) * trade.total;
  } else if (what == "volume") {
    trade.commission = std::fabs(c * given.total);
    // Inverse of the total: 10050 / 1.005 = 10000, divided by 1000 per lot gives 10; a zero lot
    // value yields 0 lots instead of dividing.
    trade.volume =
        o + accrued != 0 ? std::trunc(net_of_commission(given.total) / (o + accrued)) : 0;
  } else if (what == "price") {
    trade.commission = std::fabs(c * given.total);
    double price = 0;
    // Without a volume the price stays 0.
    if (given.volume != 0 && k != 0)
      price = net_of_commission(given.total) / given.volume - accrued;
    price /= k;
    // In percent of the principal: a bond without principal has no price.
    if (percent) price = v.GlvTrn != 0 ? price / v.GlvTrn * 100 : 0;
    trade.price = price;
  }
  // Amounts passed through unchanged are checked as well, so a non-finite value in `given` also
  // throws.
  for (const double amount : {trade.total, trade.commission, trade.price, trade.volume})
    if (!std::isfinite(amount))
      throw EZoras(Msg(msg::ecErrorValueNotComputable, {"VP = " + v.security.krt}));
  return trade;
}

}  // namespace zoras
