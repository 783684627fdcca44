// The top-level window's peer.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "platform/toolkit/backend.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/gtk/gtk_peers.h"
#include "platform/toolkit/gtk/gtk_window_menu.h"

namespace tmall::toolkit::gtk {

// Whether a window manager runs that keeps windows maximised itself (else the program sizes them).
// Asked each time: a window manager may start, end or be replaced while the program runs.
bool WindowManagerMaximizes();

// The top-level window: a GtkWindow holding a GtkLayout for the form's children.
class FormPeer final : public Peer {
 public:
  FormPeer(Form& form, Scale scale);
  ~FormPeer() override;
  static bool classof(const Peer* p) { return p->GetKind() == Kind::Window; }

  void Update(Aspect aspect) override;
  // Builds the children's widgets, applies the window state and shows the window.
  void Present();
  GtkWindow* Window() const { return GTK_WINDOW(window_.get()); }
  // The peer of a form's window; nullptr for other windows.
  static FormPeer* Of(GtkWindow* window);
  Form& GetForm() const { return form_; }

  // Called from inside a mouse press: arms the move loop, which starts on the first motion past
  // the double-click distance (so a click or a double-click still arrives) and not at all when the
  // button comes up first.
  void BeginMoveDrag();
  // Called from inside a mouse press: the window system's sizing loop from `edge`, at once.
  void BeginResizeDrag(ResizeEdge edge);
  // The window manager's keyboard loops, where it runs them.
  void BeginKeyboardLoop(KeyboardLoop loop);
  WindowManagerAbilities Abilities() const;
  // The desktop's window menu for a right-button press going on now, where it offers one; else
  // ours (see Backend::ShowWindowMenu).
  void ShowWindowMenu(std::vector<MenuItem> items, PixelPoint anchor);
  // Our window menu while shown, for tests; nullptr before the first.
  GtkWidget* OwnWindowMenu() const { return menu_.Widget(); }
  // The program ends: the window goes, and nothing reaches the model any more.
  void Close();

 private:
  // The press a move loop is armed with.
  struct Press {
    guint button = 0;
    double rootX = 0, rootY = 0;
    guint32 time = 0;
  };
  [[nodiscard]] static std::optional<Press> CurrentPress();
  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static gboolean OnRelease(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnGrabBroken(GtkWidget* widget, GdkEventGrabBroken* event, gpointer self);
  static void OnRealize(GtkWidget* widget, gpointer self);
  static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnDrawn(GtkWidget* widget, cairo_t* cr, gpointer self);
  // Tells the model where the window system has the window, unless that is where it is already;
  // whether the size changed.
  bool ReportBounds(const PixelRect& now);
  void MoveResize(const PixelRect& r);
  void ApplyGeometry();
  void ApplyState();
  void ApplyFullScreen();
  void ApplyRegion();
  void ApplyMinimumSize();
  void EndSizing();
  void DisconnectAll();
  void DisconnectTree(Control& control);

  Form& form_;
  Scale scale_;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<GtkWidget> root_;
  bool maximized_ = false, iconified_ = false;  // as the window system last reported
  bool fullScreen_ = false;  // as last asked of the window system, or reported by it
  std::optional<Press> armed_;  // a move loop waiting for the pointer to leave the press
  // The sizing loop the window runs itself when no window manager runs one.
  struct Sizing {
    ResizeEdge edge;
    Press press;
    PixelRect start;  // the window on the screen when it began
  };
  std::optional<Sizing> sizing_;
  guint stayedNormal_ = 0;      // idle source reporting an iconify no window manager carried out
  bool placeUnsure_ = false;    // mapped since the place was last looked at
  guint placeCheck_ = 0;        // idle source looking at it
  PopupMenu menu_;
  bool closed_ = false;
};

}  // namespace tmall::toolkit::gtk
