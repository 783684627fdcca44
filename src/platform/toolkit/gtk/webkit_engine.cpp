#include "platform/toolkit/gtk/webkit_engine.h"

#include <unistd.h>

#include "platform/text/codepage.h"
#include "platform/toolkit/gtk/address_rules.h"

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

// An address in a form two spellings of it share: escapes decoded, the scheme and host of a web
// address in lower case, no default port, "/" for an empty path.
std::string Comparable(const std::string& uri) {
  gchar* unescaped = g_uri_unescape_string(uri.c_str(), nullptr);
  std::string out = unescaped ? unescaped : uri;
  g_free(unescaped);
  const std::size_t schemeEnd = out.find("://");
  if (schemeEnd == std::string::npos) return out;
  const std::size_t hostEnd = std::min(out.find_first_of("/?#", schemeEnd + 3), out.size());
  for (std::size_t i = 0; i < hostEnd; ++i) out[i] = g_ascii_tolower(out[i]);
  std::string_view scheme(out.data(), schemeEnd), authority(out.data(), hostEnd);
  std::size_t portAt = hostEnd;
  if ((scheme == "http" && authority.ends_with(":80")) || (scheme == "https" && authority.ends_with(":443")))
    portAt = authority.rfind(':');
  std::string rest = out.substr(hostEnd);
  if (rest.empty() || rest[0] != '/') rest.insert(0, "/");
  return out.substr(0, portAt) + rest;
}

bool SameAddress(const std::string& a, const std::string& b) { return a == b || Comparable(a) == Comparable(b); }

constexpr std::size_t kStartsKept = 16;
constexpr std::size_t kRefusedKept = 64;

std::string DataFolder(const char* leaf) {
  gchar* path = g_build_filename(g_get_user_data_dir(), "tmall-desktop", leaf, nullptr);
  std::string result(path);
  g_free(path);
  return result;
}

}  // namespace

GObjectPtr<WebKitWebContext> CreateWebContext() {
  const std::string root = DataFolder(nullptr);
  g_mkdir_with_parents(root.c_str(), 0700);
  const std::string data = DataFolder("data"), cache = DataFolder("cache");
  GObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(), "base-cache-directory",
                   cache.c_str(), nullptr)));
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager.get()));
  // Kept on disk so a login survives a restart.
  const std::string cookies = DataFolder("cookies.sqlite");
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  // Web content runs sandboxed; not for root, where the sandbox's namespaces often cannot be set up.
  webkit_web_context_set_sandbox_enabled(context.get(), geteuid() != 0);
  return context;
}

WebKitEngine::WebKitEngine(BrowserHost& host, WebKitWebContext* context) : host_(host) {
  view_ = Own(WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context)));
  WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
  // Pages that declare no charset are in the program's code page.
  webkit_settings_set_default_charset(settings, text::AnsiCodePage().c_str());
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_.get(), "mouse-target-changed", G_CALLBACK(OnMouseTarget), this);
  g_signal_connect(view_.get(), "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(view_.get(), "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  downloads_ = std::make_unique<WebDownloads>(
      view_.get(),
      [this](const std::string& text) {
        downloadState_ = text;
        downloadShown_ = true;
        ReportStatus();
      },
      [this](const std::string& uri) { return StartedByUser(uri); });
}

WebKitEngine::~WebKitEngine() { Disconnect(); }

void WebKitEngine::Disconnect() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  downloads_->Disconnect();
}

// Commands of the program open web pages only, whatever a configuration says.
void WebKitEngine::Navigate(const std::string& url) {
  if (!IsViewAddress(url)) {
    Refuse(url);
    return;
  }
  preStarting_ = false;
  command_ = Command{url, UserInputNow()};
  webkit_web_view_load_uri(view_.get(), url.c_str());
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
  historyCommand_ = UserInputNow();
  webkit_web_view_go_back(view_.get());
  return true;
}

bool WebKitEngine::GoForward() {
  if (!webkit_web_view_can_go_forward(view_.get())) return false;
  historyCommand_ = UserInputNow();
  webkit_web_view_go_forward(view_.get());
  return true;
}

void WebKitEngine::Stop() { webkit_web_view_stop_loading(view_.get()); }

void WebKitEngine::Refresh() {
  historyCommand_ = UserInputNow();
  webkit_web_view_reload(view_.get());
}

std::string WebKitEngine::Uri() const {
  const gchar* uri = webkit_web_view_get_uri(view_.get());
  return uri ? uri : "";
}

std::string WebKitEngine::Title() const {
  const gchar* title = webkit_web_view_get_title(view_.get());
  return title ? title : "";
}

