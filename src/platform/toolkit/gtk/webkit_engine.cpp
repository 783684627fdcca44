#include "platform/toolkit/gtk/webkit_engine.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <iostream>
#include <utility>

#include "platform/address/address.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/codepage.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/address_rules.h"
#include "platform/toolkit/gtk/engine_folders.h"
#include "platform/toolkit/gtk/page_zoom.h"
#include "platform/toolkit/gtk/site_zoom.h"
#include "platform/toolkit/gtk/readable_address.h"
#include "platform/toolkit/gtk/webkit_context_menu.h"
#include "platform/toolkit/gtk/webkit_popups.h"

namespace tmall::toolkit::gtk {

namespace {

// Whether GTK is handling a click or key of the user right now (a page cannot make one).
bool UserInputNow() {
  GdkEvent* event = gtk_get_current_event();
  if (!event) return false;
  const GdkEventType type = gdk_event_get_event_type(event);
  gdk_event_free(event);
  return type == GDK_BUTTON_PRESS || type == GDK_2BUTTON_PRESS || type == GDK_3BUTTON_PRESS ||
         type == GDK_BUTTON_RELEASE || type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE || type == GDK_TOUCH_BEGIN ||
         type == GDK_TOUCH_END;
}

constexpr std::size_t kStartsKept = 16;
constexpr std::size_t kRefusedKept = 64;
// A navigating command whose load has not started by then finds the page hung (WebKit itself
// calls a content process unresponsive after about as long).
constexpr guint kHungAfterMs = 3000;
// How long the status field shows a new zoom level.
constexpr guint kZoomShownMs = 2000;
// Refused pop-ups are told once the page has stopped asking for about this long (one click can
// ask for hundreds, each a round trip to the page's process): one text for them all.
constexpr guint kRefusedToldAfterMs = 150;
// Where the engine of a view is found from the view (for menu items that outlive nothing).
constexpr const char* kEngineKey = "tmall-engine";

// The first folder of the engine's (`manager`'s, under `root`) that cannot be made or written, with
// why ("... is not a folder"), or empty when all can: the sandbox binds each of them into the web
// process and ends the program when one is no folder.
std::string UnusableEngineFolder(const std::string& root, WebKitWebsiteDataManager* manager) {
  std::vector<std::string> folders = {root};
  folders.push_back(DataFolder("data"));
  folders.push_back(CacheFolder(nullptr));
  for (const char* leaf : {"mediakeys", "deviceidhashsalts", "storage", "localstorage", "databases", "itp",
                           "serviceworkers"})
    folders.push_back(files::JoinPath(DataFolder("data"), leaf));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  for (const gchar* folder : {webkit_website_data_manager_get_local_storage_directory(manager),
                              webkit_website_data_manager_get_disk_cache_directory(manager),
                              webkit_website_data_manager_get_offline_application_cache_directory(manager),
                              webkit_website_data_manager_get_indexeddb_directory(manager),
                              webkit_website_data_manager_get_websql_directory(manager),
                              webkit_website_data_manager_get_hsts_cache_directory(manager),
                              webkit_website_data_manager_get_itp_directory(manager),
                              webkit_website_data_manager_get_service_worker_registrations_directory(manager),
                              webkit_website_data_manager_get_dom_cache_directory(manager)})
    if (folder) folders.push_back(folder);
  G_GNUC_END_IGNORE_DEPRECATIONS
  for (const std::string& folder : folders) {
    std::string error;
    if (!files::MakeFolders(folder, &error)) return error;
    if (!files::CanWriteFolder(folder)) return folder + " 不可写入";
  }
  return {};
}

bool closeWithoutAsking = false;

// The zoom of each site, for every view of the process.
SiteZoom& SiteZooms() {
  static SiteZoom zooms(DataFolder("zoom.txt"), std::cerr);
  return zooms;
}

}  // namespace

void CloseWithoutAskingPages() { closeWithoutAsking = true; }

GObjectPtr<WebKitWebContext> CreateWebContext(std::string* problem) {
  const std::string root = DataFolder(nullptr);
  const std::string data = DataFolder("data"), cache = CacheFolder(nullptr);
  // Earlier versions kept the cache in the data folder.
  std::error_code ignored;
  std::filesystem::remove_all(DataFolder("cache"), ignored);
  GObjectPtr<WebKitWebsiteDataManager> manager(
      WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                                               "base-cache-directory", cache.c_str(), nullptr)));
  // A data folder that cannot be used gives a session that keeps nothing, not a crash.
  const std::string unusable = UnusableEngineFolder(root, manager.get());
  if (!unusable.empty()) {
    if (problem) *problem = "无法使用数据目录（" + unusable + "），本次运行不保存 Cookie 和网站数据。";
    manager = GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new_ephemeral());
  }
  // A certificate that does not verify ends the load; no exception is ever made.
  webkit_website_data_manager_set_tls_errors_policy(manager.get(), WEBKIT_TLS_ERRORS_POLICY_FAIL);
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager.get()));
  // Kept on disk so a login survives a restart.
  const std::string cookies = DataFolder("cookies.sqlite");
  if (unusable.empty())
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  // What downloads of a copy that died left behind goes before this copy's own start.
  if (unusable.empty()) RemoveLeftoverDownloads();
  // Web content runs sandboxed; not for root, where the sandbox's namespaces often cannot be set up.
  webkit_web_context_set_sandbox_enabled(context.get(), geteuid() != 0);
  return context;
}

