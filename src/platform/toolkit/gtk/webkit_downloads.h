// The downloads of one web view: where each is saved, whether the user is asked first, and the
// status texts that show its progress.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/gtk/browser_hooks.h"
#include "platform/toolkit/gtk/downloads_list.h"
#include "platform/toolkit/gtk/gobject_ptr.h"

namespace tmall::toolkit::gtk {

// Removes what downloads of a copy of the program that died left in the download folder (those
// its record in the data folder names). Once, at start-up.
void RemoveLeftoverDownloads();

class WebDownloads {
 public:
  // `report` gets the status texts, and whether a download is still running. `startedByUser`
  // tells whether the navigation that led to a download of that address was started by the user
  // (asked once per download). `list` shows the session's downloads.
  WebDownloads(WebKitWebView* view, DownloadsList& list, std::function<void(const std::string&, bool running)> report,
               std::function<bool(const std::string& uri)> startedByUser);
  // Cancels the downloads still running and removes their files.
  ~WebDownloads();
  WebDownloads(const WebDownloads&) = delete;
  WebDownloads& operator=(const WebDownloads&) = delete;

  void SetQuestion(DownloadQuestion question) { question_ = std::move(question); }
  // Stops the status texts (the window is going away).
  void Disconnect() { report_ = nullptr; }
  // Cancels the downloads the page showing now started (also one its loading turned into);
  // false when there were none.
  bool CancelThisPagesDownloads();

 private:
  struct Transfer;
  static void OnStarted(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer transfer);
  static void OnReceivedData(WebKitDownload* download, guint64 length, gpointer transfer);
  static void OnFailed(WebKitDownload* download, GError* error, gpointer transfer);
  static void OnFinished(WebKitDownload* download, gpointer transfer);
  static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                                gpointer self);

  void Ask(const std::shared_ptr<Transfer>& transfer);
  // Asks about the next download that waits for a question, once none is open.
  void AskNext();
  // Chooses the file and lets WebKit write it.
  void Place(Transfer& transfer);
  // Reports how the download ended, removes what a failed one left and forgets it.
  void End(Transfer& transfer);
  void Report(const std::string& text, bool running) {
    if (report_) report_(text, running);
  }
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  WebKitWebView* view_;
  WebKitWebContext* context_;
  DownloadsList& list_;
  std::function<void(const std::string&, bool)> report_;
  std::function<bool(const std::string&)> startedByUser_;
  DownloadQuestion question_;
  std::vector<std::shared_ptr<Transfer>> transfers_;
  bool asking_ = false;  // one question at a time
  std::deque<std::weak_ptr<Transfer>> waiting_;  // for a question, oldest first
  unsigned page_ = 0;  // counts the pages the view committed
};

}  // namespace tmall::toolkit::gtk
