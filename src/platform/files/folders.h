// Folders: the user's home, making a folder path, whether files can be made in a folder, and a
// lock file that one process at a time can hold.
#pragma once

#include <string>

#include "platform/files/files.h"

namespace tmall::files {

// $HOME, or the user's home from the password database when it is unset or empty.
std::string HomeFolder();

// Makes `path` and any missing folders above it (new ones 0700: they hold the user's data). True
// when the folder is there afterwards; otherwise `error` (if given) tells why.
[[nodiscard]] bool MakeFolders(const std::string& path, std::string* error = nullptr);

// True when the process may make files in the folder `path`.
bool CanWriteFolder(const std::string& path);

// An exclusive lock on a file (flock), held until the object goes. The file is made when missing;
// its folder must be there. The descriptor is not passed on to child processes.
class FileLock {
 public:
  enum class Status {
    kHeld,           // this process holds the lock
    kHeldElsewhere,  // another process holds it
    kFailed,         // the file could not be opened or locked
  };
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  Status GetStatus() const { return status_; }
  const std::string& Error() const { return error_; }  // why, when kFailed

 private:
  FileHandle fd_;
  Status status_ = Status::kFailed;
  std::string error_;
};

}  // namespace tmall::files
