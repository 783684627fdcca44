// RAII owners for GLib objects, cairo surfaces and contexts, and Pango values.
#pragma once

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include "platform/unique_handle.h"

namespace tmall::toolkit::gtk {

template <class T>
using GObjectPtr = UniquePtr<T, g_object_unref>;

// Takes ownership of a new object, sinking a floating reference (widgets start floating).
template <class T>
GObjectPtr<T> Own(T* object) {
  if (object) g_object_ref_sink(object);
  return GObjectPtr<T>(object);
}

using SurfacePtr = UniquePtr<cairo_surface_t, cairo_surface_destroy>;
using CairoPtr = UniquePtr<cairo_t, cairo_destroy>;
using RegionPtr = UniquePtr<cairo_region_t, cairo_region_destroy>;
using FontDescriptionPtr = UniquePtr<PangoFontDescription, pango_font_description_free>;
using AttrListPtr = UniquePtr<PangoAttrList, pango_attr_list_unref>;

}  // namespace tmall::toolkit::gtk
