// The native counterparts of the model's controls: one peer per control, owning its GTK widget
// and mirroring every later change the model reports.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "platform/toolkit/control.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/gobject_ptr.h"

namespace tmall::toolkit::gtk {

// Twips per pixel of the screen.
struct Scale {
  float x = 15, y = 15;
};

PixelRect ToPixels(float left, float top, float width, float height, Scale scale);
PixelRect ToPixels(const Control& control, Scale scale);

// A control's widget placed in its parent's layout at its designed pixel position and size.
class WidgetPeer : public Peer {
 public:
  WidgetPeer(Control& control, GtkWidget* widget, Scale scale);
  ~WidgetPeer() override;

  void Update(Aspect aspect) override;
  // Puts the widget into `parent` and brings it up to date with the model.
  void PlaceIn(GtkLayout* parent);
  // Where the control's children go; null for controls that hold none.
  virtual GtkLayout* ChildLayout() const { return nullptr; }
  // Stops reporting native events to the model (before the window goes away).
  void Disconnect();
  GtkWidget* Widget() const { return widget_.get(); }

 protected:
  virtual void Sync(Aspect) {}
  virtual void Resized(int, int) {}
  void Connect(gpointer instance, const char* signal, GCallback callback, GConnectFlags flags = GConnectFlags(0));
  Control& control_;
  Scale scale_;
  bool syncing_ = false;  // set while the peer writes the model's state into the widget

 private:
  void ApplyGeometry();
  GObjectPtr<GtkWidget> widget_;
  GtkLayout* parent_ = nullptr;
  std::vector<GObjectPtr<GObject>> connected_;
};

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
