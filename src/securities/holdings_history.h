// TVPSHSTBODM, the holdings-history module: reads the stored daily valuations of the
// contracts' holdings (VPSHST) together with the closed valuation days (ZDNHST).
#pragma once

#include <string>
#include <string_view>

#include "base/datetime.h"
#include "db/bodm.h"
#include "db/query.h"

namespace zoras {

class TVPSHSTBODM : public TBODM {
 public:
  TVPSHSTBODM();

  // Contract `id_pog`'s last holdings day on or before `date`: for each contract kind its
  // last completed valuation day (ZDNHST.VRDOK = 'D') on or before the date, the latest
  // of those on which the contract has holdings rows; the zero date when there is none.
  // Throws the database's error.
  TDateTime GetLastValuationDate(int64_t id_pog, TDateTime date);

  // The holdings packet of contract `id_pog` on `day` (Krt, Nzv, Lot, GlvTcj, Glv, Obr,
  // GlvSIT, ObrSIT, VrdSIT, SfFis, KrtEnt, Lot1, Lot2, Dan, Zst) in short-code order, with
  // GlvSIT = Lot * Glv, ObrSIT = Lot * Obr, VrdSIT = GlvSIT + ObrSIT. `fiscal` is a list
  // of quoted fiscal codes ('P','G'), empty for all. Throws EZoras "Neveljaven seznam
  // šifer: %s" for a malformed list, and the database's error.
  std::string GetHoldings(int64_t id_pog, std::string_view fiscal, TDateTime day);

 private:
  TFQuery qLastValuationDate{this, "qLastValuationDate"};
  TFQuery qHoldings{this, "qHoldings"};
};

}  // namespace zoras
