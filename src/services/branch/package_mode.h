// The mode in which a branch clerk's screens open a package.
#pragma once

#include <string_view>

namespace zoras {

inline constexpr std::string_view kEditMode = "EDIT";
inline constexpr std::string_view kBrowseMode = "BROWSE";

// "EDIT" while the package is being entered (status "0" or "V") and `caller` is the
// clerk who entered it (`package_user`, compared exactly, as logins are); "BROWSE"
// otherwise. The server reports the mode; the clerk's client enforces it.
std::string_view PackageMode(std::string_view status, std::string_view package_user,
                             std::string_view caller);

}  // namespace zoras
