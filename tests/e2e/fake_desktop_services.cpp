// Stand-ins for a desktop's file manager (org.freedesktop.FileManager1) and notification service
// (org.freedesktop.Notifications) on the session bus: each call is written to standard output as
// one line ("ShowItems URI...", "Notify SUMMARY<TAB>BODY"). Arguments: "file-manager" and/or
// "notifications", the services to offer. "ready" is printed once every name is held.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// GDBus checks incoming calls against this description, so a call with an undeclared method or the
// wrong argument types is refused before OnCall runs. The format strings in OnCall must match
// these signatures.
constexpr const char* kFileManagerXml =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "<method name='ShowFolders'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "<method name='ShowItemProperties'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "</interface></node>";
constexpr const char* kNotificationsXml =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "</interface></node>";

// Names requested but not yet held. Offer raises it and the name-acquired callback lowers it.
int namesWanted = 0;
// Raised before use, so the first notification gets id 1.
guint32 lastId = 0;

// Serves both interfaces and tells calls apart by method name alone. Each branch answers the
// invocation exactly once, because returning a value also gives up the invocation.
void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer) {
  if (g_str_equal(method, "ShowItems") || g_str_equal(method, "ShowFolders") ||
      g_str_equal(method, "ShowItemProperties")) {
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    // "as" yields an allocated iterator to free here, while "&s" only borrows a string that lives
    // as long as parameters.
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    std::string line = method;
    for (const gchar* uri = nullptr; g_variant_iter_loop(uris, "&s", &uri);) line += std::string(" ") + uri;
    g_variant_iter_free(uris);
    std::printf("%s\n", line.c_str());
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (g_str_equal(method, "Notify")) {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    GVariantIter *actions = nullptr, *hints = nullptr;
    gint32 timeout = 0;
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                  &timeout);
    // Actions and hints are not reported, but unpacking them allocated iterators that must still
    // be freed.
    g_variant_iter_free(actions);
    g_variant_iter_free(hints);
    std::printf("Notify %s\t%s\n", summary, body);
    // The id to replace is ignored: every call gets a new id.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++lastId));
  } else if (g_str_equal(method, "GetCapabilities")) {
    const gchar* caps[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (g_str_equal(method, "GetServerInformation")) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "test", "1", "1.2"));
  } else {
    // CloseNotification ends up here; it declares no output, so an empty reply completes it.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  // Standard output is fully buffered when it goes to a pipe, so without this a waiting reader
  // would not see the line.
  std::fflush(stdout);
}

const GDBusInterfaceVTable kVTable = {OnCall, nullptr, nullptr, {nullptr}};

// The object is registered before its name is requested, so a client that sees the name finds the
// object already there.
void Offer(GDBusConnection* bus, const char* name, const char* path, const char* xml) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
  g_dbus_connection_register_object(bus, path, node->interfaces[0], &kVTable, nullptr, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  ++namesWanted;
  // Without queueing, a name that already has an owner is reported as lost instead of being waited
  // for, and the process exits with 1.
  g_bus_own_name_on_connection(
      bus, name, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      +[](GDBusConnection*, const gchar*, gpointer) {
        // These callbacks run from the main loop, after main has made all its offers. With two
        // services the count goes 2, 1, 0, and "ready" comes only at the second name.
        if (--namesWanted == 0) {
          std::printf("ready\n");
          std::fflush(stdout);
        }
      },
      +[](GDBusConnection*, const gchar* lost, gpointer) {
        std::fprintf(stderr, "could not own %s\n", lost);
        std::exit(1);
      },
      nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "file-manager") == 0)
      Offer(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kFileManagerXml);
    else if (std::strcmp(argv[i], "notifications") == 0)
      Offer(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", kNotificationsXml);
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Nothing quits this loop: name callbacks and method calls are dispatched here until the process
  // is ended or loses a name.
  g_main_loop_run(loop);
  return 0;
}
