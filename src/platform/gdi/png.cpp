/*
 * Converts between PNG bytes and 32-bit pixels with libpng's simplified interface. Both readers go
 * through BeginRead, which checks signature and size before pixel memory is allocated; ReadPngSize
 * stops there and DecodePng goes on to the pixels. EncodePng asks libpng for the length first,
 * then writes.
 */
#include "platform/gdi/png.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tmall::gdi {
namespace {

// libpng's simplified interface reports its errors through the returned status (it catches its
// own longjmp), so nothing escapes from here.
struct ImageReader {
  png_image image{};
  // libpng refuses a png_image whose version is not set, and the rest must start zeroed.
  ImageReader() { image.version = PNG_IMAGE_VERSION; }
  // Releases libpng's state on early returns too, as when only the header was read.
  ~ImageReader() { png_image_free(&image); }
};

// Reads the header into `reader`; false when it is no PNG of an allowed size.
bool BeginRead(std::string_view bytes, ImageReader& reader) {
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return false;
  if (!png_image_begin_read_from_memory(&reader.image, bytes.data(), bytes.size())) return false;
  const auto width = reader.image.width, height = reader.image.height;
  // At most 4096 x 4096 pixels pass, so DecodePng allocates no more than 64 MiB for them.
  return width != 0 && height != 0 && width <= kMaxPngSide && height <= kMaxPngSide;
}

}  // namespace

std::optional<PngSize> ReadPngSize(std::string_view bytes) {
  ImageReader reader;
  if (!BeginRead(bytes, reader)) return std::nullopt;
  return PngSize{static_cast<int>(reader.image.width), static_cast<int>(reader.image.height)};
}

std::optional<Image> DecodePng(std::string_view bytes) {
  ImageReader reader;
  if (!BeginRead(bytes, reader)) return std::nullopt;
  const auto width = reader.image.width, height = reader.image.height;
  // BGRA bytes in memory are 0xAARRGGBB words on a little-endian machine.
  reader.image.format = PNG_FORMAT_BGRA;
  Image out{static_cast<int>(width), static_cast<int>(height), {}};
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  // A row stride of 0 means rows packed without gaps, as Image stores them.
  if (!png_image_finish_read(&reader.image, nullptr, out.pixels.data(), 0, nullptr)) return std::nullopt;
  return out;
}

std::string EncodePng(const Image& image) {
  // The pixel count must match the size, because libpng reads width x height pixels from the bare
  // pointer.
  if (image.Empty() || image.width > kMaxPngSide || image.height > kMaxPngSide ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
    return {};
  const bool opaque = std::all_of(image.pixels.begin(), image.pixels.end(),
                                  [](std::uint32_t p) { return (p >> 24) == 0xFF; });
  std::vector<unsigned char> buffer;
  if (opaque) {
    buffer.reserve(image.pixels.size() * 3);
    for (const std::uint32_t p : image.pixels) {
      // Lowest byte first gives blue, green, red: 0xFF112233 becomes 33 22 11.
      buffer.push_back(static_cast<unsigned char>(p));
      buffer.push_back(static_cast<unsigned char>(p >> 8));
      buffer.push_back(static_cast<unsigned char>(p >> 16));
    }
  }
  ImageReader writer;
  writer.image.width = static_cast<png_uint_32>(image.width);
  writer.image.height = static_cast<png_uint_32>(image.height);
  writer.image.format = opaque ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
  const void* data = opaque ? static_cast<const void*>(buffer.data()) : image.pixels.data();
  png_alloc_size_t size = 0;
  // With no buffer given, this call just works out the size; the second one writes.
  if (!png_image_write_to_memory(&writer.image, nullptr, &size, 0, data, 0, nullptr)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&writer.image, out.data(), &size, 0, data, 0, nullptr)) return {};
  out.resize(size);
  return out;
}

}  // namespace tmall::gdi
