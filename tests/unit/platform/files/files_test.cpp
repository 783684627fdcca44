/*
 * Runs the file helpers against real files, links, FIFOs and folders in a temporary folder that
 * belongs to the one test. Reading is checked for what it refuses and which reason it gives, the
 * descriptor owner for closing exactly what it still holds, and atomic writing for its promise
 * that the path holds either the old bytes or the new. Most of the write tests end by counting the
 * folder's entries, which is how a forgotten temporary file would show. Two of them change the
 * process-wide creation mask and put it back through CreationMask.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/files/files.h"
#include "temp_dir.h"

namespace tmall::files {
namespace {

TEST(Files, ReadWholeFileGivesNothingForAFolderOrAMissingFile) {
  testing::TempDir dir;
  // The explicit length of 3 keeps the zero byte; built from the literal alone, the string would
  // end at "x".
  EXPECT_EQ(*ReadWholeFile(dir.Write("a", std::string("x\0y", 3))), std::string("x\0y", 3));
  // An empty file is a successful read of no bytes, which callers can tell from a failed read,
  // where the optional itself is empty.
  EXPECT_EQ(*ReadWholeFile(dir.Write("empty", "")), "");
  EXPECT_FALSE(ReadWholeFile(dir.Path().string()));
  EXPECT_FALSE(ReadWholeFile(dir.File("missing")));
}

// Things a careless user or a hostile one leaves where a file is expected. A FIFO nobody writes
// to would hang a blocking open for good; /dev/zero would never end.
TEST(Files, ReadWholeFileTakesOnlyRegularFilesWithinTheLimit) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.File("zero"));
  std::filesystem::create_symlink(dir.File("fifo"), dir.File("to-fifo"));
  // The link is made before its target exists, which symlinks allow; it leads somewhere once the
  // next line writes the file.
  std::filesystem::create_symlink(dir.File("small"), dir.File("to-small"));
  dir.Write("small", "12345");
  // The limit is inclusive: 5 bytes pass with a limit of 5 and fail with 4. The empty name stands
  // for the temporary folder itself. Links are followed, and the check applies to what they lead
  // to.
  struct Case {
    std::string name;
    std::size_t limit;
    // Set for a path with nothing there, so that a caller can treat "not yet written" differently
    // from "there but unusable".
    bool read, missing;
    const char* reason;  // a part of the reason given
  };
  const Case cases[] = {
      {"small", 5, true, false, ""},
      {"to-small", 5, true, false, ""},
      {"small", 4, false, false, "larger than 4 bytes"},
      {"fifo", kMaxReadBytes, false, false, "a FIFO, not a regular file"},
      {"to-fifo", kMaxReadBytes, false, false, "a FIFO"},
      {"zero", kMaxReadBytes, false, false, "a character device"},
      {"", kMaxReadBytes, false, false, "a folder"},
      {"missing", kMaxReadBytes, false, true, "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " limit " + std::to_string(c.limit));
    ReadError error;
    const auto bytes = ReadWholeFile(dir.File(c.name), c.limit, &error);
    EXPECT_EQ(bytes.has_value(), c.read);
    if (c.read) {
      EXPECT_EQ(*bytes, "12345");
      continue;
    }
    EXPECT_EQ(error.missing, c.missing);
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
  }
}

// Asks for the descriptor's flags, which fails on a closed number and changes nothing on an open
// one. The kernel reuses freed numbers, so the answer is about this descriptor only as long as
// nothing else has been opened since it was closed.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileHandle, ClosesWhatItOwnsOnceAndNothingItGaveUp) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    FileHandle first(fds[0]);
    FileHandle second(fds[1]);
    first = std::move(second);  // closes the read end, takes the write end
    EXPECT_FALSE(IsOpen(fds[0]));
    EXPECT_EQ(first.Get(), fds[1]);
    // The source of a move is left at -1; had it kept the number, both destructors would close it,
    // and the second close could hit a descriptor opened in between.
    EXPECT_EQ(second.Get(), -1);
    FileHandle moved(std::move(first));
    EXPECT_EQ(moved.Get(), fds[1]);
    // Release returns the number without closing it, so the destructor at the end of the block has
    // nothing to close.
    EXPECT_EQ(moved.Release(), fds[1]);
    EXPECT_EQ(moved.Get(), -1);
  }
  EXPECT_TRUE(IsOpen(fds[1])) << "released, so not closed";
  ::close(fds[1]);
  {
    // The number is stored in fds[1] as well, because the owner is gone by the time the test asks
    // whether it was closed.
    FileHandle owner(fds[1] = ::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(IsOpen(fds[1]));
  }
  EXPECT_FALSE(IsOpen(fds[1]));
}

TEST(FileHandle, ResetClosesTheOldDescriptorAndTakesTheNew) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FileHandle handle(fds[0]);
  EXPECT_TRUE(handle);
  handle.Reset(fds[1]);
  EXPECT_FALSE(IsOpen(fds[0]));
  EXPECT_TRUE(IsOpen(fds[1]));
  EXPECT_EQ(handle.Get(), fds[1]);
  // Without an argument, Reset closes the descriptor and leaves the handle empty.
  handle.Reset();
  EXPECT_FALSE(IsOpen(fds[1]));
  EXPECT_FALSE(handle);
}

// The framework builds a new fixture for each test, so each starts with an empty folder and the
// entry counts need no baseline.
class AtomicWrite : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(AtomicWrite, ReplacesTheFileAndLeavesNoTemporary) {
  const auto path = dir.Write("cat.txt", "old");
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(path, "new", &error)) << error;
  EXPECT_EQ(*ReadWholeFile(path), "new");
  // The default-made iterator is the end of the listing, so this counts the entries: 1 is cat.txt
  // alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(AtomicWrite, NoFolderNoFile) {
  const auto path = dir.File("missing-folder/cat.txt");
  std::string error;
  // The temporary file goes into the target's own folder, so a missing folder already fails at
  // that step, and the reason says so.
  EXPECT_FALSE(WriteFileAtomic(path, "new", &error));
  EXPECT_NE(error.find("temporary"), std::string::npos);
  EXPECT_FALSE(ReadWholeFile(path));
}

// The temporary file's name is longer than the file's own, so a name near the limit cannot get one
// (even for root): the write fails before anything is renamed.
TEST_F(AtomicWrite, FailureKeepsTheOldFile) {
  // Common Linux file systems allow 255 bytes in a name. The temporary's name puts a dot before
  // the file's name and another after it, 252 bytes here, which leaves 3 for the part that makes
  // it unique.
  const auto path = dir.Write(std::string(250, 'c'), "old");
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(path, "new", &error));
  EXPECT_NE(error.find("temporary"), std::string::npos) << error;
  EXPECT_EQ(*ReadWholeFile(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// A folder at the path makes the final rename fail: false, a reason, and the temporary file gone.
TEST_F(AtomicWrite, AFailedRenameLeavesNoTemporary) {
  std::filesystem::create_directory(dir.Path() / "cat.txt");
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(dir.File("cat.txt"), "new", &error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("cat.txt")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary left";
}

TEST_F(AtomicWrite, ALinkKeepsPointingAtTheFileItReplaces) {
  std::filesystem::create_directory(dir.Path() / "real");
  const auto target = dir.Write("real/cat.txt", "old");
  const auto link = dir.File("cat.txt");
  // The link's text is relative and is resolved from the folder the link is in, not from the
  // working directory.
  std::filesystem::create_symlink("real/cat.txt", link);
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(link, "new", &error)) << error;
  // A rename onto the link's own path would turn it into a plain file and leave the real one at
  // "old". The link therefore has to be resolved first and the file behind it replaced.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "real/cat.txt");
  EXPECT_EQ(*ReadWholeFile(target), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "real"), {}), 1) << "no temporary left";
}

// The test process's file creation mask, set for the scope of one case.
class CreationMask {
 public:
  // umask sets the new mask and returns the one before it, so a single call does both. The mask
  // belongs to the whole process: files made by other threads during the scope get it too.
  explicit CreationMask(mode_t mask) : old_(::umask(mask)) {}
  ~CreationMask() { ::umask(old_); }
  // A copy would restore the old mask a second time, possibly in the middle of another scope.
  CreationMask(const CreationMask&) = delete;
  CreationMask& operator=(const CreationMask&) = delete;

 private:
  mode_t old_;
};

// Keeps the permission, set-id and sticky bits and drops the file type, which stat returns in the
// same field. Links are followed.
mode_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A program the process starts (a browser's helper, a download's handler) inherits no write in
// progress, and the temporary starts with the mode a new file gets.
TEST_F(AtomicWrite, TheTemporaryIsClosedOnExecAndHasTheNewFilesMode) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    const CreationMask scoped(mask);
    std::string error;
    // Both temporaries for the same target are open at once, as with two writers, so their names
    // must differ.
    auto first = CreateTemporaryBeside(dir.File("cat.txt"), &error);
    ASSERT_TRUE(first) << error;
    const auto second = CreateTemporaryBeside(dir.File("cat.txt"), &error);
    ASSERT_TRUE(second) << error;
    EXPECT_NE(first->path, second->path);
    // A rename is atomic only within one file system, which the same folder ensures.
    EXPECT_EQ(std::filesystem::path(first->path).parent_path(), dir.Path());
    EXPECT_EQ(std::filesystem::path(first->path).filename().string().rfind(".cat.txt.", 0), 0u) << first->path;
    const int flags = ::fcntl(first->handle.Get(), F_GETFD);
    // A failed call gives -1, which has all bits set and would pass the flag test below.
    ASSERT_GE(flags, 0);
    EXPECT_TRUE(flags & FD_CLOEXEC);
    EXPECT_TRUE(::fcntl(second->handle.Get(), F_GETFD) & FD_CLOEXEC);
    // The access mode is a small number within the flags, not a bit of its own, so it has to be
    // masked out before comparing.
    EXPECT_EQ(::fcntl(first->handle.Get(), F_GETFL) & O_ACCMODE, O_WRONLY);
    // With mask 022 this is 0644. A file from mkstemp would have 0600 whatever the mask.
    EXPECT_EQ(ModeOf(first->path), 0666 & ~mask);
    std::filesystem::remove(first->path);
    std::filesystem::remove(second->path);
  }
}

// A new file gets 0666 less the creation mask; a replaced one keeps its own mode, whatever the mask.
TEST_F(AtomicWrite, ANewFileHasTheMasksModeAndAReplacedOneKeepsItsOwn) {
  struct Case {
    mode_t mask;
    std::optional<mode_t> oldMode;  // none: no file before
    mode_t expected;
  };
  // For a new file, 0666 less 077 is 0600. The row {077, 0644, 0644} has a mask that would take
  // away the group's and others' read, yet the old mode stays; 0751 shows that execute bits, which
  // a new file would not get, survive as well.
  const Case cases[] = {{022, std::nullopt, 0644}, {077, std::nullopt, 0600}, {002, std::nullopt, 0664},
                        {022, 0600, 0600},         {077, 0644, 0644},         {000, 0640, 0640},
                        {022, 0751, 0751}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask " << std::oct << c.mask << " old " << c.oldMode.value_or(0));
    const std::string path = dir.File("file" + std::to_string(n++));
    if (c.oldMode) {
      dir.Write(std::filesystem::path(path).filename().string(), "old");
      // The creation mask cuts the mode a file is created with but does not touch chmod, so the
      // old mode is set explicitly and before the case's mask applies.
      ASSERT_EQ(::chmod(path.c_str(), *c.oldMode), 0);
    }
    const CreationMask scoped(c.mask);
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(path, "new", &error)) << error;
    EXPECT_EQ(*ReadWholeFile(path), "new");
    EXPECT_EQ(ModeOf(path), c.expected);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), n) << "no temporary left";
}

// Run as root, a rename over a device node or a FIFO would replace it with a plain file.
TEST_F(AtomicWrite, RefusesWhatIsNoRegularFileOrLinkToOne) {
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.Path() / "folder");
  std::filesystem::create_symlink("/dev/null", dir.File("to-null"));
  std::filesystem::create_symlink(dir.File("fifo"), dir.File("to-fifo"));
  std::filesystem::create_symlink(dir.File("nothing"), dir.File("dangling"));
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {{"fifo", "is a FIFO, not a regular file"},
                        {"folder", "is a folder"},
                        {"to-null", "link to a character device"},
                        {"to-fifo", "link to a FIFO"},
                        {"dangling", "leads nowhere"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(dir.File(c.name), "new", &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
  EXPECT_EQ(std::filesystem::read_symlink(dir.File("to-null")), "/dev/null");
  // Writing through the dangling link must not create the file it names.
  EXPECT_FALSE(std::filesystem::exists(dir.File("nothing")));
  // The five are the FIFO, the folder and the three links.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 5) << "no temporary left";
}

}  // namespace
}  // namespace tmall::files
