// The browser's window shortcuts: keys that work wherever the focus is in the window (also while
// the page hangs), the mouse's back and forward buttons, and Ctrl with the wheel.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>

namespace tmall::toolkit::gtk {

enum class Shortcut {
  Back,
  Forward,
  Reload,
  ReloadBypassingCache,
  Stop,
  Home,
  Print,
  Find,
  FindNext,
  FindPrevious,
  ZoomIn,
  ZoomOut,
  ZoomReset,
  CloseWindow,
  Downloads,  // opens the downloads list
};

// The shortcut a key with these modifiers stands for, if any.
[[nodiscard]] std::optional<Shortcut> ShortcutFor(guint keyval, GdkModifierType state);

// The keys of the window itself, browser or not: what the window manager's keys would do where
// none runs (Alt+F4 closes, Alt+Space opens the window menu); Ctrl+L and F6 go to the way in.
enum class WindowKey { Close, Menu, Entry };
[[nodiscard]] std::optional<WindowKey> WindowKeyFor(guint keyval, GdkModifierType state);

// Follows `anchor` into whatever window it is put in and runs the shortcuts pressed there.
// `run` says whether it used the shortcut; a key it did not use goes on as usual. A text field
// with the focus has a key first, so its editing keys (and an input method) stay with it. The
// mouse buttons and the wheel count over `pointerWidget` (the page) and anywhere in the window.
// A key the page handed back after giving the focus away (WebKit's Tab out of the page) is not
// used a second time.
class WindowShortcuts {
 public:
  WindowShortcuts(GtkWidget* anchor, GtkWidget* pointerWidget, std::function<bool(Shortcut)> run);
  ~WindowShortcuts();
  WindowShortcuts(const WindowShortcuts&) = delete;
  WindowShortcuts& operator=(const WindowShortcuts&) = delete;

 private:
  static void OnHierarchyChanged(GtkWidget* anchor, GtkWidget* previous, gpointer self);
  static gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer self);
  static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, gpointer self);
  static gboolean OnPageKey(GtkWidget* page, GdkEventKey* event, gpointer self);
  // Whether `event` is the page's last key come round again.
  [[nodiscard]] bool IsPageKey(const GdkEventKey& event) const;
  void Follow();
  void Leave();

  GtkWidget* anchor_;
  GtkWidget* pointerWidget_;
  GtkWidget* window_ = nullptr;  // the window connected to; cleared when it goes
  std::function<bool(Shortcut)> run_;
  double wheel_ = 0;  // smooth scrolling under Ctrl, not yet a whole step
  struct PageKey {
    guint32 time;
    guint keyval;
    guint16 keycode;
    guint state;
  };
  std::optional<PageKey> pageKey_;  // the last key handed to the page
};

}  // namespace tmall::toolkit::gtk
