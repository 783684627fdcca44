// The drawing layer: bitmaps and device contexts on 32-bit pixel buffers, kept in one handle table.
// A handle is a table key; a zero, stale or foreign handle (or one of the wrong kind) is a checked
// miss that the call reports, never undefined behaviour. A new handle is never one that is alive;
// a deleted handle stays a checked miss until the handle counter has wrapped past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/types.h"
#include "platform/unique_handle.h"

namespace tmall::gdi {

using HGDIOBJ = std::int32_t;
using HBITMAP = HGDIOBJ;
using HDC = HGDIOBJ;
using HWND = std::int32_t;

constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// What GetObjectA fills in for a bitmap (24 bytes).
struct BITMAP {
  std::int32_t bmType = 0;
  std::int32_t bmWidth = 0;
  std::int32_t bmHeight = 0;
  std::int32_t bmWidthBytes = 0;
  std::uint16_t bmPlanes = 0;
  std::uint16_t bmBitsPixel = 0;
  std::uint32_t bmBits = 0;  // no pointer to the bits here: pixels stay inside the table
};
static_assert(sizeof(BITMAP) == 24);

// The screen's device context (hwnd 0 only); release it with ReleaseDC. Drawing on it is clipped
// to nothing: the screen is shown through the controls' surfaces.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// A memory device context; it starts holding a 1 x 1 stock bitmap. `hdc` may be 0.
HDC CreateCompatibleDC(HDC hdc);
[[nodiscard]] bool DeleteDC(HDC hdc);

// A bitmap with the picture's pixels (0xAARRGGBB); 0 for an empty picture.
HBITMAP CreateBitmapFromImage(const Image& image);
// A bitmap of width x height opaque black pixels; 0 when either is not positive.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// Gives a bitmap the same picture drawn at twice the density (exactly twice its width and height),
// which BitBlt copies onto surfaces of density 2 instead of doubling each pixel; a copy onto the
// bitmap drops it. False, and nothing attached, for any other size or a handle that is no bitmap.
bool SetDoubleDensityPixels(HBITMAP bitmap, const Image& twice);

struct BitmapTraits {
  using Handle = HBITMAP;
  static HBITMAP Invalid() { return 0; }
  static void Close(HBITMAP bitmap);
};
// A bitmap handle with its owner: deleted when the owner goes, unless handed on with Release.
using OwnedBitmap = UniqueHandle<BitmapTraits>;

// Selects a bitmap into a memory device context and returns the bitmap it held, or 0 when the
// device context or bitmap is unknown, the bitmap is held by another device context, or the
// device context takes no bitmaps (screen, surface).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);

// Fills `out` with a bitmap's description; returns the bytes written, 0 for anything but a bitmap
// or a buffer smaller than BITMAP.
int GetObjectA(HGDIOBJ object, int size, BITMAP* out);

// Deletes a bitmap. Fails for a bitmap still selected into a device context, the stock bitmap and
// every handle that is not a bitmap.
[[nodiscard]] bool DeleteObject(HGDIOBJ object);

// Copies a width x height block from the source to the destination; only SRCCOPY. The copy is
// clipped to both device contexts' pixels. False when either device context is unknown.
[[nodiscard]] bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, std::uint32_t rop);

// Objects now in the table (bitmaps and device contexts, not the stock bitmap).
std::size_t LiveObjectCount();
std::size_t LiveBitmapCount();

// For tests only: the most memory device contexts that may be alive at once, beyond which
// CreateCompatibleDC gives 0 as a system out of them would (SIZE_MAX, the start value, for no limit);
// and the handle after which the counter hands out the next one.
void SetMemoryDcLimitForTesting(std::size_t limit);
void SetLastHandleForTesting(HGDIOBJ handle);

// A pixel of whatever a device context draws on, 0xAARRGGBB; 0 when out of range or unknown.
std::uint32_t GetPixel(HDC hdc, int x, int y);

// A copy of the pixels a device context draws on (its selected bitmap, or its surface).
Image ReadPixels(HDC hdc);

// A control's drawing surface: width x height pixels with a device context of its own, which
// BitBlt draws on like any other. The surface owns the table entry and removes it when destroyed.
// At density 2 it also keeps the same picture at twice the size, for a screen of two device pixels
// per pixel: every BitBlt onto it copies a bitmap's double-density pixels there (or its pixels
// doubled when it has none), while all geometry stays in the surface's own pixels.
class Surface {
 public:
  Surface(int width, int height, std::uint32_t fill = 0xFF000000);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  HDC Hdc() const { return hdc_; }
  int Width() const;
  int Height() const;
  // Changes the size; the pixels become `fill`.
  void Resize(int width, int height, std::uint32_t fill = 0xFF000000);
  // 1 or 2 (anything else counts as 1); a change starts the pixels over in `fill`.
  void SetDensity(int density, std::uint32_t fill = 0xFF000000);
  int Density() const;
  // Every pixel (at both densities) becomes `fill`.
  void Fill(std::uint32_t fill);
  // The pixels row by row, for the backend to show and for painting code that draws directly;
  // writable access leaves the double-density pixels behind until the next Fill or Resize.
  std::span<std::uint32_t> Pixels();
  std::span<const std::uint32_t> Pixels() const;
  // The double-density picture (2 x Width by 2 x Height), or an empty one at density 1 or after
  // a direct write through Pixels().
  const Image& DoubleDensity() const;
  std::uint32_t Pixel(int x, int y) const { return GetPixel(hdc_, x, y); }
  Image Snapshot() const { return ReadPixels(hdc_); }

 private:
  HDC hdc_ = 0;
};

}  // namespace tmall::gdi
