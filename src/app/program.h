// The whole program on the real window system: its arguments, its files, settings, the code
// page, the GTK backend with one copy per user, the curl-based fetch and the main window, then
// the event loop.
#pragma once

#include <functional>

namespace tmall::toolkit {
class GtkBackend;
}

namespace tmall::app {

class TestOCX_new;

// main(): --help and --version print and end; no argument runs the program; anything else is
// refused with the usage text on standard error and status 2.
int ProgramMain(int argc, char** argv);

// Runs the program. When a copy already runs for this user, that copy's window comes to the front
// (or, without a session bus, the user is told it runs) and this returns 0 at once. `beforeLoad`
// (optional) sees the window just before it loads (and shows). Returns the process exit status.
int RunProgram(const std::function<void(toolkit::GtkBackend&, TestOCX_new&)>& beforeLoad = {});

}  // namespace tmall::app
