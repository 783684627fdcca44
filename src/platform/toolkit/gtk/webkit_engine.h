// The browser engine on WebKitGTK: one web view per browser host, sharing one web context that
// keeps cookies and site data on disk.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/browser.h"
#include "platform/toolkit/gtk/browser_hooks.h"
#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/gtk/webkit_downloads.h"

namespace tmall::toolkit::gtk {

// The web context of the program: data, cache and a persistent SQLite cookie store under
// $XDG_DATA_HOME/tmall-desktop/.
GObjectPtr<WebKitWebContext> CreateWebContext();

class WebKitEngine final : public BrowserEngine {
 public:
  WebKitEngine(BrowserHost& host, WebKitWebContext* context);
  ~WebKitEngine() override;

  void Navigate(const std::string& url) override;
  // Loads an empty page into the view before its first page, which starts the web process.
  void PreStart() override;
  bool GoBack() override;
  bool GoForward() override;
  void Stop() override;
  void Refresh() override;

  GtkWidget* Widget() const { return GTK_WIDGET(view_.get()); }
  // Stops reporting to the host (before the window goes away).
  void Disconnect();
  std::string Uri() const;
  std::string Title() const;
  void SetDownloadQuestion(DownloadQuestion question) { downloads_->SetQuestion(std::move(question)); }
  const std::vector<std::string>& Refused() const { return refused_; }
  bool PreStartLoaded() const { return preStartEntry_ && !preStarting_; }

 private:
  // A navigation the program asked for, until WebKit decides it.
  struct Command {
    std::string uri;
    bool byUser;  // asked for while handling a click or key of the user
  };
  // A navigation WebKit let through, and whether the user started it.
  struct Start {
    std::string uri;
    bool byUser;
  };

  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void OnMouseTarget(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  // Raises StatusTextChange with the hovered link, else the newer of the loading state and the
  // downloads' state, when it changed.
  void ReportStatus();
  // Drops a navigation without a word to the page.
  void Refuse(const std::string& uri);
  void NoteStart(const std::string& uri, WebKitNavigationAction* action);
  // Whether the latest navigation to `uri` was the user's; asked once.
  bool StartedByUser(const std::string& uri);

  BrowserHost& host_;
  GObjectPtr<WebKitWebView> view_;
  std::string hoveredLink_;
  std::string loadState_;
  std::string lastStatus_;
  std::string failedUri_;        // the address whose error page is showing
  bool errorPageLoading_ = false;  // the next load to start is that error page
  std::string downloadState_;
  bool downloadShown_ = false;  // a download reported after the page's last loading event
  std::optional<Command> command_;
  std::optional<bool> historyCommand_;  // back, forward or reload asked for; true: by the user
  std::deque<Start> starts_;            // the latest few, newest last
  std::vector<std::string> refused_;
  bool preStarting_ = false;  // the empty page is loading and no page was asked for yet
  GObjectPtr<WebKitBackForwardListItem> preStartEntry_;  // its history entry, never gone back to
  std::unique_ptr<WebDownloads> downloads_;  // after view_: goes before it
};

}  // namespace tmall::toolkit::gtk
