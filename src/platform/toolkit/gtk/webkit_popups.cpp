#include "platform/toolkit/gtk/webkit_popups.h"

#include <algorithm>

#include "platform/toolkit/gtk/readable_address.h"
#include "platform/toolkit/gtk/webkit_engine.h"
#include "platform/toolkit/gtk/gtk_peers.h"
#include "platform/toolkit/gtk/gtk_style.h"

namespace tmall::toolkit::gtk {

namespace {

// The size of a pop-up whose page asked for none.
constexpr int kDefaultWidth = 800, kDefaultHeight = 600;
constexpr int kSmallest = 100;
constexpr const char* kSecure = "安全连接";
constexpr const char* kNotSecure = "不安全";

constexpr const char* kStripStyle =
    "box { background-color: #f2f2f2; border-bottom: 1px solid #c8c8c8; padding: 3px 8px; }";

// Gives a label's whole text one attribute.
void SetAttribute(GtkWidget* label, PangoAttribute* attribute) {
  PangoAttrList* list = pango_attr_list_new();
  pango_attr_list_insert(list, attribute);
  gtk_label_set_attributes(GTK_LABEL(label), list);
  pango_attr_list_unref(list);
}

}  // namespace

PopupWindow::PopupWindow(BrowserShared& shared, WebKitWebView* opener) : shared_(shared) {
  window_ = Own(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  engine_ = std::make_unique<WebKitEngine>(shared, opener, [this] { Close(); });
  // The strip above the page: a padlock, the connection's state and the page's origin.
  strip_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GObjectPtr<GtkCssProvider> style;  // the strip's context keeps its own reference
  SetWidgetCss(strip_, style, kStripStyle);
  padlock_ = gtk_image_new_from_icon_name("channel-insecure-symbolic", GTK_ICON_SIZE_MENU);
  security_ = gtk_label_new(nullptr);
  origin_ = gtk_label_new(nullptr);
  // A long host keeps both its ends in sight; the whole origin is its tooltip.
  gtk_label_set_ellipsize(GTK_LABEL(origin_), PANGO_ELLIPSIZE_MIDDLE);
  SetAttribute(origin_, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  gtk_label_set_xalign(GTK_LABEL(origin_), 0);
  gtk_box_pack_start(GTK_BOX(strip_), padlock_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(strip_), security_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(strip_), origin_, TRUE, TRUE, 0);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column), strip_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), engine_->Widget(), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_.get()), column);
  gtk_widget_show_all(column);
  ShowWhose();
  g_signal_connect(engine_->View(), "ready-to-show", G_CALLBACK(OnReadyToShow), this);
  g_signal_connect(engine_->View(), "notify::title", G_CALLBACK(OnTitle), this);
  g_signal_connect(engine_->View(), "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(window_.get(), "delete-event", G_CALLBACK(OnDelete), this);
  if (GtkWindow* main = shared_.main ? WindowOf(shared_.main->Widget()) : nullptr) {
    gtk_window_set_transient_for(Window(), main);
    gtk_window_set_icon(Window(), gtk_window_get_icon(main));
    gtk_window_set_title(Window(), gtk_window_get_title(main));
  }
}

PopupWindow::~PopupWindow() {
  if (idle_) g_source_remove(idle_);
  g_signal_handlers_disconnect_by_data(engine_->View(), this);
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  engine_->Disconnect();
  gtk_widget_destroy(window_.get());
  engine_.reset();
}

// Whose page shows, as of its commit (the address before it is only asked for, and a page
// changing its address without loading stays on its origin).
void PopupWindow::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) static_cast<PopupWindow*>(self)->ShowWhose();
}

void PopupWindow::ShowWhose() {
  const std::string uri = engine_->Uri();
  const std::string origin = ReadableOrigin(uri);
  const std::string shown = origin.empty() ? (uri.empty() ? "about:blank" : uri) : origin;
  GTlsCertificateFlags errors = GTlsCertificateFlags(0);
  const bool secure = !origin.empty() && webkit_web_view_get_tls_info(engine_->View(), nullptr, &errors) && errors == 0;
  gtk_label_set_text(GTK_LABEL(origin_), shown.c_str());
  gtk_widget_set_tooltip_text(origin_, shown.c_str());
  gtk_label_set_text(GTK_LABEL(security_), secure ? kSecure : kNotSecure);
  // Not secure in red, secure in green.
  SetAttribute(security_, secure ? pango_attr_foreground_new(0x1a00, 0x7000, 0x1a00)
                                 : pango_attr_foreground_new(0xb000, 0, 0));
  gtk_image_set_from_icon_name(GTK_IMAGE(padlock_), secure ? "channel-secure-symbolic" : "channel-insecure-symbolic",
                               GTK_ICON_SIZE_MENU);
}

