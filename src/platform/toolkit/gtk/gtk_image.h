// Pictures of the model (0xAARRGGBB pixels) as cairo surfaces and GdkPixbufs.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/types.h"

namespace tmall::toolkit::gtk {

// A premultiplied ARGB32 copy of the picture; null for an empty picture.
SurfacePtr ToSurface(const Image& image);
// An RGBA copy of the picture; null for an empty picture.
GObjectPtr<GdkPixbuf> ToPixbuf(const Image& image);

}  // namespace tmall::toolkit::gtk
