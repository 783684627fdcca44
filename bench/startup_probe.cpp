// The real program, telling the start-up benchmark when its window first paints (one byte on its
// standard output); it runs on until the benchmark ends it.
#include <unistd.h>

#include "app/main_window.h"
#include "app/program.h"
#include "platform/toolkit/gtk/gtk_backend.h"

int main() {
  return tmall::app::RunProgram([](tmall::toolkit::GtkBackend& backend, tmall::app::TestOCX_new& window) {
    backend.OnFirstPaint(window.Form(), [] { (void)!write(STDOUT_FILENO, "p", 1); });
  });
}
