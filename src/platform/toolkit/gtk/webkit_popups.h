// A pop-up window a page opened (a login, a payment): its own window around a view related to
// the opener's, shown once the page is ready, at the size the page asked, centred over the main
// window (or a step down and right of the last pop-up), titled with the page's title. A strip
// above the page, which the page cannot cover, shows whose page it is: its origin and whether
// the connection is secure.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/toolkit/gtk/gobject_ptr.h"

namespace tmall::toolkit::gtk {

class WebKitEngine;
struct BrowserShared;

class PopupWindow {
 public:
  PopupWindow(BrowserShared& shared, WebKitWebView* opener);
  ~PopupWindow();
  PopupWindow(const PopupWindow&) = delete;
  PopupWindow& operator=(const PopupWindow&) = delete;

  WebKitEngine& Engine() { return *engine_; }
  GtkWindow* Window() const { return GTK_WINDOW(window_.get()); }
  bool Shown() const { return shown_; }
  bool Closing() const { return closing_; }
  // What the strip shows: the origin, and "安全连接" or "不安全".
  std::string ShownOrigin() const;
  std::string ShownSecurity() const;
  // The strip's place in the window, in pixels; empty while not shown.
  GtkAllocation StripBounds() const;
  // Hides the window at once; it goes on the next turn of the main loop (a signal of its own view
  // may be running).
  void Close();

 private:
  static void OnReadyToShow(WebKitWebView* view, gpointer self);
  static void OnTitle(WebKitWebView* view, GParamSpec* property, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  // Shows the page's origin and connection in the strip.
  void ShowWhose();
  static gboolean OnDelete(GtkWidget* window, GdkEvent* event, gpointer self);
  static gboolean OnIdleClose(gpointer self);

  BrowserShared& shared_;
  GObjectPtr<GtkWidget> window_;
  std::unique_ptr<WebKitEngine> engine_;
  GtkWidget* strip_ = nullptr;  // owned by the window, as are the three below
  GtkWidget* padlock_ = nullptr;
  GtkWidget* origin_ = nullptr;
  GtkWidget* security_ = nullptr;
  bool shown_ = false;
  bool closing_ = false;
  guint idle_ = 0;
};

}  // namespace tmall::toolkit::gtk
