// File modes as the tests check them, and the umask a test runs something under.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace zoras {

// The permission bits of `path` in octal ("0600"), a link not followed; "missing" when
// there is nothing there.
inline std::string ModeOf(const std::filesystem::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return text;
}

// The process's umask while it lives; the one before comes back after. Children started
// meanwhile inherit it.
class TUmaskGuard {
 public:
  explicit TUmaskGuard(mode_t mask) : before_(::umask(mask)) {}
  ~TUmaskGuard() { ::umask(before_); }
  TUmaskGuard(const TUmaskGuard&) = delete;
  TUmaskGuard& operator=(const TUmaskGuard&) = delete;

 private:
  mode_t before_;
};

}  // namespace zoras
