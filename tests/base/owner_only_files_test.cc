// Files and folders only their owner may use, whatever the umask of the process.
#include "base/owner_only_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/file_modes.h"
#include "support/read_file.h"

namespace zoras {
namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary folder, named after the process id and the test. The folder
// is removed before and after the test, so leftovers from an earlier run do not matter.
class OwnerOnlyFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zoras_owner_only_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// 0 keeps every bit open has asked for; 0277 even takes the owner's write and search bits.
constexpr mode_t kUmasks[] = {0, 022, 077, 0277};

// Run under each umask of kUmasks. A new file gets 0600 by default and the mode passed otherwise,
// and the umask clears none of the bits.
TEST_F(OwnerOnlyFilesTest, ACreatedFileHasExactlyItsModeWhateverTheUmask) {
  for (const mode_t mask : kUmasks) {
    SCOPED_TRACE(mask);
    const TUmaskGuard umask(mask);
    const fs::path secret = dir_ / ("secret_" + std::to_string(mask));
    ASSERT_TRUE(WriteToFile(secret, "a", O_APPEND));
    EXPECT_EQ(ModeOf(secret), "0600");
    const fs::path unit = dir_ / ("unit_" + std::to_string(mask));
    ASSERT_TRUE(WriteToFile(unit, "u", O_EXCL, 0644));
    EXPECT_EQ(ModeOf(unit), "0644");
    const int fd = OpenOrCreateFile(dir_ / ("rw_" + std::to_string(mask)), O_RDWR);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ModeOf(dir_ / ("rw_" + std::to_string(mask))), "0600");
  }
}

TEST_F(OwnerOnlyFilesTest, AnExistingFileKeepsItsModeAndExclusiveCreationRefusesIt) {
  const fs::path log = dir_ / "log.txt";
  ASSERT_TRUE(WriteToFile(log, "one\n", O_APPEND));
  // 0640 differs from the 0600 a new file would get, so the later checks show that an existing
  // file keeps its mode on append and on truncation.
  ASSERT_EQ(::chmod(log.c_str(), 0640), 0);  // an operator's choice
  ASSERT_TRUE(WriteToFile(log, "two\n", O_APPEND));
  EXPECT_EQ(ModeOf(log), "0640");
  EXPECT_EQ(ReadFile(log), "one\ntwo\n");

  // errno is cleared first, so the check sees the value this call set and not one left over.
  errno = 0;
  EXPECT_FALSE(WriteToFile(log, "three\n", O_EXCL));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFile(log), "one\ntwo\n");

  ASSERT_TRUE(WriteToFile(log, "new\n", O_TRUNC));
  EXPECT_EQ(ReadFile(log), "new\n");
  EXPECT_EQ(ModeOf(log), "0640");

  errno = 0;
  // A missing parent folder makes the write fail with ENOENT; the parent is not created.
  EXPECT_FALSE(WriteToFile(dir_ / "no" / "folder.txt", "x", O_APPEND));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(OwnerOnlyFilesTest, CreatedFoldersAre0700AndExistingOnesKeepTheirModes) {
  for (const mode_t mask : kUmasks) {
    SCOPED_TRACE(mask);
    const fs::path top = dir_ / ("top_" + std::to_string(mask));
    // top is made 0755 before the umask is set, so only the folders CreateOwnerOnlyFolders creates
    // below it must be 0700.
    fs::create_directory(top);
    ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
    const TUmaskGuard umask(mask);
    std::error_code ec;
    // The path ends in a slash; the call still creates all three folders and returns true.
    EXPECT_TRUE(CreateOwnerOnlyFolders(top / "a" / "b" / "c/", ec));
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(ModeOf(top), "0755");
    for (const fs::path& made : {top / "a", top / "a" / "b", top / "a" / "b" / "c"})
      EXPECT_EQ(ModeOf(made), "0700") << made;
    // There already: not created, and left as it is.
    EXPECT_FALSE(CreateOwnerOnlyFolders(top, ec));
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(ModeOf(top), "0755");
  }
}

// A plain file where the folder, or one of its parents, should be makes the call return false and
// set ec.
TEST_F(OwnerOnlyFilesTest, AFileInTheWayOfAFolderIsAnError) {
  ASSERT_TRUE(WriteToFile(dir_ / "plain", "x", O_EXCL));
  for (const fs::path& folder : {dir_ / "plain", dir_ / "plain" / "below"}) {
    std::error_code ec;
    EXPECT_FALSE(CreateOwnerOnlyFolders(folder, ec)) << folder;
    EXPECT_TRUE(ec) << folder;
  }
}

}  // namespace
}  // namespace zoras
