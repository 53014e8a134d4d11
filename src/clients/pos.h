// TPOSBODM: the positions of a contract (table POS), its sub-accounts: one of kind "N"
// and one of kind "R" for every contract that is not a fund-marketing one, and positions
// of kind "S" per security. Position packets carry the names of the kind (code list
// "POS") and of the security and, in the lists with holdings, the contract's holdings
// of that security on its last holdings day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"
#include "securities/holdings_history.h"
#include "settings/codelists.h"

namespace zoras {

// What a new position is opened with. An empty text leaves its column empty.
struct TNewPos {
  int64_t id_pog = 0;            // the contract (IdPog)
  std::string sf_pos;            // the kind (SfPos): "N", "R", "S", ...
  std::optional<int64_t> sf_vp;  // the security of a fund position (SfVP)
  std::string krt;               // the position's code (Krt)
};

class TPOSBODM : public TBODM {
 public:
  // Creates the position `pos`, opened today, with the next "IdPos" key, and returns that
  // key; the new row is then the current position. Throws EZoras "INTERNAL ERROR !" when
  // the new row cannot be found again, "Vrednost polja %s je predolga (največ %s znakov)."
  // for a text longer than its column, and the key counter's, database's and trail's
  // errors.
  int64_t CreatePos(const TNewPos& pos);

  // Find a position by its key, by contract and kind, or by contract, kind and security;
  // the one found (of several, the one with the lowest key) becomes the current position.
  // Throw the database's error.
  bool LocatePos(int64_t id_pos);
  bool LocatePosByKind(int64_t id_pog, std::string_view sf_pos);
  bool LocatePosBySecurity(int64_t id_pog, std::string_view sf_pos, int64_t sf_vp);
  // The row the last look-up found (closed before any look-up).
  const TMemTable& CurrentPos() const;

  // The position packet of the position LocatePosBySecurity finds, with every further
  // column of POS after the packet's fields; empty when there is none.
  std::string GetPosBySecurity(int64_t id_pog, int64_t sf_vp, std::string_view sf_pos);
  // The position packet of the contract's positions of kind `sf_pos`, by key, each with
  // the contract's holdings of its security on the last holdings day up to now (VrdLkp
  // the quantity, VrdDanLkp the day; both empty when it holds none); empty when the
  // contract has no position of that kind. Throws the database's error.
  std::string GetPosWithHoldings(int64_t id_pog, std::string_view sf_pos);

 private:
  struct THolding {
    std::string krt, lot, dan;
  };
  // Binds the owned modules to the module's connection.
  void ConnectOwned();
  // The position packet of `rows` (every row from the first), with the derived fields;
  // with `holdings` the holdings fields, with `further` every further column of POS.
  std::string PositionPacket(TSqlDataSet& rows, const std::vector<THolding>* holdings,
                             bool further);
  // The short code of security `sf_vp`; empty when it does not exist.
  std::string SecurityCode(int64_t sf_vp);

  TFilter tblPOS{this, "tblPOS", "POS", "IdPos"};
  TFilter tblPOSByKind{this, "tblPOSByKind", "POS", "IdPog;SfPos;IdPos"};
  TFilter tblPOSBySecurity{this, "tblPOSBySecurity", "POS", "IdPog;SfPos;SfVp;IdPos"};
  TFilter tblSFVP{this, "tblSFVP", "SFVP", "SfVP"};
  TFQuery qPOS{this, "qPOS"};
  TSIFBODM codes_;
  TVPSHSTBODM holdings_;
  const TFilter* current_ = nullptr;
};

}  // namespace zoras
