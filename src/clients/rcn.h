// TRCNBODM: money accounts (table RCN) of the contracts and their holders. Account
// packets carry the name of the bank that keeps the account and of the account's kind
// (table RCV).
#pragma once

#include <cstdint>
#include <string>

#include "clients/osb.h"
#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"

namespace zoras {

class TRCNBODM : public TBODM {
 public:
  // Finds the account `sf_rcn`; it becomes the current account (CurrentRcn). Throws the
  // database's error.
  bool LocateRcn(int64_t sf_rcn);
  // The current account (closed before any look-up).
  const TMemTable& CurrentRcn() const { return tblRCN.DataSet(); }

  // The account packet of account `sf_rcn`, with every further column of RCN after the
  // packet's fields; empty when there is none.
  std::string GetRcn(int64_t sf_rcn);
  // The account packet of contract `id_pog`'s current accounts (those of the kind that
  // INISET's SfRcv_TRR names; none when that key is missing), by key; empty for
  // `id_pog` 0 or when it has none. With `locate_first` the first of them also becomes
  // the current account, and the result is empty when it cannot be found. Throws the
  // database's error.
  std::string GetPogRcns(int64_t id_pog, bool locate_first);

 private:
  // The account packet of `rows`, every row from the first; with `further` every further
  // column of RCN after the packet's fields.
  std::string AccountPacket(TSqlDataSet& rows, bool further);

  TFilter tblRCN{this, "tblRCN", "RCN", "SfRcn"};
  TFilter tblRCV{this, "tblRCV", "RCV", "SfRcv"};
  TFQuery qPogRcns{this, "qPogRcns"};
  TOSBBODM persons_;
};

}  // namespace zoras
