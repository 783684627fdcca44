// A pop-up window a page opened (a login, a payment): its own window around a view related to
// the opener's, shown once the page is ready, at the size the page asked, centred over the main
// window, titled with the page's title.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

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
  // Hides the window at once; it goes on the next turn of the main loop (a signal of its own view
  // may be running).
  void Close();

 private:
  static void OnReadyToShow(WebKitWebView* view, gpointer self);
  static void OnTitle(WebKitWebView* view, GParamSpec* property, gpointer self);
  static gboolean OnDelete(GtkWidget* window, GdkEvent* event, gpointer self);
  static gboolean OnIdleClose(gpointer self);

  BrowserShared& shared_;
  GObjectPtr<GtkWidget> window_;
  std::unique_ptr<WebKitEngine> engine_;
  bool shown_ = false;
  bool closing_ = false;
  guint idle_ = 0;
};

}  // namespace tmall::toolkit::gtk
