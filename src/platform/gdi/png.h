// PNG pictures to and from 32-bit pixels (0xAARRGGBB).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace tmall::gdi {

// The largest picture DecodePng accepts, each way.
constexpr int kMaxPngSide = 4096;

// The size a PNG's header declares, read without decoding a pixel; nullopt when the bytes do not
// start as a PNG or the size is 0 or over kMaxPngSide either way. The pixels may still not decode.
struct PngSize {
  int width = 0, height = 0;
};
[[nodiscard]] std::optional<PngSize> ReadPngSize(std::string_view bytes);

// The picture in `bytes`, or nullopt when they are no complete PNG or it is larger than
// kMaxPngSide x kMaxPngSide.
[[nodiscard]] std::optional<Image> DecodePng(std::string_view bytes);

// A PNG file of the picture (RGB when every pixel is opaque, else RGBA); empty on failure.
std::string EncodePng(const Image& image);

}  // namespace tmall::gdi
