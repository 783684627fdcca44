#include "app/program.h"

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/start_up.h"
#include "app/url_templates.h"
#include "platform/runtime/clock.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/process_locale.h"

namespace tmall::app {

namespace {

constexpr const char* kStartupIdVariable = "DESKTOP_STARTUP_ID";

UserFolders TheUserFolders() {
  return UserFoldersFrom([](const char* name) { return std::getenv(name); }, files::HomeFolder());
}

// The entry `symbol` of the module `file` in the program folder's module folder, or nullptr after saying why on
// standard error. Each module keeps its libraries to itself, out of the later modules' lookups,
// and stays loaded to the end: its objects and threads live until the process exits.
template <class Entry>
Entry LoadModule(const char* file, const char* symbol) {
  const std::string path = files::JoinPath(files::JoinPath(files::ProgramFolder(), kModuleFolder), file);
  void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  const auto entry = module ? reinterpret_cast<Entry>(dlsym(module, symbol)) : nullptr;
  if (!entry) {
    const char* why = dlerror();
    std::cerr << "tmall-desktop: 无法载入 " << text::Printable(path) << "：" << text::Printable(why ? why : "没有入口") << "\n";
  }
  return entry;
}

// The desktop's id of this launch, out of the environment, so that no program this one starts
// takes it for its own.
std::string TakeStartupId() {
  const char* id = std::getenv(kStartupIdVariable);
  std::string taken = id ? id : "";
  unsetenv(kStartupIdVariable);
  return taken;
}

int Run() {
  StartUp start;
  start.user = TheUserFolders();
  start.files = ResolveProgramFiles(files::ProgramFolder(), start.user, {net::FileExists, files::CanWriteFolder});
  start.settings = LoadSettings(start.files.settings, std::cerr);
  // Every process-wide setting, while this is the only thread: libcurl reads the environment on
  // the request thread, and GTK's and WebKit's threads read it and the locale later on.
  text::SetAnsiCodePage(start.settings.codepage);
  text::UseChineseTexts();
  start.startupId = TakeStartupId();
  for (const EnvironmentChange& change : EnvironmentChanges([](const char* name) { return std::getenv(name); }))
    change.value ? setenv(change.name.c_str(), change.value->c_str(), 1) : unsetenv(change.name.c_str());
  const auto http = LoadModule<HttpEntry>(kHttpModule, kHttpEntry);
  if (!http) return 1;
  if (const int status = http(BuildIdentity(), &start.requests)) return status;
  // A copy that already runs for this user holds the lock; this start then only hands over to
  // it. (The folder is made here, so a user's first cat.txt has its folder too.)
  std::string error;
  if (!files::MakeFolders(start.user.data, &error)) std::cerr << "tmall-desktop: " << text::Printable(error) << "\n";
  start.lock.emplace(files::JoinPath(start.user.data, "instance.lock"));
  // On its way while the window module loads and the window starts.
  const runtime::SteadyClock clock;
  if (start.lock->GetStatus() != files::FileLock::Status::kHeldElsewhere)
    start.configuration = net::StartFetch(UrlTemplates::ConfigurationUrl(start.settings), net::FetchWait::Short, start.requests, clock);

  const auto window = LoadModule<WindowEntry>(kWindowModule, kWindowEntry);
  if (!window) return 1;
  return window(BuildIdentity(), start);
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + (argc > 0), argv + argc));
  // Read before UseChineseTexts sets the engine's locale: the user's own.
  const Language language = UserLanguage([](const char* name) { return std::getenv(name); });
  switch (line.action) {
    case CommandLine::Action::kRun:
      return Run();
    case CommandLine::Action::kVersion:
      std::cout << VersionText();
      return 0;
    case CommandLine::Action::kHelp:
      std::cout << UsageText(files::ProgramFolder(), TheUserFolders(), language);
      return 0;
    case CommandLine::Action::kRefuse:
      break;
  }
  std::cerr << RefusalText(line.refused, language) << "\n"
            << UsageText(files::ProgramFolder(), TheUserFolders(), language);
  return 2;
}

}  // namespace tmall::app
