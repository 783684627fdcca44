// Helpers for the skin tests: temporary folders, small pictures and byte builders.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>
#include <string>
#include <string_view>

#include "platform/gdi/png.h"
#include "platform/types.h"
#include "temp_dir.h"

namespace tmall::skin::testing {

using tmall::testing::TempDir;

// A picture whose every pixel differs: 0xFF000000 | (seed << 16) | (y << 8) | x.
inline Image Pattern(int width, int height, std::uint32_t seed = 0x40) {
  Image img{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      img.pixels.push_back(0xFF000000u | (seed << 16) | (static_cast<std::uint32_t>(y & 0xFF) << 8) |
                           static_cast<std::uint32_t>(x & 0xFF));
  return img;
}

inline std::string PatternPng(int width, int height, std::uint32_t seed = 0x40) {
  return gdi::EncodePng(Pattern(width, height, seed));
}

// A grey PNG written by libpng itself, so sizes beyond what EncodePng writes can be made.
inline std::string RawGrayPng(int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  const std::string pixels(static_cast<std::size_t>(width) * height, '\x80');
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// Little-endian byte builder for hand-made bag contents.
class Bytes {
 public:
  Bytes& Raw(std::string_view s) { out_.append(s); return *this; }
  Bytes& U8(std::uint8_t v) { return Le(v, 1); }
  Bytes& U16(std::uint16_t v) { return Le(v, 2); }
  Bytes& U32(std::uint32_t v) { return Le(v, 4); }
  Bytes& U64(std::uint64_t v) { return Le(v, 8); }
  Bytes& Name(std::string_view name) { return U16(static_cast<std::uint16_t>(name.size())).Raw(name); }
  Bytes& Header(std::uint32_t count) { return Raw("PBAG").U16(1).U32(count); }
  std::string Str() const { return out_; }

 private:
  Bytes& Le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  std::string out_;
};

// Bag contents of picture entries PIC1, PIC2, ... holding the given PNG files as they are, so
// pictures that would not pass Picture::FromPng can be stored too.
inline std::string PictureContents(const std::vector<std::string_view>& pngs) {
  Bytes out;
  out.Header(static_cast<std::uint32_t>(pngs.size()));
  int n = 0;
  for (const std::string_view png : pngs)
    out.Name("PIC" + std::to_string(++n)).U8(6).U32(static_cast<std::uint32_t>(png.size())).Raw(png);
  return out.Str();
}

}  // namespace tmall::skin::testing
