/*
 * Shows the session's downloads in a window, with buttons to cancel a running one and to open or
 * locate a finished one. Add creates the shared DownloadItem that the downloading code fills in;
 * the rows read it and hold no copy of its state. The window is built at the first Open, from the
 * items gathered so far, and is hidden rather than destroyed when closed. While it is visible and
 * something is running, a timer redraws the progress, whereas the end of a download reaches its
 * row through Changed.
 */
#include "platform/toolkit/gtk/downloads_list.h"

#include <algorithm>
#include <utility>

#include "platform/toolkit/gtk/download_rules.h"
#include "platform/toolkit/gtk/gobject_ptr.h"

namespace tmall::toolkit::gtk {

namespace {

constexpr guint kRefreshMs = 500;

// Types that are programs or run one when opened: the list does not start them (a page chose
// the file), the folder shows them instead.
bool IsProgram(const char* contentType) {
  // A type derived from a listed one counts as well, because g_content_type_is_a follows the
  // parent types of the system's MIME database.
  static const char* const kPrograms[] = {
      "application/x-executable",  "application/x-sharedlib",       "application/x-shellscript",
      "application/x-desktop",     "application/x-ms-dos-executable", "application/x-msdownload",
      "application/x-msi",         "application/vnd.microsoft.portable-executable", "application/x-perl",
      "text/x-python",             "application/x-python-bytecode", "application/x-java-archive",
      "application/x-java-jnlp-file", "application/x-appimage",     "application/vnd.flatpak.ref",
      "application/x-deb",         "application/x-rpm",             "application/vnd.debian.binary-package",
  };
  return std::any_of(std::begin(kPrograms), std::end(kPrograms),
                     [&](const char* program) { return g_content_type_is_a(contentType, program); });
}

GObjectPtr<GAppLaunchContext> LaunchContext(GtkWidget* near) {
  // ShowInFolder passes no widget, as its fallback can run long after the click; the default
  // display serves then.
  GdkDisplay* display = near ? gtk_widget_get_display(near) : gdk_display_get_default();
  return GObjectPtr<GAppLaunchContext>(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
}

bool LaunchDefaultFor(const std::string& uri, GtkWidget* near, std::string* error) {
  GError* failure = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), LaunchContext(near).get(), &failure)) return true;
  // `error` may be null when the caller has no place to show the reason; the GError is cleared
  // either way.
  if (error) *error = failure && g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)
                          ? "没有可以打开此文件的应用"
                          : "打开此文件的应用没有启动";
  g_clear_error(&failure);
  return false;
}

std::string FileUri(const std::string& path) {
  // g_filename_to_uri escapes the characters a URI cannot hold, and gives null for a path that is
  // not absolute, which becomes an empty string here.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

}  // namespace

bool OpenWithDefaultProgram(const std::string& path, GtkWidget* near, std::string* error) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  // The type is asked for at the moment of opening, so a file deleted or replaced since the
  // download ended is judged as it is now.
  GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                               G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  if (!info) {
    if (error) *error = "文件已不在下载文件夹中";
    return false;
  }
  const char* type = g_file_info_get_content_type(info.get());
  // A file whose type cannot be told is refused in the same way as a program.
  if (!type || IsProgram(type)) {
    if (error) *error = "此文件是程序，为安全起见不直接打开";
    return false;
  }
  return LaunchDefaultFor(FileUri(path), near, error);
}

void ShowInFolder(const std::string& path) {
  gchar* folder = g_path_get_dirname(path.c_str());
  // On the heap because the reply arrives after this function has returned. The unique_ptr frees
  // it on the early return; otherwise release() hands it to the callback.
  auto folderUri = std::make_unique<std::string>(FileUri(folder));
  g_free(folder);
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  // Without a session bus no file manager can be asked to select the file, so the folder is opened
  // by its default program.
  if (!bus) {
    (void)LaunchDefaultFor(*folderUri, nullptr, nullptr);
    return;
  }
  const std::string uri = FileUri(path);
  const gchar* uris[] = {uri.c_str(), nullptr};
  // Asynchronous, so a file manager that is slow to start does not freeze the window. ShowItems
  // takes an array of URIs and a startup id, left empty here.
  g_dbus_connection_call(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes the string back from the call's user data, so it is freed on success and on
        // failure alike.
        std::unique_ptr<std::string> folderUri(static_cast<std::string*>(data));
        GError* error = nullptr;
        if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) {
          g_variant_unref(reply);
          return;
        }
        g_error_free(error);  // no file manager on the bus: the folder itself
        (void)LaunchDefaultFor(*folderUri, nullptr, nullptr);
      },
      folderUri.release());
}

// The widgets and the item behind one line of the list. The item is held weakly, so a row does not
// keep it alive, and whoever uses it must lock it and cope with null.
struct DownloadsList::Row {
  DownloadsList* list;
  std::weak_ptr<DownloadItem> item;
  GtkWidget *row, *name, *bar, *detail, *cancel, *open, *folder;
  std::string problem;  // why 打开 did nothing, shown until the next refresh of a change
};

