#include "app/program.h"

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/start_up.h"
#include "app/url_templates.h"
#include "app/version.h"
#include "platform/http/curl_request.h"
#include "platform/runtime/clock.h"
#include "platform/text/codepage.h"
#include "platform/text/files.h"
#include "platform/text/folders.h"

namespace tmall::app {

namespace {

UserFolders TheUserFolders() {
  return UserFoldersFrom([](const char* name) { return std::getenv(name); }, text::HomeFolder());
}

int Run() {
  StartUp start;
  start.user = TheUserFolders();
  start.files = ResolveProgramFiles(text::ProgramFolder(), start.user, {net::FileExists, text::CanWriteFolder});
  start.settings = LoadSettings(start.files.settings, std::cerr);
  text::SetAnsiCodePage(start.settings.codepage);
  // On its way while the window module loads and the window starts.
  const runtime::SteadyClock clock;
  start.configuration =
      net::StartFetch(UrlTemplates::ConfigurationUrl(start.settings), 2, http::MakeCurlRequestFactory(), clock);

  const std::string path = text::JoinPath(text::ProgramFolder(), kWindowModule);
  void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  const auto entry = module ? reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntry)) : nullptr;
  if (!entry) {
    const char* why = dlerror();
    std::cerr << "tmall-desktop: 无法载入 " << path << "：" << (why ? why : "没有入口") << "\n";
    return 1;
  }
  // The module stays loaded to the end: its objects and threads live until the process exits.
  return entry(start, std::string(ProgramVersion()).c_str());
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + (argc > 0), argv + argc));
  switch (line.action) {
    case CommandLine::Action::kRun:
      return Run();
    case CommandLine::Action::kVersion:
      std::cout << VersionText();
      return 0;
    case CommandLine::Action::kHelp:
      std::cout << UsageText(text::ProgramFolder(), TheUserFolders());
      return 0;
    case CommandLine::Action::kRefuse:
      break;
  }
  std::cerr << "tmall-desktop: 无法识别的参数 “" << line.refused << "”\n\n"
            << UsageText(text::ProgramFolder(), TheUserFolders());
  return 2;
}

}  // namespace tmall::app
