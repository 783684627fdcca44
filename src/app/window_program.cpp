#include "app/window_program.h"

#include <iostream>
#include <optional>
#include <string>

#include "app/main_window.h"
#include "app/version.h"
#include "platform/gdi/png.h"
#include "platform/runtime/clock.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/files/folders.h"
#include "platform/toolkit/gtk/gtk_backend.h"
#include "resources/app/product_resources.h"

namespace tmall::app {

namespace {
constexpr const char* kAlreadyRunning = "天猫商城 桌面购物客户端已在运行。";
}  // namespace

int RunWindow(StartUp& start) {
  // The module's own copy of the text functions reads the same code page.
  text::SetAnsiCodePage(start.settings.codepage);
  std::optional<net::PendingFetch>& configuration = start.configuration;

  std::string whyNot;
  auto backend = toolkit::GtkBackend::Create(&whyNot, std::string(ApplicationId()));
  if (!backend) {
    std::cerr << "tmall-desktop: " << text::Printable(whyNot) << "\n";
    return 1;
  }
  backend->SetStartupId(start.startupId);
  // One copy per user: a second start brings the first one's window to the front and ends. The
  // launcher's lock (it outlives the backend, so the web processes end first) says which copy is
  // the first, also when several start at once: a copy without it only hands over, once the first
  // is on the session bus, and never takes the bus's id, so the first never hands over to it.
  // Without a session bus it says that the program runs.
  const files::FileLock& lock = start.lock.value();
  if (lock.GetStatus() == files::FileLock::Status::kHeldElsewhere) {
    if (backend->HandOverOnceRunning()) return 0;
    std::cerr << "tmall-desktop: " << kAlreadyRunning << "\n";
    backend->MessageBox(kAlreadyRunning, kProductTitle);
    return 0;
  }
  if (backend->HandOverToRunningCopy()) return 0;
  if (lock.GetStatus() == files::FileLock::Status::kFailed) std::cerr << "tmall-desktop: " << text::Printable(lock.Error()) << "\n";
  // A data folder that cannot be used is said once, and the program runs on without saved data.
  if (const std::string problem = backend->PrepareWebSession(); !problem.empty()) {
    std::cerr << "tmall-desktop: " << text::Printable(problem) << "\n";
    backend->MessageBox(text::Printable(problem), kProductTitle);
  }

  runtime::SteadyClock clock;
  net::FetchEnvironment fetchEnv{start.requests, clock, *backend};
  const auto fetch = [&](const std::string& url, net::FetchWait wait) {
    if (configuration && configuration->Url() == url && configuration->Wait() == wait) {
      net::PendingFetch started = std::move(*configuration);
      configuration.reset();
      return net::FinishFetch(std::move(started), fetchEnv);
    }
    return net::FetchUrlText(url, wait, fetchEnv);
  };
  const auto fetchDone = [&](const std::string& url, net::FetchWait wait) {
    return configuration && configuration->Url() == url && configuration->Wait() == wait &&
           configuration->Done();
  };

  MainWindow window(MainWindowDeps{
      *backend, start.settings, start.files, fetch, fetchDone,
      gdi::DecodePng(resources::ToolbarPng()).value_or(toolkit::Image{}),
      gdi::DecodePng(resources::IconPng()).value_or(toolkit::Image{}),
      gdi::DecodePng(resources::ToolbarTwicePng()).value_or(toolkit::Image{}),
      gdi::DecodePng(resources::Icon16Png()).value_or(toolkit::Image{})});
  window.Form().Show();
  backend->Run();
  return 0;
}

}  // namespace tmall::app

// The entry the launcher looks up.
extern "C" __attribute__((visibility("default"))) int tm_run_window(std::uint64_t launcherIdentity,
                                                                    tmall::app::StartUp& start) {
  using namespace tmall::app;
  if (!SameBuildAsLauncher(kWindowModule, launcherIdentity, BuildIdentity())) return 1;
  return RunWindow(start);
}
