#include "skin/skin_cache.h"

#include <sys/stat.h>

#include <optional>

namespace tmall::skin {
namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool SkinCache::Stamp::operator==(const Stamp& o) const {
  return dev == o.dev && ino == o.ino && size == o.size && SameTime(mtime, o.mtime) && SameTime(ctime, o.ctime);
}

std::shared_ptr<const PropertyBag> SkinCache::Load(const std::string& path) {
  const auto stampOf = [&]() -> std::optional<Stamp> {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  };
  const std::optional<Stamp> before = stampOf();
  if (before) {
    const auto it = entries_.find(path);
    if (it != entries_.end() && it->second.stamp == *before) return it->second.bag;
  }
  ++reads_;
  std::string why;
  auto bag = std::make_shared<const PropertyBag>(LoadSkinBag(path, &why));
  // Every paint reads the skin: a skipped file is told once, and again only for a new reason.
  if (why.empty()) {
    reported_.erase(path);
  } else if (const auto told = reported_.find(path); told == reported_.end() || told->second != why) {
    errors_ << path << ": skin not used: " << why << "\n";
    reported_[path] = why;
  }
  // Kept only when the file stood still while it was read (a missing one may just have been made),
  // and not while it is so new that a rewrite could still carry the same times.
  const std::optional<Stamp> after = stampOf();
  const bool settled = after && after->mtime.tv_sec + 2 < std::time(nullptr);
  if (after && settled && (!before || *before == *after))
    entries_[path] = Entry{*after, bag};
  else
    entries_.erase(path);
  return bag;
}

}  // namespace tmall::skin
