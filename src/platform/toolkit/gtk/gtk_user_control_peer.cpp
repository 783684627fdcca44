#include "platform/toolkit/gtk/gtk_user_control_peer.h"

#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/toolkit/gtk/gtk_drawn_parts.h"
#include "platform/toolkit/gtk/gtk_mouse.h"

namespace tmall::toolkit::gtk {

namespace {

struct PointerCursor {
  int pointer;
  const char* name;
};
constexpr PointerCursor kPointerCursors[] = {
    {kPointerDefault, "default"},    {kPointerSizeNESW, "nesw-resize"}, {kPointerSizeNS, "ns-resize"},
    {kPointerSizeNWSE, "nwse-resize"}, {kPointerSizeWE, "ew-resize"},   {kPointerCustom, "default"},
};

// The cursor name of a mouse-pointer setting; any other setting shows the default arrow.
const char* CursorName(int mousePointer) {
  for (const PointerCursor& c : kPointerCursors)
    if (c.pointer == mousePointer) return c.name;
  return "default";
}

// Paints the surface's pixels and reports the mouse in the surface's pixels. The backend never
// raises Paint: the model's pixels are always there, so every draw (an expose after the window
// was covered too) reads them again.
class UserControlPeer final : public WidgetPeer {
 public:
  UserControlPeer(UserControl& control, Scale scale)
      : WidgetPeer(control, NewDrawnLayout(), scale), user_(control) {
    // Before realising: the layout gives its event mask to the window its children live in.
    gtk_widget_add_events(Widget(), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                        GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    Connect(Widget(), "draw", G_CALLBACK(OnDraw));
    Connect(Widget(), "button-press-event", G_CALLBACK(OnPress));
    Connect(Widget(), "button-release-event", G_CALLBACK(OnRelease));
    Connect(Widget(), "motion-notify-event", G_CALLBACK(OnMotion));
    Connect(Widget(), "enter-notify-event", G_CALLBACK(OnEnter));
    Connect(Widget(), "leave-notify-event", G_CALLBACK(OnLeave));
    Connect(Widget(), "realize", G_CALLBACK(OnRealize), G_CONNECT_AFTER);
  }
  ~UserControlPeer() override { ForgetDrawnParts(Widget()); }
  GtkLayout* ChildLayout() const override { return GTK_LAYOUT(Widget()); }
  // Shows the surface from (0, 0) of `cr`.
  void Paint(cairo_t* cr) {
    cairo_surface_t* pixels = Image();
    if (!pixels) return;
    cairo_save(cr);
    cairo_set_source_surface(cr, pixels, 0, 0);
    // At a desktop scale of 2 without double-density pixels, each pixel becomes a sharp 2 x 2 block.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    // The clip GTK gives may reach past the control.
    cairo_rectangle(cr, 0, 0, user_.Surface().Width(), user_.Surface().Height());
    cairo_fill(cr);
    cairo_restore(cr);
  }

 protected:
  void Sync(Aspect aspect) override {
    if (aspect == Aspect::Surface || aspect == Aspect::Colors)
      gtk_widget_queue_draw(Widget());
    else if (aspect == Aspect::Cursor)
      ApplyCursor();
    else if (aspect == Aspect::Accessible)
      ShowDrawnParts(Widget(), user_);
  }

 private:
  GdkWindow* BinWindow() const { return gtk_layout_get_bin_window(GTK_LAYOUT(Widget())); }

  void ApplyCursor() {
    GdkWindow* window = BinWindow();
    if (!window) return;  // set when the window is made
    GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(gtk_widget_get_display(Widget()), CursorName(user_.GetMousePointer())));
    gdk_window_set_cursor(window, cursor.get());
  }

  // The model's pixels as a cairo image, made again only when the surface has new pixel storage.
  // cairo reads them where they are and never writes to a source. RGB24 ignores the alpha byte:
  // what a surface shows is opaque, whatever a skin picture copied onto it.
  cairo_surface_t* Image() {
    const gdi::Surface& surface = user_.Surface();
    const int width = surface.Width(), height = surface.Height();
    if (width <= 0 || height <= 0) return nullptr;
    // At a desktop scale of 2 the surface's double-density pixels, one to one on the screen.
    const tmall::Image& twice = surface.DoubleDensity();
    const int density = !twice.Empty() && gtk_widget_get_scale_factor(Widget()) == 2 ? 2 : 1;
    const std::uint32_t* shown = density == 2 ? twice.pixels.data() : surface.Pixels().data();
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(shown));
    if (!image_ || data != cairo_image_surface_get_data(image_.get()) ||
        density * width != cairo_image_surface_get_width(image_.get()) ||
        density * height != cairo_image_surface_get_height(image_.get())) {
      image_.reset(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, density * width, density * height,
                                                       density * width * 4));
      cairo_surface_set_device_scale(image_.get(), density, density);
    }
    cairo_surface_mark_dirty(image_.get());  // the model drew since the last paint
    return image_.get();
  }

