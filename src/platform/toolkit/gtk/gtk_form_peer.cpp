#include "platform/toolkit/gtk/gtk_form_peer.h"

#include "platform/toolkit/gtk/gtk_drawn_parts.h"

#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi/polygon_spans.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/browser.h"
#include "platform/toolkit/gtk/gtk_image.h"
#include "platform/toolkit/gtk/gtk_shortcuts.h"
#include "platform/toolkit/gtk/gtk_style.h"
#include "platform/toolkit/gtk/gtk_user_control_peer.h"
#include "platform/toolkit/gtk/webkit_engine.h"

namespace tmall::toolkit::gtk {

namespace {

constexpr const char* kPeerKey = "tmall-form-peer";

using EventPtr = UniquePtr<GdkEvent, gdk_event_free>;

// Whether a window manager runs that lists the hint `name` among those it supports.
bool WindowManagerSupports(GtkWidget* widget, const char* name) {
  GdkScreen* screen = gtk_widget_get_screen(widget);
  return GDK_IS_X11_SCREEN(screen) && gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern(name, FALSE));
}

// The state bit a motion event carries while `button` is held.
guint HeldMask(guint button) { return button >= 1 && button <= 5 ? GDK_BUTTON1_MASK << (button - 1) : 0; }

GdkWindowEdge ToGdkEdge(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::Left:
      return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::Right:
      return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::Bottom:
      return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::BottomLeft:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    case ResizeEdge::BottomRight:
      return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// The pointer a sizing loop shows, as the border strips show it.
const char* CursorName(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::Left:
    case ResizeEdge::Right:
      return "ew-resize";
    case ResizeEdge::Bottom:
      return "ns-resize";
    case ResizeEdge::BottomLeft:
      return "nesw-resize";
    case ResizeEdge::BottomRight:
      return "nwse-resize";
  }
  return "default";
}

// The window's place and size after the pointer moved (dx, dy) from the press, sizing from
// `edge`: the opposite edges stay where they are, and the size stays at least `least`.
PixelRect SizedFrom(const PixelRect& start, ResizeEdge edge, int dx, int dy, PixelSize least) {
  const bool left = edge == ResizeEdge::Left || edge == ResizeEdge::BottomLeft;
  const bool right = edge == ResizeEdge::Right || edge == ResizeEdge::BottomRight;
  const bool bottom = edge != ResizeEdge::Left && edge != ResizeEdge::Right;
  PixelRect r = start;
  if (left) r.width = start.width - dx;
  if (right) r.width = start.width + dx;
  if (bottom) r.height = start.height + dy;
  r.width = std::max({r.width, least.width, 1});
  r.height = std::max({r.height, least.height, 1});
  if (left) r.left = start.left + start.width - r.width;
  return r;
}

}  // namespace

