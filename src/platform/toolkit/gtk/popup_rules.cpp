/*
 * Decides whether a page's pop-up may open, and computes its place by centring or stepping within
 * the area.
 */
#include "platform/toolkit/gtk/popup_rules.h"

#include <algorithm>

namespace tmall::toolkit {

void PopupGestures::Pressed() {
  unused_ = true;
  refused_ = 0;
}

bool PopupGestures::Allow(std::size_t open) {
  // Only an allowed request uses up the press; one refused for too many open pop-ups leaves it for
  // a later request.
  if (unused_ && open < kMostPopupsOpen) {
    unused_ = false;
    return true;
  }
  ++refused_;
  return false;
}

PixelPoint PopupPlace(const PixelRect& over, std::optional<PixelPoint> last, PixelSize size, const PixelRect& area) {
  const bool hasArea = area.width > 0 && area.height > 0;
  const auto inside = [&](PixelPoint p) {
    if (!hasArea) return p;
    // The max keeps clamp's bounds in order when the pop-up is larger than the area, which then
    // puts it at the left or top edge.
    return PixelPoint{std::clamp(p.x, area.left, std::max(area.left, area.left + area.width - size.width)),
                      std::clamp(p.y, area.top, std::max(area.top, area.top + area.height - size.height))};
  };
  if (!last) {
    const PixelRect& around = over.width > 0 && over.height > 0 ? over : area;
    return inside({around.left + (around.width - size.width) / 2, around.top + (around.height - size.height) / 2});
  }
  const PixelPoint next{last->x + kPopupStep, last->y + kPopupStep};
  const bool leaves = hasArea && (next.x + size.width > area.left + area.width ||
                                  next.y + size.height > area.top + area.height || next.x < area.left ||
                                  next.y < area.top);
  return leaves ? inside({area.left, area.top}) : next;
}

}  // namespace tmall::toolkit
