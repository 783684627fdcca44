/*
 * Finds the program's folder and reads and replaces whole files through POSIX calls.
 * WriteFileAtomic fills a temporary file beside the target, sets its permissions, flushes it and
 * only then renames it, so the target's name changes hands in one step.
 */
#include "platform/text/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tmall::text {

std::string ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder means a relative name; adding the slash would point at the root.
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::optional<std::string> bytes;
  // Opening a folder read-only succeeds on Linux, so it has to be ruled out here.
  if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) {
    // Set before the first read, so an empty file gives an empty string and not nullopt.
    bytes.emplace();
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        bytes.reset();  // a read error is no file, not a shorter one
        break;
      }
      bytes->append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return bytes;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error) {
  const auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  const std::filesystem::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  // The temporary file shares the target's folder because rename cannot cross file systems.
  std::string tmpl = JoinPath(folder, "." + target.filename().string() + ".XXXXXX");
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return fail("cannot create a temporary file in " + folder);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop continues from the count done so far.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // close and unlink may change errno, which fail still has to turn into text.
      const int saved = errno;
      ::close(fd);
      ::unlink(tmpl.c_str());
      errno = saved;
      return fail("cannot write " + tmpl);
    }
    done += static_cast<std::size_t>(n);
  }
  // Keep the old file's permissions if there is one; otherwise the usual 0644 minus umask.
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    // umask can be read only by setting it, so it is put back at once. mkstemp creates the file
    // for its owner alone; with a mask of 022 the mode becomes 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  // The data is flushed before the rename, so that a crash does not leave the target's name on
  // contents that never reached the disk.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int saved = errno;
    ::unlink(tmpl.c_str());
    errno = saved;
    return fail("cannot flush " + tmpl);
  }
  if (std::rename(tmpl.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(tmpl.c_str());
    errno = saved;
    return fail("cannot replace " + path);
  }
  return true;
}

}  // namespace tmall::text