DownloadsList::DownloadsList() = default;

DownloadsList::~DownloadsList() {
  // The timer goes first, since its callback holds a bare pointer to this list. Destroying the
  // window then ends the button signals while the rows they point to still exist.
  if (timer_) g_source_remove(timer_);
  if (window_) gtk_widget_destroy(window_);
}

std::shared_ptr<DownloadItem> DownloadsList::Add(const std::string& name) {
  auto item = std::make_shared<DownloadItem>();
  item->name = name;
  // Monotonic time, so setting the system clock during a download does not distort the elapsed
  // time Refresh works out.
  item->started = g_get_monotonic_time();
  items_.push_back(item);
  // Before the window exists, storing the item is enough: Build makes rows for everything in
  // items_.
  if (window_) {
    AddRow(item);
    if (gtk_widget_get_visible(window_)) KeepRefreshing();
  }
  return item;
}

// To be called when an item's state changes. The timer passes over items that are no longer
// running, so without this call a visible row would go on showing a finished download as running.
void DownloadsList::Changed(const DownloadItem& item) {
  if (!window_) return;
  for (const auto& row : shownRows_)
    if (row->item.lock().get() == &item) Refresh(*row);
}

void DownloadsList::Open(GtkWindow* parent) {
  // Built once; a later call with another parent keeps the window and its first parent.
  if (!window_) Build(parent);
  gtk_widget_show_all(window_);
  RefreshAll();  // after show_all, which showed what a state hides
  // The keys reach the newest download's first action at once.
  if (!shownRows_.empty()) {
    // shownRows_ runs from oldest to newest, the reverse of the order on the screen. Cancel and
    // open are not visible together, and a failed download shows neither, so the focus is then
    // left alone.
    const Row& newest = *shownRows_.back();
    for (GtkWidget* button : {newest.cancel, newest.open})
      if (gtk_widget_get_visible(button)) gtk_widget_grab_focus(button);
  }
  gtk_window_present(GTK_WINDOW(window_));
  // The timer ends itself once the window is hidden, so each opening has to start it again.
  KeepRefreshing();
}

void DownloadsList::Build(GtkWindow* parent) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), "下载");
  gtk_window_set_default_size(GTK_WINDOW(window_), 480, 320);
  // Over its parent, placed by the window manager: under openbox a window asked to be a dialog or
  // centred on its parent waits for an answer to its placement that never comes, and stays black.
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(window_), parent);
  // Closing hides it: the list is the session's.
  g_signal_connect(window_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
  // Escape hides the window just as closing does, and TRUE keeps the key from being handled
  // further.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventKey* e, gpointer) -> gboolean {
                     if (e->keyval != GDK_KEY_Escape) return FALSE;
                     gtk_widget_hide(w);
                     return TRUE;
                   }),
                   nullptr);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  // With no horizontal scrolling the rows must fit the width, which is why AddRow lets the labels
  // shorten with an ellipsis.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  rows_ = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(rows_), GTK_SELECTION_NONE);
  GtkWidget* empty = gtk_label_new("没有下载");
  gtk_widget_show(empty);
  gtk_list_box_set_placeholder(GTK_LIST_BOX(rows_), empty);
  gtk_container_add(GTK_CONTAINER(scrolled), rows_);
  gtk_container_add(GTK_CONTAINER(window_), scrolled);
  for (const auto& item : items_) AddRow(item);  // each on top of the older ones
}

