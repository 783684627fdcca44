#include "platform/toolkit/gtk/webkit_downloads.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <iostream>

#include "platform/files/files.h"
#include "platform/toolkit/gtk/address_rules.h"
#include "platform/toolkit/gtk/download_record.h"
#include "platform/toolkit/gtk/download_rules.h"
#include "platform/toolkit/gtk/engine_folders.h"
#include "platform/toolkit/gtk/gtk_application.h"
#include "platform/toolkit/gtk/webkit_context_menu.h"
#include "platform/toolkit/gtk/webkit_dialogs.h"

namespace tmall::toolkit::gtk {

namespace {

using downloads::kPartSuffix;

// The downloads being written, for the next start should this copy die.
downloads::DownloadRecord& Record() {
  static downloads::DownloadRecord record(DataFolder("downloads.txt"), std::cerr);
  return record;
}

// Removes the file a download was saved to and its part file.
void RemoveFiles(const std::string& path) {
  if (path.empty()) return;
  unlink(path.c_str());
  unlink((path + std::string(kPartSuffix)).c_str());
  Record().Remove(path);
}

// Whether one of the program's windows has the keyboard (the user is looking at it).
bool AnyWindowActive() {
  GList* windows = gtk_window_list_toplevels();
  bool active = false;
  for (GList* w = windows; w; w = w->next) active = active || gtk_window_is_active(GTK_WINDOW(w->data));
  g_list_free(windows);
  return active;
}

// Set on a download the user asked for from the context menu.
GQuark UserStartedQuark() {
  static const GQuark quark = g_quark_from_static_string("tmall-download-started-by-user");
  return quark;
}

std::string FailureReason(const GError* error) {
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return downloads::kCancelled;
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION)) return downloads::kCannotWrite;
  return "网络连接中断";
}

// The Content-Length the server promised for the body as it arrives; 0 when unknown or when the
// body is encoded (then the bytes that arrive are not the bytes promised).
guint64 PromisedLength(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (!response) return 0;
  if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response)) {
    const char* encoding = soup_message_headers_get_one(headers, "Content-Encoding");
    if (encoding && g_ascii_strcasecmp(encoding, "identity") != 0) return 0;
  }
  return webkit_uri_response_get_content_length(response);
}

// Closes the question still open about a download; its answer no longer counts.
void CloseQuestion(GtkWidget*& dialog) {
  if (!dialog) return;
  GtkWidget* open = std::exchange(dialog, nullptr);
  g_object_remove_weak_pointer(G_OBJECT(open), reinterpret_cast<gpointer*>(&dialog));
  gtk_widget_destroy(open);
}

// Forgets the question once answered (the dialog closes itself).
void ForgetQuestion(GtkWidget*& dialog) {
  if (dialog)
    g_object_remove_weak_pointer(G_OBJECT(std::exchange(dialog, nullptr)), reinterpret_cast<gpointer*>(&dialog));
}

// Until the server names the file: the last part of the address's path.
std::string NameInAddress(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  std::string path = request && webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
  path = path.substr(0, path.find_first_of("?#"));
  gchar* unescaped = g_uri_unescape_string(path.c_str(), nullptr);
  const std::string name = downloads::PlainFileName(unescaped ? unescaped : path);
  g_free(unescaped);
  return name;
}

}  // namespace

void RemoveLeftoverDownloads() { Record().RemoveLeftovers(); }

struct WebDownloads::Transfer {
  WebDownloads* owner = nullptr;
  GObjectPtr<WebKitDownload> download;
  unsigned page = 0;  // the page of the view it belongs to
  std::shared_ptr<DownloadItem> item;  // in the list, once placed
  std::string name;      // the plain name, then the name it is saved under
  std::string path;      // the file it is saved to; empty until placed
  guint64 promised = 0;  // the body's length, when known
  bool asked = false, answered = false, failed = false;
  std::string reason;
  GtkWidget* dialog = nullptr;  // the open question, if any (cleared when it goes)
};

WebDownloads::WebDownloads(WebKitWebView* view, DownloadsList& list,
                           std::function<void(const std::string&, bool)> report,
                           std::function<bool(const std::string&)> startedByUser)
    : view_(view),
      context_(webkit_web_view_get_context(view)),
      list_(list),
      report_(std::move(report)),
      startedByUser_(std::move(startedByUser)) {
  g_signal_connect(context_, "download-started", G_CALLBACK(OnStarted), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
}

void WebDownloads::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED) ++static_cast<WebDownloads*>(self)->page_;
}

bool WebDownloads::CancelThisPagesDownloads() {
  std::vector<GObjectPtr<WebKitDownload>> cancelled;
  for (const auto& t : transfers_)
    if (t->page == page_) cancelled.emplace_back(WEBKIT_DOWNLOAD(g_object_ref(t->download.get())));
  // Each cancel may end its transfer at once.
  for (const auto& d : cancelled) webkit_download_cancel(d.get());
  return !cancelled.empty();
}

