// A polygon turned into the pixels it covers, row by row (a window's shape is built from these).
#pragma once

#include <span>
#include <vector>

#include "platform/types.h"

namespace tmall::gdi {

// Pixels left .. right-1 of row y.
struct RowSpan {
  int y = 0, left = 0, right = 0;
  bool operator==(const RowSpan&) const = default;
};

// The pixels whose centres lie inside the polygon by the winding rule, top row first and left to
// right. A centre on a left or top edge counts and one on a right or bottom edge does not, so a
// W x H rectangle covers exactly W x H pixels and polygons sharing an edge never share a pixel.
// Fewer than three points cover nothing.
std::vector<RowSpan> PolygonRowSpans(std::span<const PixelPoint> polygon);

}  // namespace tmall::gdi
