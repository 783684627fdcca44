/*
 * Checks that a path counts as an existing file only when it leads to a regular file that can be
 * opened for reading. The fixture gives each test a folder with one file and one subfolder; the
 * tests add a FIFO, links and a locked file as needed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "net/fetch.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace tmall::net {
namespace {

namespace fs = std::filesystem;

class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("cat.txt", "a#1\r\n");
    fs::create_directory(dir.Path() / "folder");
  }

  // Listing the folder opens a descriptor of its own, which is counted in both readings and so
  // cancels out in the comparison.
  static std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
  }

  testing::TempDir dir;
};

TEST_F(FileExistsTest, TellsReadableFilesFromEverythingElse) {
  struct Case {
    std::string name;
    bool expected;
  };
  const Case cases[] = {{"cat.txt", true}, {"missing.txt", false}, {"folder", false}, {"folder/", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExists(dir.File(c.name)), c.expected);
  }
  EXPECT_FALSE(FileExists(""));
}

// A FIFO with no writer would hold a blocking open for good; a device is no file either.
TEST_F(FileExistsTest, AFifoOrADeviceIsNoFileAndNeverBlocks) {
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.File("zero"));
  // Links are followed: this one leads to a regular file and counts, the one above leads to a
  // device and does not.
  fs::create_symlink(dir.File("cat.txt"), dir.File("link"));
  EXPECT_FALSE(FileExists(dir.File("fifo")));
  EXPECT_FALSE(FileExists(dir.File("zero")));
  EXPECT_TRUE(FileExists(dir.File("link")));
}

TEST_F(FileExistsTest, LeavesNoFileOpen) {
  const std::size_t before = OpenDescriptors();
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(FileExists(dir.File("cat.txt")));
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(FileExistsTest, UnreadableFileGivesFalse) {
  // Root reads a file whatever its mode, so the check runs without root's rights.
  fs::permissions(dir.Path(), fs::perms(0755));
  // The control case: it shows that the folder can be reached without root's rights, so a false
  // for the locked file comes from its mode.
  const std::string readable = dir.Write("open.txt", "x");
  const std::string locked = dir.File("cat.txt");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  EXPECT_EQ(testing::Unprivileged([&] { return FileExists(readable) ? 0 : 1; }), 0) << "a readable file";
  // The lambda turns the result round, so 0 again stands for the expected answer.
  EXPECT_EQ(testing::Unprivileged([&] { return FileExists(locked) ? 1 : 0; }), 0) << "a file locked against reading";
}

}  // namespace
}  // namespace tmall::net
