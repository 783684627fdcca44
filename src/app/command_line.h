// The program's arguments: none starts the window; --help and --version print and end.
#pragma once

#include <string>
#include <vector>

#include "app/user_files.h"

namespace tmall::app {

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kRefuse };
  Action action = Action::kRun;
  std::string refused;  // the argument that was not understood
};

// `arguments` without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text, in Chinese, with the folders it reads from and writes to.
std::string UsageText(const std::string& programFolder, const UserFolders& user);

// "tmall-desktop VERSION".
std::string VersionText();

}  // namespace tmall::app
