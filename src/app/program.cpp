#include "app/program.h"

#include <iostream>

#include "app/main_window.h"
#include "app/settings.h"
#include "net/module1.h"
#include "platform/gdi/png.h"
#include "platform/http/curl_request.h"
#include "platform/runtime/clock.h"
#include "platform/text/codepage.h"
#include "platform/text/files.h"
#include "platform/toolkit/gtk/gtk_backend.h"
#include "resources/app/product_resources.h"

namespace tmall::app {

int RunProgram(const std::function<void(toolkit::GtkBackend&, TestOCX_new&)>& beforeRun) {
  const std::string folder = text::ProgramFolder();
  const Settings settings = LoadSettings(text::JoinPath(folder, "settings.ini"), std::cerr);
  text::SetAnsiCodePage(settings.codepage);

  std::string whyNot;
  auto backend = toolkit::GtkBackend::Create(&whyNot);
  if (!backend) {
    std::cerr << "tmall-desktop: " << whyNot << "\n";
    return 1;
  }

  runtime::SteadyClock clock;
  net::FetchEnvironment fetchEnv{http::MakeCurlRequestFactory(), clock, *backend};

  TestOCX_new window(MainWindowDeps{
      *backend, settings, folder,
      [&fetchEnv](const std::string& url, int waitMode) { return net::FetchUrlText(url, waitMode, fetchEnv); },
      gdi::DecodePng(resources::ToolbarPng()).value_or(toolkit::Image{}),
      gdi::DecodePng(resources::IconPng()).value_or(toolkit::Image{})});
  window.Form().Show();
  if (beforeRun) beforeRun(*backend, window);
  backend->Run();
  return 0;
}

}  // namespace tmall::app
