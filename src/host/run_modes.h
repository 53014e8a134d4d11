// How the server runs on Linux: install or uninstall mode (a systemd unit takes the place
// of the service registration), service mode under systemd, or desktop mode in the
// foreground of a terminal; and the rule that only one serving instance runs at a time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zoras {

inline constexpr const char* kServiceName = "ZORAS";

enum class TInstallAction { kNone, kInstall, kUninstall };

// The INSTALL or UNINSTALL switch among the arguments (after the program name): any
// letter case, introduced by '-', '/' or '\'.
TInstallAction FindInstallSwitch(const std::vector<std::string>& args);

// The unit file: $ZORAS_SYSTEMD_DIR (tests) or /etc/systemd/system, + "zoras.service".
std::filesystem::path ServiceUnitPath();

// The unit text for running `executable` with its files in `home`.
std::string ServiceUnitText(const std::filesystem::path& executable,
                            const std::filesystem::path& home);

// Writes or removes the unit file. Returns the line to show the operator; throws EZoras
// when the file cannot be written, or on uninstall when no unit is installed.
std::string InstallService(const std::filesystem::path& executable,
                           const std::filesystem::path& home);
std::string UninstallService();

// The account the installed unit runs the server as: its User= (root when the unit names
// none); nothing when no unit is installed or it cannot be read.
std::optional<std::string> ServiceAccount();

// True when the process runs as the account the unit is configured for (letter case
// ignored): then the server is in service mode.
bool IsServiceMode();

// The single-instance rule: a lock named ZORAS, held while the object lives and released
// by the system when the process dies. The lock file is $ZORAS_LOCK_FILE (tests), else
// /run/lock/ZORAS.lock, or /tmp/ZORAS.lock where /run/lock is not writable.
class TInstanceLock {
 public:
  // Nothing when another process holds the lock. Throws EZoras when the lock file
  // cannot be opened at all.
  static std::optional<TInstanceLock> TryAcquire();

  TInstanceLock(TInstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TInstanceLock& operator=(TInstanceLock&&) = delete;
  ~TInstanceLock();

 private:
  explicit TInstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

// Raises the process's soft limit on open files to its hard limit (a systemd service
// starts with a soft limit of 1024, which a thousand idle clients use up). Where that
// fails the limit stays as it was; the connection cap follows whichever is in force.
void RaiseOpenFileLimit();

// The allocator's threshold above which a block has pages of its own, given back to the
// system when the block is freed.
inline constexpr int kOwnPagesThresholdBytes = 256 * 1024;

// Fixes that threshold (glibc's mallopt M_MMAP_THRESHOLD). Left to itself, glibc raises
// it after each large block freed, up to 32 MiB, so the next large request bodies come
// from the I/O threads' heap arenas and stay resident after their requests: a few 15 MB
// bodies left a server at many times its resting size. A fixed threshold keeps every
// block of a large body on pages of its own, given back when the request is done.
void KeepLargeBlocksOnTheirOwnPages();

// Tells systemd (when it started us with a notification socket) that the server is
// ready, or that it is stopping. Does nothing outside systemd.
void NotifyServiceManager(const char* state);

}  // namespace zoras