WebKitEngine::WebKitEngine(BrowserHost& host, WebKitWebContext* context)
    : BrowserEngine(BrowserEngine::Kind::WebKit), ownShared_(std::make_unique<BrowserShared>()), shared_(ownShared_.get()) {
  shared_->host = &host;
  shared_->main = this;
  view_ = Own(WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context)));
  WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
  // Pages that declare no charset are in the program's code page.
  webkit_settings_set_default_charset(settings, text::AnsiCodePage().c_str());
  Connect();
}

WebKitEngine::WebKitEngine(BrowserShared& shared, WebKitWebView* opener, std::function<void()> closeWindow)
    : BrowserEngine(BrowserEngine::Kind::WebKit), shared_(&shared), closeWindow_(std::move(closeWindow)) {
  view_ = Own(WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener)));
  Connect();
}

void WebKitEngine::Connect() {
  g_object_set_data(G_OBJECT(view_.get()), kEngineKey, this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_.get(), "mouse-target-changed", G_CALLBACK(OnMouseTarget), this);
  g_signal_connect(view_.get(), "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(view_.get(), "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(view_.get(), "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), this);
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(OnProcessEnded), this);
  g_signal_connect(view_.get(), "notify::is-web-process-responsive", G_CALLBACK(OnResponsive), this);
  g_signal_connect(view_.get(), "permission-request", G_CALLBACK(OnPermission), this);
  g_signal_connect(view_.get(), "query-permission-state",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPermissionStateQuery* query, gpointer) -> gboolean {
                     webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
                     return TRUE;
                   }),
                   this);
  g_signal_connect(view_.get(), "context-menu", G_CALLBACK(OnContextMenu), this);
  g_signal_connect(view_.get(), "close", G_CALLBACK(OnClose), this);
  // A page's full screen is the main window's own state (WebKit then makes the window full screen).
  g_signal_connect(view_.get(), "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer self) -> gboolean {
                     static_cast<WebKitEngine*>(self)->FullScreen(true);
                     return FALSE;
                   }),
                   this);
  g_signal_connect(view_.get(), "leave-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer self) -> gboolean {
                     static_cast<WebKitEngine*>(self)->FullScreen(false);
                     return FALSE;
                   }),
                   this);
  // Before WebKit's own handlers, so the press is counted before the page hears of it.
  g_signal_connect(view_.get(), "button-press-event", G_CALLBACK(OnPress), this);
  g_signal_connect(view_.get(), "key-press-event", G_CALLBACK(OnPress), this);
  g_signal_connect(view_.get(), "touch-event", G_CALLBACK(OnPress), this);
  find_ = std::make_unique<FindBar>(view_.get());
  downloads_ = std::make_unique<WebDownloads>(
      view_.get(), shared_->downloadsList, [this](const std::string& text, bool running) { DownloadState(text, running); },
      [this](const std::string& uri) { return StartedByUser(uri); });
  downloads_->SetQuestion(shared_->downloadQuestion);
  // Kept by the user: the page stays, and a later close of its own is no answer to the window's.
  dialogs_ = std::make_unique<ScriptDialogs>(view_.get(), shared_->dialogQuestion, [this] {
    askedToClose_ = nullptr;
    LoadStarted();
  });
  prints_ = std::make_unique<PrintRequests>(view_.get());
  shortcuts_ = std::make_unique<WindowShortcuts>(find_->Widget(), GTK_WIDGET(view_.get()),
                                                 [this](Shortcut s) { return Run(s); });
  exposes_ = std::make_unique<ExposeWatch>(GTK_WIDGET(view_.get()));
}

WebKitEngine::~WebKitEngine() {
  // The pop-ups go first: their views are related to this one.
  if (ownShared_) {
    auto popups = std::move(ownShared_->popups);
    popups.clear();
  }
  Disconnect();
}

void WebKitEngine::Disconnect() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_object_set_data(G_OBJECT(view_.get()), kEngineKey, nullptr);
  downloads_->Disconnect();
  shortcuts_.reset();
  exposes_.reset();
  if (dialogs_) dialogs_->CloseOpen();
  dialogs_.reset();
  prints_.reset();
  for (guint* timer : {&watchdog_, &zoomTimer_, &askAgain_, &refusedTimer_})
    if (*timer) g_source_remove(std::exchange(*timer, 0));
  watched_.reset();
  if (shared_->main == this) shared_->host = nullptr;
}

// Commands of the program open web pages only, whatever a configuration says; what loads is the
// address as the URL standard cleans it up.
void WebKitEngine::Navigate(const std::string& asked) {
  const std::string url = address::Normalise(asked);
  if (!IsViewAddress(url)) {
    Refuse(url);
    return;
  }
  preStarting_ = false;
  RunCommand(Kind::Load, url, UserInputNow());
}

