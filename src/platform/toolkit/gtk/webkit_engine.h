// The browser engine on WebKitGTK: one web view per browser host, sharing one web context that
// keeps cookies and site data on disk.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/toolkit/browser.h"
#include "platform/toolkit/gtk/gobject_ptr.h"

namespace tmall::toolkit::gtk {

// The web context of the program: data, cache and a persistent SQLite cookie store under
// $XDG_DATA_HOME/tmall-desktop/.
GObjectPtr<WebKitWebContext> CreateWebContext();

class WebKitEngine final : public BrowserEngine {
 public:
  WebKitEngine(BrowserHost& host, WebKitWebContext* context);
  ~WebKitEngine() override;

  void Navigate(const std::string& url) override;
  bool GoBack() override;
  bool GoForward() override;
  void Stop() override;
  void Refresh() override;

  GtkWidget* Widget() const { return GTK_WIDGET(view_.get()); }
  // Stops reporting to the host (before the window goes away).
  void Disconnect();
  std::string Uri() const;
  std::string Title() const;

 private:
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void OnMouseTarget(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  // Raises StatusTextChange with the hovered link, else the loading state, when it changed.
  void ReportStatus();

  BrowserHost& host_;
  GObjectPtr<WebKitWebView> view_;
  std::string hoveredLink_;
  std::string loadState_;
  std::string lastStatus_;
  std::string failedUri_;        // the address whose error page is showing
  bool errorPageLoading_ = false;  // the next load to start is that error page
};

}  // namespace tmall::toolkit::gtk
