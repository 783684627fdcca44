// Value types of the form toolkit: colours, pixel rectangles and pictures.
#pragma once

#include <cstdint>
#include <vector>

namespace tmall::toolkit {

// 0x00BBGGRR for an RGB colour; a system colour has the top bit set.
using Color = std::uint32_t;
constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Color c) { return c & 0xFF; }
constexpr int GreenOf(Color c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(Color c) { return (c >> 16) & 0xFF; }

struct PixelRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// A rectangle in twips (single precision), as the model keeps geometry.
struct TwipsRect {
  float left = 0, top = 0, width = 0, height = 0;
};

// A picture as 32-bit pixels, 0xAARRGGBB, row by row from the top left.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Window state as the toolkit numbers it.
enum WindowState : int { kNormal = 0, kMinimized = 1, kMaximized = 2 };

// Docking of a control to its parent's edge.
enum Align : int { kAlignNone = 0, kAlignTop = 1, kAlignBottom = 2, kAlignLeft = 3, kAlignRight = 4 };

}  // namespace tmall::toolkit
