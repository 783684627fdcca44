// RAII owners for GLib objects and cairo surfaces.
#pragma once

#include <cairo.h>
#include <glib-object.h>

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

}  // namespace tmall::toolkit::gtk
