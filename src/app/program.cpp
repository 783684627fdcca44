#include "app/program.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "app/url_templates.h"
#include "app/user_files.h"
#include "app/version.h"
#include "net/module1.h"
#include "platform/gdi/png.h"
#include "platform/http/curl_request.h"
#include "platform/runtime/clock.h"
#include "platform/text/codepage.h"
#include "platform/text/files.h"
#include "platform/text/folders.h"
#include "platform/toolkit/gtk/gtk_backend.h"
#include "resources/app/product_resources.h"

namespace tmall::app {

namespace {

constexpr const char* kAlreadyRunning = "天猫商城 桌面购物客户端已在运行。";

UserFolders TheUserFolders() {
  return UserFoldersFrom([](const char* name) { return std::getenv(name); }, text::HomeFolder());
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + (argc > 0), argv + argc));
  switch (line.action) {
    case CommandLine::Action::kRun:
      return RunProgram();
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

int RunProgram(const std::function<void(toolkit::GtkBackend&, TestOCX_new&)>& beforeLoad) {
  const UserFolders user = TheUserFolders();
  const ProgramFiles files =
      ResolveProgramFiles(text::ProgramFolder(), user, {net::FileExists, text::CanWriteFolder});
  const Settings settings = LoadSettings(files.settings, std::cerr);
  text::SetAnsiCodePage(settings.codepage);

  // The configuration page is on its way while the window system, the browser engine and the
  // window start; the window's load then waits only for what is left of it.
  runtime::SteadyClock clock;
  const http::RequestFactory createRequest = http::MakeCurlRequestFactory();
  std::optional<net::PendingFetch> configuration =
      net::StartFetch(UrlTemplates::ConfigurationUrl(settings), 2, createRequest, clock);

  std::optional<text::FileLock> lock;  // outlives the backend, so the web processes end first
  std::string whyNot;
  auto backend = toolkit::GtkBackend::Create(&whyNot, std::string(ApplicationId()));
  if (!backend) {
    std::cerr << "tmall-desktop: " << whyNot << "\n";
    return 1;
  }
  // One copy per user: a second start brings the first one's window to the front and ends.
  if (backend->HandOverToRunningCopy()) return 0;
  // Without a session bus, the lock in the data folder keeps a second copy off the cookie store.
  // (The folder is made here, so a user's first cat.txt has its folder too.)
  std::string error;
  if (!text::MakeFolders(user.data, &error)) std::cerr << "tmall-desktop: " << error << "\n";
  lock.emplace(text::JoinPath(user.data, "instance.lock"));
  if (lock->GetStatus() == text::FileLock::Status::kHeldElsewhere) {
    std::cerr << "tmall-desktop: " << kAlreadyRunning << "\n";
    backend->MessageBox(kAlreadyRunning, kProductTitle);
    return 0;
  }
  if (lock->GetStatus() == text::FileLock::Status::kFailed) std::cerr << "tmall-desktop: " << lock->Error() << "\n";

  net::FetchEnvironment fetchEnv{createRequest, clock, *backend};
  const auto fetch = [&](const std::string& url, int waitMode) {
    if (configuration && configuration->Url() == url && configuration->WaitMode() == waitMode) {
      net::PendingFetch started = std::move(*configuration);
      configuration.reset();
      return net::FinishFetch(std::move(started), fetchEnv);
    }
    return net::FetchUrlText(url, waitMode, fetchEnv);
  };

  const auto fetchDone = [&](const std::string& url, int waitMode) {
    return configuration && configuration->Url() == url && configuration->WaitMode() == waitMode &&
           configuration->Done();
  };

  TestOCX_new window(MainWindowDeps{
      *backend, settings, files, fetch, fetchDone,
      gdi::DecodePng(resources::ToolbarPng()).value_or(toolkit::Image{}),
      gdi::DecodePng(resources::IconPng()).value_or(toolkit::Image{})});
  if (beforeLoad) beforeLoad(*backend, window);
  window.Form().Show();
  backend->Run();
  return 0;
}

}  // namespace tmall::app
