// TKatOsbBODM: client categories (table KATOSB). A category applies to a client, for all
// its contracts or one (IDPOG), for all instruments or those whose CFI code begins with
// SFCFI, from DANOD until DANDO; a row counts only with both SFPRO and SFPRI set. Rows are
// appended and never closed here, so when several applicable rows are equally specific,
// the one valid from the latest DANOD (then the highest key) counts: the newest
// categorisation wins on every database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/datetime.h"
#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"

namespace zoras {

// A client's new categorisation.
struct TNewKatOsb {
  int64_t sf_osb = 0;
  int64_t id_pog = 0;  // 0 or -1: the client's general category
  std::string sf_pri;  // the client type (SFPRI)
  std::string sf_pro;  // the client profile (SFPRO)
};

class TKatOsbBODM : public TBODM {
 public:
  // The category packet (KatosbId, SfOsb, IdPog, SfCfi, SfPro, SfPri, DanOd, DanDo, as
  // text) of the category that applies to client `sf_osb` on the day of `day`, for
  // contract `id_pog` (below 1: the client's general categories only) and instrument
  // CFI code `cfi` (empty: rows without a CFI prefix only). Rows with a CFI prefix come
  // before rows without (the shortest prefix first), a contract's rows before the
  // general ones, then the newest. Empty when none applies or when the client is 0,
  // the contract 0 or -1 and the CFI code empty. Throws the database's error.
  std::string GetKatOsb(int64_t id_pog, int64_t sf_osb, TDateTime day, std::string_view cfi);

  // Appends a category row for the client category.sf_osb (and its contract id_pog when
  // that is neither 0 nor -1) with its SfPri and SfPro (empty: left empty), valid from
  // today, but only when the client already has a category row (for that contract);
  // returns the new KATOSBID, or 0 when nothing was written (also for client 0). Throws
  // EZoras "INTERNAL ERROR !" when the new row cannot be read back, "Vrednost polja %s je
  // predolga (največ %s znakov)." for a code longer than its column, and the database's,
  // the key sequence's and the trail's errors.
  int64_t AddKatOsb(const TNewKatOsb& category);

  // Whether client `sf_osb` has any category row (for contract `id_pog` when it is above
  // 0); false for a client 0.
  bool HasKatOsb(int64_t sf_osb, int64_t id_pog);

  // Whether a category of `level` applies to the client on the day of `day`: 1 the
  // client's general category, 2 one for contract `id_pog` without CFI prefix, 3 one for
  // all contracts with the CFI prefix of `cfi` (without `cfi`: without prefix), 4 one for
  // the contract with a CFI prefix. With a CFI code, a first row without prefix does not
  // count. False for a client 0 or a level outside 1 to 4.
  bool HasKatOsbAtLevel(int64_t sf_osb, int64_t id_pog, int level, TDateTime day,
                        std::string_view cfi);

 private:
  TFQuery qKatOsb{this, "qKatOsb"};
  TFQuery qHasKatOsb{this, "qHasKatOsb"};
  TFilter tblKATOSB{this, "tblKATOSB", "KATOSB", "KATOSBID"};
};

}  // namespace zoras
