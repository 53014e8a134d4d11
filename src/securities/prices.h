// TTCNBODM, the price module: reads the price list TCN for branch order entry (the latest
// price of a security on a kind of market) and for the portal (a day's price list and a
// security's price history, each in the older and the V2 variant that the INISET switch
// PortalTecajnica_v2 chooses between).
#pragma once

#include <string>
#include <string_view>

#include "base/datetime.h"
#include "db/bodm.h"
#include "db/query.h"

namespace zoras {

class TTCNBODM : public TBODM {
 public:
  TTCNBODM();

  // The price packet (every TCN column and the always empty SfVPLkp) of security
  // `sf_vp`'s newest price on or before `date` over all markets (the last day with a
  // price, on it the highest IdTcn); empty unless that row's market is of kind `sf_trz`
  // and its DanSpr is on or after `date`. `order` is an ORDER BY list of TCN columns
  // (optionally "T."-qualified, each optionally ASC or DESC); empty means "T.DAN DESC,
  // T.IdTCN DESC". Throws EZoras "Neveljaven vrstni red: %s" for any other order text,
  // and the database's error.
  std::string GetLastPrice(std::string_view sf_trz, int sf_vp, std::string_view order,
                           TDateTime date);

  // The portal's price list of `date` (V2): for each security not matured at the date,
  // its last price on or before the date on the one market that counts for it (its
  // valuation market, else its current listing on a market of kind "2", else any current
  // listing). `codes` is a list of quoted short codes ('KRKG','PETG'), `market` a market
  // short code; either may be empty (no restriction). Throws EZoras "Neveljaven seznam
  // šifer: %s" for a malformed list, and the database's error.
  std::string GetPriceListV2(std::string_view codes, std::string_view market, TDateTime date);
  // The older price list of `date`: only the markets 8 and 44, at each security's last day
  // with a price on or before the date (over all markets, or over `market`). Arguments
  // and failures as GetPriceListV2.
  std::string GetPriceList(std::string_view codes, std::string_view market, TDateTime date);

  // The prices of the security with short code `krt` from `first_day` to `last_day` on
  // the market that counts for it as of `last_day` (V2), in day order. Throws the
  // database's error.
  std::string GetPriceHistoryV2(std::string_view krt, TDateTime last_day, TDateTime first_day);
  // The prices of security `krt` in the period on every market, in day order. Throws the
  // database's error.
  std::string GetPriceHistory(std::string_view krt, TDateTime last_day, TDateTime first_day);

 private:
  // Declares SfVPLkp on a query whose packet is a price packet.
  static void DeclarePriceLookup(TFQuery& query);

  TFQuery qLastPrice{this, "qLastPrice"};
  TFQuery qPriceList{this, "qPriceList"};
  TFQuery qPriceHistory{this, "qPriceHistory"};
};

}  // namespace zoras
