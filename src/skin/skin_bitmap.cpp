#include "skin/skin_bitmap.h"

#include "platform/gdi/png.h"
#include "platform/files/files.h"
#include "platform/bag/property_value.h"

namespace tmall::skin {

std::int16_t SkinBitmap::LoadFile(const std::string& fileName) {
  FreeBitmap();
  const auto bytes = files::ReadWholeFile(fileName);
  const auto image = bytes ? gdi::DecodePng(*bytes) : std::nullopt;
  hBitmap_ = image ? gdi::CreateBitmapFromImage(*image) : 0;
  if (hBitmap_ == 0) return kFalse;
  return AttachBitmap();
}

std::int16_t SkinBitmap::LoadResource(std::int32_t resourceId) {
  FreeBitmap();
  hBitmap_ = resourceId;
  if (hBitmap_ == 0) return kFalse;
  return AttachBitmap();
}

void SkinBitmap::Paint(gdi::HDC destDc, std::int32_t destX, std::int32_t destY) const {
  // A copy that fails leaves the destination as it was; painting goes on without it.
  (void)gdi::BitBlt(destDc, destX, destY, width_, height_, hdc_, 0, 0, gdi::SRCCOPY);
}

std::int16_t SkinBitmap::AttachBitmap() {
  gdi::BITMAP bm{};
  const gdi::HDC screen = gdi::GetDC(0);
  hdc_ = gdi::CreateCompatibleDC(screen);
  gdi::ReleaseDC(0, screen);
  if (hdc_ == 0) return kFalse;
  // A handle that is no bitmap selects nothing and leaves the record (and the size) at 0 x 0.
  hPrevObject_ = gdi::SelectObject(hdc_, hBitmap_);
  gdi::GetObjectA(hBitmap_, sizeof bm, &bm);
  width_ = bm.bmWidth;
  height_ = bm.bmHeight;
  return kTrue;
}

// The bitmap is the holder's even when no device context could be made for it.
void SkinBitmap::FreeBitmap() {
  if (hdc_ != 0 && hBitmap_ != 0) gdi::SelectObject(hdc_, hPrevObject_);
  // Both fail only for a handle the drawing layer no longer knows, which leaves nothing to free.
  if (hBitmap_ != 0) (void)gdi::DeleteObject(hBitmap_);
  hBitmap_ = 0;
  if (hdc_ != 0) (void)gdi::DeleteDC(hdc_);
  hdc_ = 0;
}

}  // namespace tmall::skin