bool WindowManagerMaximizes() {
  GdkScreen* screen = gdk_screen_get_default();
  return screen && GDK_IS_X11_SCREEN(screen) &&
         gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT")) &&
         gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

FormPeer::FormPeer(Form& form, Scale scale) : Peer(Kind::Window), form_(form), scale_(scale) {
  window_ = Own(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  root_ = Own(NewDrawnLayout());
  gtk_container_add(GTK_CONTAINER(window_.get()), root_.get());
  gtk_style_context_add_class(gtk_widget_get_style_context(window_.get()), kFormStyleClass);
  gtk_window_set_decorated(Window(), form.Decorated());
  gtk_window_set_resizable(Window(), TRUE);
  g_signal_connect(window_.get(), "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(window_.get(), "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(window_.get(), "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_.get(), "key-press-event", G_CALLBACK(OnKeyPress), this);
  // Children let motion and release go on up to the window, where an armed move loop sees them.
  gtk_widget_add_events(window_.get(), GDK_BUTTON_MOTION_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(window_.get(), "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(window_.get(), "button-release-event", G_CALLBACK(OnRelease), this);
  g_signal_connect(window_.get(), "grab-broken-event", G_CALLBACK(OnGrabBroken), this);
  // A window manager can place the window after the configure events it sent while taking the
  // window over, and tell nothing more: the place is looked at again once the window shows.
  g_signal_connect(window_.get(), "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<FormPeer*>(self)->placeUnsure_ = true;
                     return FALSE;
                   }),
                   this);
  g_signal_connect_after(window_.get(), "draw", G_CALLBACK(OnDrawn), this);
  g_signal_connect_after(window_.get(), "realize", G_CALLBACK(OnRealize), this);
  g_object_set_data(G_OBJECT(window_.get()), kPeerKey, this);
  g_signal_connect(root_.get(), "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cr, gpointer self) -> gboolean {
                     cairo_save(cr);
                     ClipToWidget(cr, widget);
                     PaintColor(cr, static_cast<FormPeer*>(self)->form_.BackColor());
                     cairo_restore(cr);
                     return FALSE;
                   }),
                   this);
}

FormPeer::~FormPeer() {
  // Nothing may reach the model while the widgets go away.
  DisconnectAll();
  g_object_set_data(G_OBJECT(window_.get()), kPeerKey, nullptr);
  gtk_widget_destroy(window_.get());
}

FormPeer* FormPeer::Of(GtkWindow* window) {
  return static_cast<FormPeer*>(g_object_get_data(G_OBJECT(window), kPeerKey));
}

void FormPeer::DisconnectAll() {
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_signal_handlers_disconnect_by_data(root_.get(), this);
  DisconnectTree(form_);
  for (guint* source : {&stayedNormal_, &placeCheck_}) {
    if (*source) g_source_remove(*source);
    *source = 0;
  }
  armed_.reset();
  EndSizing();
}

void FormPeer::Close() {
  if (closed_) return;
  closed_ = true;
  DisconnectAll();
  gtk_widget_hide(window_.get());
}

void FormPeer::DisconnectTree(Control& control) {
  for (const auto& child : control.Children()) {
    if (auto* peer = dyn_cast<WidgetPeer>(child->GetPeer())) peer->Disconnect();
    if (auto* browser = dyn_cast<BrowserHost>(child.get()))
      if (auto* engine = dyn_cast<WebKitEngine>(browser->Engine())) engine->Disconnect();
    DisconnectTree(*child);
  }
}

void FormPeer::Present() {
  BuildChildren(form_, GTK_LAYOUT(root_.get()), scale_);
  Update(Aspect::Caption);
  Update(Aspect::Picture);
  // The normal-state geometry first; a maximised or minimised form then changes state from it.
  const auto restore = form_.RestoreBounds();
  if (form_.GetWindowState() != kNormal && restore && WindowManagerMaximizes())
    MoveResize(ToPixels(restore->left, restore->top, restore->width, restore->height, scale_));
  else
    MoveResize(ToPixels(form_, scale_));
  if (form_.GetWindowState() != kNormal) ApplyState();
  Update(Aspect::KeepAbove);
  Update(Aspect::MinimumSize);
  // The shape goes on once the window is realized.
  gtk_widget_show(root_.get());
  gtk_widget_set_visible(window_.get(), form_.Visible());
}

void FormPeer::Update(Aspect aspect) {
  if (closed_) return;
  switch (aspect) {
    case Aspect::Geometry:
      ApplyGeometry();
      break;
    case Aspect::WindowState:
      ApplyState();
      break;
    case Aspect::Caption:
      gtk_window_set_title(Window(), form_.Caption().c_str());
      break;
    case Aspect::Picture:
      gtk_window_set_icon(Window(), ToPixbuf(form_.Icon()).get());
      break;
    case Aspect::Colors:
      gtk_widget_queue_draw(root_.get());
      break;
    case Aspect::Visible:
      gtk_widget_set_visible(window_.get(), form_.Visible());
      break;
    case Aspect::KeepAbove:
      gtk_window_set_keep_above(Window(), form_.KeepAbove());
      break;
    case Aspect::Region:
      ApplyRegion();
      break;
    case Aspect::MinimumSize:
      ApplyMinimumSize();
      break;
    // What a form does not show; named, so a new aspect makes the compiler ask about it here.
    case Aspect::Text:
    case Aspect::Role:
    case Aspect::Items:
    case Aspect::Selection:
    case Aspect::Surface:
    case Aspect::Cursor:
    case Aspect::Accessible:
    case Aspect::Focus:
    case Aspect::Font:
      break;
  }
}

void FormPeer::MoveResize(const PixelRect& r) {
  const PixelSize least = form_.MinimumSize();
  const int width = std::max({r.width, least.width, 1}), height = std::max({r.height, least.height, 1});
  // A shown window gets place and size in one request: GTK moves at once and sizes later, and
  // the half-done window in between would come back to the model as the user's change.
  if (gtk_widget_get_mapped(window_.get()))
    gdk_window_move_resize(gtk_widget_get_window(window_.get()), r.left, r.top, width, height);
  gtk_window_move(Window(), r.left, r.top);
  gtk_window_resize(Window(), width, height);
}

void FormPeer::ApplyGeometry() {
  // A maximised window keeps the size the window manager gave it. The model's state decides: a
  // form that leaves maximised and sizes itself in one handler must get that size. So does a
  // full-screen one.
  if (WindowManagerMaximizes() && form_.GetWindowState() == kMaximized) return;
  if (fullScreen_ && WindowManagerSupports(window_.get(), "_NET_WM_STATE_FULLSCREEN")) return;
  MoveResize(ToPixels(form_, scale_));
}

// Full screen is the window manager's; with none, the window covers its monitor itself, and the
// model gives the bounds back when it ends.
void FormPeer::ApplyFullScreen() {
  fullScreen_ = form_.FullScreen();
  if (WindowManagerSupports(window_.get(), "_NET_WM_STATE_FULLSCREEN")) {
    if (fullScreen_)
      gtk_window_fullscreen(Window());
    else
      gtk_window_unfullscreen(Window());
    return;
  }
  GdkWindow* window = gtk_widget_get_window(window_.get());
  if (!fullScreen_ || !window) return;
  GdkRectangle r;
  gdk_monitor_get_geometry(gdk_display_get_monitor_at_window(gdk_window_get_display(window), window), &r);
  MoveResize({r.x, r.y, r.width, r.height});
}

void FormPeer::ApplyState() {
  if (form_.FullScreen() != fullScreen_) {
    ApplyFullScreen();
    return;
  }
  const int state = form_.GetWindowState();
  if (state == kMinimized) {
    gtk_window_iconify(Window());
    // With no window manager to carry it out the window stays as it is, and says so: the model
    // goes back to normal once this change is over.
    if (!stayedNormal_ && !WindowManagerSupports(window_.get(), "_NET_WM_STATE_HIDDEN"))
      stayedNormal_ = g_idle_add(
          +[](gpointer self) -> gboolean {
            auto* peer = static_cast<FormPeer*>(self);
            peer->stayedNormal_ = 0;
            if (peer->iconified_ || peer->form_.GetWindowState() != kMinimized) return G_SOURCE_REMOVE;
            peer->form_.NativeStateChanged(kNormal);
            peer->ApplyGeometry();  // the normal bounds the model went back to
            return G_SOURCE_REMOVE;
          },
          this);
    return;
  }
  if (iconified_) gtk_window_deiconify(Window());
  if (WindowManagerMaximizes()) {
    if (state == kMaximized)
      gtk_window_maximize(Window());
    else
      gtk_window_unmaximize(Window());
    return;
  }
  // No window manager maximises: the window takes the work area itself, and gives it back.
  if (state == kMaximized) {
    const PixelRect area = form_.GetBackend().WorkArea(form_).value_or(form_.GetBackend().ScreenBounds());
    MoveResize(area);
  } else if (const auto restore = form_.RestoreBounds()) {
    MoveResize(ToPixels(restore->left, restore->top, restore->width, restore->height, scale_));
  }
}

void FormPeer::ApplyRegion() {
  GdkWindow* window = gtk_widget_get_window(window_.get());
  if (!window || !GDK_IS_X11_WINDOW(window)) return;  // OnRealize applies it
  Display* display = GDK_WINDOW_XDISPLAY(window);
  const auto& polygon = form_.Region();
  if (!polygon) {
    XShapeCombineMask(display, GDK_WINDOW_XID(window), ShapeBounding, 0, 0, None, ShapeSet);
    return;
  }
  // The X server gets the shape at once (GDK would hand it over only with its next frame, after
  // the chrome of the new size is on the screen). Where the polygon reaches its right or bottom
  // edge the shape goes on far past it: the server cuts it to the window, so while a drag makes
  // the window larger the new edges show before the new shape arrives. GDK is not told, or its
  // copy would take that margin away again.
  constexpr short kFar = 0x3fff;
  const std::vector<gdi::RowSpan> spans = gdi::PolygonRowSpans(*polygon);
  int right = 0, bottom = 0;
  for (const gdi::RowSpan& s : spans) {
    right = std::max(right, s.right);
    bottom = std::max(bottom, s.y + 1);
  }
  // The polygon is in the window's pixels, the X server's shape in the screen's.
  const int k = gdk_window_get_scale_factor(window);
  std::vector<XRectangle> rows;
  for (const gdi::RowSpan& s : spans) {
    const int end = s.right == right ? kFar : s.right * k;
    rows.push_back({static_cast<short>(s.left * k), static_cast<short>(s.y * k), static_cast<unsigned short>(end - s.left * k),
                    static_cast<unsigned short>(k)});
    if (s.y + 1 == bottom && s.left == 0 && s.right == right)
      rows.push_back({0, static_cast<short>(bottom * k), static_cast<unsigned short>(kFar), static_cast<unsigned short>(kFar)});
  }
  XShapeCombineRectangles(display, GDK_WINDOW_XID(window), ShapeBounding, 0, 0, rows.data(), static_cast<int>(rows.size()),
                          ShapeSet, Unsorted);
}

void FormPeer::ApplyMinimumSize() {
  const PixelSize size = form_.MinimumSize();
  GdkGeometry geometry{};
  geometry.min_width = size.width;
  geometry.min_height = size.height;
  const bool none = size.width <= 0 && size.height <= 0;
  const GdkWindowHints mask = none ? GdkWindowHints{} : GDK_HINT_MIN_SIZE;
  gtk_window_set_geometry_hints(Window(), nullptr, &geometry, mask);
  // GTK hands the hints on when it next sizes the window; a sizing loop starting before that
  // would go by the old ones.
  if (GdkWindow* window = gtk_widget_get_window(window_.get())) gdk_window_set_geometry_hints(window, &geometry, mask);
}

void FormPeer::OnRealize(GtkWidget*, gpointer self) {
  auto* peer = static_cast<FormPeer*>(self);
  if (peer->form_.Region()) peer->ApplyRegion();
}

std::optional<FormPeer::Press> FormPeer::CurrentPress() {
  EventPtr event(gtk_get_current_event());
  if (!event) return std::nullopt;
  const GdkEventType type = event->type;
  if (type != GDK_BUTTON_PRESS && type != GDK_2BUTTON_PRESS && type != GDK_3BUTTON_PRESS) return std::nullopt;
  Press press;
  if (!gdk_event_get_button(event.get(), &press.button) ||
      !gdk_event_get_root_coords(event.get(), &press.rootX, &press.rootY))
    return std::nullopt;
  press.time = gdk_event_get_time(event.get());
  return press;
}

void FormPeer::BeginMoveDrag() {
  if (closed_) return;
  armed_ = CurrentPress();
}

void FormPeer::BeginResizeDrag(ResizeEdge edge) {
  if (closed_) return;
  armed_.reset();
  const auto press = CurrentPress();
  if (!press) return;
  if (WindowManagerSupports(window_.get(), "_NET_WM_MOVERESIZE")) {
    gtk_window_begin_resize_drag(Window(), ToGdkEdge(edge), static_cast<gint>(press->button),
                                 static_cast<gint>(std::lround(press->rootX)), static_cast<gint>(std::lround(press->rootY)),
                                 press->time);
    return;
  }
  // No window manager: GDK's stand-in loop lets a minimum size push the right edge away when the
  // left edge is dragged, so the window runs its own loop: the pointer is grabbed until the release.
  GdkWindow* window = gtk_widget_get_window(window_.get());
  EventPtr event(gtk_get_current_event());
  if (!window || !event) return;
  GdkDisplay* display = gdk_window_get_display(window);
  GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(display, CursorName(edge)));
  if (gdk_seat_grab(gdk_display_get_default_seat(display), window, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE,
                    cursor.get(), event.get(), nullptr, nullptr) != GDK_GRAB_SUCCESS)
    return;
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  sizing_ = Sizing{edge, *press, {x, y, gdk_window_get_width(window), gdk_window_get_height(window)}};
}

void FormPeer::EndSizing() {
  if (!sizing_) return;
  sizing_.reset();
  if (GdkWindow* window = gtk_widget_get_window(window_.get()))
    gdk_seat_ungrab(gdk_display_get_default_seat(gdk_window_get_display(window)));
}

gboolean FormPeer::OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self) {
  auto* peer = static_cast<FormPeer*>(self);
  if (peer->sizing_) {
    const Sizing sizing = *peer->sizing_;
    if (!(event->state & HeldMask(sizing.press.button))) {
      peer->EndSizing();
      return TRUE;
    }
    const PixelRect r =
        SizedFrom(sizing.start, sizing.edge, static_cast<int>(std::lround(event->x_root - sizing.press.rootX)),
                  static_cast<int>(std::lround(event->y_root - sizing.press.rootY)), peer->form_.MinimumSize());
    // One request for place and size, so the right edge never moves on its own.
    gdk_window_move_resize(gtk_widget_get_window(widget), r.left, r.top, r.width, r.height);
    return TRUE;
  }
  if (!peer->armed_) return FALSE;
  const Press press = *peer->armed_;
  // The release went elsewhere (a grab): this motion belongs to no press.
  if (!(event->state & HeldMask(press.button))) {
    peer->armed_.reset();
    return FALSE;
  }
  gint distance = 5;
  g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-distance", &distance, nullptr);
  if (std::abs(event->x_root - press.rootX) <= distance && std::abs(event->y_root - press.rootY) <= distance)
    return FALSE;
  peer->armed_.reset();
  gtk_window_begin_move_drag(peer->Window(), static_cast<gint>(press.button), static_cast<gint>(std::lround(press.rootX)),
                             static_cast<gint>(std::lround(press.rootY)), press.time);
  return FALSE;
}

