// TOBVESTILABODM: the notices (OBVESTILA) a branch shows beside an order and on request.
#pragma once

#include <string>
#include <string_view>

#include "db/bodm.h"
#include "db/table.h"

namespace zoras {

class TOBVESTILABODM : public TBODM {
 public:
  TOBVESTILABODM();

  // The text (NAZIV) of the notice whose key is exactly `sif`; "" when there is none.
  // Throws the database's error.
  std::string GetObvestiloText(std::string_view sif);

  // Every notice (SIF, NAZIV) ordered by key, as a packet; "" when there is none.
  // Throws the database's error.
  std::string GetObvestila();

 private:
  TFilter tblOBVESTILA{this, "tblOBVESTILA", "OBVESTILA", "SIF"};
};

}  // namespace zoras
