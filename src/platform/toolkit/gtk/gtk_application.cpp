#include "platform/toolkit/gtk/gtk_application.h"

#include <memory>

namespace tmall::toolkit::gtk {

namespace {

struct PendingNotification {
  GObjectPtr<GApplication> app;
  std::string id;
  GObjectPtr<GNotification> notification;
  bool askedActivatable = false;
};

// The services GLib hands a notification to.
bool HasNotificationService(GVariant* names) {
  GVariantIter* iter = nullptr;
  g_variant_get(names, "(as)", &iter);
  bool found = false;
  for (const gchar* name = nullptr; g_variant_iter_loop(iter, "&s", &name);)
    if (g_str_equal(name, "org.freedesktop.Notifications") || g_str_equal(name, "org.gtk.Notifications")) found = true;
  g_variant_iter_free(iter);
  return found;
}

// The bus's names, then the names it can start: a notification goes out when either holds a
// notification service (GLib would otherwise warn of each one it cannot deliver).
void AskBus(std::unique_ptr<PendingNotification> pending) {
  GDBusConnection* bus = g_application_get_dbus_connection(pending->app.get());
  const char* method = pending->askedActivatable ? "ListActivatableNames" : "ListNames";
  g_dbus_connection_call(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, nullptr,
      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PendingNotification> pending(static_cast<PendingNotification*>(data));
        GVariant* names = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        const bool found = names && HasNotificationService(names);
        if (names) g_variant_unref(names);
        if (found && g_application_get_dbus_connection(pending->app.get())) {
          g_application_send_notification(pending->app.get(), pending->id.c_str(), pending->notification.get());
        } else if (names && !pending->askedActivatable) {
          pending->askedActivatable = true;
          AskBus(std::move(pending));
        }
      },
      pending.release());
}

}  // namespace

void NotifyDesktop(const std::string& id, const std::string& title, const std::string& body) {
  GApplication* app = g_application_get_default();
  // GLib asserts on an application that is not registered; without a bus there is no one to tell.
  if (!app || !g_application_get_is_registered(app) || g_application_get_is_remote(app) ||
      !g_application_get_dbus_connection(app))
    return;
  auto pending = std::make_unique<PendingNotification>();
  pending->app.reset(G_APPLICATION(g_object_ref(app)));
  pending->id = id;
  pending->notification.reset(g_notification_new(title.c_str()));
  g_notification_set_body(pending->notification.get(), body.c_str());
  AskBus(std::move(pending));
}

void SetWindowClass(const std::string& id) {
  g_set_prgname(id.c_str());
  gdk_set_program_class(id.c_str());
}

Application::Application(const std::string& id)
    : app_(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS)) {
  g_signal_connect(app_.get(), "activate", G_CALLBACK(OnActivate), nullptr);
  g_application_set_default(G_APPLICATION(app_.get()));  // what sends the desktop notifications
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

bool Application::HandOverOnceRunning(unsigned timeoutMs) {
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    g_error_free(error);  // no session bus: nothing to hand over to
    return false;
  }
  // The bus's answers come to a context of this wait's own, so nothing else runs meanwhile.
  struct Wait {
    bool owned = false;
    bool over = false;
  } wait;
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  const guint watch = g_bus_watch_name_on_connection(
      bus.get(), g_application_get_application_id(G_APPLICATION(app_.get())), G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        w->owned = w->over = true;
      },
      nullptr, &wait, nullptr);
  GSource* timer = g_timeout_source_new(timeoutMs);
  g_source_set_callback(
      timer, +[](gpointer data) -> gboolean {
        static_cast<Wait*>(data)->over = true;
        return G_SOURCE_REMOVE;
      },
      &wait, nullptr);
  g_source_attach(timer, context);
  while (!wait.over) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  g_bus_unwatch_name(watch);
  while (g_main_context_pending(context)) g_main_context_iteration(context, FALSE);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (!wait.owned) return false;
  // A launcher only: registering never makes this copy the primary one.
  g_application_set_flags(G_APPLICATION(app_.get()), G_APPLICATION_IS_LAUNCHER);
  if (!g_application_register(G_APPLICATION(app_.get()), nullptr, &error)) {
    g_error_free(error);
    return false;
  }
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
