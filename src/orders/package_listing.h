// What both services' package screens read of the packages: one page of a package
// listing as the caller's request asks for it, and a package's status history.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/datetime.h"
#include "db/dm.h"
#include "orders/netpaket.h"
#include "packet/request.h"

namespace zoras {

// One page of a package listing and the dates it was read between.
struct TRequestedListing {
  TPackageList list;
  TDateTime from;
  TDateTime to;
};

// Lists the packages `request` asks for (DATEFROM, DATETO, STATUSLIST, KRTBNK, NZV, PAGE;
// a missing or unreadable date takes its default: the last ten days up to today), ordered
// by `sort` (ListPackages' rule; the session decides unit and date column). Throws
// EZoras "INTERNAL ERROR !" for a status list other than quoted one-character codes,
// "Začetni datum je večji od končnega." when the first date follows the last, and the
// database's error.
TRequestedListing ListRequestedPackages(TDM& connection, const TRequest& request,
                                        std::string_view sort);

// The REVISION packet of package `id`: each recorded save past status "0" (who, day,
// time, status and its name, "?" for an unknown code), oldest first; "" when none.
// Throws EZoras "INTERNAL ERROR !" when the recorded history cannot be read, and the
// database's error.
std::string PackageRevision(TDM& connection, int64_t id);

}  // namespace zoras
