#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "net/module1.h"

namespace tmall::net {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

bool FileExists(const std::string& path) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return false;
  // A folder opens for reading on Linux but holds nothing to read.
  struct stat info {};
  return fstat(fileno(file.get()), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace tmall::net
