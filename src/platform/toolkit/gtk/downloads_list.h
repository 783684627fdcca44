// The session's downloads in a small window of their own, newest first: name, progress, bytes and
// time left while running (with 取消), 打开 and 打开所在文件夹 when done, the reason when failed.
// Nothing of the window exists until it is first opened, and a closed one does no work.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tmall::toolkit::gtk {

// One download as the list shows it; the download's owner keeps it up to date.
struct DownloadItem {
  enum class State { Running, Done, Failed };
  std::string name;  // the name it is saved under
  std::string path;  // the file; empty until placed
  std::uint64_t received = 0, total = 0;  // total 0: unknown
  gint64 started = 0;                     // g_get_monotonic_time() at its start
  State state = State::Running;
  std::string reason;            // why it failed
  std::function<void()> cancel;  // while running
};

class DownloadsList {
 public:
  DownloadsList();
  ~DownloadsList();
  DownloadsList(const DownloadsList&) = delete;
  DownloadsList& operator=(const DownloadsList&) = delete;

  // A new download, at the top of the list.
  std::shared_ptr<DownloadItem> Add(const std::string& name);
  // The item ended or was placed: its row shows that at once (progress is refreshed on a timer).
  void Changed(const DownloadItem& item);
  // Shows the window over `parent` (made the first time), or brings it to the front, the keys
  // on the newest download's first button.
  void Open(GtkWindow* parent);

 private:
  struct Row;
  void Build(GtkWindow* parent);
  void AddRow(const std::shared_ptr<DownloadItem>& item);
  void Refresh(Row& row);
  void RefreshAll();
  // Refreshes the rows of running downloads while the window shows.
  void KeepRefreshing();

  std::vector<std::shared_ptr<DownloadItem>> items_;  // oldest first
  GtkWidget* window_ = nullptr;  // ours: destroyed with the list
  GtkWidget* rows_ = nullptr;    // the GtkListBox
  std::vector<std::unique_ptr<Row>> shownRows_;
  guint timer_ = 0;
};

// Opens `path` with the desktop's default program for it; false with `error` saying why.
bool OpenWithDefaultProgram(const std::string& path, GtkWidget* near, std::string* error);
// Shows `path` selected in the file manager (org.freedesktop.FileManager1 on the session bus),
// else opens its folder with the desktop's default program.
void ShowInFolder(const std::string& path);

}  // namespace tmall::toolkit::gtk
