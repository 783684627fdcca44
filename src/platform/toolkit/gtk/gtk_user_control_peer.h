// The native counterpart of a user control: a GtkLayout that shows the control's surface and
// holds its child widgets (labels, a picture) over it.
#pragma once

#include <memory>

#include "platform/toolkit/gtk/gtk_peers.h"
#include "platform/toolkit/user_control.h"

namespace tmall::toolkit::gtk {

std::unique_ptr<WidgetPeer> MakeUserControlPeer(UserControl& control, Scale scale);

// Puts the surfaces of `form`'s user controls (the window's chrome) on the screen at once, where
// the model has them now, around the child widgets they hold. Called when the window has its new
// size: the frame GTK paints for it comes up to a frame later, and the window manager shows the
// new size meanwhile. That frame paints the same pixels again, with everything else.
void ShowChromeNow(const Control& form, GtkWidget* window, Scale scale);

}  // namespace tmall::toolkit::gtk
