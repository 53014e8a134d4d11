// The balance of a contract at a date as the client portal shows it: one row per holding
// with its lots, price and values in domestic currency, and the totals of the values and
// of the accrued interest. The installation chooses where balances come from: the INISET
// switch PortalNovoVrednotenje "D" values the depository events at the date (TDOGBODM);
// otherwise the stored holdings history of the last valuation day on or before it
// (TVPSHSTBODM) is shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "db/dm.h"

namespace zoras {

// One holding. A null amount reads as 0.
struct TPogBalance {
  std::string krt;      // the security's short code
  std::string nzv;      // its name
  std::string sf_fis;   // the fiscal kind: "P" security, "G" money, "B" bank instrument
  std::string krt_ent;  // the short code of the price unit
  double lots = 0;      // lots held
  double pledged = 0;   // of those, reserved or pledged
  double price = 0;
  double value = 0;     // the principal's value
  double interest = 0;  // accrued interest
  double total = 0;     // value with interest, as the source computed it
};

struct TPogBalances {
  std::vector<TPogBalance> rows;
  // Added up from the rows' own amounts, never from rounded texts.
  double value = 0;
  double interest = 0;
};

// The balance of contract `id_pog` at `date`, the holdings of the fiscal kinds `fiscal`
// (a list of quoted codes: "'P','G'"; "''" names none). Runs on `connection`. Throws the
// modules' errors ("Neveljaven seznam šifer: %s", "Manjka tecaj valute.") and the
// database's.
TPogBalances GetPogBalances(TDM& connection, int64_t id_pog, std::string_view fiscal,
                            TDateTime date);

}  // namespace zoras
