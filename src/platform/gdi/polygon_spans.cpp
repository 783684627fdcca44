#include "platform/gdi/polygon_spans.h"

#include <algorithm>
#include <cmath>

namespace tmall::gdi {

std::vector<RowSpan> PolygonRowSpans(std::span<const PixelPoint> polygon) {
  std::vector<RowSpan> spans;
  if (polygon.size() < 3) return spans;
  const auto [low, high] =
      std::minmax_element(polygon.begin(), polygon.end(), [](const PixelPoint& a, const PixelPoint& b) { return a.y < b.y; });
  struct Crossing {
    double x;
    int direction;  // +1 where the edge runs down, -1 where it runs up
  };
  std::vector<Crossing> crossings;
  // The first pixel whose centre is at or right of x.
  auto firstPixelFrom = [](double x) { return static_cast<int>(std::ceil(x - 0.5)); };
  for (int y = low->y; y < high->y; ++y) {
    // Row centres are half-way between whole numbers, so they never meet a vertex.
    const double centre = y + 0.5;
    crossings.clear();
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const PixelPoint& a = polygon[i];
      const PixelPoint& b = polygon[(i + 1) % polygon.size()];
      if ((a.y < centre) == (b.y < centre)) continue;  // no crossing (horizontal edges included)
      const double x = a.x + (centre - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
      crossings.push_back({x, b.y > a.y ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    int winding = 0;
    double start = 0;
    for (const Crossing& c : crossings) {
      const int before = winding;
      winding += c.direction;
      if (before == 0) {
        start = c.x;
      } else if (winding == 0) {
        const int left = firstPixelFrom(start), right = firstPixelFrom(c.x);
        if (right <= left) continue;
        if (!spans.empty() && spans.back().y == y && spans.back().right >= left)
          spans.back().right = std::max(spans.back().right, right);  // touching runs become one
        else
          spans.push_back({y, left, right});
      }
    }
  }
  return spans;
}

}  // namespace tmall::gdi