// WebKit starts a view's web process with its first load, and offers no other way.
void WebKitEngine::PreStart() {
  if (preStarting_ || webkit_web_view_get_uri(view_.get())) return;
  preStarting_ = true;
  webkit_web_view_load_uri(view_.get(), "about:blank");
}

bool WebKitEngine::GoBack() {
  WebKitBackForwardListItem* back =
      webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(view_.get()));
  if (!back || back == preStartEntry_.get()) return false;
  RunCommand(Kind::Back, "", UserInputNow());
  return true;
}

bool WebKitEngine::GoForward() {
  if (!webkit_web_view_can_go_forward(view_.get())) return false;
  RunCommand(Kind::Forward, "", UserInputNow());
  return true;
}

// Stopping the page stops what its loading turned into: its downloads go, with their files.
void WebKitEngine::Stop() {
  webkit_web_view_stop_loading(view_.get());
  (void)downloads_->CancelThisPagesDownloads();
}

void WebKitEngine::Refresh() { RunCommand(Kind::Reload, "", UserInputNow()); }

std::string WebKitEngine::Uri() const {
  const gchar* uri = webkit_web_view_get_uri(view_.get());
  return uri ? uri : "";
}

std::string WebKitEngine::Origin() const { return ReadableOrigin(Uri()); }

std::string WebKitEngine::Title() const {
  const gchar* title = webkit_web_view_get_title(view_.get());
  return title ? title : "";
}

// ---- a page that does not respond ----

void WebKitEngine::RunCommand(Kind kind, const std::string& uri, bool byUser) {
  const Watched command{kind, uri, byUser};
  // A page's question (not one about leaving it) gives way to the user's command.
  if (dialogs_ && dialogs_->IsOpen() && !dialogs_->AskingToLeave()) dialogs_->CloseOpen();
  if (!webkit_web_view_get_is_web_process_responsive(view_.get())) EndHungPage();
  // Watched before it is issued: WebKit may decide on it at once.
  watched_ = command;
  if (watchdog_) g_source_remove(watchdog_);
  watchdog_ = g_timeout_add(kHungAfterMs, OnWatchdog, this);
  Issue(command);
}

void WebKitEngine::Issue(const Watched& c) {
  if (c.kind == Kind::Load) {
    if (!awaited_ || awaited_->uri != c.uri) awaitedAgain_ = 0;
    awaited_ = c;
  } else {
    awaited_.reset();
  }
  switch (c.kind) {
    case Kind::Load:
      command_ = Command{c.uri, c.byUser};
      webkit_web_view_load_uri(view_.get(), c.uri.c_str());
      break;
    case Kind::Back:
      historyCommand_ = c.byUser;
      webkit_web_view_go_back(view_.get());
      break;
    case Kind::Forward:
      historyCommand_ = c.byUser;
      webkit_web_view_go_forward(view_.get());
      break;
    case Kind::Reload:
      historyCommand_ = c.byUser;
      webkit_web_view_reload(view_.get());
      break;
    case Kind::ReloadBypassingCache:
      historyCommand_ = c.byUser;
      webkit_web_view_reload_bypass_cache(view_.get());
      break;
  }
}

// The command got through (or the user chose to stay on the page).
void WebKitEngine::LoadStarted() {
  watched_.reset();
  if (watchdog_) g_source_remove(std::exchange(watchdog_, 0));
}

void WebKitEngine::EndHungPage() {
  if (dialogs_) dialogs_->CloseOpen();
  webkit_web_view_terminate_web_process(view_.get());
}

gboolean WebKitEngine::OnWatchdog(gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  engine->watchdog_ = 0;
  if (!engine->watched_) return G_SOURCE_REMOVE;
  if (engine->dialogs_ && engine->dialogs_->AskingToLeave()) {
    // The user is deciding whether to leave; that is no hang.
    engine->watchdog_ = g_timeout_add(kHungAfterMs, OnWatchdog, engine);
    return G_SOURCE_REMOVE;
  }
  const Watched command = *std::exchange(engine->watched_, std::nullopt);
  engine->EndHungPage();
  engine->Issue(command);
  return G_SOURCE_REMOVE;
}

gboolean WebKitEngine::OnAskAgain(gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  engine->askAgain_ = 0;
  if (engine->awaited_) engine->Issue(*engine->awaited_);
  return G_SOURCE_REMOVE;
}

void WebKitEngine::OnResponsive(WebKitWebView* view, GParamSpec*, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  if (webkit_web_view_get_is_web_process_responsive(view) || !engine->watched_) return;
  if (engine->watchdog_) g_source_remove(std::exchange(engine->watchdog_, 0));
  const Watched command = *std::exchange(engine->watched_, std::nullopt);
  engine->EndHungPage();
  engine->Issue(command);
}

// ---- loading ----

