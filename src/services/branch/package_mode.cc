/*
 * Maps a package's status, its user and the caller to "EDIT" or "BROWSE"; an empty caller always
 * gets "BROWSE", even when the package's user is empty too.
 */
#include "services/branch/package_mode.h"

namespace zoras {

std::string_view PackageMode(std::string_view status, std::string_view package_user,
                             std::string_view caller) {
  const bool entering = status == "0" || status == "V";
  return entering && !caller.empty() && package_user == caller ? kEditMode : kBrowseMode;
}

}  // namespace zoras