gboolean FormPeer::OnRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* peer = static_cast<FormPeer*>(self);
  if (peer->sizing_ && peer->sizing_->press.button == event->button) {
    peer->EndSizing();
    return TRUE;
  }
  if (peer->armed_ && peer->armed_->button == event->button) peer->armed_.reset();
  return FALSE;
}

gboolean FormPeer::OnGrabBroken(GtkWidget*, GdkEventGrabBroken*, gpointer self) {
  auto* peer = static_cast<FormPeer*>(self);
  if (peer->sizing_) peer->sizing_.reset();  // the grab is gone already
  return FALSE;
}

gboolean FormPeer::OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
  auto* peer = static_cast<FormPeer*>(self);
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  if (peer->ReportBounds({x, y, event->width, event->height}))
    ShowChromeNow(peer->form_, widget, peer->scale_);
  return FALSE;
}

bool FormPeer::ReportBounds(const PixelRect& now) {
  if (iconified_) return false;
  // Our own move or resize coming back (or a twips value finer than a pixel) is no change.
  const PixelRect before = ToPixels(form_, scale_);
  if (now == before) return false;
  form_.NativeBoundsChanged(now.left * scale_.x, now.top * scale_.y, now.width * scale_.x, now.height * scale_.y);
  return now.width != before.width || now.height != before.height;
}

