// TSEKTORIZACIJABODM: the institutional sector code list (table Sektorizacija).
#pragma once

#include <string>
#include <string_view>

#include "db/bodm.h"
#include "db/query.h"

namespace zoras {

class TSEKTORIZACIJABODM : public TBODM {
 public:
  // The sector list packet (Sektorizacija, NZV) ordered by code; empty when the list is
  // empty. The kind of person and the country are accepted and change nothing: every
  // person chooses from the whole list. Throws the database's error.
  std::string GetSektorizacija(std::string_view sf_sos, std::string_view sf_drz);

 private:
  TFQuery qSektorizacija{this, "qSektorizacija"};
};

}  // namespace zoras
