// What the launcher hands to the window module: the program's files and settings, and the
// configuration download it started before the window system's libraries were loaded.
//
// The program starts in two steps. `tmall-desktop` itself links no GTK or WebKit: it reads its
// arguments, files and settings and sends the configuration request, then loads the window
// module from its own folder, whose libraries take tens of milliseconds to load, while that
// request is on its way. Both are built from the same sources in one build, so this struct
// crosses between them as it is; the entry checks the version to refuse a module of another
// build.
#pragma once

#include <optional>

#include "app/settings.h"
#include "app/user_files.h"
#include "net/module1.h"

namespace tmall::app {

struct StartUp {
  UserFolders user;
  ProgramFiles files;
  Settings settings;
  std::optional<net::PendingFetch> configuration;  // none: not started ahead
};

// The module's file name, in the program folder, and its entry point.
inline constexpr const char* kWindowModule = "tmall-desktop-window.so";
inline constexpr const char* kWindowEntry = "tm_run_window";
// Runs the window with `start` when `version` is the module's own; returns the exit status.
using WindowEntry = int (*)(StartUp& start, const char* version);

}  // namespace tmall::app
