// Twips and pixels: one conversion for the model and every backend, so a control's surface and its
// native widget always agree on the size.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/types.h"

namespace tmall::toolkit {

inline int TwipsToPixels(float twips, float twipsPerPixel) {
  return static_cast<int>(std::lround(twips / twipsPerPixel));
}

// `r` moved, and shrunk where it is larger, so that it lies inside `area` (never below `least`);
// a window still larger than the area keeps its top-left corner, and so its caption, inside.
inline TwipsRect FitInside(TwipsRect r, const TwipsRect& area, TwipsRect least = {}) {
  r.width = std::max(std::min(r.width, area.width), least.width);
  r.height = std::max(std::min(r.height, area.height), least.height);
  r.left = std::clamp(r.left, area.left, std::max(area.left, area.left + area.width - r.width));
  r.top = std::clamp(r.top, area.top, std::max(area.top, area.top + area.height - r.height));
  return r;
}

// A colour as an opaque 0xAARRGGBB pixel; system colours take their usual values.
constexpr std::uint32_t ToPixel(Color color) {
  if (color & 0x80000000u) {
    switch (color & 0xFFu) {
      case 0x0F: color = Rgb(236, 233, 216); break;  // button face
      case 0x05: color = Rgb(255, 255, 255); break;  // window background
      default: color = Rgb(0, 0, 0); break;          // texts
    }
  }
  return 0xFF000000u | (static_cast<std::uint32_t>(RedOf(color)) << 16) |
         (static_cast<std::uint32_t>(GreenOf(color)) << 8) | static_cast<std::uint32_t>(BlueOf(color));
}

}  // namespace tmall::toolkit
