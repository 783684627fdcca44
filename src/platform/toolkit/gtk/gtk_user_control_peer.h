// The native counterpart of a user control: a GtkLayout that shows the control's surface and
// holds its child widgets (labels, a picture) over it.
#pragma once

#include <memory>

#include "platform/toolkit/gtk/gtk_peers.h"
#include "platform/toolkit/user_control.h"

namespace tmall::toolkit::gtk {

std::unique_ptr<WidgetPeer> MakeUserControlPeer(UserControl& control, Scale scale);

}  // namespace tmall::toolkit::gtk
