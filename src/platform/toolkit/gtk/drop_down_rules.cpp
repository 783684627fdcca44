#include "platform/toolkit/gtk/drop_down_rules.h"

#include <algorithm>

#include "platform/text/strings.h"

namespace tmall::toolkit {

ScreenRect PlaceList(const ScreenRect& field, const ScreenRect& area, const ListSize& size) {
  ScreenRect r;
  r.width = std::min(std::max(field.width, size.wantedWidth), area.width);
  r.x = std::max(area.x, std::min(field.x, area.Right() - r.width));
  const int rowHeight = std::max(size.rowHeight, 1);
  const int whole = std::max(size.rows, 1) * rowHeight + size.frame;
  const int below = area.Bottom() - std::max(field.Bottom(), area.y);
  const int above = std::min(field.y, area.Bottom()) - area.y;
  const bool under = whole <= below || below >= above;
  const int room = under ? below : above;
  // Whole rows only, and one row even where there is no room for it.
  const int rows = std::clamp((room - size.frame) / rowHeight, 1, std::max(size.rows, 1));
  r.height = rows * rowHeight + size.frame;
  r.y = under ? std::max(field.Bottom(), area.y) : std::min(field.y, area.Bottom()) - r.height;
  // A list that cannot fit at all still starts inside the work area.
  r.y = std::max(area.y, std::min(r.y, area.Bottom() - r.height));
  return r;
}

std::vector<std::size_t> WidestCandidates(const std::vector<std::string>& items) {
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (order.size() <= kWidestCandidates) return order;
  std::vector<std::size_t> estimate(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::size_t columns = 0;
    for (std::string_view rest = items[i]; !rest.empty();) {
      const std::size_t n = text::Utf8CharLength(rest);
      columns += n == 1 ? 1 : 2;
      rest.remove_prefix(n);
    }
    estimate[i] = columns;
  }
  std::nth_element(order.begin(), order.begin() + kWidestCandidates, order.end(),
                   [&](std::size_t a, std::size_t b) { return estimate[a] > estimate[b]; });
  order.resize(kWidestCandidates);
  return order;
}

namespace {
// Whether `s` is `unit` written one or more times.
bool Repeats(std::string_view s, std::string_view unit) {
  if (unit.empty() || s.size() % unit.size() != 0) return false;
  for (std::size_t at = 0; at < s.size(); at += unit.size())
    if (s.substr(at, unit.size()) != unit) return false;
  return true;
}
}  // namespace

int TypeAhead::Typed(const std::vector<std::string>& items, int current, std::string_view typed, unsigned time) {
  const bool grows = !prefix_.empty() && time - last_ <= kPauseMs;
  prefix_ = grows ? prefix_ + std::string(typed) : std::string(typed);
  last_ = time;
  const int count = static_cast<int>(items.size());
  if (count == 0 || prefix_.empty()) return -1;
  // The same key again and again steps on among the items that start with it.
  const bool stepping = !grows || Repeats(prefix_, typed);
  const std::string_view needle = stepping ? typed : std::string_view(prefix_);
  const auto startsWith = [&](int i) {
    const std::string_view item = items[static_cast<std::size_t>(i)];
    return item.size() >= needle.size() && text::EqualsAsciiNoCase(item.substr(0, needle.size()), needle);
  };
  // A longer prefix keeps the current item while it fits, else takes the first that does.
  if (!stepping && current >= 0 && current < count && startsWith(current)) return current;
  const int start = stepping && current >= 0 ? (current + 1) % count : 0;
  for (int k = 0; k < count; ++k)
    if (startsWith((start + k) % count)) return (start + k) % count;
  return -1;
}

}  // namespace tmall::toolkit
