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
// them as they are; each entry compares the launcher's build identity with its own (see
// BuildIdentity) to refuse a launcher of another build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "app/user_files.h"
#include "net/fetch.h"
#include "platform/http/request.h"
#include "platform/files/folders.h"

namespace tmall::app {

struct StartUp {
  UserFolders user;
  ProgramFiles files;
  Settings settings;
  http::RequestFactory requests;                   // from the HTTP module
  // One copy per user: the lock in the data folder, taken before the configuration request, so
  // a start that will only hand over to a running copy asks the maker's server for nothing.
  std::optional<files::FileLock> lock;
  std::optional<net::PendingFetch> configuration;  // none: not started ahead
  // The desktop's id of this launch, taken out of the environment before any thread (GTK would
  // take it out later); empty when not started with launch feedback.
  std::string startupId;
#ifdef TM_START_UP_OTHER_LAYOUT
  int otherLayout = 0;  // only in the module of another layout that the refusal's test builds
#endif
};

namespace build_identity {

// FNV-1a, 64 bits.
constexpr std::uint64_t Mix(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return hash;
}
constexpr std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 0x100000001b3ULL;
  return hash;
}

// The compile options that change what the types below are made of, or how they are used.
constexpr std::string_view kOptions = ""
#ifdef _GLIBCXX_DEBUG
    " debug-containers"
#endif
#ifdef _GLIBCXX_ASSERTIONS
    " assertions"
#endif
#if defined(__SANITIZE_ADDRESS__)
    " address-sanitizer"
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    " address-sanitizer"
#endif
#endif
    ;

template <class T>
constexpr std::uint64_t MixType(std::uint64_t hash) {
  return Mix(Mix(hash, sizeof(T)), alignof(T));
}

}  // namespace build_identity

// What the launcher and the modules must agree on to share objects: the program's version, the
// compiler and the options that matter, and the size and alignment of every type that crosses,
// with the place of each member of StartUp. Each side computes it from this header as it was
// compiled, and the modules' entries compare the launcher's with their own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"  // the members' places are what is compared
constexpr std::uint64_t BuildIdentity() {
  using namespace build_identity;
  std::uint64_t h = 0xcbf29ce484222325ULL;
  h = Mix(h, TM_BUILD_VERSION);
  h = Mix(h, __VERSION__);
  h = Mix(h, static_cast<std::uint64_t>(__cplusplus));
  h = Mix(h, kOptions);
  h = Mix(h, static_cast<std::uint64_t>(_GLIBCXX_USE_CXX11_ABI));
  h = MixType<StartUp>(h);
  for (const std::size_t offset : {offsetof(StartUp, user), offsetof(StartUp, files), offsetof(StartUp, settings),
                                   offsetof(StartUp, requests), offsetof(StartUp, lock),
                                   offsetof(StartUp, configuration), offsetof(StartUp, startupId)})
    h = Mix(h, offset);
  h = MixType<UserFolders>(h);
  h = MixType<ProgramFiles>(h);
  h = MixType<Settings>(h);
  h = MixType<http::RequestFactory>(h);
  h = MixType<http::Request>(h);
  h = MixType<files::FileLock>(h);
  h = MixType<net::PendingFetch>(h);
  h = MixType<std::string>(h);
  h = MixType<std::function<void()>>(h);
  return h;
}
#pragma GCC diagnostic pop

// The folder of the modules, in the program folder, the modules' file names and their entry points.
// (Shared objects of their own folder, not beside the program: a package tool takes a shared object
// directly in the program folder for a public library.)
inline constexpr const char* kModuleFolder = "modules";
inline constexpr const char* kHttpModule = "tmall-desktop-http.so";
inline constexpr const char* kHttpEntry = "tm_http_requests";
inline constexpr const char* kWindowModule = "tmall-desktop-window.so";
inline constexpr const char* kWindowEntry = "tm_run_window";
// Each entry takes the launcher's BuildIdentity() first, and refuses (saying so on standard error,
// and returning the exit status) when it is not the module's own.
// Sets `*requests` to the request objects on libcurl; returns 0, or the exit status.
using HttpEntry = int (*)(std::uint64_t launcherIdentity, http::RequestFactory* requests);
// Runs the window with `start`; returns the exit status.
using WindowEntry = int (*)(std::uint64_t launcherIdentity, StartUp& start);

}  // namespace tmall::app
