// The window menu where the desktop has none: the model's menu lines as a GtkMenu over a window.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "platform/toolkit/menu.h"
#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/types.h"

namespace tmall::toolkit::gtk {

class PopupMenu {
 public:
  PopupMenu() = default;
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // Shows `items` over `window` (replacing a menu shown before): at the pointer for the button
  // `press`, else with its top-left corner at `anchor` (pixels of the window) and its first line
  // chosen, for the keyboard. A line's action runs once the menu has gone.
  void Popup(GtkWindow* window, std::vector<MenuItem> items, const GdkEvent* press, PixelPoint anchor);
  // The menu's widget while one is shown or was last shown; nullptr before the first.
  GtkWidget* Widget() const { return menu_.get(); }

 private:
  static void OnActivate(GtkMenuItem* item, gpointer self);
  void Drop();

  GObjectPtr<GtkWidget> menu_;
  std::vector<MenuItem> items_;
};

}  // namespace tmall::toolkit::gtk
