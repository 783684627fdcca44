/*
 * Checks that folders are made with all their missing parents, that the writability test follows
 * the permission bits, and that a lock file admits one holder at a time. The permission test runs
 * its checks through Unprivileged, since root may write whatever the bits say.
 */
#include "platform/files/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_dir.h"
#include "unprivileged.h"

namespace tmall::files {
namespace {

namespace fs = std::filesystem;

TEST(Folders, MakeFoldersMakesEveryMissingLevelPrivately) {
  testing::TempDir dir;
  const std::string path = dir.File("a/b/c");
  std::string error;
  ASSERT_TRUE(MakeFolders(path, &error)) << error;
  EXPECT_TRUE(fs::is_directory(path));
  struct stat st{};
  ASSERT_EQ(::stat(dir.File("a").c_str(), &st), 0);
  // The outermost new level is the one looked at: the private mode has to apply to parents made on
  // the way, not just to the last folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakeFolders(path));  // already there
}

TEST(Folders, MakeFoldersFailsWhereAFileStands) {
  testing::TempDir dir;
  dir.Write("file", "x");
  // The file stands once as the last part of the path and once in the middle; neither may pass for
  // an existing folder.
  for (const std::string& path : {dir.File("file"), dir.File("file/below")}) {
    std::string error;
    EXPECT_FALSE(MakeFolders(path, &error)) << path;
    EXPECT_NE(error.find("file"), std::string::npos) << error;
  }
}

TEST(Folders, CanWriteFolderFollowsThePermissions) {
  testing::TempDir dir;
  // Others need read and search permission on the parent, or the checks would fail on reaching the
  // folders inside, not on the folders' own bits.
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const std::string open = dir.File("open"), closed = dir.File("closed");
  fs::create_directory(open);
  fs::create_directory(closed);
  fs::permissions(open, fs::perms::all);
  // Write permission is missing for the owner as well as for others, so the answer is the same
  // whichever of them runs the check.
  fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  dir.Write("file", "x");
  const int status = tmall::testing::Unprivileged([&] {
    // Each wrong answer sets its own bit, so the status names the failures: 10, for example, means
    // that the closed folder (2) and the missing one (8) both passed as writable.
    return (CanWriteFolder(open) ? 0 : 1) | (CanWriteFolder(closed) ? 2 : 0) | (CanWriteFolder(dir.File("file")) ? 4 : 0) |
           (CanWriteFolder(dir.File("missing")) ? 8 : 0);
  });
  EXPECT_EQ(status, 0);
}

TEST(FileLock, OneHolderAtATimeAndFreeAgainWhenItGoes) {
  testing::TempDir dir;
  const std::string path = dir.File("instance.lock");
  {
    FileLock first(path);
    ASSERT_EQ(first.GetStatus(), FileLock::Status::kHeld) << first.Error();
    // Classic POSIX record locks belong to the process and would let this second one through; the
    // lock must belong to the opening of the file. The constructor returns at once and does not
    // wait for the holder.
    FileLock second(path);  // a lock of its own on the file, as another process would take
    EXPECT_EQ(second.GetStatus(), FileLock::Status::kHeldElsewhere);
  }
  FileLock again(path);
  EXPECT_EQ(again.GetStatus(), FileLock::Status::kHeld);
}

TEST(FileLock, AMissingFolderIsAFailureWithAReason) {
  testing::TempDir dir;
  FileLock lock(dir.File("missing/instance.lock"));
  // A lock that cannot be tried is reported apart from one that someone else holds, so a caller
  // does not mistake a missing folder for another running instance.
  EXPECT_EQ(lock.GetStatus(), FileLock::Status::kFailed);
  EXPECT_NE(lock.Error().find("missing"), std::string::npos) << lock.Error();
}

}  // namespace
}  // namespace tmall::files
