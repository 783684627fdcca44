/*
 * Starts GTK once per process, turns forms into GTK windows and runs the event loop. Create sets
 * up the display, the style and, given an application id, the Application and the end signals.
 * Show gives a form its peer, through which later requests reach the window; drags and window
 * menus asked for before that are dropped, while first-paint callbacks and the startup id wait in
 * the context. The browsers share one web context, made on first need. Quit closes the forms and
 * ends whichever loop Run started.
 */
#include "platform/toolkit/gtk/gtk_backend.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <utility>
#include <vector>

#include "platform/toolkit/browser.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/gtk_application.h"
#include "platform/toolkit/gtk/gtk_form_peer.h"
#include "platform/toolkit/gtk/gtk_peers.h"
#include "platform/toolkit/gtk/gtk_style.h"
#include "platform/toolkit/gtk/webkit_engine.h"

namespace tmall::toolkit {

using gtk::FormPeer;
using gtk::WidgetPeer;

struct GtkBackend::Context {
  gtk::GObjectPtr<WebKitWebContext> web;  // made with the first browser
  std::unique_ptr<gtk::Application> application;  // with an application id
  // OnFirstPaint adds an entry when the form has no peer; Show takes the form's entries out again
  // and connects them.
  std::vector<std::pair<const Form*, std::function<void()>>> firstPaints;  // for forms not shown yet
  // Emptied by Show once a window carries it, so later windows are not tied to the same launch.
  std::string startupId;  // for the first form shown
  std::vector<guint> signalSources;  // the program's: SIGTERM, SIGINT, SIGHUP
};

namespace {

// A logout, a shutdown or Ctrl+C ends the program as its close button does (downloads
// cancelled and their files removed, the web session written out), without asking the pages:
// nobody is there to answer.
gboolean OnEndSignal(gpointer backend) {
  // Comes before Close, so that it is already in force when the closing starts.
  gtk::CloseWithoutAskingPages();
  bool closed = false;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next)
    if (FormPeer* peer = FormPeer::Of(GTK_WINDOW(l->data))) {
      peer->GetForm().Close();
      closed = true;
      break;  // the program's one form; its closing ends the rest
    }
  // Frees the list only; the windows in it belong to GTK.
  g_list_free(toplevels);
  if (!closed) static_cast<GtkBackend*>(backend)->Quit();  // before the window
  // The source stays installed, so a repeated signal lands here again and the destructor still has
  // a valid source id to remove.
  return G_SOURCE_CONTINUE;
}

}  // namespace

std::unique_ptr<GtkBackend> GtkBackend::Create(std::string* whyNot, const std::string& applicationId) {
  // Once per process (a second backend, in tests, finds GTK started): the locale is the process's,
  // set before any thread started (text/process_locale.h), and the program places and sizes its
  // own window, which only X11 (or XWayland) allows.
  static bool gtkStarted = false;
  // Both settings count only when made before GTK opens its display, hence ahead of
  // gtk_init_check. The flag is set even if that check then fails, so a second Create retries the
  // display but not the settings.
  if (!std::exchange(gtkStarted, true)) {
    gtk_disable_setlocale();
    gdk_set_allowed_backends("x11");
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    if (whyNot) {
      const char* display = g_getenv("DISPLAY");
      *whyNot = (display && *display ? std::string("无法打开 X11 显示 ") + display : std::string("未设置 X11 显示（DISPLAY）")) +
                "：本程序需要 X11，在 Wayland 桌面上需要 Xwayland";
    }
    return nullptr;
  }
  gtk::InstallApplicationStyle();
  std::unique_ptr<GtkBackend> backend(new GtkBackend());
  // Without an id there is no Application: the hand-over calls return false, Run falls back to
  // gtk_main, and the end signals keep their default effect.
  if (!applicationId.empty()) {
    gtk::SetWindowClass(applicationId);
    backend->context_->application = std::make_unique<gtk::Application>(applicationId);
    // GLib delivers these from the main loop, not from inside the signal handler, so OnEndSignal
    // may call GTK. Each source holds the bare backend pointer, which is why the destructor
    // removes them.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
      backend->context_->signalSources.push_back(g_unix_signal_add(signal, OnEndSignal, backend.get()));
  }
  return backend;
}