void WebKitEngine::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  if (engine->preStarting_) {
    if (event == WEBKIT_LOAD_COMMITTED)
      engine->preStartEntry_.reset(WEBKIT_BACK_FORWARD_LIST_ITEM(
          g_object_ref(webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view)))));
    if (event == WEBKIT_LOAD_FINISHED) engine->preStarting_ = false;
    return;
  }
  // The link under the pointer belongs to the page being left.
  if (event == WEBKIT_LOAD_STARTED) {
    engine->hoveredLink_.clear();
    if (engine->errorPageLoading_)
      engine->errorPageLoading_ = false;
    else
      engine->failedUri_.clear();
  }
  if (event == WEBKIT_LOAD_FINISHED)
    engine->loadState_ = engine->failedUri_.empty() ? "完成" : "无法打开网页 " + engine->failedUri_;
  else
    engine->loadState_ = "正在打开网页 " + engine->Uri() + "...";
  engine->downloadShown_ = false;
  engine->ReportStatus();
}

void WebKitEngine::OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  const gchar* link = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  engine->hoveredLink_ = link ? link : "";
  engine->ReportStatus();
}

// A link or script asking for a new window (target=_blank, window.open) loads in this view, if
// it is a web page; it was the user's when the link or script ran on a click or key.
GtkWidget* WebKitEngine::OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri || !*uri || g_strcmp0(uri, "about:blank") == 0) return nullptr;
  if (!IsViewAddress(uri)) {
    engine->Refuse(uri);
    return nullptr;
  }
  engine->command_ = Command{uri, webkit_navigation_action_is_user_gesture(action) != FALSE};
  webkit_web_view_load_uri(view, uri);
  return nullptr;
}

// The view and new windows show web pages only, whatever the route (link, script, form,
// redirect, refresh, history). Frames inside a page keep WebKit's rules, so data: and blob:
// frames work; what would reach the view itself is caught at its response. Types the view
// cannot show are downloaded.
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
  refused_.push_back(uri);
  if (refused_.size() > kRefusedKept) refused_.erase(refused_.begin());  // a page may try without end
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
  } else if (command_ && SameAddress(command_->uri, uri)) {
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
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL))
    return "不支持这种网址。";
  return "网页打开失败。";
}

std::string Escaped(const char* text) {
  gchar* escaped = g_markup_escape_text(text ? text : "", -1);
  std::string out(escaped);
  g_free(escaped);
  return out;
}

}  // namespace

// A page that cannot be opened gets a Chinese explanation instead of the engine's own text; the
// failed address stays the page's address, so refresh tries again.
gboolean WebKitEngine::OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
    return FALSE;  // stopped by the user, or handed on as a download
  if (!uri || !IsViewAddress(uri)) return TRUE;  // nothing but web pages shows here
  const std::string address = Escaped(uri);
  const std::string html =
      "<!DOCTYPE html><html><head><meta charset='utf-8'><title>无法打开网页</title>"
      "<style>body{font-family:'WenQuanYi Zen Hei','Noto Sans CJK SC',sans-serif;margin:40px;color:#333}"
      "h1{font-size:20px;color:#c33}p{font-size:14px}.addr{color:#777;word-break:break-all}</style></head><body>"
      "<h1>无法打开网页</h1><p>" +
      FailureReason(error) + "</p><p class='addr'>" + address + "</p><p><a href='" + address +
      "'>重新打开</a></p></body></html>";
  auto* engine = static_cast<WebKitEngine*>(self);
  engine->failedUri_ = uri ? uri : "";
  engine->errorPageLoading_ = true;
  webkit_web_view_load_alternate_html(view, html.c_str(), uri, nullptr);
  return TRUE;
}

void WebKitEngine::ReportStatus() {
  const std::string& text = !hoveredLink_.empty() ? hoveredLink_ : downloadShown_ ? downloadState_ : loadState_;
  if (text == lastStatus_) return;
  lastStatus_ = text;
  host_.RaiseStatusTextChange(text);
}

void SetDownloadQuestion(BrowserHost& host, DownloadQuestion question) {
  if (auto* engine = dynamic_cast<WebKitEngine*>(host.Engine())) engine->SetDownloadQuestion(std::move(question));
}

bool PreStartLoaded(const BrowserHost& host) {
  auto* engine = dynamic_cast<WebKitEngine*>(host.Engine());
  return engine && engine->PreStartLoaded();
}

std::vector<std::string> RefusedAddresses(const BrowserHost& host) {
  auto* engine = dynamic_cast<WebKitEngine*>(host.Engine());
  return engine ? engine->Refused() : std::vector<std::string>{};
}

}  // namespace tmall::toolkit::gtk