gboolean FormPeer::OnDrawn(GtkWidget*, cairo_t*, gpointer self) {
  auto* peer = static_cast<FormPeer*>(self);
  if (!peer->placeUnsure_ || peer->placeCheck_) return FALSE;
  peer->placeUnsure_ = false;
  // Not from inside the drawing: the model may lay its controls out again.
  peer->placeCheck_ = g_idle_add(
      +[](gpointer data) -> gboolean {
        auto* p = static_cast<FormPeer*>(data);
        p->placeCheck_ = 0;
        GdkWindow* window = gtk_widget_get_window(p->window_.get());
        if (!window || !gtk_widget_get_mapped(p->window_.get())) return G_SOURCE_REMOVE;
        int x = 0, y = 0;
        gtk_window_get_position(p->Window(), &x, &y);
        p->ReportBounds({x, y, gdk_window_get_width(window), gdk_window_get_height(window)});
        return G_SOURCE_REMOVE;
      },
      peer);
  return FALSE;
}

gboolean FormPeer::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* peer = static_cast<FormPeer*>(self);
  peer->maximized_ = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  peer->iconified_ = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  const bool full = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
    peer->fullScreen_ = full;
    peer->form_.NativeFullScreenChanged(full);
  } else if (!(event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED))) {
    return FALSE;
  }
  // In full screen the window state stays what it was; after it, the window manager's counts.
  if (full) return FALSE;
  peer->form_.NativeStateChanged(peer->iconified_ ? kMinimized : peer->maximized_ ? kMaximized : kNormal);
  return FALSE;
}

