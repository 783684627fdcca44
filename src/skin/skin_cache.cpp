#include "skin/skin_cache.h"

#include <sys/stat.h>

#include <optional>

#include "platform/text/strings.h"

namespace tmall::skin {
namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A rewrite within this many seconds may leave the same size and times behind.
constexpr std::time_t kFreshSeconds = 2;

}  // namespace

bool SkinCache::Stamp::operator==(const Stamp& o) const {
  return dev == o.dev && ino == o.ino && size == o.size && SameTime(mtime, o.mtime) && SameTime(ctime, o.ctime);
}

std::shared_ptr<const PropertyBag> SkinCache::Load(const std::string& path) {
  const auto fallback = fallbacks_.find(path);
  const std::string* instead = fallback != fallbacks_.end() && fallback->second != path ? &fallback->second : nullptr;
  Entry entry = Read(path, instead);
  if (entry.taken || !instead) return entry.bag;
  return Read(*instead, nullptr).bag;
}

SkinCache::Entry SkinCache::Read(const std::string& path, const std::string* instead) {
  const auto stampOf = [&]() -> std::optional<Stamp> {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  };
  const std::optional<Stamp> before = stampOf();
  if (before) {
    const auto it = entries_.find(path);
    if (it != entries_.end() && it->second.stamp == *before) return it->second;
  }
  ++reads_;
  std::string why;
  auto bag = std::make_shared<const PropertyBag>(LoadSkinBag(path, &why));
  // Every paint reads the skin: a skipped file is told once, and again only for a new reason.
  if (why.empty()) {
    reported_.erase(path);
  } else if (const auto told = reported_.find(path); told == reported_.end() || told->second != why) {
    errors_ << text::Printable(path) << ": skin not used: " << text::Printable(why);
    if (instead) errors_ << " (using " << text::Printable(*instead) << ")";
    errors_ << "\n";
    reported_[path] = why;
  }
  // Twins that cannot be used are told once too: the pictures are then drawn doubled.
  std::string unfit;
  for (const std::string& line : UnfitTwins(*bag)) unfit += text::Printable(path) + ": " + text::Printable(line) + "\n";
  if (unfit != twinsTold_[path]) errors_ << unfit;
  twinsTold_[path] = unfit;
  Entry entry{Stamp{}, std::move(bag), why.empty() && !path.empty()};
  // Kept only when the file stood still while it was read, and not while it is so new that a
  // rewrite could still carry the same times. A time ahead of the clock is a stamp like any other.
  const std::optional<Stamp> after = stampOf();
  const std::time_t now = now_();
  const bool fresh = after && after->mtime.tv_sec >= now - kFreshSeconds && after->mtime.tv_sec <= now;
  if (before && after && !fresh && *before == *after) {
    entry.stamp = *after;
    entries_[path] = entry;
  } else {
    entries_.erase(path);
  }
  return entry;
}

}  // namespace tmall::skin
