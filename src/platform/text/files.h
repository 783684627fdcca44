// File helpers: the program folder, whole-file reads and writes that never leave a half-written file.
#pragma once

#include <optional>
#include <string>

namespace tmall::text {

// Folder of the running executable (/proc/self/exe), without a trailing separator.
std::string ProgramFolder();

// Joins a folder and a file name with one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

// The whole file's bytes, or nullopt when it cannot be opened or read (a folder included).
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes `bytes` to a temporary file in the target's folder, flushes it and renames it over
// `path`, so readers see the old file or the new one, never a part. On failure the old file is
// untouched, the temporary file is removed, and `error` (if given) tells why.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);

}  // namespace tmall::text