gboolean FormPeer::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<FormPeer*>(self)->form_.Close();
  return TRUE;  // the window goes with the form
}

// Before the focused widget (a page) has the key.
gboolean FormPeer::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* peer = static_cast<FormPeer*>(self);
  const auto key = WindowKeyFor(event->keyval, static_cast<GdkModifierType>(event->state));
  if (!key) return FALSE;
  switch (*key) {
    case WindowKey::Close:
      peer->form_.Close();  // as the window manager's close request
      return TRUE;
    case WindowKey::Menu:
      peer->form_.RequestWindowMenu();
      return TRUE;
    case WindowKey::Entry:
      peer->form_.RequestEntryFocus();
      return TRUE;
  }
  return FALSE;
}

WindowManagerAbilities FormPeer::Abilities() const {
  return {WindowManagerSupports(window_.get(), "_NET_WM_MOVERESIZE"),
          WindowManagerSupports(window_.get(), "_NET_WM_STATE_HIDDEN")};
}

void FormPeer::BeginKeyboardLoop(KeyboardLoop loop) {
  if (closed_ || !WindowManagerSupports(window_.get(), "_NET_WM_MOVERESIZE")) return;
  GdkWindow* window = gtk_widget_get_window(window_.get());
  if (!window) return;
  // Button 0 asks for the keyboard loop; the pointer's place is where it starts.
  int x = 0, y = 0;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  const guint32 time = gtk_get_current_event_time();
  if (loop == KeyboardLoop::Move)
    gtk_window_begin_move_drag(Window(), 0, x, y, time);
  else
    gtk_window_begin_resize_drag(Window(), GDK_WINDOW_EDGE_SOUTH_EAST, 0, x, y, time);
}

void FormPeer::ShowWindowMenu(std::vector<MenuItem> items, PixelPoint anchor) {
  if (closed_) return;
  armed_.reset();  // the press opens the menu and moves nothing
  EventPtr event(gtk_get_current_event());
  const bool rightPress = event && event->type == GDK_BUTTON_PRESS && event->button.button == GDK_BUTTON_SECONDARY;
  GdkWindow* window = gtk_widget_get_window(window_.get());
  // The desktop's own menu (mutter, not openbox) works with the window manager's commands.
  if (rightPress && window && gdk_window_show_window_menu(window, event.get())) return;
  menu_.Popup(Window(), std::move(items), rightPress ? event.get() : nullptr, anchor);
}

}  // namespace tmall::toolkit::gtk
