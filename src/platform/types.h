// Plain value types shared by every layer: colours, rectangles, pictures, fonts and the 16-bit
// Boolean of saved settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tmall {

// 0x00BBGGRR for an RGB colour; a system colour has the top bit set.
using Color = std::uint32_t;
constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Color c) { return c & 0xFF; }
constexpr int GreenOf(Color c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(Color c) { return (c >> 16) & 0xFF; }
// The system colour for button text.
constexpr Color kButtonTextColor = 0x80000012u;

struct PixelPoint {
  int x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct PixelRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// A rectangle in twips (single precision), as the model keeps geometry.
struct TwipsRect {
  float left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TwipsRect&) const = default;
};

// A picture as 32-bit pixels, 0xAARRGGBB, row by row from the top left.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct Font {
  std::string family;  // UTF-8
  double size = 0;     // points
  std::int16_t weight = 400;
  std::uint8_t flags = 0;  // kItalic | kUnderline | kStrikethrough
  std::int16_t charset = 0;
  static constexpr std::uint8_t kItalic = 1, kUnderline = 2, kStrikethrough = 4;
  bool operator==(const Font&) const = default;
};

// A 16-bit Boolean: True = -1, False = 0.
struct Bool16 {
  std::int16_t value = 0;
  bool operator==(const Bool16&) const = default;
};
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;

}  // namespace tmall