bool GtkBackend::HandOverToRunningCopy() {
  if (!context_->application || !context_->application->HandOverToRunningCopy()) return false;
  // The running copy shows its window: this start's launch is over.
  if (!context_->startupId.empty()) gdk_notify_startup_complete_with_id(context_->startupId.c_str());
  return true;
}

bool GtkBackend::HandOverOnceRunning() {
  // The first copy takes the id right after its display opens; this is ample for a loaded machine.
  constexpr unsigned kFirstCopyRegistersWithinMs = 30000;
  // Blocks the caller until the other copy appears or the 30 seconds are over, without running
  // GTK's own events meanwhile.
  if (!context_->application || !context_->application->HandOverOnceRunning(kFirstCopyRegistersWithinMs)) return false;
  if (!context_->startupId.empty()) gdk_notify_startup_complete_with_id(context_->startupId.c_str());
  return true;
}

std::string GtkBackend::PrepareWebSession() {
  std::string problem;
  // Once a context exists, a further call makes nothing and returns an empty string.
  // CreateBrowserEngine uses the context made here.
  if (!context_->web) context_->web = gtk::CreateWebContext(&problem);
  return problem;
}

void GtkBackend::SetStartupId(std::string id) { context_->startupId = std::move(id); }

GtkBackend::GtkBackend() : context_(std::make_unique<Context>()) {
  const double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
  // A twip is 1/1440 inch, so 96 dpi gives 15 twips per pixel and 120 dpi gives 12. GDK reports −1
  // when no resolution is set; the member's initial value then stays.
  if (dpi > 0) twipsPerPixel_ = static_cast<float>(1440.0 / dpi);
}

GtkBackend::~GtkBackend() {
  // A signal arriving after this point must not reach OnEndSignal with a destroyed backend.
  for (guint source : context_->signalSources) g_source_remove(source);
}

PixelRect GtkBackend::ScreenBounds() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkRectangle all{0, 0, 0, 0};
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle r;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
    // The first monitor replaces the empty start value instead of being joined with it; otherwise
    // the point 0,0 would be drawn into the result. Two 1920x1080 monitors side by side give 0, 0,
    // 3840, 1080.
    if (i == 0)
      all = r;
    else
      gdk_rectangle_union(&all, &r, &all);
  }
  return {all.x, all.y, all.width, all.height};
}

// X11 scales every window alike (GDK_SCALE or the desktop's setting), so the first monitor tells.
int GtkBackend::PixelDensity() const {
  GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
  // Only a factor of exactly 2 yields 2; any other factor, or having no monitor, yields 1.
  return monitor && gdk_monitor_get_scale_factor(monitor) == 2 ? 2 : 1;
}

PixelSize GtkBackend::LargestMonitor() const {
  GdkDisplay* display = gdk_display_get_default();
  PixelSize most{0, 0};
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle r;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
    // Width and height are maximised separately, so the result may match no real monitor:
    // 1920x1080 beside 1080x1920 gives 1920x1920.
    most.width = std::max(most.width, r.width);
    most.height = std::max(most.height, r.height);
  }
  return most;
}

void GtkBackend::FlushRequests() const { gdk_display_flush(gdk_display_get_default()); }

bool GtkBackend::WindowManagerMaximizes(const Form&) const { return gtk::WindowManagerMaximizes(); }

