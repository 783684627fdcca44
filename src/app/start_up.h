// What the launcher hands to the window module: the program's files and settings, the request
// objects, and the configuration download it started before the window system's libraries were
// loaded.
//
// The program starts in steps. `tmall-desktop` itself links no library beyond the C and C++
// runtimes: it reads its arguments, files and settings, loads the HTTP module and sends the
// configuration request, then loads the window module (GTK, WebKit), whose libraries take tens of
// milliseconds to load, while that request is on its way. Each module is loaded with its
// libraries kept to itself: libraries the launcher links, or a module before, would otherwise be
// searched first for every symbol the window module's libraries look up (libcurl's there cost
// some 15 ms). All are built from the same sources in one build, so these types cross between
// them as they are; each entry checks the version to refuse a module of another build.
#pragma once

#include <optional>
#include <string>

#include "app/settings.h"
#include "app/user_files.h"
#include "net/module1.h"
#include "platform/http/request.h"
#include "platform/text/folders.h"

namespace tmall::app {

struct StartUp {
  UserFolders user;
  ProgramFiles files;
  Settings settings;
  http::RequestFactory requests;                   // from the HTTP module
  // One copy per user: the lock in the data folder, taken before the configuration request, so
  // a start that will only hand over to a running copy asks the maker's server for nothing.
  std::optional<text::FileLock> lock;
  std::optional<net::PendingFetch> configuration;  // none: not started ahead
  // The desktop's id of this launch, taken out of the environment before any thread (GTK would
  // take it out later); empty when not started with launch feedback.
  std::string startupId;
};

// The modules' file names, in the program folder, and their entry points.
inline constexpr const char* kHttpModule = "tmall-desktop-http.so";
inline constexpr const char* kHttpEntry = "tm_http_requests";
inline constexpr const char* kWindowModule = "tmall-desktop-window.so";
inline constexpr const char* kWindowEntry = "tm_run_window";
// Sets `*requests` to the request objects on libcurl when `version` is the module's own; returns
// 0, or the exit status after saying why not.
using HttpEntry = int (*)(http::RequestFactory* requests, const char* version);
// Runs the window with `start` when `version` is the module's own; returns the exit status.
using WindowEntry = int (*)(StartUp& start, const char* version);

}  // namespace tmall::app
