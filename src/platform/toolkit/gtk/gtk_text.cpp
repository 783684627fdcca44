/*
 * Turns a model font into Pango objects and uses them to measure text and to draw it onto a gdi
 * surface. The font becomes a description, the description goes into an attribute list, and the
 * list goes onto a layout whose logical extents give the size. MeasureText and DrawText share that
 * chain, so the height DrawText returns agrees with the measured one for the same text and font.
 * Cairo draws either straight into the surface's pixels or into a temporary image that is copied
 * in and out.
 */
#include "platform/toolkit/gtk/gtk_text.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi.h"
#include "platform/toolkit/gtk/gtk_backend.h"
#include "platform/toolkit/gtk/gtk_style.h"
#include "platform/toolkit/units.h"

namespace tmall::toolkit {

namespace gtk {

FontDescriptionPtr ToFontDescription(const Font& font) {
  std::string families = font.family;
  // An empty family adds no separator, so the list does not start with a comma.
  for (const char* family : kTextFamilies) families += (families.empty() ? "" : ",") + std::string(family);
  FontDescriptionPtr description(pango_font_description_new());
  PangoFontDescription* d = description.get();
  pango_font_description_set_family(d, families.c_str());
  // A size a skin got wrong gets the program's text size; an absurd one is capped.
  const double points = font.size > 0 ? std::min(font.size, 1000.0) : 9.0;
  // Pango counts sizes in 1/1024 of a point: 9 points become 9216, and a fractional 10.5 is kept
  // as 10752.
  pango_font_description_set_size(d, static_cast<gint>(std::lround(points * PANGO_SCALE)));
  // Weight 0 is "don't care", the normal weight.
  const int weight = font.weight > 0 ? std::clamp<int>(font.weight, 100, 1000) : 400;
  pango_font_description_set_weight(d, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(d, font.flags & Font::kItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_variant(d, PANGO_VARIANT_NORMAL);
  pango_font_description_set_stretch(d, PANGO_STRETCH_NORMAL);
  return description;
}

AttrListPtr TextAttributes(const Font& font) {
  AttrListPtr list(pango_attr_list_new());
  // The attribute copies the description, so the temporary may die here; the list takes ownership
  // of what is inserted. A new attribute covers the whole text unless given a range.
  pango_attr_list_insert(list.get(), pango_attr_font_desc_new(ToFontDescription(font).get()));
  if (font.flags & Font::kUnderline) pango_attr_list_insert(list.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.flags & Font::kStrikethrough) pango_attr_list_insert(list.get(), pango_attr_strikethrough_new(TRUE));
  return list;
}

GObjectPtr<PangoLayout> TextLayout(const std::string& text, const Font& font) {
  // The context a widget of the screen gets: its resolution, font options and the language.
  GObjectPtr<PangoContext> context(gdk_pango_context_get_for_screen(gdk_screen_get_default()));
  pango_context_set_language(context.get(), gtk_get_default_language());
  GObjectPtr<PangoLayout> layout(pango_layout_new(context.get()));
  // The layout takes its own reference to the list, so the temporary may go.
  pango_layout_set_attributes(layout.get(), TextAttributes(font).get());
  pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
  return layout;
}

PixelSize LayoutSize(PangoLayout* layout) {
  // As GtkLabel rounds its request: the logical extents, rounded up.
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  // Extents come in 1/1024 of a pixel: a width of 10241 units gives 11 pixels, so no fraction is
  // cut off.
  return {PANGO_PIXELS_CEIL(logical.width), PANGO_PIXELS_CEIL(logical.height)};
}

}  // namespace gtk

PixelSize GtkBackend::MeasureText(const std::string& text, const Font& font) const {
  return gtk::LayoutSize(gtk::TextLayout(text, font).get());
}

int GtkBackend::DrawText(gdi::Surface& surface, int x, int y, const std::string& text, const Font& font, Color color) {
  const gtk::GObjectPtr<PangoLayout> layout = gtk::TextLayout(text, font);
  const int height = gtk::LayoutSize(layout.get()).height;
  const int width = surface.Width(), rows = surface.Height();
  // Nothing to paint, yet the caller still gets the layout's height, which for empty text is that
  // of one line.
  if (width <= 0 || rows <= 0 || text.empty()) return height;
  const std::uint32_t pixel = ToPixel(color);
  auto draw = [&](cairo_surface_t* target) {
    gtk::CairoPtr cr(cairo_create(target));
    // Cairo takes channels from 0 to 1, so 0xFF8000 becomes 1.0, about 0.5 and 0. The top byte is
    // not used: the text colour is opaque.
    cairo_set_source_rgb(cr.get(), ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0);
    cairo_move_to(cr.get(), x, y);
    pango_cairo_show_layout(cr.get(), layout.get());
  };
  // The surface's rows are packed; cairo draws on them in place when its row length agrees.
  std::span<std::uint32_t> pixels = surface.Pixels();
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (stride == width * 4) {
    gtk::SurfacePtr target(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                               CAIRO_FORMAT_ARGB32, width, rows, stride));
    draw(target.get());
    // Ends cairo's use of the pixels, which belong to the surface, with pending drawing written to
    // them first.
    cairo_surface_finish(target.get());
  } else {
    gtk::SurfacePtr target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, rows));
    if (cairo_surface_status(target.get()) != CAIRO_STATUS_SUCCESS) return height;
    auto row = [&](int r) {
      // The stride is in bytes, so the row offset is added before the cast to 32-bit pixels.
      return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target.get()) + static_cast<std::ptrdiff_t>(r) * cairo_image_surface_get_stride(target.get()));
    };
    cairo_surface_flush(target.get());
    // The present pixels go in first, so the glyphs' soft edges blend with them and copying whole
    // rows back leaves the rest of the picture unchanged.
    for (int r = 0; r < rows; ++r) std::copy_n(pixels.data() + static_cast<std::ptrdiff_t>(r) * width, width, row(r));
    // Tells cairo that its image was written to directly; the flush before the copy is the other
    // half of that rule.
    cairo_surface_mark_dirty(target.get());
    draw(target.get());
    cairo_surface_flush(target.get());
    for (int r = 0; r < rows; ++r) std::copy_n(row(r), width, pixels.data() + static_cast<std::ptrdiff_t>(r) * width);
  }
  return height;
}

}  // namespace tmall::toolkit