  // Only the layout's own window: events of child widgets that propagate here are theirs.
  bool Mine(const GdkEventButton& e) const { return e.window == BinWindow(); }

  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    auto* peer = static_cast<UserControlPeer*>(self);
    // The layout draws once per window; the surface lies in the one its children live in.
    if (gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget)))) peer->Paint(cr);
    return FALSE;  // the children draw on top
  }

  static gboolean OnPress(GtkWidget*, GdkEventButton* e, gpointer self) {
    auto* peer = static_cast<UserControlPeer*>(self);
    if (!peer->Mine(*e) || !ButtonOf(e->button)) return FALSE;
    RaisePress(peer->presses_, *e, peer->user_);
    return TRUE;
  }

  // Motion and release go on to the window, whose move loop follows them.
  static gboolean OnRelease(GtkWidget*, GdkEventButton* e, gpointer self) {
    auto* peer = static_cast<UserControlPeer*>(self);
    if (!peer->Mine(*e) || !ButtonOf(e->button)) return FALSE;
    const bool click = peer->presses_.OnRelease(*e);
    const MouseEvent release = ButtonEvent(*e);
    peer->user_.UserMouseUp(release);
    if (click) peer->user_.UserClick(release);
    return FALSE;
  }

  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self) {
    auto* peer = static_cast<UserControlPeer*>(self);
    if (e->window == peer->BinWindow()) peer->user_.UserMouseMove(MotionEvent(*e));
    return FALSE;
  }

  // The pointer arriving is a move to where it arrived (a jump into a button shows its hover
  // image), in every crossing mode: a held button's return, the end of a grab (a menu, the move
  // loop) too. Crossings to and from a child (the caption label) stay inside the control.
  static gboolean OnEnter(GtkWidget*, GdkEventCrossing* e, gpointer self) {
    auto* peer = static_cast<UserControlPeer*>(self);
    if (e->window == peer->BinWindow() && e->detail != GDK_NOTIFY_INFERIOR)
      peer->user_.UserMouseMove({HeldButtons(e->state), ShiftOf(e->state), PixelOf(e->x), PixelOf(e->y)});
    return FALSE;
  }

  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer self) {
    auto* peer = static_cast<UserControlPeer*>(self);
    if (e->window == peer->BinWindow() && e->detail != GDK_NOTIFY_INFERIOR) peer->user_.UserMouseLeave();
    return FALSE;
  }

  static void OnRealize(GtkWidget*, gpointer self) { static_cast<UserControlPeer*>(self)->ApplyCursor(); }

  UserControl& user_;
  PressSequence presses_;
  SurfacePtr image_;  // over the surface's pixels
};

}  // namespace

std::unique_ptr<WidgetPeer> MakeUserControlPeer(UserControl& control, Scale scale) {
  return std::make_unique<UserControlPeer>(control, scale);
}

void ShowChromeNow(const Control& form, GtkWidget* window, Scale scale) {
  GdkWindow* native = gtk_widget_get_window(window);
  if (!native || !gtk_widget_get_mapped(window)) return;
  for (const auto& child : form.Children()) {
    auto* user = dyn_cast<UserControl>(child.get());
    if (!user || !user->Visible() || !user->GetPeer()) continue;
    // The control's rectangle in the window less its shown children, which GTK draws. One paint
    // each: GDK paints through a buffer as large as the painted area's bounds.
    const PixelRect r = ToPixels(*user, scale);
    const cairo_rectangle_int_t whole{r.left, r.top, r.width, r.height};
    RegionPtr own(cairo_region_create_rectangle(&whole));
    for (const auto& inner : user->Children()) {
      if (!inner->Visible()) continue;
      const PixelRect c = ToPixels(*inner, scale);
      const cairo_rectangle_int_t covered{r.left + c.left, r.top + c.top, c.width, c.height};
      cairo_region_subtract_rectangle(own.get(), &covered);
    }
    if (cairo_region_is_empty(own.get())) continue;
    GdkDrawingContext* context = gdk_window_begin_draw_frame(native, own.get());
    cairo_t* cr = gdk_drawing_context_get_cairo_context(context);
    cairo_translate(cr, r.left, r.top);
    // Made by MakeUserControlPeer, as every user control's peer.
    static_cast<UserControlPeer*>(user->GetPeer())->Paint(cr);
    gdk_window_end_draw_frame(native, context);
  }
  gdk_display_flush(gdk_window_get_display(native));
}

}  // namespace tmall::toolkit::gtk