WebDownloads::~WebDownloads() {
  g_signal_handlers_disconnect_by_data(context_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  for (const auto& t : transfers_) {
    g_signal_handlers_disconnect_by_data(t->download.get(), t.get());
    t->answered = true;
    CloseQuestion(t->dialog);
    webkit_download_cancel(t->download.get());
    RemoveFiles(t->path);
    if (t->item) {
      t->item->cancel = nullptr;
      t->item->state = DownloadItem::State::Failed;
      t->item->reason = downloads::kCancelled;
      list_.Changed(*t->item);
    }
  }
}

void WebDownloads::OnStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* owner = static_cast<WebDownloads*>(self);
  if (webkit_download_get_web_view(download) != owner->view_) return;  // another window's
  auto t = std::make_shared<Transfer>();
  t->owner = owner;
  t->download.reset(WEBKIT_DOWNLOAD(g_object_ref(download)));
  t->name = NameInAddress(download);
  t->page = owner->page_;
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), t.get());
  g_signal_connect(download, "received-data", G_CALLBACK(OnReceivedData), t.get());
  g_signal_connect(download, "failed", G_CALLBACK(OnFailed), t.get());
  g_signal_connect(download, "finished", G_CALLBACK(OnFinished), t.get());
  owner->transfers_.push_back(std::move(t));
}

// Every download is decided here, before WebKit writes anything: at once when the user started
// it, else after the user's answer.
gboolean WebDownloads::OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* t = static_cast<Transfer*>(data);
  WebDownloads* owner = t->owner;
  t->name = downloads::PlainFileName(suggested ? suggested : "");
  t->promised = PromisedLength(download);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const bool byUser = g_object_get_qdata(G_OBJECT(download), UserStartedQuark()) != nullptr ||
                      (uri && owner->startedByUser_ && owner->startedByUser_(uri));
  if (byUser) {
    owner->Place(*t);
  } else {
    // One question at a time: a page that starts several downloads at once gets them asked in turn.
    const auto it =
        std::find_if(owner->transfers_.begin(), owner->transfers_.end(), [&](const auto& p) { return p.get() == t; });
    owner->waiting_.push_back(*it);
    owner->AskNext();
  }
  return TRUE;
}

void WebDownloads::AskNext() {
  while (!asking_ && !waiting_.empty()) {
    const std::shared_ptr<Transfer> next = waiting_.front().lock();
    waiting_.pop_front();
    if (next) Ask(next);  // else it ended while it waited
  }
}

void WebDownloads::Ask(const std::shared_ptr<Transfer>& transfer) {
  asking_ = true;
  transfer->asked = true;
  std::weak_ptr<Transfer> weak = transfer;
  auto answer = [weak](bool save) {
    const auto t = weak.lock();
    if (!t || t->answered) return;
    t->answered = true;
    ForgetQuestion(t->dialog);
    WebDownloads* owner = t->owner;
    owner->asking_ = false;
    if (save)
      owner->Place(*t);
    else
      webkit_download_cancel(t->download.get());
    owner->AskNext();
  };
  if (question_) {
    question_(transfer->name, answer);
  } else {
    // 取消 is the default.
    transfer->dialog = AskInDialog(
        GTK_WIDGET(view_), Question{"网页要下载文件 " + transfer->name + "，是否保存？", "", "保存", "取消", false}, answer);
    g_object_add_weak_pointer(G_OBJECT(transfer->dialog), reinterpret_cast<gpointer*>(&transfer->dialog));
  }
}

void WebDownloads::Place(Transfer& t) {
  t.item = list_.Add(t.name);
  t.item->total = t.promised;
  t.item->cancel = [download = t.download.get()] { webkit_download_cancel(download); };
  const auto cannotWrite = [&] {
    t.reason = downloads::kCannotWrite;
    t.failed = true;
    webkit_download_cancel(t.download.get());
  };
  const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  const std::string folder = downloads::DownloadFolder(desktop ? desktop : "", g_get_home_dir());
  if (!g_path_is_absolute(folder.c_str()) || g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    cannotWrite();
    return;
  }
  const auto taken = [&](const std::string& name) {
    const std::string path = files::JoinPath(folder, name);
    return downloads::PathTaken(path) || downloads::PathTaken(path + std::string(kPartSuffix)) ||
           std::any_of(transfers_.begin(), transfers_.end(), [&](const auto& other) { return other->path == path; });
  };
  // The chosen name is made at once as an empty file of ours, so nothing that appears meanwhile
  // can be replaced: WebKit, refused a name that exists, deletes the file that is there.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto name = downloads::FreeFileName(t.name, taken, downloads::kMaxFileNameBytes - kPartSuffix.size());
    if (!name) break;
    const std::string path = files::JoinPath(folder, *name);
    if (const files::FileHandle file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        file.Get() < 0) {
      if (errno == EEXIST) continue;
      break;
    }  // made, and closed again
    t.name = *name;
    t.path = path;
    t.item->name = t.name;
    t.item->path = path;
    list_.Changed(*t.item);
    (void)Record().Add(path);  // a failure is told on stderr; the download goes on
    gchar* destination = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    webkit_download_set_allow_overwrite(t.download.get(), TRUE);  // only our own empty file is there
    webkit_download_set_destination(t.download.get(), destination);
    g_free(destination);
    Report(downloads::ProgressText(t.name, 0, t.promised), true);
    return;
  }
  cannotWrite();
}

