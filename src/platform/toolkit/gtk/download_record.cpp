#include "platform/toolkit/gtk/download_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <utility>

#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace tmall::toolkit::downloads {

namespace {

// An absolute path with no "." or ".." in it: the record names files, never a way around them.
bool PlainAbsolutePath(const std::string& path) {
  if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
  std::istringstream parts(path.substr(1));
  for (std::string part; std::getline(parts, part, '/');)
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

// Removes `path` when it is a regular file (not a link), and, with `onlyEmpty`, an empty one.
void RemoveRegularFile(const std::string& path, bool onlyEmpty) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (onlyEmpty && st.st_size != 0)) return;
  unlink(path.c_str());
}

}  // namespace

DownloadRecord::DownloadRecord(std::string path, std::ostream& log) : path_(std::move(path)), log_(log) {}

void DownloadRecord::RemoveLeftovers() {
  files::ReadError why;
  const std::optional<std::string> bytes = files::ReadWholeFile(path_, files::kMiB, &why);
  if (!bytes) {
    if (!why.missing) log_ << "tmall-desktop: " << text::Printable(path_) << "：" << text::Printable(why.reason) << "\n";
    return;
  }
  std::istringstream lines(*bytes);
  for (std::string file; std::getline(lines, file);) {
    if (!PlainAbsolutePath(file)) continue;
    RemoveRegularFile(file + std::string(kPartSuffix), false);
    RemoveRegularFile(file, true);  // a complete download is kept
  }
  files_.clear();
  unlink(path_.c_str());
}

bool DownloadRecord::Add(const std::string& file) {
  if (!PlainAbsolutePath(file) || file.find('\n') != std::string::npos) return false;  // would read back as others
  files_.push_back(file);
  return Write();
}

void DownloadRecord::Remove(const std::string& file) {
  const auto it = std::find(files_.begin(), files_.end(), file);
  if (it == files_.end()) return;
  files_.erase(it);
  Write();
}

bool DownloadRecord::Write() {
  if (files_.empty()) {
    unlink(path_.c_str());
    return true;
  }
  std::string text;
  for (const std::string& f : files_) text += f + "\n";
  std::string error;
  if (files::WriteFileAtomic(path_, text, &error)) return true;
  log_ << "tmall-desktop: 无法记录正在进行的下载（" << text::Printable(error) << "）\n";
  return false;
}

}  // namespace tmall::toolkit::downloads
