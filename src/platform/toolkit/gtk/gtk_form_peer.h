// The top-level window's peer.
#pragma once

#include <gtk/gtk.h>

#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/gtk/gtk_peers.h"

namespace tmall::toolkit::gtk {

// The top-level window: a GtkWindow holding a GtkLayout for the form's children.
class FormPeer final : public Peer {
 public:
  FormPeer(Form& form, Scale scale);
  ~FormPeer() override;

  void Update(Aspect aspect) override;
  // Builds the children's widgets, applies the window state and shows the window.
  void Present();
  GtkWindow* Window() const { return GTK_WINDOW(window_.get()); }

 private:
  static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  void MoveResize(const PixelRect& r);
  void ApplyGeometry();
  void ApplyState();
  void DisconnectTree(Control& control);

  Form& form_;
  Scale scale_;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<GtkWidget> root_;
  bool wmMaximizes_ = false;  // a window manager that maximises is running (else we size it)
  bool maximized_ = false, iconified_ = false;  // as the window system last reported
};

}  // namespace tmall::toolkit::gtk