void WebKitEngine::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  // The view keeps one level for every page: each page gets its site's own, set as its load
  // starts (a page laid out before its commit reaches us shows at its level at once) and again
  // at each redirect and at the commit (also the first page, which may commit while the empty
  // start page still counts as loading).
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED || event == WEBKIT_LOAD_COMMITTED) {
    engine->zoom_ = SiteZooms().LevelFor(engine->Uri());
    if (webkit_web_view_get_zoom_level(view) != engine->zoom_ / 100.0)
      webkit_web_view_set_zoom_level(view, engine->zoom_ / 100.0);
  }
  if (engine->preStarting_) {
    if (event == WEBKIT_LOAD_COMMITTED)
      engine->preStartEntry_.reset(WEBKIT_BACK_FORWARD_LIST_ITEM(
          g_object_ref(webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view)))));
    if (event == WEBKIT_LOAD_FINISHED) engine->preStarting_ = false;
    return;
  }
  // The engine shows an empty page for a port it never connects to, and says nothing; the page says
  // why instead (its own load starts with the address again, as the problem page's load).
  if ((event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) && !engine->problemLoading_) {
    const std::string uri = engine->Uri();
    if (const std::optional<int> port = BlockedPort(uri)) {
      engine->ShowCannotOpen(uri, "网页不能使用端口 " + std::to_string(*port) + "，浏览器不会连接它。");
      return;
    }
  }
  if (event == WEBKIT_LOAD_STARTED) {
    engine->LoadStarted();
    if (engine->prints_) engine->prints_->PageLeft();
    // The link under the pointer belongs to the page being left.
    engine->hoveredLink_.clear();
    if (engine->problemLoading_)
      engine->problemLoading_ = false;
    else
      engine->problemStatus_.clear();
  }
  if (event == WEBKIT_LOAD_COMMITTED && engine->awaited_) {
    constexpr int kAskedAgainAtMost = 3;
    const std::string committed = engine->Uri();
    if (committed == "about:blank" && engine->awaited_->uri != committed && engine->awaitedAgain_ < kAskedAgainAtMost) {
      ++engine->awaitedAgain_;
      if (!engine->askAgain_) engine->askAgain_ = g_idle_add(OnAskAgain, engine);
    } else {
      engine->awaited_.reset();
    }
  }
  if (event == WEBKIT_LOAD_COMMITTED && engine->dialogs_) engine->dialogs_->NewPage();
  if (event == WEBKIT_LOAD_COMMITTED && engine->prints_) engine->prints_->NewPage();
  if (event == WEBKIT_LOAD_FINISHED) {
    engine->loadState_ = engine->problemStatus_.empty() ? kPageLoadedText : engine->problemStatus_;
    engine->find_->PageLoaded();
  } else {
    engine->loadState_ = "正在打开网页 " + engine->Uri() + "...";
  }
  engine->downloadShown_ = false;
  engine->pageLoading_ = event != WEBKIT_LOAD_FINISHED;
  engine->zoomState_.clear();  // the newer news
  engine->refusedState_.clear();
  engine->ReportStatus();
}

void WebKitEngine::OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  const gchar* link = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  engine->hoveredLink_ = link ? ReadableAddress(link) : "";
  engine->ReportStatus();
}

void WebKitEngine::LoadForPage(const std::string& uri, bool byUser) {
  if (!IsViewAddress(uri)) {
    Refuse(uri);
    return;
  }
  RunCommand(Kind::Load, uri, byUser);
}

// A followed link with target=_blank loads in this view; a script's window.open and a form posted
// to a new window get a pop-up; each only on a click or key of the user, and only web pages.
GtkWidget* WebKitEngine::OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const gchar* method = request ? webkit_uri_request_get_http_method(request) : nullptr;
  const NewWindowRequest asked{
      uri ? uri : "", webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
      !method || g_ascii_strcasecmp(method, "GET") == 0, webkit_navigation_action_is_user_gesture(action) != FALSE};
  switch (RouteNewWindow(asked)) {
    case NewWindowRoute::Refused:
      engine->Refuse(uri ? uri : "");
      return nullptr;
    case NewWindowRoute::Blocked:
      return nullptr;
    case NewWindowRoute::ThisView:
      engine->LoadForPage(uri, asked.userGesture);
      return nullptr;
    case NewWindowRoute::Popup:
      break;
  }
  BrowserShared& shared = *engine->shared_;
  if (!engine->gestures_.Allow(shared.OpenPopups())) {
    engine->PopupsRefused(engine->gestures_.Refused());
    return nullptr;
  }
  shared.popups.push_back(std::make_unique<PopupWindow>(shared, view));
  return GTK_WIDGET(shared.popups.back()->Engine().View());
}

// A press of a mouse button, a key or a finger on the view: one pop-up may open from it. (A
// double click's second press comes twice, as a press and as a double press: counted once.)
gboolean WebKitEngine::OnPress(GtkWidget*, GdkEvent* event, gpointer self) {
  const GdkEventType type = gdk_event_get_event_type(event);
  if (type == GDK_BUTTON_PRESS || type == GDK_KEY_PRESS || type == GDK_TOUCH_BEGIN)
    static_cast<WebKitEngine*>(self)->gestures_.Pressed();
  return FALSE;
}

