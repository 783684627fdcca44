// The product's pictures, compiled into the program: PNG file bytes, valid for the program's life.
#pragma once

#include <string_view>

namespace tmall::resources {

// The toolbar strip, 158 x 29 pixels: back, forward, stop, refresh and home, face i centred on
// x = 32 * i + 16.5 px under its click area.
std::string_view ToolbarPng();
// The same strip drawn at twice the density, 316 x 58 pixels.
std::string_view ToolbarTwicePng();

// The application icon: a shopping bag, 32 x 32 and 16 x 16 pixels with transparency.
std::string_view IconPng();
std::string_view Icon16Png();

}  // namespace tmall::resources
