// RAII owners for GLib objects, cairo surfaces and contexts, and Pango values.
#pragma once

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace tmall::toolkit::gtk {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of a new object, sinking a floating reference (widgets start floating).
template <class T>
GObjectPtr<T> Own(T* object) {
  if (object) g_object_ref_sink(object);
  return GObjectPtr<T>(object);
}

struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const {
    if (s) cairo_surface_destroy(s);
  }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

struct CairoDestroy {
  void operator()(cairo_t* cr) const {
    if (cr) cairo_destroy(cr);
  }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDestroy>;

struct FontDescriptionFree {
  void operator()(PangoFontDescription* d) const {
    if (d) pango_font_description_free(d);
  }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;

struct AttrListUnref {
  void operator()(PangoAttrList* list) const {
    if (list) pango_attr_list_unref(list);
  }
};
using AttrListPtr = std::unique_ptr<PangoAttrList, AttrListUnref>;

}  // namespace tmall::toolkit::gtk
