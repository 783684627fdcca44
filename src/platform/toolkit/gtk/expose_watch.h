// Asks a widget to draw again whenever the X server exposes its window (a menu or a window over
// it has gone). The web view shows what its engine last gave it only when GTK asks it to draw,
// and the window's expose does not always reach it through GTK: the page area stayed empty.
#pragma once

#include <gtk/gtk.h>

namespace tmall::toolkit::gtk {

class ExposeWatch {
 public:
  explicit ExposeWatch(GtkWidget* widget);
  ~ExposeWatch();
  ExposeWatch(const ExposeWatch&) = delete;
  ExposeWatch& operator=(const ExposeWatch&) = delete;

 private:
  void Attach();
  void Detach();
  static GdkFilterReturn OnEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);

  GtkWidget* widget_;
  GdkWindow* window_ = nullptr;  // the toplevel's window the filter is on
  gulong realized_ = 0, unrealized_ = 0;
};

}  // namespace tmall::toolkit::gtk