std::size_t BrowserShared::OpenPopups() const {
  return static_cast<std::size_t>(
      std::count_if(popups.begin(), popups.end(), [](const auto& popup) { return !popup->Closing(); }));
}

// The view and new windows show web pages only, whatever the route (link, script, form,
// redirect, refresh, history). Frames inside a page keep WebKit's rules, so data: and blob:
// frames work; what would reach the view itself is caught at its response. Types the view
// cannot show are downloaded. A link to another program is offered to the desktop when the user
// followed it, and dropped when a page went there by itself.
gboolean WebKitEngine::OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
    const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri || !IsViewAddress(uri)) {
      webkit_policy_decision_ignore(decision);
      engine->Refuse(uri ? uri : "");
      return TRUE;
    }
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    return FALSE;  // WebKit's own: attachments are downloads, the rest shows
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // A page's own way back (history.back() in a script) stops short of the pre-start's empty page.
  // The history already points at the entry being gone to; ignoring puts it back.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && engine->preStartEntry_ &&
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD &&
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view)) ==
          engine->preStartEntry_.get()) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = request && webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) engine->LoadStarted();
  if (IsExternalAppAddress(uri)) {
    webkit_policy_decision_ignore(decision);
    if (webkit_navigation_action_is_user_gesture(action))
      engine->AskToOpenElsewhere(uri);
    else
      engine->Refuse(uri);
    return TRUE;
  }
  const bool allowed = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? IsViewAddress(uri) : IsFrameAddress(uri);
  if (!allowed) {
    webkit_policy_decision_ignore(decision);
    engine->Refuse(uri);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) engine->NoteStart(uri, action);
  return FALSE;
}

void WebKitEngine::Refuse(const std::string& uri) {
  auto& refused = shared_->refused;
  refused.push_back(uri);
  if (refused.size() > kRefusedKept) refused.erase(refused.begin());  // a page may try without end
}

void WebKitEngine::NoteStart(const std::string& uri, WebKitNavigationAction* action) {
  bool byUser = webkit_navigation_action_is_user_gesture(action);
  const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  if (webkit_navigation_action_is_redirect(action)) {
    // A redirect carries on the navigation before it.
    if (!starts_.empty()) byUser = byUser || starts_.back().byUser;
  } else if (type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD || type == WEBKIT_NAVIGATION_TYPE_RELOAD ||
             type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED) {
    if (historyCommand_) byUser = byUser || *historyCommand_;
    historyCommand_.reset();
  } else if (command_ && address::SameAddress(command_->uri, uri)) {
    byUser = byUser || command_->byUser;
    command_.reset();
  }
  starts_.push_back(Start{uri, byUser});
  if (starts_.size() > kStartsKept) starts_.pop_front();
}

bool WebKitEngine::StartedByUser(const std::string& uri) {
  for (auto it = starts_.rbegin(); it != starts_.rend(); ++it) {
    if (it->uri != uri) continue;
    const bool byUser = it->byUser;
    starts_.erase(std::next(it).base());
    return byUser;
  }
  return false;
}

// ---- links to other programs ----

void WebKitEngine::AskToOpenElsewhere(const std::string& uri) {
  auto answer = [uri, shared = shared_](bool open) {
    if (!open) return;
    const std::string scheme = address::SchemeOf(uri);
    GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
    WebKitEngine* main = shared->main;
    if (!handler) {
      if (main) main->Tell("没有可以打开此链接的应用。");
      return;
    }
    GObjectPtr<GdkAppLaunchContext> context(gdk_display_get_app_launch_context(gdk_display_get_default()));
    if (!g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(context.get()), nullptr) && main)
      main->Tell("打开此链接的应用没有启动。");
  };
  if (shared_->linkQuestion) {
    shared_->linkQuestion(uri, answer);
    return;
  }
  AskInDialog(Widget(), Question{"要用其他应用打开此链接吗？", uri, "打开", "取消", true}, answer);
}

void WebKitEngine::Tell(const std::string& text) {
  if (shared_->notice)
    shared_->notice(text);
  else
    TellInDialog(Widget(), text);
}

// ---- pages that cannot be shown ----

namespace {

// Why a page could not be opened, in words a shopper understands.
std::string FailureReason(const GError* error) {
  if (g_error_matches(error, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND) ||
      g_error_matches(error, G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE))
    return "找不到服务器，请检查网址和网络连接。";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) return "服务器拒绝了连接，请稍后再试。";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return "连接服务器超时，请稍后再试。";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE))
    return "网络不可用，请检查网络连接。";
  if (error->domain == G_TLS_ERROR) return "网站的安全连接出错，为保护您的信息已停止打开。";
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL)) return "不支持这种网址。";
  return "网页打开失败。";
}

// What is wrong with a certificate, each reason once.
std::string CertificateReasons(GTlsCertificateFlags errors) {
  struct Reason {
    GTlsCertificateFlags flag;
    const char* text;
  };
  static const Reason kReasons[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "网站的证书不是由受信任的机构颁发的。"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "网站的证书与网址不符。"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "网站的证书尚未生效。"},
      {G_TLS_CERTIFICATE_EXPIRED, "网站的证书已过期。"},
      {G_TLS_CERTIFICATE_REVOKED, "网站的证书已被吊销。"},
      {G_TLS_CERTIFICATE_INSECURE, "网站的证书使用了不安全的算法。"},
  };
  std::string out;
  for (const Reason& r : kReasons)
    if (errors & r.flag) out += r.text;
  return out.empty() ? "网站的证书无法验证。" : out;
}

