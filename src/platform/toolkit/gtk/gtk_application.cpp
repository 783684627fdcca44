#include "platform/toolkit/gtk/gtk_application.h"

namespace tmall::toolkit::gtk {

void SetWindowClass(const std::string& id) {
  g_set_prgname(id.c_str());
  gdk_set_program_class(id.c_str());
}

Application::Application(const std::string& id)
    : app_(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS)) {
  g_signal_connect(app_.get(), "activate", G_CALLBACK(OnActivate), nullptr);
}

bool Application::HandOverToRunningCopy() {
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app_.get()), nullptr, &error)) {
    g_error_free(error);  // a bus that refuses the name: run on, as without a bus
    return false;
  }
  if (!g_application_get_is_remote(G_APPLICATION(app_.get()))) return false;
  // For a remote copy, running asks the first copy to activate, sends the request off and leaves
  // the bus.
  g_application_run(G_APPLICATION(app_.get()), 0, nullptr);
  return true;
}

void Application::AddWindow(GtkWindow* window) { gtk_application_add_window(app_.get(), window); }

void Application::Run() { g_application_run(G_APPLICATION(app_.get()), 0, nullptr); }

void Application::Quit() { g_application_quit(G_APPLICATION(app_.get())); }

void Application::OnActivate(GApplication* app, gpointer) {
  // Started again: the window the user last used comes to the front, out of the task bar if need
  // be. (The first copy's own run activates it too, when its window is already up.)
  GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(app));
  if (window && gtk_widget_get_visible(GTK_WIDGET(window))) gtk_window_present(window);
}

}  // namespace tmall::toolkit::gtk
