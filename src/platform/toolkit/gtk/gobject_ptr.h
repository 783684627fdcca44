// RAII owners for GLib objects, cairo surfaces and contexts, and Pango values.
#pragma once

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <vector>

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

// Signal handlers that one object (`data`, handed to each) connected, disconnected together; the
// objects they are on are kept until then.
class SignalConnections {
 public:
  explicit SignalConnections(gpointer data) : data_(data) {}
  ~SignalConnections() { DisconnectAll(); }
  SignalConnections(const SignalConnections&) = delete;
  SignalConnections& operator=(const SignalConnections&) = delete;

  void Connect(gpointer instance, const char* signal, GCallback callback, GConnectFlags flags = GConnectFlags(0)) {
    g_signal_connect_data(instance, signal, callback, data_, nullptr, flags);
    instances_.emplace_back(G_OBJECT(g_object_ref(instance)));
  }
  void DisconnectAll() {
    for (const auto& instance : instances_) g_signal_handlers_disconnect_by_data(instance.get(), data_);
    instances_.clear();
  }

 private:
  gpointer data_;
  std::vector<GObjectPtr<GObject>> instances_;
};

using SurfacePtr = UniquePtr<cairo_surface_t, cairo_surface_destroy>;
using CairoPtr = UniquePtr<cairo_t, cairo_destroy>;
using RegionPtr = UniquePtr<cairo_region_t, cairo_region_destroy>;
using FontDescriptionPtr = UniquePtr<PangoFontDescription, pango_font_description_free>;
using AttrListPtr = UniquePtr<PangoAttrList, pango_attr_list_unref>;

}  // namespace tmall::toolkit::gtk