std::string Escaped(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string out(escaped);
  g_free(escaped);
  return out;
}

// A page explaining a problem: its heading, reasons, the address, and a link to try again when
// trying again can help.
std::string ProblemPage(const std::string& heading, const std::string& reasons, const std::string& uri,
                        const char* retry) {
  const std::string address = Escaped(uri);
  std::string html =
      "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + heading +
      "</title><style>body{font-family:'WenQuanYi Zen Hei','Noto Sans CJK SC',sans-serif;margin:40px;color:#333}"
      "h1{font-size:20px;color:#c33}p{font-size:14px}.addr{color:#777;word-break:break-all}</style></head><body>"
      "<h1>" +
      heading + "</h1>" + reasons + "<p class='addr'>" + address + "</p>";
  if (retry && IsViewAddress(uri)) html += "<p><a href='" + address + "'>" + retry + "</a></p>";
  return html + "</body></html>";
}

}  // namespace

void WebKitEngine::ShowProblem(const std::string& uri, const std::string& html, const std::string& status) {
  problemStatus_ = status;
  problemLoading_ = true;
  webkit_web_view_load_alternate_html(view_.get(), html.c_str(), uri.c_str(), nullptr);
}

// A page that cannot be opened gets a Chinese explanation instead of the engine's own text; the
// failed address stays the page's address, so refresh tries again.
gboolean WebKitEngine::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
    return FALSE;                                // stopped by the user, or handed on as a download
  if (!uri || !IsViewAddress(uri)) return TRUE;  // nothing but web pages shows here
  auto* engine = static_cast<WebKitEngine*>(self);
  engine->ShowCannotOpen(uri, FailureReason(error));
  return TRUE;
}

void WebKitEngine::ShowCannotOpen(const std::string& uri, const std::string& reason) {
  ShowProblem(uri, ProblemPage("无法打开网页", "<p>" + reason + "</p>", uri, "重新打开"), "无法打开网页 " + uri);
}

// A certificate that does not verify: the reason, and no way on. Nothing was sent to the server:
// the connection ended in its handshake.
gboolean WebKitEngine::OnTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags errors,
                                   gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  const std::string address = uri ? uri : "";
  engine->ShowProblem(address,
                      ProblemPage("无法安全地打开网页",
                                  "<p>" + CertificateReasons(errors) +
                                      "</p><p>为保护您的信息，没有向此网站发送任何内容，也不能继续打开此网页。</p>",
                                  address, nullptr),
                      "无法打开网页 " + address);
  return TRUE;
}

// The page's content process ended: a crash or too much memory shows a page to reload from; an
// end we asked for (a hung page) shows nothing, as the command that asked goes on.
void WebKitEngine::OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  if (engine->dialogs_) engine->dialogs_->CloseOpen();
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const std::string uri = engine->Uri();
  engine->ShowProblem(
      uri,
      ProblemPage("网页已停止响应", "<p>显示此网页的进程意外结束了，程序仍在正常运行。</p>", uri, "重新加载此网页"),
      "网页已停止响应");
}

// Location, notifications, camera, microphone and the rest: a shopping client needs none.
gboolean WebKitEngine::OnPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// The context menu's items that would open a new window open in this view instead.
// The items that would open a new window go: WebKit's own "open link" item opens the link's
// page in the view, on a linked picture too (the hit-test result carries both addresses, and the
// link is what it opens), and this browser opens no new window from its menu.
gboolean WebKitEngine::OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                     gpointer) {
  const auto remove = [](WebKitContextMenuItem* item) -> std::optional<MenuReplacement> {
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
        return MenuReplacement{};  // removed, nothing in its place
      default:
        return std::nullopt;
    }
  };
  ReplaceMenuItems(view, menu, "open-here", remove, [](WebKitWebView*, const std::string&) {});
  return FALSE;
}

// The page closed its window (a pop-up's window.close()).
void WebKitEngine::OnClose(WebKitWebView*, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  if (engine->askedToClose_) {
    if (engine->dialogs_) engine->dialogs_->IgnoreFromNow();
    std::exchange(engine->askedToClose_, nullptr)();  // may end this engine
    return;
  }
  if (engine->closeWindow_) engine->closeWindow_();
}

// The page answers through "close" (WebKit closes a page that does not answer within a moment);
// its beforeunload question, if any, comes as a script dialog meanwhile. A page that does not
// respond at all is not asked.
void WebKitEngine::AskToClose(std::function<void()> close) {
  if (closeWithoutAsking || preStarting_ || !webkit_web_view_get_is_web_process_responsive(view_.get())) {
    close();
    return;
  }
  askedToClose_ = std::move(close);
  webkit_web_view_try_close(view_.get());
}

