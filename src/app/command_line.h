// The program's arguments: none starts the window; --help (-h) and --version print and end, in the
// user's language.
#pragma once

#include <functional>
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

// The language of the texts on the command line.
enum class Language { kChinese, kEnglish };

// Chinese when the locale's language is: the first set of LC_ALL, LC_MESSAGES and LANG (as the C
// library picks the message locale) starts with "zh"; English otherwise, the C locale too.
// `getenv` is the lookup (std::getenv in the program).
Language UserLanguage(const std::function<const char*(const char*)>& getenv);

// The usage text, with the folders it reads from and writes to.
std::string UsageText(const std::string& programFolder, const UserFolders& user, Language language);

// The line that names an argument not understood (the usage text follows it).
std::string RefusalText(const std::string& argument, Language language);

// "tmall-desktop VERSION".
std::string VersionText();

}  // namespace tmall::app
