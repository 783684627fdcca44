// The real program, ending right after its window's first paint: what the start-up benchmark times.
#include <unistd.h>

#include "app/main_window.h"
#include "app/program.h"
#include "platform/toolkit/gtk/gtk_backend.h"

int main() {
  return tmall::app::RunProgram([](tmall::toolkit::GtkBackend& backend, tmall::app::TestOCX_new& window) {
    backend.OnFirstPaint(window.Form(), [&backend] {
      (void)!write(STDOUT_FILENO, "p", 1);  // tells the benchmark the window has painted
      backend.Quit();
    });
  });
}
