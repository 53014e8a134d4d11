// TPOGBONBODM: the trading members of a contract over time (table POGBON). A change of
// member is a new row valid from its day; rows are never changed or removed, so the
// member of a day is the row with the latest VeljaOD up to that day, and of rows with
// the same VeljaOD the one written last (the highest IdPogBon).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"

namespace zoras {

// The members of a contract valid today: on the domestic market (type "D") and on
// foreign markets (type "T"); nothing for a type the contract has no member of.
struct TPogMembers {
  std::optional<int64_t> sfbnt;
  std::optional<int64_t> sfbnttt;
};

class TPOGBONBODM : public TBODM {
 public:
  // The members of contract `id_pog` valid today (rows valid from today count, rows
  // valid from tomorrow do not); nothing when the contract has no member rows or
  // `id_pog` is 0 or less. Throws the database's error.
  std::optional<TPogMembers> GetCurrentBnt(int64_t id_pog);

  // Appends the member `sf_bnt` of type `sf_type` ("D" domestic, "T" foreign) to
  // contract `id_pog`, valid from today (midnight), and finds the new row again (the
  // current row of CurrentPogBon). False, writing nothing, when `id_pog` is 0 or less,
  // `sf_type` is blank or `sf_bnt` is negative. Throws EZoras "INTERNAL ERROR !" when
  // the new row cannot be found again, "Vrednost polja %s je predolga (največ %s
  // znakov)." for a type longer than its column, the key sequence's, the database's and
  // the trail's errors.
  bool AddPogBon(int64_t id_pog, std::string_view sf_type, int64_t sf_bnt);

  // The row AddPogBon wrote.
  const TMemTable& CurrentPogBon() const { return tblPOGBON.DataSet(); }

 private:
  TFQuery qCurrentBnt{this, "qCurrentBnt"};
  TFilter tblPOGBON{this, "tblPOGBON", "POGBON", "IdPogBon"};
};

}  // namespace zoras
