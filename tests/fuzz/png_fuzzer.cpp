// libFuzzer target for a skin picture's PNG decoding: any bytes decode to a picture within the
// size limit whose pixels fill it exactly, or to nothing; what decodes encodes and decodes again
// to the same pixels.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/gdi/png.h"

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Most mutations would only break a chunk's checksum, which libpng checks before anything else:
// three times in four the mutated chunks get their checksums mended, so the change reaches the
// decoder. The bytes decoded are still exactly the input's.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 4 == 0) return size;
  for (std::size_t at = 8; at + 12 <= size;) {
    const std::uint32_t length = Be32(data + at);
    if (length > size - at - 12) break;
    const auto crc = static_cast<std::uint32_t>(crc32(0, data + at + 4, length + 4));
    for (int i = 0; i < 4; ++i) data[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tmall::gdi::kMaxPngSide;
  const auto image = tmall::gdi::DecodePng(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!image) return 0;
  if (image->width < 1 || image->height < 1 || image->width > kMaxPngSide || image->height > kMaxPngSide ||
      image->pixels.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height))
    std::abort();
  const auto again = tmall::gdi::DecodePng(tmall::gdi::EncodePng(*image));
  if (!again || again->width != image->width || again->height != image->height || again->pixels != image->pixels)
    std::abort();
  return 0;
}
