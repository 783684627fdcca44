// The browser engine on WebKitGTK: one web view per browser host, sharing one web context that
// keeps cookies and site data on disk, and the pop-up windows its pages open.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/browser.h"
#include "platform/toolkit/gtk/browser_hooks.h"
#include "platform/toolkit/gtk/expose_watch.h"
#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/gtk/gtk_shortcuts.h"
#include "platform/toolkit/gtk/popup_rules.h"
#include "platform/toolkit/gtk/webkit_dialogs.h"
#include "platform/toolkit/gtk/webkit_downloads.h"
#include "platform/toolkit/gtk/webkit_find.h"
#include "platform/toolkit/gtk/webkit_print.h"

namespace tmall::toolkit::gtk {

// The web context of the program: data, cache and a persistent SQLite cookie store under
// $XDG_DATA_HOME/tmall-desktop/; when a folder of those cannot be made or written, a session that
// keeps nothing on disk, with `problem` (if given) saying so.
GObjectPtr<WebKitWebContext> CreateWebContext(std::string* problem = nullptr);

// From now on a window closes without asking its page first: the session is ending.
void CloseWithoutAskingPages();

class PopupWindow;
class WebKitEngine;

// What the main view and the pop-ups its pages open share.
struct BrowserShared {
  BrowserHost* host = nullptr;
  WebKitEngine* main = nullptr;
  DownloadQuestion downloadQuestion;
  ScriptDialogQuestion dialogQuestion;
  ExternalLinkQuestion linkQuestion;
  BrowserNotice notice;
  std::vector<std::string> refused;
  DownloadsList downloadsList;  // the session's, from every view; outlives the pop-ups
  std::vector<std::unique_ptr<PopupWindow>> popups;
  // The pop-ups open (not closing).
  std::size_t OpenPopups() const;
};

class WebKitEngine final : public BrowserEngine {
 public:
  // The main view of `host`.
  WebKitEngine(BrowserHost& host, WebKitWebContext* context);
  // A pop-up's page: a view related to `opener` (same session, same content process), in a
  // window that `closeWindow` closes.
  WebKitEngine(BrowserShared& shared, WebKitWebView* opener, std::function<void()> closeWindow);
  ~WebKitEngine() override;
  static bool classof(const BrowserEngine* e) { return e->GetKind() == BrowserEngine::Kind::WebKit; }

  void Navigate(const std::string& url) override;
  // Loads an empty page into the view before its first page, which starts the web process.
  void PreStart() override;
  [[nodiscard]] bool GoBack() override;
  [[nodiscard]] bool GoForward() override;
  void Stop() override;
  void Refresh() override;
  void AskToClose(std::function<void()> close) override;
  std::string Origin() const override;
  void StatusClicked() override;

  // The page with the find field over it; what the window shows.
  GtkWidget* Widget() const { return find_->Widget(); }
  WebKitWebView* View() const { return view_.get(); }
  // Stops reporting to the host (before the window goes away).
  void Disconnect();
  std::string Uri() const;
  std::string Title() const;
  BrowserShared& Shared() { return *shared_; }
  void SetDownloadQuestion(DownloadQuestion question) { downloads_->SetQuestion(std::move(question)); }
  // What a window shortcut, a mouse button or the wheel asks; false when it did nothing.
  bool Run(Shortcut shortcut);
  const FindBar& Find() const { return *find_; }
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
  // A navigating command, watched until its load starts.
  enum class Kind { Load, Back, Forward, Reload, ReloadBypassingCache };
  struct Watched {
    Kind kind;
    std::string uri;
    bool byUser;
  };

  void Connect();
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void OnMouseTarget(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  static gboolean OnTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate,
                              GTlsCertificateFlags errors, gpointer self);
  static void OnProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void OnResponsive(WebKitWebView* view, GParamSpec* property, gpointer self);
  static gboolean OnPermission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
  static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                                gpointer self);
  static void OnClose(WebKitWebView* view, gpointer self);
  static gboolean OnPress(GtkWidget* view, GdkEvent* event, gpointer self);
  static gboolean OnWatchdog(gpointer self);
  static gboolean OnAskAgain(gpointer self);

