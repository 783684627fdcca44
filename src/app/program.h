// The whole program on the real window system: settings, the code page, the GTK backend, the
// curl-based fetch and the main window, then the event loop.
#pragma once

#include <functional>

namespace tmall::toolkit {
class GtkBackend;
}

namespace tmall::app {

class TestOCX_new;

// `beforeRun` (optional) sees the shown window just before the event loop starts. Returns the
// process exit status.
int RunProgram(const std::function<void(toolkit::GtkBackend&, TestOCX_new&)>& beforeRun = {});

}  // namespace tmall::app
