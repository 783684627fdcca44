// The yardstick for start-up: a plain GTK window holding a WebKit view that loads argv[1]. It
// tells the benchmark when the window first paints (one byte on its standard output) and runs on
// until the benchmark ends it.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) return 1;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  // Tells the benchmark once, at the first draw.
  gulong* handler = g_new0(gulong, 1);
  *handler = g_signal_connect_data(
      window, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t*, gpointer data) -> gboolean {
        (void)!write(STDOUT_FILENO, "p", 1);  // painted
        g_signal_handler_disconnect(widget, *static_cast<gulong*>(data));
        return FALSE;
      }),
      handler, +[](gpointer data, GClosure*) { g_free(data); }, G_CONNECT_AFTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
