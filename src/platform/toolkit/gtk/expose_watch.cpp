/*
 * Keeps an X event filter on the toplevel's GDK window while the widget is realized, and queues a
 * redraw of the widget at each Expose event.
 */
#include "platform/toolkit/gtk/expose_watch.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace tmall::toolkit::gtk {

ExposeWatch::ExposeWatch(GtkWidget* widget) : widget_(widget) {
  realized_ = g_signal_connect_swapped(widget, "realize", G_CALLBACK(+[](ExposeWatch* w) { w->Attach(); }), this);
  unrealized_ = g_signal_connect_swapped(widget, "unrealize", G_CALLBACK(+[](ExposeWatch* w) { w->Detach(); }), this);
  if (gtk_widget_get_realized(widget)) Attach();
}

ExposeWatch::~ExposeWatch() {
  Detach();
  // The widget must still be alive here, as no reference to it is held.
  g_signal_handler_disconnect(widget_, realized_);
  g_signal_handler_disconnect(widget_, unrealized_);
}

void ExposeWatch::Attach() {
  // Dropping an earlier filter first keeps at most one installed, whichever of the constructor and
  // "realize" calls this.
  Detach();
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget_));
  if (!window || !GDK_IS_X11_WINDOW(window)) return;
  // The reference keeps the window valid until Detach has removed the filter.
  window_ = GDK_WINDOW(g_object_ref(window));
  gdk_window_add_filter(window_, OnEvent, this);
}

void ExposeWatch::Detach() {
  if (!window_) return;
  gdk_window_remove_filter(window_, OnEvent, this);
  g_object_unref(window_);
  window_ = nullptr;
}

GdkFilterReturn ExposeWatch::OnEvent(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  // GTK goes on to handle the event; the widget's draw is merely asked for too.
  if (static_cast<const XEvent*>(xevent)->type == Expose) gtk_widget_queue_draw(static_cast<ExposeWatch*>(self)->widget_);
  return GDK_FILTER_CONTINUE;
}

}  // namespace tmall::toolkit::gtk
