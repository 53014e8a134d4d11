// TVLNBODM, the exchange-rate module: reads the exchange-rate list VLN for the portal (all
// rates of one day) and for calculations (the rate per currency unit at a date).
#pragma once

#include <string>
#include <string_view>

#include "base/datetime.h"
#include "db/bodm.h"
#include "db/query.h"

namespace zoras {

class TVLNBODM : public TBODM {
 public:
  TVLNBODM();

  // The rates packet of `day` (SfVlt, Krt, Stv, Nkp, Prd, Srd): one row per currency with
  // a rate that exact day, in short-code order; Nkp the buying ("s"), Prd the selling ("S"),
  // Srd the middle ("0") rate, 0 for a kind without a row; Stv the largest unit count.
  // No fall-back to an earlier day. `codes` is a list of quoted currency short codes
  // ('USD','CHF'), empty for every currency. Throws EZoras "Neveljaven seznam šifer: %s"
  // for a malformed list, and the database's error.
  std::string GetRatesOfDay(std::string_view codes, TDateTime day);

  // The rate of kind `sf_vln` for one unit of currency `sf_vlt` at `date`: 1 for the home
  // currency of that date (HomeCurrencyCode), else Tcj / Stv of the latest positive rate
  // on or before the date's day, 0 when there is none. Throws the database's error.
  double GetRate(std::string_view sf_vln, std::string_view sf_vlt, TDateTime date);

 private:
  TFQuery qRatesOfDay{this, "qRatesOfDay"};
  TFQuery qRate{this, "qRate"};
};

}  // namespace zoras
