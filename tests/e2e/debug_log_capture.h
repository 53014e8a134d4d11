// The debug log of a few calls, for the tests of what each operation writes into it.
//
//   EXPECT_EQ(WithoutTimes(DebugLogOf([&] { Branch("Logout", {}, cookie); })),
//             "USR=: TZORPoslovalnica.LogOut: START\r\n...");
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "host/boot_settings.h"
#include "host/debug_log.h"
#include "support/read_file.h"

namespace zoras {

// What `calls` write into today's debug log. The log is on (DEBUGLOG=D) only while they
// run, in a scratch folder of its own that is removed afterwards.
inline std::string DebugLogOf(const std::function<void()>& calls) {
  static std::atomic<int> counter{0};
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("zoras_debug_log_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // The log goes back off even when a call throws, so that later tests log nothing.
  struct TLogOn {
    explicit TLogOn(const std::filesystem::path& folder) {
      SetDebugLogFolderForTesting(folder);
      SetBootSettings(TBootSettings::Parse("[ZORAS]\nDEBUGLOG=D\n"));
    }
    ~TLogOn() {
      SetBootSettings(TBootSettings());
      SetDebugLogFolderForTesting({});
    }
  };
  {
    TLogOn on(folder);
    calls();
  }
  const std::string log = ReadFile(folder / DebugLogFileName(Now()));
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return log;
}

// The lines of a debug log without their time stamps (the first 20 characters), each
// ended by "\n" after the log's own "\r".
inline std::string WithoutTimes(const std::string& log) {
  std::istringstream in(log);
  std::string line, lines;
  while (std::getline(in, line)) lines += line.substr(20) + "\n";
  return lines;
}

}  // namespace zoras