void DownloadsList::AddRow(const std::shared_ptr<DownloadItem>& item) {
  auto row = std::make_unique<Row>();
  row->list = this;
  row->item = item;
  row->row = gtk_list_box_row_new();
  // A click on the row itself does nothing; the buttons carry the actions.
  gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row->row), FALSE);
  GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(line), 8);
  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  row->name = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(row->name), 0);
  gtk_label_set_ellipsize(GTK_LABEL(row->name), PANGO_ELLIPSIZE_MIDDLE);
  row->bar = gtk_progress_bar_new();
  row->detail = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(row->detail), 0);
  gtk_label_set_ellipsize(GTK_LABEL(row->detail), PANGO_ELLIPSIZE_END);
  gtk_style_context_add_class(gtk_widget_get_style_context(row->detail), "dim-label");
  for (GtkWidget* w : {row->name, row->bar, row->detail}) gtk_box_pack_start(GTK_BOX(texts), w, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(line), texts, TRUE, TRUE, 0);
  row->cancel = gtk_button_new_with_label("取消");
  row->open = gtk_button_new_with_label("打开");
  row->folder = gtk_button_new_with_label("打开所在文件夹");
  for (GtkWidget* b : {row->cancel, row->open, row->folder}) {
    gtk_widget_set_valign(b, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(line), b, FALSE, FALSE, 0);
  }
  // The handlers keep this bare pointer. It stays valid when shownRows_ grows, because the vector
  // moves the unique_ptr and not the Row it owns.
  Row* r = row.get();
  g_signal_connect(row->cancel, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     const auto item = static_cast<Row*>(data)->item.lock();
                     // The state is checked again because the download may have ended since the
                     // button was drawn. The locked pointer keeps the item alive during cancel(),
                     // whatever that call releases.
                     if (item && item->state == DownloadItem::State::Running && item->cancel) item->cancel();
                   }),
                   r);
  g_signal_connect(row->open, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer data) {
                     auto* row = static_cast<Row*>(data);
                     const auto item = row->item.lock();
                     if (!item || item->state != DownloadItem::State::Done) return;
                     row->problem.clear();
                     // On failure the reason lands in row->problem, and Refresh puts it where the
                     // size was.
                     if (!OpenWithDefaultProgram(item->path, GTK_WIDGET(button), &row->problem))
                       row->list->Refresh(*row);
                   }),
                   r);
  g_signal_connect(row->folder, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     const auto item = static_cast<Row*>(data)->item.lock();
                     if (item && item->state == DownloadItem::State::Done) ShowInFolder(item->path);
                   }),
                   r);
  gtk_container_add(GTK_CONTAINER(row->row), line);
  // Position 0 puts the newest download at the top.
  gtk_list_box_insert(GTK_LIST_BOX(rows_), row->row, 0);
  gtk_widget_show_all(row->row);
  // Must follow show_all, which would otherwise bring back the bar and the buttons that the item's
  // state hides.
  Refresh(*row);
  shownRows_.push_back(std::move(row));
}

void DownloadsList::Refresh(Row& row) {
  const auto item = row.item.lock();
  if (!item) return;
  gtk_label_set_text(GTK_LABEL(row.name), item->name.c_str());
  // The tooltip gives the name until a path is known, then the full path, which also helps when
  // the label is shortened.
  gtk_widget_set_tooltip_text(row.name, item->path.empty() ? item->name.c_str() : item->path.c_str());
  const bool running = item->state == DownloadItem::State::Running;
  const bool done = item->state == DownloadItem::State::Done;
  std::string detail;
  if (running) {
    // Microseconds to seconds: a difference of 2500000 gives 2.5.
    const double elapsed = static_cast<double>(g_get_monotonic_time() - item->started) / G_USEC_PER_SEC;
    detail = downloads::RunningText(item->received, item->total,
                                    downloads::SecondsLeft(item->received, item->total, elapsed));
    // With the total unknown there is no fraction to work out, and the bar stays as it was. A
    // server may send more than it announced, so the fraction is capped at 1.
    if (item->total > 0)
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row.bar),
                                    std::min(1.0, static_cast<double>(item->received) / static_cast<double>(item->total)));
  } else if (done) {
    detail = row.problem.empty() ? "已完成 " + downloads::SizeText(item->received) : row.problem;
  } else {
    // A cancellation stands alone as "已取消", while another reason follows the failure prefix, as in
    // "下载失败：无法写入下载文件夹".
    detail = item->reason == downloads::kCancelled ? item->reason : "下载失败：" + item->reason;
  }
  gtk_label_set_text(GTK_LABEL(row.detail), detail.c_str());
  // A download that failed or was cancelled is neither running nor done, so its row keeps just the
  // name and the reason.
  gtk_widget_set_visible(row.bar, running);
  gtk_widget_set_visible(row.cancel, running);
  gtk_widget_set_visible(row.open, done);
  gtk_widget_set_visible(row.folder, done);
}

void DownloadsList::RefreshAll() {
  for (const auto& row : shownRows_) Refresh(*row);
}

void DownloadsList::KeepRefreshing() {
  // One timer serves the whole list; a second would be lost to the destructor, which removes the
  // one in timer_.
  if (timer_) return;
  timer_ = g_timeout_add(
      kRefreshMs,
      +[](gpointer self) -> gboolean {
        auto* list = static_cast<DownloadsList*>(self);
        const bool running = std::any_of(list->items_.begin(), list->items_.end(), [](const auto& item) {
          return item->state == DownloadItem::State::Running;
        });
        // window_ is set by now, because Add and Open start the timer only once the window is
        // built.
        if (!running || !gtk_widget_get_visible(list->window_)) {
          // Cleared before the source goes, so that KeepRefreshing can start a new timer and the
          // destructor does not remove one that no longer exists.
          list->timer_ = 0;
          return G_SOURCE_REMOVE;
        }
        // Only a running download's text moves; one that ended was refreshed as it ended.
        for (const auto& row : list->shownRows_)
          if (const auto item = row->item.lock(); item && item->state == DownloadItem::State::Running) list->Refresh(*row);
        return G_SOURCE_CONTINUE;
      },
      this);
}

}  // namespace tmall::toolkit::gtk
