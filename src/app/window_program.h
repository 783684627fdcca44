// The window module's side of the start-up: the GTK backend with one copy per user, the
// configuration fetch on the launcher's request objects and the main window, then the event loop.
#pragma once

#include "app/start_up.h"

namespace tmall::app {

// Runs the window. When a copy already runs for this user, that copy's window comes to the front
// (or, without a session bus, the user is told it runs) and this returns 0 at once. The
// configuration download `start` carries is finished, not sent again. Returns the exit status.
int RunWindow(StartUp& start);

}  // namespace tmall::app