// A mapped window is asked for by its own monitor, since the user may have moved it; before that
// the form's planned position decides. An empty result means no monitor or no usable area was
// reported.
std::optional<PixelRect> GtkBackend::WorkArea(const Form& form) const {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  if (auto* peer = dyn_cast<FormPeer>(form.GetPeer()))
    if (gtk_widget_get_mapped(GTK_WIDGET(peer->Window())))
      monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(peer->Window())));
  if (!monitor) {
    // Not on the screen yet: the monitor where the form is to appear (or the nearest one).
    const PixelRect r = gtk::ToPixels(form, gtk::Scale{twipsPerPixel_, twipsPerPixel_});
    // The centre decides, so a form straddling two monitors goes by its middle: left 100 and width
    // 800 look up x = 500.
    monitor = gdk_display_get_monitor_at_point(display, r.left + r.width / 2, r.top + r.height / 2);
  }
  if (!monitor) return std::nullopt;
  GdkRectangle r;
  gdk_monitor_get_workarea(monitor, &r);
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  return PixelRect{r.x, r.y, r.width, r.height};
}

std::unique_ptr<BrowserEngine> GtkBackend::CreateBrowserEngine(BrowserHost& host) {
  // Made here only if PrepareWebSession has not done so; in that case a problem is not reported to
  // the caller.
  if (!context_->web) context_->web = gtk::CreateWebContext();
  return std::make_unique<gtk::WebKitEngine>(host, context_->web.get());
}

void GtkBackend::MessageBox(const std::string& text, const std::string& title) {
  // Over the program's window when one is up.
  GtkWindow* parent = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    // The first visible ordinary window becomes the parent, and an active one found later replaces
    // it. Popups and dialogs are passed over.
    if (gtk_widget_get_visible(GTK_WIDGET(w)) && gtk_window_get_window_type(w) == GTK_WINDOW_TOPLEVEL &&
        !GTK_IS_DIALOG(w) && (!parent || gtk_window_is_active(w)))
      parent = w;
  }
  g_list_free(toplevels);
  // The text goes in as an argument to "%s", so a percent sign in it is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                             text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // Runs a nested event loop until the dialog is answered: timers and other events are still
  // handled before this call returns.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

void GtkBackend::Show(Form& form) {
  // A form that already has a peer is left as it is, so a second Show does not raise its window.
  if (form.GetPeer()) return;
  auto peer = std::make_unique<FormPeer>(form, gtk::Scale{twipsPerPixel_, twipsPerPixel_});
  FormPeer& ref = *peer;
  // The peer must be attached before the waiting callbacks are passed on. OnFirstPaint looks it up
  // on the form, and without it would append to `firstPaints` again while the loop below walks
  // that vector.
  form.AttachPeer(std::move(peer));
  if (context_->application) context_->application->AddWindow(ref.Window());
  auto& waiting = context_->firstPaints;
  for (auto it = waiting.begin(); it != waiting.end();) {
    if (it->first != &form) {
      ++it;
      continue;
    }
    OnFirstPaint(form, std::move(it->second));
    it = waiting.erase(it);
  }
  // Set before the window is realised, it marks the window as the launch's (_NET_STARTUP_ID), and
  // the window's mapping ends the desktop's launch feedback.
  if (!context_->startupId.empty()) {
    gtk_window_set_startup_id(ref.Window(), context_->startupId.c_str());
    context_->startupId.clear();
  }
  // Comes last, so the draw handlers and the startup id are in place before the window appears.
  ref.Present();
}

void GtkBackend::BeginMoveDrag(Form& form) {
  if (auto* peer = dyn_cast<FormPeer>(form.GetPeer())) peer->BeginMoveDrag();
}

void GtkBackend::BeginResizeDrag(Form& form, ResizeEdge edge) {
  if (auto* peer = dyn_cast<FormPeer>(form.GetPeer())) peer->BeginResizeDrag(edge);
}

void GtkBackend::BeginKeyboardLoop(Form& form, KeyboardLoop loop) {
  if (auto* peer = dyn_cast<FormPeer>(form.GetPeer())) peer->BeginKeyboardLoop(loop);
}

