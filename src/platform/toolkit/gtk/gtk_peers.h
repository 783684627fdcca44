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

// Keeps a container's painting inside its own allocation.
void ClipToWidget(cairo_t* cr, GtkWidget* widget);
// Paints an RGB colour over the whole clip; a system colour leaves the theme's background.
void PaintColor(cairo_t* cr, Color color);
// The work area of the monitor `widget`'s window is on (null or unrealised: the primary monitor,
// else the first); empty when the display has none.
GdkRectangle WorkAreaOf(GtkWidget* widget);

// A control's widget placed in its parent's layout at its designed pixel position and size.
class WidgetPeer : public Peer {
 public:
  WidgetPeer(Control& control, GtkWidget* widget, Scale scale);
  ~WidgetPeer() override;
  static bool classof(const Peer* p) { return p->GetKind() == Kind::Widget; }

  void Update(Aspect aspect) override;
  // Puts the widget into `parent` and brings it up to date with the model.
  void PlaceIn(GtkLayout* parent);
  // Where the control's children go; null for controls that hold none.
  virtual GtkLayout* ChildLayout() const { return nullptr; }
  // The widget that shows the control's caption over its children (a frame's label); null if none.
  virtual GtkWidget* CaptionWidget() const { return nullptr; }
  // Stops reporting native events to the model (before the window goes away).
  void Disconnect() { signals_.DisconnectAll(); }
  GtkWidget* Widget() const { return widget_.get(); }

 protected:
  virtual void Sync(Aspect) {}
  virtual void Resized(int, int) {}
  void Connect(gpointer instance, const char* signal, GCallback callback, GConnectFlags flags = GConnectFlags(0)) {
    signals_.Connect(instance, signal, callback, flags);
  }
  Control& control_;
  Scale scale_;
  bool syncing_ = false;  // set while the peer writes the model's state into the widget

 private:
  void ApplyGeometry();
  // The control's accessible name and tooltip.
  void ApplyAccessible();
  GObjectPtr<GtkWidget> widget_;
  GtkLayout* parent_ = nullptr;
  SignalConnections signals_{this};
};

// Builds the widgets of `parent`'s children (and theirs) into `layout`, attaching a peer to each.
void BuildChildren(Control& parent, GtkLayout* layout, Scale scale);

}  // namespace tmall::toolkit::gtk
