// The launcher: the program's arguments, its files, settings and code page, and the
// configuration request sent before the window module (GTK, WebKit) is loaded.
#pragma once

namespace tmall::app {

// main(): --help and --version print and end; no argument runs the program; anything else is
// refused with the usage text on standard error and status 2.
int ProgramMain(int argc, char** argv);

}  // namespace tmall::app