WindowManagerAbilities GtkBackend::WindowManager(const Form& form) const {
  if (auto* peer = dyn_cast<FormPeer>(form.GetPeer())) return peer->Abilities();
  return {};  // no window yet: nothing to ask for
}

void GtkBackend::ShowWindowMenu(Form& form, std::vector<MenuItem> items, PixelPoint anchor) {
  if (auto* peer = dyn_cast<FormPeer>(form.GetPeer())) peer->ShowWindowMenu(std::move(items), anchor);
}

bool GtkBackend::OwnWindowMenuShown(const Form& form) const {
  auto* peer = dyn_cast<FormPeer>(form.GetPeer());
  GtkWidget* menu = peer ? peer->OwnWindowMenu() : nullptr;
  return menu && gtk_widget_get_mapped(menu);
}

void GtkBackend::OnFirstPaint(const Form& form, std::function<void()> callback) {
  auto* peer = dyn_cast<FormPeer>(form.GetPeer());
  if (!peer) {
    context_->firstPaints.emplace_back(&form, std::move(callback));
    return;
  }
  // The handler id is stored beside the callback because the handler needs it to disconnect
  // itself.
  struct Once {
    std::function<void()> callback;
    gulong handler = 0;
  };
  // Owned by the signal connection from here on; its destroy notify frees it.
  Once* once = std::make_unique<Once>(Once{std::move(callback)}).release();
  // Connected to run after the window's default draw handler, so the callback comes once that
  // drawing is done.
  once->handler = g_signal_connect_data(
      peer->Window(), "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t*, gpointer data) -> gboolean {
        auto* o = static_cast<Once*>(data);
        // Moved to a local first: disconnecting frees `o`, and the callback has to outlive it to
        // be called.
        auto callback = std::move(o->callback);
        g_signal_handler_disconnect(widget, o->handler);  // frees `o`
        if (callback) callback();
        return FALSE;
      }),
      once, +[](gpointer data, GClosure*) { std::unique_ptr<Once>(static_cast<Once*>(data)); }, G_CONNECT_AFTER);
}

void GtkBackend::Run() {
  // A Quit that came before the loop started would otherwise be lost, and the loop would run with
  // nothing left to end it.
  if (quitRequested_) return;
  if (context_->application)
    context_->application->Run();
  else
    gtk_main();
}

void GtkBackend::Quit() {
  // Set before the windows close, so that a Run called from now on returns at once.
  quitRequested_ = true;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next)
    if (FormPeer* peer = FormPeer::Of(GTK_WINDOW(l->data))) peer->Close();
  g_list_free(toplevels);
  if (context_->application) context_->application->Quit();
  // gtk_main_quit needs a running gtk_main; under an Application, or before Run, there may be
  // none.
  if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkBackend::RunPending() {
  // Bounded, so a source that is always ready (an animation) cannot hold the caller here.
  for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

// The origin depends on the control: a form's bounds are in screen coordinates, another control's
// are relative to its toplevel. Both are empty until the widget is mapped.
std::optional<PixelRect> GtkBackend::NativeBounds(const Control& control) const {
  if (auto* form = dyn_cast<FormPeer>(control.GetPeer())) {
    GtkWidget* widget = GTK_WIDGET(form->Window());
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !gtk_widget_get_mapped(widget)) return std::nullopt;
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    return PixelRect{x, y, gdk_window_get_width(window), gdk_window_get_height(window)};
  }
  auto* peer = dyn_cast<WidgetPeer>(control.GetPeer());
  if (!peer || !gtk_widget_get_mapped(peer->Widget())) return std::nullopt;
  GtkWidget* toplevel = gtk_widget_get_toplevel(peer->Widget());
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(peer->Widget(), toplevel, 0, 0, &x, &y)) return std::nullopt;
  GtkAllocation a;
  gtk_widget_get_allocation(peer->Widget(), &a);
  return PixelRect{x, y, a.width, a.height};
}

