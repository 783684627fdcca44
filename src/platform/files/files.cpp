#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>

namespace tmall::files {

namespace {

// What a file that is no regular file is, for a message.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

bool Refuse(ReadError* error, std::string reason, bool missing = false) {
  if (error) *error = ReadError{missing, std::move(reason)};
  return false;
}

// The file's type and size check; true when it may be read.
bool Acceptable(const struct stat& st, std::size_t limit, ReadError* error) {
  if (!S_ISREG(st.st_mode)) return Refuse(error, "is " + KindOf(st.st_mode) + ", not a regular file");
  if (static_cast<std::uintmax_t>(st.st_size) > limit)
    return Refuse(error, "is larger than " + std::to_string(limit) + " bytes (" + std::to_string(st.st_size) + ")");
  return true;
}

}  // namespace

void FileDescriptorTraits::Close(int fd) { ::close(fd); }

std::string ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::optional<OpenedFile> OpenRegularFile(const std::string& path, std::size_t limit, ReadError* error) {
  // A look before the open keeps devices from being opened at all (some act on an open); the
  // look after it tells what was really opened.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    Refuse(error, std::strerror(errno), errno == ENOENT);
    return std::nullopt;
  }
  if (!Acceptable(st, limit, error)) return std::nullopt;
  FileHandle handle(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (handle.Get() < 0) {
    Refuse(error, std::strerror(errno), errno == ENOENT);
    return std::nullopt;
  }
  if (::fstat(handle.Get(), &st) != 0) {
    Refuse(error, std::strerror(errno));
    return std::nullopt;
  }
  if (!Acceptable(st, limit, error)) return std::nullopt;
  // A regular file reads as usual from here on.
  const int flags = ::fcntl(handle.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(handle.Get(), F_SETFL, flags & ~O_NONBLOCK);
  return OpenedFile{std::move(handle), static_cast<std::size_t>(st.st_size)};
}

bool ReadUpTo(int fd, std::size_t n, std::string& out) {
  char chunk[65536];
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, chunk, std::min(sizeof chunk, n - got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    out.append(chunk, static_cast<std::size_t>(r));
    got += static_cast<std::size_t>(r);
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit, ReadError* error) {
  auto file = OpenRegularFile(path, limit, error);
  if (!file) return std::nullopt;
  std::string bytes;
  bytes.reserve(file->size);
  // One byte past the limit tells a file that grew after the open.
  if (!ReadUpTo(file->handle.Get(), limit == SIZE_MAX ? limit : limit + 1, bytes)) {
    Refuse(error, std::strerror(errno));  // a read error is no file, not a shorter one
    return std::nullopt;
  }
  if (bytes.size() > limit) {
    Refuse(error, "is larger than " + std::to_string(limit) + " bytes");
    return std::nullopt;
  }
  return bytes;
}

namespace {

// Where new bytes for `path` go: the path itself when it is a regular file or nothing yet, the
// file a symbolic link leads to when it is one to a regular file; nullopt for anything else.
std::optional<std::string> WriteTarget(const std::string& path, std::string& why) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return path;
    why = "cannot look at " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // A folder is left to the rename, which never replaces one with a file.
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return path;
  if (!S_ISLNK(st.st_mode)) {
    why = path + " is " + KindOf(st.st_mode) + ", not a regular file; not replaced";
    return std::nullopt;
  }
  if (::stat(path.c_str(), &st) != 0) {
    why = path + " is a symbolic link that leads nowhere (" + std::strerror(errno) + "); not replaced";
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    why = path + " is a symbolic link to " + KindOf(st.st_mode) + ", not to a regular file; not replaced";
    return std::nullopt;
  }
  std::error_code ec;
  const auto real = std::filesystem::canonical(path, ec);
  if (ec) {
    why = "cannot follow the symbolic link " + path + ": " + ec.message();
    return std::nullopt;
  }
  return real.string();
}

}  // namespace

std::optional<TemporaryFile> CreateTemporaryBeside(const std::string& path, std::string* error) {
  const std::filesystem::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  const std::string prefix = JoinPath(folder, "." + target.filename().string() + ".");
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) return TemporaryFile{FileHandle(fd), std::move(name)};
    if (errno != EEXIST) break;
  }
  if (error) *error = "cannot create a temporary file in " + folder + ": " + std::strerror(errno);
  return std::nullopt;
}

bool WriteFileAtomic(const std::string& requested, const std::string& bytes, std::string* error) {
  std::string why;
  const auto resolved = WriteTarget(requested, why);
  if (!resolved) {
    if (error) *error = why;
    return false;
  }
  const std::string& path = *resolved;
  const auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  auto temporary = CreateTemporaryBeside(path, error);
  if (!temporary) return false;
  const int fd = temporary->handle.Get();
  const std::string& tmpl = temporary->path;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::unlink(tmpl.c_str());
      errno = saved;
      return fail("cannot write " + tmpl);
    }
    done += static_cast<std::size_t>(n);
  }
  // A replaced file keeps its permissions; a new one keeps what the open gave it (0666 less the
  // process's creation mask, which is neither read nor changed here: it is every thread's).
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  if (::fsync(fd) != 0 || ::close(temporary->handle.Release()) != 0) {
    const int saved = errno;
    ::unlink(tmpl.c_str());
    errno = saved;
    return fail("cannot flush " + tmpl);
  }
  if (std::rename(tmpl.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(tmpl.c_str());
    if (saved == EISDIR) {
      if (error) *error = path + " is a folder, not a regular file; not replaced";
      return false;
    }
    errno = saved;
    return fail("cannot replace " + path);
  }
  return true;
}

}  // namespace tmall::files