  // Runs a navigating command; a page that does not respond (or does not start the load within a
  // few seconds) loses its content process, and the command runs again on a fresh one.
  void RunCommand(Kind kind, const std::string& uri, bool byUser);
  void Issue(const Watched& command);
  void LoadStarted();
  void EndHungPage();

  // Shows an explanation in place of the page; `status` is the status text once it has loaded.
  void ShowProblem(const std::string& uri, const std::string& html, const std::string& status);
  // The page at `uri` could not be opened, for `reason`; refresh tries again.
  void ShowCannotOpen(const std::string& uri, const std::string& reason);
  void AskToOpenElsewhere(const std::string& uri);
  void Tell(const std::string& text);
  void ShowZoom();
  // The page entered or left full screen.
  void FullScreen(bool on);
  // Raises StatusTextChange with the hovered link, else the zoom level for a moment, else the
  // newest of the loading state, the downloads' state (a running download's also when no page
  // loads) and the refused pop-ups, when it changed.
  void ReportStatus();
  void DownloadState(const std::string& text, bool running);
  void OpenDownloadsList();
  // Says, once the page has stopped asking for a moment, how many pop-ups were refused.
  void PopupsRefused(int count);
  // Drops a navigation without a word to the page.
  void Refuse(const std::string& uri);
  void NoteStart(const std::string& uri, WebKitNavigationAction* action);
  // Whether the latest navigation to `uri` was the user's; asked once.
  bool StartedByUser(const std::string& uri);
  // Loads `uri` in this view on behalf of the page (a link to a new window, a menu item).
  void LoadForPage(const std::string& uri, bool byUser);

  std::unique_ptr<BrowserShared> ownShared_;  // the main engine's; pop-ups use the main one's
  BrowserShared* shared_;
  GObjectPtr<WebKitWebView> view_;
  std::function<void()> closeWindow_;  // pop-ups only
  std::function<void()> askedToClose_;  // the window's close, once the page lets it go
  std::string hoveredLink_;
  std::string loadState_;
  std::string lastStatus_;
  std::string problemStatus_;    // the status text of the explanation showing, if any
  bool problemLoading_ = false;  // the next load to start is that explanation
  std::string downloadState_;
  bool downloadShown_ = false;  // a download reported after the page's last loading event
  bool downloadRunning_ = false;  // shown whenever nothing else is, until it ends
  bool pageLoading_ = false;
  std::string zoomState_;
  std::string refusedState_;  // "已阻止 N 个弹出窗口", until the page's next loading news
  int refusedCount_ = 0;
  guint refusedTimer_ = 0;
  PopupGestures gestures_;
  guint zoomTimer_ = 0;
  int zoom_ = 100;
  std::optional<Command> command_;
  std::optional<bool> historyCommand_;  // back, forward or reload asked for; true: by the user
  std::deque<Start> starts_;            // the latest few, newest last
  std::optional<Watched> watched_;
  guint watchdog_ = 0;
  // The last page the program asked for, until a page commits. Right after the first page, WebKit
  // can put an empty page of its own in place of two loads asked for at once; the load is then
  // asked for again, a few times at most.
  std::optional<Watched> awaited_;
  int awaitedAgain_ = 0;
  guint askAgain_ = 0;
  std::unique_ptr<FindBar> find_;
  bool preStarting_ = false;  // the empty page is loading and no page was asked for yet
  GObjectPtr<WebKitBackForwardListItem> preStartEntry_;  // its history entry, never gone back to
  std::unique_ptr<WebDownloads> downloads_;  // after view_: goes before it
  std::unique_ptr<ScriptDialogs> dialogs_;
  std::unique_ptr<PrintRequests> prints_;
  std::unique_ptr<WindowShortcuts> shortcuts_;
  std::unique_ptr<ExposeWatch> exposes_;
};

}  // namespace tmall::toolkit::gtk
