#include "platform/toolkit/gtk/gtk_form_peer.h"

#include <gdk/gdkx.h>

#include "platform/toolkit/backend.h"
#include "platform/toolkit/browser.h"
#include "platform/toolkit/gtk/gtk_image.h"
#include "platform/toolkit/gtk/gtk_style.h"
#include "platform/toolkit/gtk/webkit_engine.h"

namespace tmall::toolkit::gtk {

FormPeer::FormPeer(Form& form, Scale scale) : form_(form), scale_(scale) {
  window_ = Own(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  root_ = Own(gtk_layout_new(nullptr, nullptr));
  gtk_container_add(GTK_CONTAINER(window_.get()), root_.get());
  gtk_style_context_add_class(gtk_widget_get_style_context(window_.get()), kFormStyleClass);
  gtk_window_set_decorated(Window(), form.Decorated());
  gtk_window_set_resizable(Window(), TRUE);
  GdkScreen* screen = gtk_widget_get_screen(window_.get());
  wmMaximizes_ = GDK_IS_X11_SCREEN(screen) &&
                 gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"));
  g_signal_connect(window_.get(), "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(window_.get(), "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(window_.get(), "delete-event", G_CALLBACK(OnDelete), this);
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
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_signal_handlers_disconnect_by_data(root_.get(), this);
  DisconnectTree(form_);
  gtk_widget_destroy(window_.get());
}

void FormPeer::DisconnectTree(Control& control) {
  for (const auto& child : control.Children()) {
    if (auto* peer = dynamic_cast<WidgetPeer*>(child->GetPeer())) peer->Disconnect();
    if (child->GetKind() == Control::Kind::Browser)
      if (auto* engine = dynamic_cast<WebKitEngine*>(static_cast<BrowserHost&>(*child).Engine())) engine->Disconnect();
    DisconnectTree(*child);
  }
}

void FormPeer::Present() {
  BuildChildren(form_, GTK_LAYOUT(root_.get()), scale_);
  Update(Aspect::Caption);
  Update(Aspect::Picture);
  // The normal-state geometry first; a maximised or minimised form then changes state from it.
  const auto restore = form_.RestoreBounds();
  if (form_.GetWindowState() != kNormal && restore && wmMaximizes_)
    MoveResize(ToPixels(restore->left, restore->top, restore->width, restore->height, scale_));
  else
    MoveResize(ToPixels(form_, scale_));
  if (form_.GetWindowState() != kNormal) ApplyState();
  gtk_widget_show(root_.get());
  gtk_widget_set_visible(window_.get(), form_.Visible());
}

void FormPeer::Update(Aspect aspect) {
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
    default:
      break;
  }
}

void FormPeer::MoveResize(const PixelRect& r) {
  gtk_window_move(Window(), r.left, r.top);
  gtk_window_resize(Window(), r.width > 0 ? r.width : 1, r.height > 0 ? r.height : 1);
}

void FormPeer::ApplyGeometry() {
  // A maximised window keeps the size the window manager gave it. The model's state decides: a
  // form that leaves maximised and sizes itself in one handler must get that size.
  if (wmMaximizes_ && form_.GetWindowState() == kMaximized) return;
  MoveResize(ToPixels(form_, scale_));
}

void FormPeer::ApplyState() {
  const int state = form_.GetWindowState();
  if (state == kMinimized) {
    gtk_window_iconify(Window());
    return;
  }
  if (iconified_) gtk_window_deiconify(Window());
  if (wmMaximizes_) {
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

gboolean FormPeer::OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
  auto* peer = static_cast<FormPeer*>(self);
  if (peer->iconified_) return FALSE;
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  const PixelRect now{x, y, event->width, event->height};
  // Our own move or resize coming back (or a twips value finer than a pixel) is no change.
  if (now == ToPixels(peer->form_, peer->scale_)) return FALSE;
  const Scale s = peer->scale_;
  peer->form_.NativeBoundsChanged(x * s.x, y * s.y, event->width * s.x, event->height * s.y);
  return FALSE;
}

gboolean FormPeer::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* peer = static_cast<FormPeer*>(self);
  peer->maximized_ = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  peer->iconified_ = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  if (!(event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED))) return FALSE;
  peer->form_.NativeStateChanged(peer->iconified_ ? kMinimized : peer->maximized_ ? kMaximized : kNormal);
  return FALSE;
}

gboolean FormPeer::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<FormPeer*>(self)->form_.Close();
  return TRUE;  // the window goes with the form
}

}  // namespace tmall::toolkit::gtk