void WebKitEngine::FullScreen(bool on) {
  if (shared_->main != this || !shared_->host) return;  // a pop-up's window is WebKit's own
  if (Form* form = shared_->host->TopForm()) form->SetFullScreen(on);
}

// ---- shortcuts ----

bool WebKitEngine::Run(Shortcut shortcut) {
  switch (shortcut) {
    case Shortcut::Back:
      (void)GoBack();  // the key is the browser's even on the first page, where it does nothing
      return true;
    case Shortcut::Forward:
      (void)GoForward();  // as Back, on the last page
      return true;
    case Shortcut::Reload:
      Refresh();
      return true;
    case Shortcut::ReloadBypassingCache:
      RunCommand(Kind::ReloadBypassingCache, "", true);
      return true;
    case Shortcut::Stop:
      // Esc belongs to the page unless something is loading (or downloading for it).
      if (webkit_web_view_is_loading(view_.get())) {
        Stop();
        return true;
      }
      return downloads_->CancelThisPagesDownloads();
    case Shortcut::Downloads:
      OpenDownloadsList();
      return true;
    case Shortcut::Home:
      if (shared_->main != this || !shared_->host) return false;
      shared_->host->RaiseHomeRequest();
      return true;
    case Shortcut::Print:
      PrintWithDialog(view_.get());
      return true;
    case Shortcut::Find:
      find_->Open();
      return true;
    case Shortcut::FindNext:
      find_->Next();
      return true;
    case Shortcut::FindPrevious:
      find_->Previous();
      return true;
    case Shortcut::ZoomIn:
    case Shortcut::ZoomOut:
    case Shortcut::ZoomReset:
      zoom_ = shortcut == Shortcut::ZoomReset ? 100 : NextZoom(zoom_, shortcut == Shortcut::ZoomIn ? 1 : -1);
      webkit_web_view_set_zoom_level(view_.get(), zoom_ / 100.0);
      (void)SiteZooms().Set(Uri(), zoom_);  // a failure is told on stderr; the level holds meanwhile
      ShowZoom();
      return true;
    case Shortcut::CloseWindow:
      // A pop-up's page may ask first whether to leave, unless it does not respond. (The main
      // window closes through its own button.)
      if (!closeWindow_) return false;
      if (webkit_web_view_get_is_web_process_responsive(view_.get()))
        webkit_web_view_try_close(view_.get());  // "close" follows unless the page keeps itself
      else
        closeWindow_();
      return true;
  }
  return false;
}

void WebKitEngine::ShowZoom() {
  zoomState_ = "缩放 " + std::to_string(zoom_) + "%";
  if (zoomTimer_) g_source_remove(zoomTimer_);
  zoomTimer_ = g_timeout_add(
      kZoomShownMs,
      +[](gpointer self) -> gboolean {
        auto* engine = static_cast<WebKitEngine*>(self);
        engine->zoomTimer_ = 0;
        engine->zoomState_.clear();
        engine->ReportStatus();
        return G_SOURCE_REMOVE;
      },
      this);
  ReportStatus();
}

// ---- the status text ----

void WebKitEngine::DownloadState(const std::string& text, bool running) {
  // A pop-up's downloads show in the main window's status field.
  if (shared_->main != this) {
    if (shared_->main) shared_->main->DownloadState(text, running);
    return;
  }
  downloadState_ = text;
  downloadShown_ = true;
  downloadRunning_ = running;
  ReportStatus();
}

void WebKitEngine::PopupsRefused(int count) {
  // A pop-up's refusals show in the main window's status field.
  if (shared_->main != this) {
    if (shared_->main) shared_->main->PopupsRefused(count);
    return;
  }
  refusedCount_ = count;
  if (refusedTimer_) g_source_remove(refusedTimer_);
  refusedTimer_ = g_timeout_add(
      kRefusedToldAfterMs,
      +[](gpointer self) -> gboolean {
        auto* engine = static_cast<WebKitEngine*>(self);
        engine->refusedTimer_ = 0;
        engine->refusedState_ = "已阻止 " + std::to_string(engine->refusedCount_) + " 个弹出窗口";
        engine->downloadShown_ = false;  // the newer news
        engine->ReportStatus();
        return G_SOURCE_REMOVE;
      },
      this);
}

void WebKitEngine::OpenDownloadsList() {
  shared_->downloadsList.Open(WindowOf(shared_->main ? shared_->main->Widget() : Widget()));
}

void WebKitEngine::StatusClicked() {
  if (!downloadState_.empty() && lastStatus_ == downloadState_) OpenDownloadsList();
}

void WebKitEngine::ReportStatus() {
  if (shared_->main != this || !shared_->host) return;  // a pop-up has no status field
  // A running download comes back once the link under the pointer is left, unless a page loads.
  const bool downloadRuns = downloadRunning_ && !pageLoading_;
  const std::string& text = !hoveredLink_.empty()   ? hoveredLink_
                            : !zoomState_.empty()    ? zoomState_
                            : downloadShown_         ? downloadState_
                            : !refusedState_.empty() ? refusedState_
                            : downloadRuns           ? downloadState_
                                                     : loadState_;
  if (text == lastStatus_) return;
  lastStatus_ = text;
  shared_->host->RaiseStatusTextChange(text);
}

