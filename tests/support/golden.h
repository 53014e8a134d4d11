// Golden texts: what a test produces, compared with a file kept beside the tests. A test
// that runs once per driver compares each driver's text with the same file, which is
// how a packet is shown to be the same on both (each test case runs in a process of its
// own, so the drivers' texts cannot meet in memory).
//
//   ExpectGolden("securities/golden/catalogue.txt", packets);
//
// ZORAS_UPDATE_GOLDEN=1 in the environment writes the file instead of comparing; look at
// the difference before committing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zoras {

inline void ExpectGolden(const std::string& relative_path, const std::string& text) {
  const std::filesystem::path path = std::filesystem::path(ZORAS_TESTS_DIR) / relative_path;
  const char* update = std::getenv("ZORAS_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path << " is missing; make it with ZORAS_UPDATE_GOLDEN=1";
  std::ostringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(text, golden.str()) << "differs from " << path;
}

}  // namespace zoras
