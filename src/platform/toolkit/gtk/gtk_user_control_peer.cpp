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

  void Paint(cairo_t* cr) {
    const gdi::Surface& surface = user_.Surface();
    const int width = surface.Width(), height = surface.Height();
    if (width <= 0 || height <= 0) return;
    // At a desktop scale of 2 the surface's double-density pixels, one to one on the screen.
    const Image& twice = surface.DoubleDensity();
    const bool dense = !twice.Empty() && gtk_widget_get_scale_factor(Widget()) == 2;
    // cairo reads the model's pixels where they are and never writes to a source. RGB24 ignores
    // the alpha byte: what a surface shows is opaque, whatever a skin picture copied onto it.
    const std::uint32_t* shown = dense ? twice.pixels.data() : surface.Pixels().data();
    const int density = dense ? 2 : 1;
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(shown));
    SurfacePtr pixels(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, density * width, density * height,
                                                          density * width * 4));
    cairo_surface_set_device_scale(pixels.get(), density, density);
    cairo_save(cr);
    cairo_set_source_surface(cr, pixels.get(), 0, 0);
    // Else, at a desktop scale of 2, each pixel becomes a sharp 2 x 2 block.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, width, height);  // the clip GTK gives may reach past the control
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_finish(pixels.get());  // nothing may read the pixels after this draw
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
};

}  // namespace

std::unique_ptr<WidgetPeer> MakeUserControlPeer(UserControl& control, Scale scale) {
  return std::make_unique<UserControlPeer>(control, scale);
}

}  // namespace tmall::toolkit::gtk
