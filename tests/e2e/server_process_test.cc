// The zoras binary as an operator runs it: boot file next to it (ZORAS_HOME), the
// start-up error for a bad ASPORT, the debug log in the working folder, a clean stop on
// SIGTERM and SIGINT, and a bounded one past the shutdown grace; the open-file limit and
// the connection cap under a flood.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/un.h>
#include <cstring>
#include <regex>

#include "base/machine.h"

#include "support/file_modes.h"
#include "support/raw_http.h"
#include "support/read_file.h"
#include "support/server_home.h"

namespace zoras {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

uint16_t FreePort() {
  // Bind port 0, read what the system chose, release it.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A zoras process with its own home folder, which is also its working folder.
class ServerProcess {
 public:
  // Each process gets its own home; `lock_file` and `unit_dir` may be shared between
  // processes of one test (they default to files in the home).
  explicit ServerProcess(const std::string& boot_file, std::vector<std::string> args = {},
                         fs::path lock_file = {}, fs::path unit_dir = {},
                         std::string notify_socket = {}, bool with_login = true,
                         bool with_database = true, std::function<void()> in_child = nullptr) {
    home_ = fs::temp_directory_path() /
            ("zoras_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::remove_all(home_);
    fs::create_directories(home_);
    if (!boot_file.empty()) std::ofstream(home_ / "zoras.BOOT") << boot_file;
    EXPECT_TRUE(testing::PrepareServerHome(home_, with_login, with_database));
    if (lock_file.empty()) lock_file = home_ / "ZORAS.lock";
    if (unit_dir.empty()) unit_dir = home_;
    const std::string exe = BinaryPath();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("ZORAS_HOME", home_.c_str(), 1);
      ::setenv("ZORAS_LOCK_FILE", lock_file.c_str(), 1);
      ::setenv("ZORAS_SYSTEMD_DIR", unit_dir.c_str(), 1);
      if (!notify_socket.empty())
        ::setenv("NOTIFY_SOCKET", notify_socket.c_str(), 1);
      else
        ::unsetenv("NOTIFY_SOCKET");
      if (in_child) in_child();
      if (::chdir(home_.c_str()) != 0) _exit(127);
      int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      _exit(127);
    }
  }
  ~ServerProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(home_);
  }

  // Waits until the port answers; false when the process ended first.
  bool WaitServing(uint16_t port) {
    for (int i = 0; i < 200; ++i) {
      testing::RawConnection c(port);
      if (c.Ok() && c.Send(testing::Get("/wsdl")) && testing::StatusOf(c.ReadResponse(1s)) == 200)
        return true;
      if (Exited(0ms)) return false;
      std::this_thread::sleep_for(25ms);
    }
    return false;
  }

  // True when the process has ended within `timeout`; its exit code is then ExitCode().
  bool Exited(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
      int status = 0;
      if (!exited_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (exited_) return true;
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < until);
    return exited_;
  }

  void Signal(int sig) { ::kill(pid_, sig); }
  pid_t Pid() const { return pid_; }
  static std::string BinaryPath() {
    const char* bin = std::getenv("ZORAS_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/zoras";
  }
  int ExitCode() const { return exit_code_; }
  const fs::path& Home() const { return home_; }
  std::string Stdout() const { return ReadFile(home_ / "stdout.txt"); }
  std::string Stderr() const { return ReadFile(home_ / "stderr.txt"); }

 private:
  static inline int counter_ = 0;
  fs::path home_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_code_ = -1;
};

TEST(ServerProcess, RefusesToStartWithoutAValidPort) {
  struct Case {
    const char* boot;
    const char* error;
  } cases[] = {
      {"", "zoras: '' is not a valid integer value\n"},
      {"[OTHER]\nASPORT=8080\n", "zoras: '' is not a valid integer value\n"},
      {"[ZORAS]\nASPORT=abc\n", "zoras: 'abc' is not a valid integer value\n"},
      // Outside the port range: 70000 would wrap to 4464, 0 would be any free port.
      {"[ZORAS]\nASPORT=70000\n", "zoras: '70000' is not a valid integer value\n"},
      {"[ZORAS]\nASPORT=0\n", "zoras: '0' is not a valid integer value\n"},
  };
  for (const Case& c : cases) {
    ServerProcess p(c.boot);
    ASSERT_TRUE(p.Exited(10s)) << c.boot;
    EXPECT_NE(p.ExitCode(), 0) << c.boot;
    EXPECT_EQ(p.Stderr(), c.error) << c.boot;
  }
}

TEST(ServerProcess, ServesFromALowerCaseBootFileAndStopsOnSignals) {
  for (int sig : {SIGTERM, SIGINT}) {
    const uint16_t port = FreePort();
    ServerProcess p("; boot settings\n[zoras]\nasport = " + std::to_string(port) +
                    "\ndebuglog=D\n");
    ASSERT_TRUE(p.WaitServing(port)) << p.Stderr();
    EXPECT_NE(p.Stdout().find("ZORAS verzija "), std::string::npos);

    // A request that fails before any operation runs lands in the day's log, in the
    // working folder.
    testing::RawConnection c(port);
    ASSERT_TRUE(c.Send(testing::Post("/soap", "<not-soap")));
    EXPECT_EQ(testing::StatusOf(c.ReadResponse()), 500);
    bool logged = false;
    for (const auto& f : fs::directory_iterator(p.Home()))
      if (f.path().filename().string().rfind("zoras_log_", 0) == 0)
        logged = ReadFile(f.path()).find("TWSWBBridge.DoCommandGet RequestInfo:\r\n<not-soap") !=
                 std::string::npos;
    EXPECT_TRUE(logged);

    p.Signal(sig);
    ASSERT_TRUE(p.Exited(10s));
    EXPECT_EQ(p.ExitCode(), 0);
    EXPECT_TRUE(p.Stderr().empty()) << p.Stderr();
  }
}

std::string Boot(uint16_t port) { return "[ZORAS]\nASPORT=" + std::to_string(port) + "\n"; }

// Under umask 0 the database's -wal and -shm files came out 0644 and the debug log 0666:
// every local user could read the users' password encodings and the logged requests.
TEST(ServerProcess, ItsFilesAreTheOwnersOnlyWhateverTheUmask) {
  const TUmaskGuard umask(0);  // zorasctl schema, which makes the database, runs under it too
  const uint16_t port = FreePort();
  ServerProcess p(Boot(port) + "DEBUGLOG=D\n");
  ASSERT_TRUE(p.WaitServing(port)) << p.Stderr();
  testing::RawConnection c(port);
  ASSERT_TRUE(c.Send(testing::Post("/soap", "<not-soap")));
  EXPECT_EQ(testing::StatusOf(c.ReadResponse()), 500);
  std::vector<std::string> logs;
  for (const auto& f : fs::directory_iterator(p.Home()))
    if (f.path().filename().string().starts_with("zoras_log_"))
      logs.push_back(f.path().filename().string());
  ASSERT_EQ(logs.size(), 1u);
  for (const std::string& name :
       {logs[0], std::string("zoras.db"), std::string("zoras.db-wal"), std::string("zoras.db-shm")})
    EXPECT_EQ(ModeOf(p.Home() / name), "0600") << name;
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.Exited(10s));
}

TEST(ServerProcess, DoesNotServeWithoutItsDatabaseOrLogin) {
  struct Case {
    bool login, database;
    std::string error;
  } cases[] = {
      {true, false, "zoras.db does not exist; create it with: zorasctl schema"},
      {false, true, "zoras: Manjka Database username.\n"},
  };
  for (const Case& c : cases) {
    const uint16_t port = FreePort();
    ServerProcess p(Boot(port), {}, {}, {}, {}, c.login, c.database);
    ASSERT_TRUE(p.Exited(10s));
    EXPECT_EQ(p.ExitCode(), 1);
    EXPECT_NE(p.Stderr().find(c.error), std::string::npos) << p.Stderr();
    testing::RawConnection conn(port);
    EXPECT_FALSE(conn.Ok());
  }
}

TEST(ServerProcess, DesktopModeShowsTheVersionAndASecondInstanceEndsAtOnce) {
  const fs::path lock = fs::temp_directory_path() / ("zoras_lock_" + std::to_string(::getpid()));
  const uint16_t port = FreePort();
  ServerProcess first(Boot(port), {}, lock);
  ASSERT_TRUE(first.WaitServing(port)) << first.Stderr();
  EXPECT_TRUE(
      std::regex_search(first.Stdout(), std::regex("^ZORAS verzija \\d+\\.\\d+\\.\\d+\\.\\d+\n")))
      << first.Stdout();

  ServerProcess second(Boot(FreePort()), {}, lock);
  ASSERT_TRUE(second.Exited(10s));
  EXPECT_EQ(second.ExitCode(), 0);
  EXPECT_EQ(second.Stderr(), "ZORAS že teče v ozadju !\n");
  EXPECT_TRUE(first.WaitServing(port));

  // Installing takes no lock, so it works beside the serving instance.
  ServerProcess install(Boot(FreePort()), {"-install"}, lock);
  ASSERT_TRUE(install.Exited(10s));
  EXPECT_EQ(install.ExitCode(), 0) << install.Stderr();
  first.Signal(SIGTERM);
  ASSERT_TRUE(first.Exited(10s));
  fs::remove(lock);
}

TEST(ServerProcess, InstallAndUninstallWriteAndRemoveTheUnit) {
  const fs::path units = fs::temp_directory_path() / ("zoras_units_" + std::to_string(::getpid()));
  fs::create_directories(units);
  {
    ServerProcess p(Boot(FreePort()), {"-InStAlL"}, {}, units);
    ASSERT_TRUE(p.Exited(10s));
    EXPECT_EQ(p.ExitCode(), 0) << p.Stderr();
    const std::string unit = ReadFile(units / "zoras.service");
    EXPECT_NE(unit.find("ExecStart=" + ServerProcess::BinaryPath()), std::string::npos) << unit;
    EXPECT_NE(unit.find("Environment=ZORAS_HOME=" + p.Home().string()), std::string::npos);
    EXPECT_NE(unit.find("Type=notify"), std::string::npos);
    EXPECT_NE(unit.find("\nLimitNOFILE=65536\n"), std::string::npos) << unit;
  }
  {
    // Whoever may write the unit chooses what runs as its account: never the world, even
    // under umask 0; a stale temporary file's mode is not taken over.
    const TUmaskGuard umask(0);
    std::ofstream(units / "zoras.service.tmp") << "stale";
    ::chmod((units / "zoras.service.tmp").c_str(), 0666);
    ServerProcess p(Boot(FreePort()), {"-install"}, {}, units);
    ASSERT_TRUE(p.Exited(10s));
    EXPECT_EQ(p.ExitCode(), 0) << p.Stderr();
    EXPECT_EQ(ModeOf(units / "zoras.service"), "0644");
    EXPECT_FALSE(fs::exists(units / "zoras.service.tmp"));
  }
  for (const char* sw : {"/UNINSTALL", "\\uninstall"}) {
    ServerProcess p(Boot(FreePort()), {sw}, {}, units);
    ASSERT_TRUE(p.Exited(10s));
    if (std::string(sw) == "/UNINSTALL") {
      EXPECT_EQ(p.ExitCode(), 0) << p.Stderr();
      EXPECT_FALSE(fs::exists(units / "zoras.service"));
    } else {
      // Nothing left to remove: a clear error.
      EXPECT_NE(p.ExitCode(), 0);
      EXPECT_NE(p.Stderr().find("is not installed"), std::string::npos) << p.Stderr();
    }
  }
  // A bad port stops even the install, as the server object is made first.
  ServerProcess bad("[ZORAS]\nASPORT=x\n", {"-install"}, {}, units);
  ASSERT_TRUE(bad.Exited(10s));
  EXPECT_NE(bad.ExitCode(), 0);
  EXPECT_FALSE(fs::exists(units / "zoras.service"));
  fs::remove_all(units);
}

TEST(ServerProcess, ServiceModeReportsReadinessToTheServiceManager) {
  const fs::path units = fs::temp_directory_path() / ("zoras_svc_" + std::to_string(::getpid()));
  fs::create_directories(units);
  std::ofstream(units / "zoras.service")
      << "[Unit]\nDescription=x\n\n[Service]\nUser=" << CurrentUserName() << "\n";
  const std::string sock_path = (units / "notify.sock").string();
  const int sock = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock_path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  auto receive = [sock]() {
    pollfd p{sock, POLLIN, 0};
    if (::poll(&p, 1, 10'000) <= 0) return std::string();
    char buf[256];
    const ssize_t n = ::recv(sock, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  };

  const uint16_t port = FreePort();
  ServerProcess p(Boot(port), {}, {}, units, sock_path);
  EXPECT_EQ(receive(), "READY=1");
  ASSERT_TRUE(p.WaitServing(port)) << p.Stderr();
  EXPECT_EQ(p.Stdout().find("ZORAS verzija"), std::string::npos);
  p.Signal(SIGTERM);
  EXPECT_EQ(receive(), "STOPPING=1");
  ASSERT_TRUE(p.Exited(10s));
  EXPECT_EQ(p.ExitCode(), 0);
  ::close(sock);
  fs::remove_all(units);
}

// Sets the limit on open files of the child process.
std::function<void()> OpenFileLimit(rlim_t soft, rlim_t hard) {
  return [soft, hard] {
    rlimit rl{soft, hard};
    if (::setrlimit(RLIMIT_NOFILE, &rl) != 0) _exit(126);
  };
}

// The soft and hard "Max open files" of a running process.
std::pair<std::string, std::string> OpenFileLimitsOf(pid_t pid) {
  std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/limits"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Max open files", 0) != 0) continue;
    std::istringstream fields(line.substr(14));
    std::string soft, hard;
    fields >> soft >> hard;
    return {soft, hard};
  }
  return {};
}

// A systemd service starts with 1024 descriptors, and the server ran out at about a
// thousand idle connections: clients waited, standard error filled twenty times a second.
TEST(ServerProcess, DescriptorsRunOutAtAThousandConnections) {
  rlimit mine{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &mine), 0);
  {
    // The soft limit rises to the hard one at start.
    const uint16_t port = FreePort();
    ServerProcess p(Boot(port), {}, {}, {}, {}, true, true,
                    OpenFileLimit(std::min<rlim_t>(256, mine.rlim_max), mine.rlim_max));
    ASSERT_TRUE(p.WaitServing(port)) << p.Stderr();
    const auto [soft, hard] = OpenFileLimitsOf(p.Pid());
    EXPECT_FALSE(soft.empty());
    EXPECT_EQ(soft, hard);
  }
  // 160 descriptors: the cap keeps 64 + 3 per database connection (MAXCON 5) back.
  const uint16_t port = FreePort();
  ServerProcess p(Boot(port), {}, {}, {}, {}, true, true, OpenFileLimit(160, 160));
  ASSERT_TRUE(p.WaitServing(port)) << p.Stderr();
  constexpr int kCap = 160 - 64 - 15;
  std::vector<std::unique_ptr<testing::RawConnection>> flood;
  int served = 0, refused = 0;
  for (int i = 0; i < kCap + 20; ++i) {
    auto c = std::make_unique<testing::RawConnection>(port);
    const auto start = std::chrono::steady_clock::now();
    const int status = c->Send(testing::Get("/wsdl")) ? testing::StatusOf(c->ReadResponse(5s)) : 0;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << i;
    if (status == 200) ++served;
    if (status == 503) ++refused;
    flood.push_back(std::move(c));
  }
  EXPECT_EQ(served, kCap);
  EXPECT_EQ(refused, 20);
  flood.clear();
  // After the flood a call reaches the database again (an unknown user is refused by
  // the login's own rule).
  std::string answer;
  for (int i = 0; i < 100 && testing::StatusOf(answer) != 500; ++i) {
    testing::RawConnection c(port);
    if (c.Send(testing::Post("/soap/IZORPoslovalnica",
                             "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas."
                             "xmlsoap.org/soap/envelope/\"><s:Body><Login xmlns=\"urn:"
                             "UZORPoslovalnicaIntf-IZORPoslovalnica\"><AUsername>nobody</"
                             "AUsername><APassword>x</APassword></Login></s:Body></s:Envelope>")))
      answer = c.ReadResponse(5s);
    if (testing::StatusOf(answer) != 500) std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(answer.find("Uporabnik nobody nima dovolj pravic !"), std::string::npos) << answer;
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.Exited(10s));
  const std::string errors = p.Stderr();
  EXPECT_EQ(errors.find("Too many open files"), std::string::npos) << errors;
  // One report for the whole flood.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("connection refused: " + std::to_string(kCap) + " connections are open"),
            std::string::npos)
      << errors;
}

