#include "base/incident.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace zoras {
namespace {

// The process's start, so that numbers of two runs do not collide.
const std::string& RunStamp() {
  static const std::string stamp = [] {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return std::string(buf);
  }();
  return stamp;
}

}  // namespace

std::string ReportIncident(std::string_view where, std::string_view detail) noexcept {
  static std::atomic<uint64_t> counter{0};
  try {
    const std::string number = RunStamp() + "-" + std::to_string(++counter);
    std::string line = "zoras: incident " + number + " in " + std::string(where) + ": ";
    for (char c : detail) {
      if (c == '\r') continue;
      if (c == '\n')
        line += " | ";
      else
        line += c;
    }
    line += '\n';
    // One write, so lines of simultaneous incidents do not interleave.
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    return number;
  } catch (...) {
    return "?";
  }
}

}  // namespace zoras
