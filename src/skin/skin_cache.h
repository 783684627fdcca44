// The skin files the chrome reads on every paint, read and decoded again only when a file changed
// (its identity, size or times), so a replaced skin shows at the next paint without costing a
// read per paint. A file changed in the last two seconds is read every time: a rewrite that quick
// could leave the same size and times behind. One cache serves the caption bar and the border strips.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_map>

#include "skin/skin_file.h"

namespace tmall::skin {

class SkinCache {
 public:
  // Why a skin was not taken goes to `errors`, once until the reason changes.
  explicit SkinCache(std::ostream& errors = std::cerr) : errors_(errors) {}

  // The bag of the skin file at `path`, as LoadSkinBag gives it (a missing file is created empty
  // where allowed). The same bag object comes back until the file changes.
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
  };
  std::ostream& errors_;
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_map<std::string, std::string> reported_;  // path -> the last reason told
  int reads_ = 0;
};

}  // namespace tmall::skin
