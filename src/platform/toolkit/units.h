// Twips and pixels: one conversion for the model and every backend, so a control's surface and its
// native widget always agree on the size.
#pragma once

#include <cmath>

#include "platform/types.h"

namespace tmall::toolkit {

inline int TwipsToPixels(float twips, float twipsPerPixel) {
  return static_cast<int>(std::lround(twips / twipsPerPixel));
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