// ---- test hooks ----

namespace {

WebKitEngine* EngineOf(const BrowserHost& host) { return dyn_cast<WebKitEngine>(host.Engine()); }

}  // namespace

void SetDownloadQuestion(BrowserHost& host, DownloadQuestion question) {
  WebKitEngine* engine = EngineOf(host);
  if (!engine) return;
  engine->Shared().downloadQuestion = question;
  engine->SetDownloadQuestion(question);
  for (const auto& popup : engine->Shared().popups) popup->Engine().SetDownloadQuestion(question);
}

void LoadPastTheProgram(BrowserHost& host, const std::string& uri) {
  if (auto* engine = dyn_cast<WebKitEngine>(host.Engine())) webkit_web_view_load_uri(engine->View(), uri.c_str());
}

bool PreStartLoaded(const BrowserHost& host) {
  auto* engine = dyn_cast<WebKitEngine>(host.Engine());
  return engine && engine->PreStartLoaded();
}

std::vector<std::string> RefusedAddresses(const BrowserHost& host) {
  WebKitEngine* engine = EngineOf(host);
  return engine ? engine->Shared().refused : std::vector<std::string>{};
}

void SetScriptDialogQuestion(BrowserHost& host, ScriptDialogQuestion question) {
  if (WebKitEngine* engine = EngineOf(host)) engine->Shared().dialogQuestion = std::move(question);
}

void SetExternalLinkQuestion(BrowserHost& host, ExternalLinkQuestion question) {
  if (WebKitEngine* engine = EngineOf(host)) engine->Shared().linkQuestion = std::move(question);
}

void SetBrowserNotice(BrowserHost& host, BrowserNotice notice) {
  if (WebKitEngine* engine = EngineOf(host)) engine->Shared().notice = std::move(notice);
}

std::vector<PopupState> Popups(const BrowserHost& host) {
  std::vector<PopupState> out;
  WebKitEngine* engine = EngineOf(host);
  if (!engine) return out;
  for (const auto& popup : engine->Shared().popups) {
    PopupState state{popup->Engine().Title(), popup->Engine().Uri(), false, {}, popup->ShownOrigin(),
                     popup->ShownSecurity(), {}, {}};
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(popup->Window()));
    if (window && gtk_widget_get_mapped(GTK_WIDGET(popup->Window()))) {
      state.shown = true;
      int x = 0, y = 0;
      gdk_window_get_origin(window, &x, &y);
      state.bounds = PixelRect{x, y, gdk_window_get_width(window), gdk_window_get_height(window)};
      const GtkAllocation strip = popup->StripBounds();
      state.strip = PixelRect{strip.x, strip.y, strip.width, strip.height};
      GtkAllocation page{0, 0, 0, 0};
      gtk_widget_get_allocation(popup->Engine().Widget(), &page);
      state.page = PixelRect{page.x, page.y, page.width, page.height};
    }
    out.push_back(std::move(state));
  }
  return out;
}

std::optional<std::string> FindStatus(const BrowserHost& host) {
  WebKitEngine* engine = EngineOf(host);
  if (!engine || !engine->Find().IsOpen()) return std::nullopt;
  return engine->Find().CountText();
}

std::optional<PixelRect> FindButtonOnScreen(const BrowserHost& host, FindButton button) {
  WebKitEngine* engine = EngineOf(host);
  if (!engine || !engine->Find().IsOpen()) return std::nullopt;
  const FindBar::Button which = button == FindButton::Previous ? FindBar::Button::Previous
                                : button == FindButton::Next   ? FindBar::Button::Next
                                                               : FindBar::Button::Close;
  std::optional<PixelRect> r = engine->Find().ButtonBounds(which);
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(engine->View())));
  if (!r || !window) return std::nullopt;
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  r->left += x;
  r->top += y;
  return r;
}

std::optional<std::uint32_t> FindFieldColour(const BrowserHost& host) {
  WebKitEngine* engine = EngineOf(host);
  if (!engine || !engine->Find().IsOpen()) return std::nullopt;
  return engine->Find().FieldColour();
}

bool PageHasFocus(const BrowserHost& host) {
  WebKitEngine* engine = EngineOf(host);
  return engine && gtk_widget_is_focus(GTK_WIDGET(engine->View()));
}

void EvaluateScript(const BrowserHost& host, const std::string& script, std::function<void(const std::string&)> done) {
  WebKitEngine* engine = EngineOf(host);
  if (!engine) {
    done("");
    return;
  }
  using Done = std::function<void(const std::string&)>;
  webkit_web_view_evaluate_javascript(
      engine->View(), script.c_str(), -1, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> finish(static_cast<Done*>(data));
        GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
        gchar* text = value ? jsc_value_to_string(value.get()) : nullptr;
        const std::string out = text ? text : "";
        g_free(text);
        (*finish)(out);
      },
      std::make_unique<Done>(std::move(done)).release());
}

}  // namespace tmall::toolkit::gtk