// `x` and `y` count from the window's own corner, while ScreenPixel takes them from the root
// window's.
std::optional<Color> GtkBackend::WindowPixel(const Form& form, int x, int y) const {
  auto* peer = dyn_cast<FormPeer>(form.GetPeer());
  GdkWindow* window = peer ? gtk_widget_get_window(GTK_WIDGET(peer->Window())) : nullptr;
  if (!window || !gdk_window_is_viewable(window)) return std::nullopt;
  gtk::GObjectPtr<GdkPixbuf> pixel(gdk_pixbuf_get_from_window(window, x, y, 1, 1));
  if (!pixel) return std::nullopt;
  // Pixbuf data starts with the first pixel's red, green and blue bytes, so no row stride or alpha
  // matters here.
  const guchar* p = gdk_pixbuf_get_pixels(pixel.get());
  return Rgb(p[0], p[1], p[2]);
}

std::optional<Color> GtkBackend::ScreenPixel(int x, int y) const {
  gtk::GObjectPtr<GdkPixbuf> pixel(gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1));
  if (!pixel) return std::nullopt;
  const guchar* p = gdk_pixbuf_get_pixels(pixel.get());
  return Rgb(p[0], p[1], p[2]);
}

// The handler gets 1 for a press, 2 for a double click and 0 for a release, whichever button it
// is. GDK sends a double click's second press as a plain press as well, so the whole sequence is
// 1, 0, 1, 2, 0. Returns false when the control has no widget to listen on.
bool GtkBackend::OnMouseButton(const Control& control, std::function<void(int clicks)> handler) {
  auto* peer = dyn_cast<WidgetPeer>(control.GetPeer());
  if (!peer) return false;
  GtkWidget* widget = peer->Widget();
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON_MOTION_MASK);
  using Handler = std::function<void(int)>;
  // Each connection owns its own heap copy of the handler and frees it when the connection goes;
  // sharing one would free it twice. State captured by value is therefore separate for presses and
  // releases.
  auto destroy = +[](gpointer data, GClosure*) { std::unique_ptr<Handler>(static_cast<Handler*>(data)); };
  g_signal_connect_data(widget, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer data) -> gboolean {
                          if (e->type == GDK_BUTTON_PRESS || e->type == GDK_2BUTTON_PRESS)
                            (*static_cast<Handler*>(data))(e->type == GDK_2BUTTON_PRESS ? 2 : 1);
                          // FALSE lets the widget go on to handle the click itself.
                          return FALSE;
                        }),
                        std::make_unique<Handler>(handler).release(), destroy, GConnectFlags{});
  g_signal_connect_data(widget, "button-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer data) -> gboolean {
                          (*static_cast<Handler*>(data))(0);
                          return FALSE;
                        }),
                        std::make_unique<Handler>(std::move(handler)).release(), destroy, GConnectFlags{});
  return true;
}

unsigned long GtkBackend::NativeWindowId(const Form& form) const {
  auto* peer = dyn_cast<FormPeer>(form.GetPeer());
  GdkWindow* window = peer ? gtk_widget_get_window(GTK_WIDGET(peer->Window())) : nullptr;
  // The cast to an X window holds because Create allows only the x11 backend; 0 means the window
  // is not realized yet.
  return window ? gdk_x11_window_get_xid(window) : 0;
}

std::string GtkBackend::BrowserUri(const BrowserHost& host) const {
  auto* engine = dyn_cast<gtk::WebKitEngine>(host.Engine());
  return engine ? engine->Uri() : "";
}

std::string GtkBackend::BrowserTitle(const BrowserHost& host) const {
  auto* engine = dyn_cast<gtk::WebKitEngine>(host.Engine());
  return engine ? engine->Title() : "";
}

}  // namespace tmall::toolkit
