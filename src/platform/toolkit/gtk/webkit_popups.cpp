#include "platform/toolkit/gtk/webkit_popups.h"

#include <algorithm>

#include "platform/toolkit/gtk/webkit_engine.h"

namespace tmall::toolkit::gtk {

namespace {

// The size of a pop-up whose page asked for none.
constexpr int kDefaultWidth = 800, kDefaultHeight = 600;
constexpr int kSmallest = 100;

}  // namespace

PopupWindow::PopupWindow(BrowserShared& shared, WebKitWebView* opener) : shared_(shared) {
  window_ = Own(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  engine_ = std::make_unique<WebKitEngine>(shared, opener, [this] { Close(); });
  gtk_container_add(GTK_CONTAINER(window_.get()), engine_->Widget());
  gtk_widget_show(engine_->Widget());
  g_signal_connect(engine_->View(), "ready-to-show", G_CALLBACK(OnReadyToShow), this);
  g_signal_connect(engine_->View(), "notify::title", G_CALLBACK(OnTitle), this);
  g_signal_connect(window_.get(), "delete-event", G_CALLBACK(OnDelete), this);
  if (GtkWindow* main = shared_.main ? WindowOf(shared_.main->Widget()) : nullptr) {
    gtk_window_set_transient_for(Window(), main);
    gtk_window_set_icon(Window(), gtk_window_get_icon(main));
    gtk_window_set_title(Window(), gtk_window_get_title(main));
  }
}

PopupWindow::~PopupWindow() {
  if (idle_) g_source_remove(idle_);
  g_signal_handlers_disconnect_by_data(engine_->View(), this);
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  engine_->Disconnect();
  gtk_widget_destroy(window_.get());
  engine_.reset();
}

// The page's features are known now: the size it asked for, centred over the main window and
// kept on the screen.
void PopupWindow::OnReadyToShow(WebKitWebView* view, gpointer self) {
  auto* popup = static_cast<PopupWindow*>(self);
  if (popup->closing_ || popup->shown_) return;
  GdkRectangle asked{0, 0, 0, 0};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &asked);
  int width = asked.width > 0 ? asked.width : kDefaultWidth;
  int height = asked.height > 0 ? asked.height : kDefaultHeight;
  GtkWindow* main = gtk_window_get_transient_for(popup->Window());
  GdkRectangle over{0, 0, 0, 0};
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  if (main && gtk_widget_get_window(GTK_WIDGET(main))) {
    gtk_window_get_position(main, &over.x, &over.y);
    gtk_window_get_size(main, &over.width, &over.height);
    monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(main)));
  }
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 0, 0};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  if (over.width <= 0 || over.height <= 0) over = area;
  if (area.width > 0 && area.height > 0) {
    width = std::min(width, area.width);
    height = std::min(height, area.height);
  }
  width = std::max(width, kSmallest);
  height = std::max(height, kSmallest);
  int x = over.x + (over.width - width) / 2, y = over.y + (over.height - height) / 2;
  if (area.width > 0 && area.height > 0) {
    x = std::clamp(x, area.x, std::max(area.x, area.x + area.width - width));
    y = std::clamp(y, area.y, std::max(area.y, area.y + area.height - height));
  }
  gtk_window_set_default_size(popup->Window(), width, height);
  gtk_window_move(popup->Window(), x, y);
  popup->shown_ = true;
  gtk_widget_show(GTK_WIDGET(popup->Window()));
  gtk_window_present(popup->Window());
}

void PopupWindow::OnTitle(WebKitWebView* view, GParamSpec*, gpointer self) {
  const gchar* title = webkit_web_view_get_title(view);
  if (title && *title) gtk_window_set_title(static_cast<PopupWindow*>(self)->Window(), title);
}

// The window's close button does what Ctrl+W does.
gboolean PopupWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<PopupWindow*>(self)->engine_->Run(Shortcut::CloseWindow);
  return TRUE;
}

void PopupWindow::Close() {
  if (closing_) return;
  closing_ = true;
  gtk_widget_hide(GTK_WIDGET(Window()));
  engine_->Disconnect();
  idle_ = g_idle_add(OnIdleClose, this);
}

gboolean PopupWindow::OnIdleClose(gpointer self) {
  auto* popup = static_cast<PopupWindow*>(self);
  popup->idle_ = 0;
  auto& popups = popup->shared_.popups;
  const auto it = std::find_if(popups.begin(), popups.end(), [&](const auto& p) { return p.get() == popup; });
  if (it == popups.end()) return G_SOURCE_REMOVE;
  // Out of the list first, then gone: its going may not touch the list being changed.
  std::unique_ptr<PopupWindow> gone = std::move(*it);
  popups.erase(it);
  return G_SOURCE_REMOVE;
}

}  // namespace tmall::toolkit::gtk
