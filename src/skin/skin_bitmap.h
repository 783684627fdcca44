// A bitmap held in a memory device context of its own, so a control can copy it with one BitBlt.
// Once a bitmap is attached the holder owns it and its device context, and deletes both when
// another bitmap is loaded or the holder is destroyed. Never give two holders the same handle.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/gdi.h"

namespace tmall::skin {

class SkinBitmap {
 public:
  SkinBitmap() = default;
  ~SkinBitmap() { FreeBitmap(); }
  SkinBitmap(const SkinBitmap&) = delete;
  SkinBitmap& operator=(const SkinBitmap&) = delete;

  // Loads a PNG file (this platform's picture files) at its own size. True = -1, False = 0.
  std::int16_t LoadFile(const std::string& fileName);
  // Takes ownership of a bitmap handle; 0 empties the holder and gives False.
  std::int16_t LoadResource(std::int32_t resourceId);

  // Size of the last attached bitmap in pixels; freeing leaves it unchanged.
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // The memory device context, 0 while no bitmap is attached.
  gdi::HDC hdc() const { return hdc_; }
  // Copies the whole bitmap to (destX, destY) of `destDc`.
  void Paint(gdi::HDC destDc, std::int32_t destX, std::int32_t destY) const;

 private:
  std::int16_t AttachBitmap();
  void FreeBitmap();

  gdi::HDC hdc_ = 0;
  gdi::HBITMAP hBitmap_ = 0;
  gdi::HGDIOBJ hPrevObject_ = 0;
  std::int32_t width_ = 0, height_ = 0;
};

}  // namespace tmall::skin
