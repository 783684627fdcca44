#include "platform/gdi/polygon_spans.h"

#include <gtest/gtest.h>

#include <vector>

namespace tmall::gdi {
namespace {

// Full rows [0, width) from `first` up to (not including) `end`.
std::vector<RowSpan> FullRows(int first, int end, int width) {
  std::vector<RowSpan> rows;
  for (int y = first; y < end; ++y) rows.push_back({y, 0, width});
  return rows;
}

std::vector<RowSpan> Join(std::vector<RowSpan> a, const std::vector<RowSpan>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct SpanCase {
  const char* what;
  std::vector<PixelPoint> polygon;
  std::vector<RowSpan> expected;
};

TEST(PolygonRowSpans, CoversThePixelsWhoseCentresLieInside) {
  const SpanCase cases[] = {
      {"rectangle", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}, FullRows(0, 3, 4)},
      {"rectangle the other way round", {{0, 3}, {4, 3}, {4, 0}, {0, 0}}, FullRows(0, 3, 4)},
      {"negative coordinates", {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}}, {{-1, -2, 2}, {0, -2, 2}}},
      // The window shape with cut top corners: three pixels off the left end, four off the right.
      {"800 x 600 window, top corners cut",
       {{0, 600}, {0, 3}, {3, 0}, {797, 0}, {800, 4}, {800, 600}, {0, 600}},
       Join({{0, 2, 797}, {1, 1, 798}, {2, 0, 799}}, FullRows(3, 600, 800))},
      // A centre on the slanted right edge stays out: pixel (0, 0) is not covered.
      {"triangle", {{0, 0}, {4, 4}, {0, 4}}, {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}}},
      {"the same square wound twice", {{0, 0}, {3, 0}, {3, 2}, {0, 2}, {0, 0}, {3, 0}, {3, 2}, {0, 2}},
       FullRows(0, 2, 3)},
      {"a square with its hole wound the other way",
       {{0, 0}, {6, 0}, {6, 3}, {0, 3}, {0, 0}, {2, 1}, {2, 2}, {4, 2}, {4, 1}, {2, 1}},
       {{0, 0, 6}, {1, 0, 2}, {1, 4, 6}, {2, 0, 6}}},
      {"two points", {{0, 0}, {5, 5}}, {}},
      {"a line", {{0, 0}, {5, 5}, {2, 2}}, {}},
      {"no points", {}, {}},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PolygonRowSpans(c.polygon), c.expected);
  }
}

// The inner pentagon of a five-pointed star winds twice: by the winding rule it is filled (an
// even-odd fill would leave it empty).
TEST(PolygonRowSpans, FillsByTheWindingRule) {
  const std::vector<PixelPoint> star{{5, 0}, {8, 10}, {0, 4}, {10, 4}, {2, 10}};
  std::vector<RowSpan> middle;
  for (const RowSpan& s : PolygonRowSpans(star))
    if (s.y == 5) middle.push_back(s);
  // Row 5 crosses the star's edges at x = 2, 3.35, 6.65 and 8.
  EXPECT_EQ(middle, (std::vector<RowSpan>{{5, 2, 8}}));
}

// Two polygons sharing an edge split its pixels between them.
TEST(PolygonRowSpans, NeighboursShareNoPixel) {
  const std::vector<PixelPoint> left{{0, 0}, {5, 0}, {3, 4}, {0, 4}}, right{{5, 0}, {9, 0}, {9, 4}, {3, 4}};
  const auto a = PolygonRowSpans(left), b = PolygonRowSpans(right);
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].left, 0);
    EXPECT_EQ(a[i].right, b[i].left);
    EXPECT_EQ(b[i].right, 9);
  }
}

}  // namespace
}  // namespace tmall::gdi
