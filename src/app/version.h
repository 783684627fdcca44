// The program's version and application id, both set once in CMakeLists.txt.
#pragma once

#include <cstdint>
#include <string_view>

namespace tmall::app {

std::string_view ProgramVersion();
// The reverse-DNS id of the application: its session-bus name, window class, desktop entry,
// metainfo and icon name.
std::string_view ApplicationId();

// For a module's entry: true when the launcher that loaded `module` has the module's build
// identity (BuildIdentity in start_up.h, as each side computed it); otherwise says so on
// standard error.
bool SameBuildAsLauncher(std::string_view module, std::uint64_t launcherIdentity, std::uint64_t moduleIdentity);

}  // namespace tmall::app
