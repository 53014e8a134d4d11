// The mode in which the screens open a package, an order or a third-right entry. The
// server reports the mode; the clerk's or reviewer's client enforces it.
#pragma once

#include <string_view>

namespace zoras {

inline constexpr std::string_view kEditMode = "EDIT";
inline constexpr std::string_view kBrowseMode = "BROWSE";

// A branch clerk's package: "EDIT" while it is being entered (status "0" or "V") and
// `caller` is the clerk who entered it (`package_user`, compared exactly, as logins are);
// "BROWSE" otherwise.
std::string_view PackageMode(std::string_view status, std::string_view package_user,
                             std::string_view caller);

// A package under headquarters' review: "BROWSE" once it is closed ("Z"), "EDIT" while
// `caller` holds it (`holder`, its UsrPrj), "BROWSE" otherwise.
std::string_view ReviewPackageMode(std::string_view status, std::string_view holder,
                                   std::string_view caller);

// An order or third-right entry under review: "EDIT" while it may still be decided by
// `caller` (it is entered, `status` "V", and the caller holds its package), "BROWSE"
// otherwise.
std::string_view ReviewEntryMode(std::string_view status, std::string_view holder,
                                 std::string_view caller);

}  // namespace zoras
