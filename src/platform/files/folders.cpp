/*
 * Finds the user's home, makes and checks folders, and takes a lock file through POSIX calls,
 * reporting failure by return value, status or errno text. A FileLock keeps its open descriptor as
 * the lock: the constructor tries for it without waiting, and the status then stays as it is.
 */
#include "platform/files/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tmall::files {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "/";
}

bool MakeFolders(const std::string& path, std::string* error) {
  // Starting at 1 skips a leading slash: "/a/b" makes "/a", then "/a/b".
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string folder = path.substr(0, at);
    // EEXIST also comes back for a plain file, so the stat after the loop decides.
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) continue;
    if (error) *error = "cannot make " + folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  if (error) *error = path + " is not a folder";
  return false;
}

bool CanWriteFolder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

FileLock::FileLock(const std::string& path) {
  fd_ = FileHandle(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (fd_.Get() < 0) {
    error_ = "cannot open " + path + ": " + std::strerror(errno);
    return;
  }
  int result;
  do result = ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result == 0) {
    status_ = Status::kHeld;
    return;
  }
  status_ = errno == EWOULDBLOCK ? Status::kHeldElsewhere : Status::kFailed;
  if (status_ == Status::kFailed) error_ = "cannot lock " + path + ": " + std::strerror(errno);
  // Without the lock the descriptor has no use, so it is dropped now.
  fd_ = FileHandle();
}

FileLock::~FileLock() = default;

}  // namespace tmall::files
