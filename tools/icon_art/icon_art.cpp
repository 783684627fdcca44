// Draws the application icon, a shopping bag, at each size the desktop asks for. Every size is
// drawn on its own pixel grid (edges on whole pixels, strokes at least a pixel wide, small
// details left out where they would only blur), not scaled from one big picture.
// Usage: icon_art DIR   writes DIR/icon-SIZE.png for every size (the committed copies live in
// resources/app/icons/; the window uses the 16 and 32 px ones).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/gdi/png.h"

namespace {

using tmall::Image;

struct Rgba {
  double r, g, b, a;  // colour 0..255, coverage 0..1
};

Rgba Over(Rgba top, Rgba under) {
  const double a = top.a + under.a * (1 - top.a);
  if (a <= 0) return {0, 0, 0, 0};
  const auto mix = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

Rgba Hex(unsigned rgb, double alpha = 1) {
  return {double(rgb >> 16 & 0xFF), double(rgb >> 8 & 0xFF), double(rgb & 0xFF), alpha};
}

Rgba Mix(Rgba a, Rgba b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Signed distance to a rounded rectangle (negative inside).
double RoundRect(double x, double y, double x0, double y0, double x1, double y1, double radius) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double qx = std::abs(x - cx) - ((x1 - x0) / 2 - radius), qy = std::abs(y - cy) - ((y1 - y0) / 2 - radius);
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

double Segment(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// Inside a five-pointed star with its centre at (cx, cy), outer radius r, one point up.
bool InStar(double x, double y, double cx, double cy, double r) {
  constexpr double kPi = 3.14159265358979323846;
  std::array<double, 20> p{};
  for (int i = 0; i < 10; ++i) {
    const double a = -kPi / 2 + i * kPi / 5, rr = i % 2 ? r * 0.42 : r;
    p[2 * i] = cx + rr * std::cos(a);
    p[2 * i + 1] = cy + rr * std::sin(a);
  }
  bool inside = false;  // even-odd crossing count over the ten edges
  for (int i = 0, j = 9; i < 10; j = i++) {
    const double xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// The bag at `size` px. Design units are 1/256 of the side; `Px` puts a design edge on the
// nearest whole pixel so the body's outline stays sharp at every size.
Image DrawIcon(int size) {
  const double s = size / 256.0;
  const auto Px = [&](double design) { return std::round(design * s); };
  // The body: snapped to whole pixels, its corners rounder than one pixel only where they show.
  const double bx0 = Px(34), by0 = Px(92), bx1 = Px(222), by1 = Px(236);
  const double radius = std::max(1.5, 22 * s);
  const double rim = std::max(1.0, std::round(6 * s));       // dark edge of the body
  const double handle = std::max(1.6, 18 * s);                // the handle's stroke
  const double hx0 = Px(86) + 0.5 * (size <= 24), hx1 = Px(170) - 0.5 * (size <= 24);
  const double hcy = 74 * s, hr = (hx1 - hx0) / 2, hcx = (hx0 + hx1) / 2;
  const bool details = size >= 24;  // the rings and the star need room to read

  const Rgba top = Hex(0xFF9A3C), bottom = Hex(0xD3121B);
  const auto paint = [&](double x, double y) {
    Rgba c{0, 0, 0, 0};
    // The handle: an upper half ring ending in two straight legs that reach into the body.
    const double legEnd = by0 + 2 * rim + 1;
    double d = std::min(Segment(x, y, hx0, hcy, hx0, legEnd), Segment(x, y, hx1, hcy, hx1, legEnd));
    if (y <= hcy) d = std::min(d, std::abs(std::hypot(x - hcx, y - hcy) - hr));
    if (d < handle / 2) c = Over(Hex(0x8E0E12), c);
    const double body = RoundRect(x, y, bx0, by0, bx1, by1, radius);
    if (body < 0) {
      c = Over(Mix(top, bottom, std::clamp((y - by0) / (by1 - by0), 0.0, 1.0)), c);
      if (body > -rim) c = Over(Hex(0x9E1015), c);
      // A soft light band over the upper part.
      const double gx0 = bx0 + rim + Px(6), gx1 = bx1 - rim - Px(6);
      const double gy0 = by0 + rim + std::max(1.0, Px(4)), gy1 = by0 + std::max(3.0, Px(58));
      if (RoundRect(x, y, gx0, gy0, gx1, gy1, std::max(1.0, 16 * s)) < 0) c = Over(Hex(0xFFFFFF, 0.28), c);
      if (details) {
        const double ring = std::max(1.5, 10 * s);
        if (std::hypot(x - hx0, y - 120 * s) < ring || std::hypot(x - hx1, y - 120 * s) < ring)
          c = Over(Hex(0x7A0B0E), c);
        if (InStar(x, y, 128 * s, 184 * s, std::max(4.0, 32 * s))) c = Over(Hex(0xFFFFFF), c);
      } else if (std::abs(x - size / 2.0) < 1 && std::abs(y - std::round((by0 + by1) / 2 + 1)) < 1) {
        c = Over(Hex(0xFFFFFF), c);  // at 16 px the star is a white dot of 2 x 2 px
      }
    }
    return c;
  };

  // Each pixel averages 8 x 8 samples; colours are averaged by coverage.
  constexpr int kSamples = 8;
  Image img{size, size, {}};
  img.pixels.reserve(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba c = paint(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      const auto ch = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
      const std::uint32_t alpha = ch(a * 255 / (kSamples * kSamples));
      if (alpha == 0) {
        img.pixels.push_back(0);
        continue;
      }
      img.pixels.push_back(alpha << 24 | ch(r / a) << 16 | ch(g / a) << 8 | ch(b / a));
    }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon_art DIR\n");
    return 2;
  }
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".png";
    const std::string png = tmall::gdi::EncodePng(DrawIcon(size));
    std::ofstream out(path, std::ios::binary);
    out << png;
    if (png.empty() || !out) {
      std::fprintf(stderr, "icon_art: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
