// The skin files the chrome reads on every paint, read and decoded again only when a file changed
// (its identity, size or times), so a replaced skin shows at the next paint without costing a
// read per paint. A file changed in the last two seconds is read every time: a rewrite that quick
// could leave the same size and times behind. One cache serves the caption bar and the border strips.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_map>

#include "skin/skin_file.h"

namespace tmall::skin {

class SkinCache {
 public:
  using Clock = std::function<std::time_t()>;

  // Why a skin was not taken, and which of its double-density twins cannot be used, go to `errors`,
  // once until the reason changes. `now` is the time a file's modification time is compared with.
  explicit SkinCache(std::ostream& errors = std::cerr, Clock now = [] { return std::time(nullptr); })
      : errors_(errors), now_(std::move(now)) {}

  // While the skin at `path` is refused (missing, empty, no skin, over a limit), loads of `path`
  // give the skin at `fallback`; a mended `path` is taken again at the next load.
  void SetFallback(const std::string& path, const std::string& fallback) { fallbacks_[path] = fallback; }

  // The bag of the skin file at `path` (or of its fallback), as LoadSkinBag gives it. The same bag
  // object comes back until the file changes.
  std::shared_ptr<const PropertyBag> Load(const std::string& path);
  // How many times a file was actually read (for tests and benchmarks).
  int Reads() const { return reads_; }

 private:
  struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    bool operator==(const Stamp& o) const;
  };
  struct Entry {
    Stamp stamp;
    std::shared_ptr<const PropertyBag> bag;
    bool taken = false;  // the file was a skin; false for a refused one
  };
  // The entry of `path`, read again when its file changed; a refusal is told naming `instead`.
  Entry Read(const std::string& path, const std::string* instead);

  std::ostream& errors_;
  Clock now_;
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_map<std::string, std::string> fallbacks_;  // path -> the skin used while it is refused
  std::unordered_map<std::string, std::string> reported_;   // path -> the last reason told
  std::unordered_map<std::string, std::string> twinsTold_;  // path -> the unusable twins last told
  int reads_ = 0;
};

}  // namespace tmall::skin
