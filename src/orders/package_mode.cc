/*
 * Turns a status and the user recorded on a package or entry into the mode the screens open it in.
 * Each function returns kEditMode only when the status allows editing and the caller matches the
 * recorded user exactly; otherwise it returns kBrowseMode.
 */
#include "orders/package_mode.h"

namespace zoras {

std::string_view PackageMode(std::string_view status, std::string_view package_user,
                             std::string_view caller) {
  const bool entering = status == "0" || status == "V";
  // An empty caller never gets EDIT, even when package_user is empty too.
  return entering && !caller.empty() && package_user == caller ? kEditMode : kBrowseMode;
}

std::string_view ReviewPackageMode(std::string_view status, std::string_view holder,
                                   std::string_view caller) {
  if (status == "Z") return kBrowseMode;
  return !caller.empty() && holder == caller ? kEditMode : kBrowseMode;
}

std::string_view ReviewEntryMode(std::string_view status, std::string_view holder,
                                 std::string_view caller) {
  return status == "V" && holder == caller ? kEditMode : kBrowseMode;
}

}  // namespace zoras
