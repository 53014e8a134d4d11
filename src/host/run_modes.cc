/*
 * Linux run-mode helpers: writing, removing and reading the systemd unit that takes the place of a
 * service registration, deciding service mode by comparing the unit's User= with the current
 * account, holding the single-instance lock through flock on a lock file, and preparing the
 * process (open-file limit, allocator threshold, readiness notices). InstallService,
 * UninstallService and ServiceAccount all go through ServiceUnitPath, so they follow
 * $ZORAS_SYSTEMD_DIR alike, and IsServiceMode reads back what InstallService wrote.
 */
#include "host/run_modes.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/machine.h"
#include "base/owner_only_files.h"

namespace zoras {
namespace {

std::filesystem::path LockFilePath() {
  if (const char* f = std::getenv("ZORAS_LOCK_FILE"); f && *f) return f;
  if (access("/run/lock", W_OK) == 0) return "/run/lock/ZORAS.lock";
  return "/tmp/ZORAS.lock";
}

// The unit's limit on open files: ample for the connection cap's default.
constexpr int kServiceOpenFileLimit = 65536;

}  // namespace

TInstallAction FindInstallSwitch(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // Arguments shorter than two characters, or without '-', '/' or '\' in front, are skipped; the
    // first switch found decides, so "-uninstall -install" gives kUninstall.
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/' && a[0] != '\\')) continue;
    const std::string_view name = std::string_view(a).substr(1);
    if (EqualsIgnoreCase(name, "INSTALL")) return TInstallAction::kInstall;
    if (EqualsIgnoreCase(name, "UNINSTALL")) return TInstallAction::kUninstall;
  }
  return TInstallAction::kNone;
}

std::filesystem::path ServiceUnitPath() {
  const char* dir = std::getenv("ZORAS_SYSTEMD_DIR");
  return std::filesystem::path(dir && *dir ? dir : "/etc/systemd/system") / "zoras.service";
}

std::string ServiceUnitText(const std::filesystem::path& executable,
                            const std::filesystem::path& home) {
  std::ostringstream u;
  u << "[Unit]\n"
    << "Description=ZORAS application server\n"
    << "After=network-online.target postgresql.service\n"
    << "Wants=network-online.target\n\n"
    << "[Service]\n"
    << "Type=notify\n"
    << "ExecStart=" << executable.string() << "\n"
    << "WorkingDirectory=" << home.string() << "\n"
    << "Environment=ZORAS_HOME=" << home.string() << "\n"
    << "KillSignal=SIGTERM\n"
    << "TimeoutStopSec=60\n"
    // The server caps its connections below this, keeping room for its database
    // connections and files.
    << "LimitNOFILE=" << kServiceOpenFileLimit << "\n"
    << "Restart=on-failure\n\n"
    << "[Install]\n"
    << "WantedBy=multi-user.target\n";
  return u.str();
}

std::string InstallService(const std::filesystem::path& executable,
                           const std::filesystem::path& home) {
  const std::filesystem::path unit = ServiceUnitPath();
  // The unit is first written to a sibling ".tmp" file and then renamed over the real one, so a
  // reader sees either the old unit or the whole new one, never a partly written file.
  const std::filesystem::path tmp = unit.string() + ".tmp";
  // The unit is read by all, as systemd's units are, and written by root alone whatever
  // the umask: whoever may write it chooses what runs as the unit's account. A stale
  // temporary file from a run that died is removed first, so that its mode is not kept.
  std::error_code ec;
  std::filesystem::remove(tmp, ec);
  if (!WriteToFile(tmp, ServiceUnitText(executable, home), O_EXCL, 0644)) {
    // errno is taken at once, because the cleanup remove below may change it before the message is
    // built.
    const int error = errno;
    std::filesystem::remove(tmp, ec);
    throw EZoras("Cannot write the service unit " + unit.string() + ": " + std::strerror(error));
  }
  std::filesystem::rename(tmp, unit, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw EZoras("Cannot write the service unit " + unit.string() + ": " + ec.message());
  }
  return "Service " + std::string(kServiceName) + " installed as " + unit.string() +
         " (systemctl daemon-reload; systemctl enable --now zoras)";
}

std::string UninstallService() {
  const std::filesystem::path unit = ServiceUnitPath();
  std::error_code ec;
  // remove returns false both when the file is absent (ec clear) and when removal fails (ec set);
  // each case gets its own message.
  if (!std::filesystem::remove(unit, ec)) {
    if (ec) throw EZoras("Cannot remove the service unit " + unit.string() + ": " + ec.message());
    throw EZoras("Service " + std::string(kServiceName) + " is not installed (" + unit.string() +
                 ")");
  }
  return "Service " + std::string(kServiceName) + " uninstalled (" + unit.string() + " removed)";
}

std::optional<std::string> ServiceAccount() {
  std::ifstream in(ServiceUnitPath());
  if (!in) return std::nullopt;
  // user starts as "root" because systemd runs a unit without User= as root.
  std::string line, section, user = "root";
  while (std::getline(in, line)) {
    line = std::string(TrimBlanks(line));
    // Lines starting with '#' or ';' are comments, as in unit syntax; a '[' line opens a section,
    // and only keys in [Service] count. A later User= replaces an earlier one. Example: "User =
    // zoras" trims to key "User" and value "zoras".
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      section = line;
      continue;
    }
    const size_t eq = line.find('=');
    if (section == "[Service]" && eq != std::string::npos &&
        TrimBlanks(line.substr(0, eq)) == "User")
      user = std::string(TrimBlanks(line.substr(eq + 1)));
  }
  return user;
}

bool IsServiceMode() {
  const std::optional<std::string> account = ServiceAccount();
  return account && EqualsIgnoreCase(*account, CurrentUserName());
}

std::optional<TInstanceLock> TInstanceLock::TryAcquire() {
  const std::filesystem::path path = LockFilePath();
  // The descriptor stays open inside the returned object, and the flock lasts as long as it does:
  // until the destructor closes it or the process dies. LOCK_NB makes a lock held elsewhere return
  // nothing at once instead of waiting.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0)
    throw EZoras("Cannot open the lock file " + path.string() + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return TInstanceLock(fd);
}

TInstanceLock::~TInstanceLock() {
  // A moved-from lock holds -1 and closes nothing.
  if (fd_ >= 0) ::close(fd_);
}

void RaiseOpenFileLimit() {
  rlimit rl{};
  // Nothing is done when getrlimit fails or the soft limit already equals the hard limit; a
  // failing setrlimit is ignored, leaving the limit as it was.
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= rl.rlim_max) return;
  rl.rlim_cur = rl.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &rl);
}

void KeepLargeBlocksOnTheirOwnPages() { ::mallopt(M_MMAP_THRESHOLD, kOwnPagesThresholdBytes); }

void NotifyServiceManager(const char* state) {
  const char* socket_path = std::getenv("NOTIFY_SOCKET");
  if (!socket_path || !*socket_path) return;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const size_t len = std::strlen(socket_path);
  // The path must leave room for the terminating zero in sun_path, so one that fills it or more is
  // not sent.
  if (len >= sizeof addr.sun_path) return;
  std::memcpy(addr.sun_path, socket_path, len);
  // A leading '@' names an abstract socket, whose address starts with a zero byte; the length
  // given to sendto counts exactly the path bytes, so no trailing terminator is included.
  if (addr.sun_path[0] == '@') addr.sun_path[0] = '\0';  // abstract socket
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  ::sendto(fd, state, std::strlen(state), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + len));
  ::close(fd);
}

}  // namespace zoras