// A client trickling a request held the stop until its request deadline (30 s).
TEST(ServerProcess, SigtermDoesNotBoundTheStopTricklingClients) {
  const uint16_t port = FreePort();
  ServerProcess p(Boot(port));
  ASSERT_TRUE(p.WaitServing(port)) << p.Stderr();
  testing::RawConnection loris(port);
  ASSERT_TRUE(loris.Send("POST /soap/IZORPoslovalnica HTTP/1.1\r\nHost: x\r\nContent-Len"));
  std::this_thread::sleep_for(100ms);
  const auto start = std::chrono::steady_clock::now();
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.Exited(5s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_TRUE(p.Stderr().empty()) << p.Stderr();
}

// A request blocked past the grace kept the process alive until the block ended, and its
// work was then carried out without an answer.
TEST(ServerProcess, SigtermDoesNotBoundTheStopBlockedRequests) {
  const uint16_t port = FreePort();
  ServerProcess p(Boot(port), {}, {}, {}, {}, true, true,
                  [] { ::setenv("ZORAS_SHUTDOWN_GRACE_MS", "500", 1); });
  ASSERT_TRUE(p.WaitServing(port)) << p.Stderr();
  // Another program holds the database: the login's write waits for it (up to 10 s).
  sqlite3* db = nullptr;
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(
      (sqlite3_open((p.Home() / "zoras.db").c_str(), &db), db), sqlite3_close);
  ASSERT_NE(db, nullptr);
  // The schema names the server's collation; any order does for counting.
  sqlite3_create_collation(db, "zoras_sl", SQLITE_UTF8, nullptr,
                           [](void*, int a_len, const void* a, int b_len, const void* b) {
                             const int c = std::memcmp(a, b, std::min(a_len, b_len));
                             return c != 0 ? c : a_len - b_len;
                           });
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  testing::RawConnection busy(port);
  ASSERT_TRUE(busy.Send(testing::Post(
      "/soap/IZORPoslovalnica",
      "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<s:Body><Login xmlns=\"urn:UZORPoslovalnicaIntf-IZORPoslovalnica\"><AUsername>nobody"
      "</AUsername><APassword>x</APassword></Login></s:Body></s:Envelope>")));
  std::this_thread::sleep_for(300ms);
  const auto start = std::chrono::steady_clock::now();
  p.Signal(SIGTERM);
  // The grace, the moment after the cancellation, and the exit; far from the 10 s wait.
  ASSERT_TRUE(p.Exited(6s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_TRUE(busy.WaitClosed(1s));
  // Nothing of the abandoned login was written.
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM USRATH", -1, &st, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0) << p.Stdout() << p.Stderr() << busy.Read(100ms);
  sqlite3_finalize(st);
}

}  // namespace
}  // namespace zoras
