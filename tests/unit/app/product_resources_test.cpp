/*
 * Checks the pixel sizes of three product pictures by reading their PNG headers, and that the
 * toolbar's data runs to its closing chunk.
 */
#include "resources/app/product_resources.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tmall::resources {
namespace {

struct Size {
  std::uint32_t width, height;
  bool operator==(const Size&) const = default;
};

// Width and height from a PNG's header chunk; {0, 0} when the bytes are no PNG.
Size PngSize(std::string_view png) {
  if (png.size() < 24 || png.substr(0, 8) != "\x89PNG\r\n\x1a\n" || png.substr(12, 4) != "IHDR") return {0, 0};
  const auto be = [&](std::size_t at) {
    std::uint32_t v = 0;
    // The cast keeps a byte above 127 from turning negative: 0, 0, 0, 158 gives 158.
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {be(16), be(20)};
}

TEST(ProductResources, PicturesHaveTheirSizes) {
  EXPECT_EQ(PngSize(ToolbarPng()), (Size{158, 29}));
  EXPECT_EQ(PngSize(IconPng()), (Size{32, 32}));
  EXPECT_EQ(PngSize(Icon16Png()), (Size{16, 16}));
  // The closing chunk ends in four type bytes, then a four-byte checksum.
  EXPECT_EQ(ToolbarPng().substr(ToolbarPng().size() - 8, 4), "IEND");
}

}  // namespace
}  // namespace tmall::resources
