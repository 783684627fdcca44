// File helpers: the program folder, whole-file reads that take only regular files of a bounded
// size, and writes that never leave a half-written file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/unique_handle.h"

namespace tmall::files {

inline constexpr std::size_t kMiB = 1024 * 1024;
// What a read takes unless its caller knows better: enough for any category list, skin or picture.
inline constexpr std::size_t kMaxReadBytes = 64 * kMiB;

// Folder of the running executable (/proc/self/exe), without a trailing separator.
std::string ProgramFolder();

// Joins a folder and a file name with one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

// Why a file was not read.
struct ReadError {
  bool missing = false;  // nothing at the path (the caller may take that quietly)
  std::string reason;    // for a message: "is a FIFO, not a regular file", "Permission denied", ...
};

struct FileDescriptorTraits {
  using Handle = int;
  static int Invalid() { return -1; }
  static void Close(int fd);
};
// An open file descriptor, closed when its owner goes.
using FileHandle = UniqueHandle<FileDescriptorTraits>;

struct OpenedFile {
  FileHandle handle;
  std::size_t size = 0;  // as the file system reported it at the open
};

// Opens `path` for reading without blocking, so a FIFO or a device cannot stall the caller, and
// keeps it only when it is a regular file (a link to one is followed) of at most `limit` bytes.
// nullopt otherwise, with `error` (if given) saying why.
[[nodiscard]] std::optional<OpenedFile> OpenRegularFile(const std::string& path, std::size_t limit, ReadError* error = nullptr);

// Appends up to `n` more bytes from `fd` to `out` (fewer at the end of the file); the buffer grows
// with what arrives, not with what anyone claims. False on a read error.
[[nodiscard]] bool ReadUpTo(int fd, std::size_t n, std::string& out);

// The whole bytes of a regular file of at most `limit` bytes; nullopt for anything else (a
// missing file, a folder, FIFO or device, a larger file, a read error), `error` saying why.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit = kMaxReadBytes,
                                         ReadError* error = nullptr);

// A new file beside `path` (in its folder, named after it), open for writing, closed on exec (no
// program the process starts inherits it), created with mode 0666 less the process's file
// creation mask; nullopt with `error` (if given) saying why when none could be made.
struct TemporaryFile {
  FileHandle handle;
  std::string path;
};
std::optional<TemporaryFile> CreateTemporaryBeside(const std::string& path, std::string* error = nullptr);

// Writes `bytes` to a temporary file in the target's folder, flushes it and renames it over
// `path`, so readers see the old file or the new one, never a part. A `path` that is a symbolic
// link to a regular file has that file replaced (in its own folder), so the link stays; one that
// is anything else but a regular file (a folder, device, FIFO, a link to one or to nothing) is
// refused. On failure the old file is untouched, the temporary file is removed, and `error` (if
// given) tells why.
[[nodiscard]] bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);

}  // namespace tmall::files
