// The program as a GtkApplication: one copy per session bus, whose windows a second start brings
// to the front, and the X window class that desktop entries match windows by.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/toolkit/gtk/gobject_ptr.h"

namespace tmall::toolkit::gtk {

// The program name and the X window class (WM_CLASS) become `id`: after the display opens, before
// the first window.
void SetWindowClass(const std::string& id);

// A desktop notification through the program's application, when it is registered on a session
// bus and a notification service is there (running or startable); else nothing. `id` names it:
// a later one of the same id replaces it.
void NotifyDesktop(const std::string& id, const std::string& title, const std::string& body);

class Application {
 public:
  explicit Application(const std::string& id);

  // Registers the id on the session bus. True when another copy already holds it: that copy has
  // been asked to bring its window to the front. False when this copy is the first, or when there
  // is no session bus (then nothing keeps a second copy out).
  [[nodiscard]] bool HandOverToRunningCopy();
  // For a copy that knows another one is the first (that copy holds the one-copy lock): waits,
  // up to `timeoutMs`, until that copy holds the id on the session bus, then asks it to bring its
  // window to the front, never taking the id itself (so the first copy cannot hand over to it).
  // False without a session bus, or when no copy took the id in time.
  [[nodiscard]] bool HandOverOnceRunning(unsigned timeoutMs);
  // A window the running copy brings to the front when started again.
  void AddWindow(GtkWindow* window);
  // The event loop, until Quit; leaves the session bus at its end.
  void Run();
  void Quit();

 private:
  static void OnActivate(GApplication* app, gpointer);
  GObjectPtr<GtkApplication> app_;
};

}  // namespace tmall::toolkit::gtk
