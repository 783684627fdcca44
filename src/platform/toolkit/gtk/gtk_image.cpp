/*
 * Copies a picture's unpremultiplied pixels into newly allocated memory in the layout cairo or
 * GdkPixbuf expects; both conversions return null when the pixel buffer is too short or the
 * allocation fails.
 */
#include "platform/toolkit/gtk/gtk_image.h"

#include <cstdint>
#include <cstring>

namespace tmall::toolkit::gtk {

namespace {
// The copy loops read width times height pixels; multiplying as size_t keeps large dimensions from
// overflowing int.
bool Usable(const Image& image) {
  return !image.Empty() &&
         image.pixels.size() >= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}
}  // namespace

SurfacePtr ToSurface(const Image& image) {
  if (!Usable(image)) return nullptr;
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
  // On failure cairo returns an error surface, not null, so only the status tells.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      const std::uint32_t a = p >> 24;
      // Adding 127 rounds to nearest: c = 3 at a = 128 gives 511 / 255 = 2, where plain division
      // gives 1.
      auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
    }
  }
  // Tells cairo the pixels were written directly, so it drops anything cached.
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

GObjectPtr<GdkPixbuf> ToPixbuf(const Image& image) {
  if (!Usable(image)) return nullptr;
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height));
  if (!pixbuf) return nullptr;
  guchar* data = gdk_pixbuf_get_pixels(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int y = 0; y < image.height; ++y) {
    guchar* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      // GdkPixbuf stores bytes in R, G, B, A order on any byte order, with alpha unmultiplied.
      row[4 * x + 0] = (p >> 16) & 0xFF;
      row[4 * x + 1] = (p >> 8) & 0xFF;
      row[4 * x + 2] = p & 0xFF;
      row[4 * x + 3] = p >> 24;
    }
  }
  return pixbuf;
}

}  // namespace tmall::toolkit::gtk
