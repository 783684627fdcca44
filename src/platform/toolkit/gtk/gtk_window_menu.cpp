/*
 * Builds a GtkMenu from a list of menu lines, shows it at the pointer or at a point of a window,
 * and runs the action of the line chosen. Each GTK item carries the index of its line, by which
 * the shared handler finds the action in the kept list. The old menu is dropped before a new one
 * is built, so indices refer to the current list.
 */
#include "platform/toolkit/gtk/gtk_window_menu.h"

#include <functional>
#include <utility>

namespace tmall::toolkit::gtk {

namespace {
constexpr const char* kIndexKey = "tmall-menu-index";
}  // namespace

PopupMenu::~PopupMenu() { Drop(); }

void PopupMenu::Drop() {
  if (!menu_) return;
  // The handlers hold a raw pointer to this object, so they are disconnected from the menu and its
  // items before the widgets are destroyed.
  g_signal_handlers_disconnect_by_data(menu_.get(), this);
  gtk_container_foreach(
      GTK_CONTAINER(menu_.get()), +[](GtkWidget* item, gpointer self) { g_signal_handlers_disconnect_by_data(item, self); },
      this);
  gtk_widget_destroy(menu_.get());
  menu_.reset();
  items_.clear();
}

void PopupMenu::Popup(GtkWindow* window, std::vector<MenuItem> items, const GdkEvent* press, PixelPoint anchor) {
  Drop();
  items_ = std::move(items);
  menu_ = Own(gtk_menu_new());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const MenuItem& line = items_[i];
    GtkWidget* item = line.checked ? gtk_check_menu_item_new_with_label(line.label.c_str())
                                   : gtk_menu_item_new_with_label(line.label.c_str());
    // Before the handler: setting the mark activates the line.
    if (line.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), *line.checked);
    gtk_widget_set_sensitive(item, line.enabled);
    // Index 0 is stored as a null pointer and reads back as 0.
    g_object_set_data(G_OBJECT(item), kIndexKey, GSIZE_TO_POINTER(i));
    g_signal_connect(item, "activate", G_CALLBACK(OnActivate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
  }
  gtk_widget_show_all(menu_.get());
  GdkWindow* parent = gtk_widget_get_window(GTK_WIDGET(window));
  // A window not yet realised has no GdkWindow to place the menu against: the menu stays built but
  // is not shown.
  if (!parent) return;
  if (press) {
    gtk_menu_popup_at_pointer(GTK_MENU(menu_.get()), press);
    return;
  }
  const GdkRectangle at{anchor.x, anchor.y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(menu_.get()), parent, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  gtk_menu_shell_select_first(GTK_MENU_SHELL(menu_.get()), TRUE);
}

void PopupMenu::OnActivate(GtkMenuItem* item, gpointer self) {
  auto* menu = static_cast<PopupMenu*>(self);
  const auto i = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), kIndexKey));
  if (i >= menu->items_.size()) return;
  // A copy: the action may show the next menu, which replaces these lines.
  const std::function<void()> action = menu->items_[i].action;
  if (action) action();
}

}  // namespace tmall::toolkit::gtk
