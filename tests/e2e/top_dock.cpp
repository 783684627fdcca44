// A panel across the top of the screen for the window-manager tests: a dock window that reserves
// its height (27 px unless given) with a strut, as a desktop's top bar does. Once it shows it
// prints its window id; it runs until it is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const int height = argc > 1 ? std::atoi(argv[1]) : 27;
  Display* display = XOpenDisplay(nullptr);
  if (!display || height <= 0) {
    std::fprintf(stderr, "top_dock: no display, or a height that is not a number\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const int width = DisplayWidth(display, screen);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0,
                                            BlackPixel(display, screen));
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  // left, right, top, bottom; then each side's start and end along its edge.
  const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 4);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  XFlush(display);
  // A window manager that is still starting may drop the map request: it is asked again each
  // second until the window shows.
  bool shown = false;
  for (;;) {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    if (!XPending(display) && poll(&connection, 1, shown ? -1 : 1000) == 0) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsUnmapped) {
        XMapWindow(display, window);
        XFlush(display);
      }
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && !shown) {
      shown = true;
      std::printf("0x%lx\n", window);
      std::fflush(stdout);
    }
  }
}