std::string PopupWindow::ShownOrigin() const { return gtk_label_get_text(GTK_LABEL(origin_)); }
std::string PopupWindow::ShownSecurity() const { return gtk_label_get_text(GTK_LABEL(security_)); }

GtkAllocation PopupWindow::StripBounds() const {
  GtkAllocation a{0, 0, 0, 0};
  if (gtk_widget_get_mapped(strip_)) gtk_widget_get_allocation(strip_, &a);
  return a;
}

// The page's features are known now: the size it asked for (the page's own, the strip comes on
// top), centred over the main window or a step from the last pop-up, kept on the screen.
void PopupWindow::OnReadyToShow(WebKitWebView* view, gpointer self) {
  auto* popup = static_cast<PopupWindow*>(self);
  if (popup->closing_ || popup->shown_) return;
  GdkRectangle asked{0, 0, 0, 0};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &asked);
  int strip = 0;
  gtk_widget_get_preferred_height(popup->strip_, nullptr, &strip);
  int width = asked.width > 0 ? asked.width : kDefaultWidth;
  int height = (asked.height > 0 ? asked.height : kDefaultHeight) + strip;
  GtkWindow* main = gtk_window_get_transient_for(popup->Window());
  PixelRect over;
  if (main && gtk_widget_get_window(GTK_WIDGET(main))) {
    gtk_window_get_position(main, &over.left, &over.top);
    gtk_window_get_size(main, &over.width, &over.height);
  }
  const GdkRectangle work = WorkAreaOf(main ? GTK_WIDGET(main) : nullptr);
  const PixelRect area{work.x, work.y, work.width, work.height};
  if (area.width > 0 && area.height > 0) {
    width = std::min(width, area.width);
    height = std::min(height, area.height);
  }
  width = std::max(width, kSmallest);
  height = std::max(height, kSmallest);
  // The latest pop-up still open before this one, where its frame stands now, and what the
  // window manager's frame adds to a pop-up (this one gets the same).
  std::optional<PixelPoint> last;
  PixelSize frame;
  for (auto it = popup->shared_.popups.rbegin(); it != popup->shared_.popups.rend() && !last; ++it) {
    const PopupWindow& other = **it;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(other.Window()));
    if (&other == popup || !other.shown_ || other.closing_ || !window) continue;
    PixelPoint at;
    gtk_window_get_position(other.Window(), &at.x, &at.y);
    last = at;
    GdkRectangle outer;
    gdk_window_get_frame_extents(window, &outer);
    frame = {std::max(0, outer.width - gdk_window_get_width(window)),
             std::max(0, outer.height - gdk_window_get_height(window))};
  }
  const PixelPoint place = PopupPlace(over, last, {width + frame.width, height + frame.height}, area);
  gtk_window_set_default_size(popup->Window(), width, height);
  gtk_window_move(popup->Window(), place.x, place.y);
  popup->shown_ = true;
  gtk_widget_show(GTK_WIDGET(popup->Window()));
  gtk_window_present(popup->Window());
}

void PopupWindow::OnTitle(WebKitWebView* view, GParamSpec*, gpointer self) {
  const gchar* title = webkit_web_view_get_title(view);
  if (title && *title) gtk_window_set_title(static_cast<PopupWindow*>(self)->Window(), title);
}

// The window's close button does what Ctrl+W does.
gboolean PopupWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<PopupWindow*>(self)->engine_->Run(Shortcut::CloseWindow);
  return TRUE;
}

void PopupWindow::Close() {
  if (closing_) return;
  closing_ = true;
  gtk_widget_hide(GTK_WIDGET(Window()));
  engine_->Disconnect();
  idle_ = g_idle_add(OnIdleClose, this);
}

gboolean PopupWindow::OnIdleClose(gpointer self) {
  auto* popup = static_cast<PopupWindow*>(self);
  popup->idle_ = 0;
  auto& popups = popup->shared_.popups;
  const auto it = std::find_if(popups.begin(), popups.end(), [&](const auto& p) { return p.get() == popup; });
  if (it == popups.end()) return G_SOURCE_REMOVE;
  // Out of the list first, then gone: its going may not touch the list being changed.
  std::unique_ptr<PopupWindow> gone = std::move(*it);
  popups.erase(it);
  return G_SOURCE_REMOVE;
}

}  // namespace tmall::toolkit::gtk