void WebDownloads::OnReceivedData(WebKitDownload* download, guint64, gpointer data) {
  auto* t = static_cast<Transfer*>(data);
  const guint64 received = webkit_download_get_received_data_length(download);
  if (t->item) t->item->received = received;
  t->owner->Report(downloads::ProgressText(t->name, received, t->promised), true);
}

void WebDownloads::OnFailed(WebKitDownload*, GError* error, gpointer data) {
  auto* t = static_cast<Transfer*>(data);
  if (!t->failed) t->reason = FailureReason(error);
  t->failed = true;
}

void WebDownloads::OnFinished(WebKitDownload* download, gpointer data) {
  auto* t = static_cast<Transfer*>(data);
  // WebKit reports a body that broke off before its promised length as complete.
  if (!t->failed && t->promised > 0 && webkit_download_get_received_data_length(download) < t->promised) {
    t->failed = true;
    t->reason = "文件没有下载完整";
  }
  t->owner->End(*t);
}

void WebDownloads::End(Transfer& t) {
  g_signal_handlers_disconnect_by_data(t.download.get(), &t);
  if (t.asked && !t.answered) asking_ = false;
  t.answered = true;
  CloseQuestion(t.dialog);
  const bool running = std::any_of(transfers_.begin(), transfers_.end(),
                                   [&](const auto& other) {
                                     return other.get() != &t && other->item && other->item->state == DownloadItem::State::Running;
                                   });
  if (t.failed) {
    // The file is one we made; WebKit usually removes it and its part file, but not always.
    RemoveFiles(t.path);
    Report("下载失败 " + t.name + "：" + t.reason, running);
  } else {
    Record().Remove(t.path);
    Report("下载完成 " + t.name, running);
  }
  if (t.item) {
    t.item->cancel = nullptr;
    t.item->received = webkit_download_get_received_data_length(t.download.get());
    t.item->state = t.failed ? DownloadItem::State::Failed : DownloadItem::State::Done;
    t.item->reason = t.reason;
    list_.Changed(*t.item);
    // Told on the desktop when the user looks elsewhere; not for a download the user cancelled.
    if (!AnyWindowActive() && t.reason != downloads::kCancelled)
      NotifyDesktop("download-" + t.name, t.failed ? "下载失败" : "下载完成",
                    t.failed ? t.name + "：" + t.reason : t.name);
  }
  // This frees `t`.
  std::erase_if(transfers_, [&](const auto& p) { return p.get() == &t; });
  AskNext();
}

// The context menu's download items become ours, so their downloads count as the user's.
gboolean WebDownloads::OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                     gpointer) {
  const auto replace = [hit](WebKitContextMenuItem* item) -> std::optional<MenuReplacement> {
    const char* label = nullptr;
    const char* uri = nullptr;
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
        label = "下载链接的文件";
        uri = webkit_hit_test_result_get_link_uri(hit);
        break;
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
        label = "下载图片";
        uri = webkit_hit_test_result_get_image_uri(hit);
        break;
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
        label = "下载视频";
        uri = webkit_hit_test_result_get_media_uri(hit);
        break;
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
        label = "下载音频";
        uri = webkit_hit_test_result_get_media_uri(hit);
        break;
      default:
        return std::nullopt;
    }
    // Only what came from the web: a page does not get local files copied into the folder.
    if (!uri || !IsFrameAddress(uri) || g_str_has_prefix(uri, "about:")) return MenuReplacement{};
    return MenuReplacement{label, uri};
  };
  ReplaceMenuItems(view, menu, "download", replace, [](WebKitWebView* from, const std::string& uri) {
    GObjectPtr<WebKitDownload> download(webkit_web_view_download_uri(from, uri.c_str()));
    if (download) g_object_set_qdata(G_OBJECT(download.get()), UserStartedQuark(), GINT_TO_POINTER(1));
  });
  return FALSE;
}

}  // namespace tmall::toolkit::gtk
