// The browser engine started ahead of its first page (WebKitGTK under Xvfb): the empty page it
// starts on never reaches the status line and is never gone back to, by the program or by a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "platform/text/process_locale.h"
#include "platform/toolkit/browser.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/browser_hooks.h"
#include "platform/toolkit/gtk/gtk_backend.h"
#include "temp_dir.h"

namespace tmall::toolkit {
namespace {

using tmall::testing::LoopbackServer;

class BrowserStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    std::string why;
    tmall::text::UseChineseTexts();  // as the launcher does before GTK starts
    backend = GtkBackend::Create(&why);
    ASSERT_TRUE(backend) << why;
    form = std::make_unique<Form>("Test", *backend);
    form->Move(0, 0, 640 * form->TwipsPerPixelX(), 480 * form->TwipsPerPixelY());
    browser = &form->Add<BrowserHost>("WebBrowser1");
    browser->Move(0, 0, 9000, 6000);
    browser->StatusTextChange = [this](const std::string& text) {
      statusTexts.push_back(text);
      finished.push_back(text == "完成" ? Uri() : "");
    };
    form->Show();
    ASSERT_TRUE(server.Listening());
  }

  bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      backend->RunPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  std::string Uri() const { return backend->BrowserUri(*browser); }

  // True when `url` has finished loading since the status line's `since`th text.
  bool FinishedSince(const std::string& url, std::size_t since) const {
    return std::find(finished.begin() + std::min(since, finished.size()), finished.end(), url) != finished.end();
  }

  void Load(const std::string& path) {
    const std::size_t before = statusTexts.size();
    browser->Navigate(server.Url(path));
    ASSERT_TRUE(PumpUntil([&] {
      return Uri() == server.Url(path) && statusTexts.size() > before && statusTexts.back() == "完成";
    })) << Uri();
  }

  // Starts the engine and waits until it stands on its empty page, as when a download keeps the
  // first page waiting.
  void PreStart() {
    browser->PreStart();
    ASSERT_TRUE(PumpUntil([&] { return gtk::PreStartLoaded(*browser); }));
  }

  tmall::testing::TempDir data;
  // The first page goes back as soon as it has loaded, and a while later asks for another
  // address, which it can do only while it still shows.
  LoopbackServer server{tmall::testing::ServePages({
      {"/first.html",
       {"<html><body onload=\"history.back(); setTimeout(function() { new Image().src = '/still-here'; }, 1000)\">"
        "first</body></html>"}},
      {"/second.html", {"<html><body>second</body></html>"}},
      {"/still-here", {""}},
  })};
  std::unique_ptr<GtkBackend> backend;
  std::unique_ptr<Form> form;
  BrowserHost* browser = nullptr;
  std::vector<std::string> statusTexts;
  std::vector<std::string> finished;  // per status text: the page on "完成", otherwise empty; never cleared
};

TEST_F(BrowserStartTest, ThePreStartPageIsNeverGoneBackTo) {
  PreStart();
  Load("/first.html");
  ASSERT_TRUE(PumpUntil([&] { return server.WasAskedFor("/still-here") || Uri() != server.Url("/first.html"); }));
  EXPECT_EQ(Uri(), server.Url("/first.html")) << "the page's own back left it";
  EXPECT_FALSE(browser->GoBack());
  Load("/second.html");
  statusTexts.clear();
  EXPECT_TRUE(browser->GoBack());
  EXPECT_TRUE(PumpUntil([&] {
    return Uri() == server.Url("/first.html") && !statusTexts.empty() && statusTexts.back() == "完成";
  }));
  EXPECT_FALSE(browser->GoBack());
  EXPECT_EQ(Uri(), server.Url("/first.html"));
}

TEST_F(BrowserStartTest, NothingOfThePreStartReachesTheStatusLine) {
  PreStart();
  Load("/second.html");
  for (const std::string& text : statusTexts) EXPECT_EQ(text.find("about:blank"), std::string::npos) << text;
  EXPECT_EQ(statusTexts.front(), "正在打开网页 " + server.Url("/second.html") + "...");
}

// Right after the empty page it started on, WebKit can put an empty page of its own in place of
// the one asked for (two loads asked for at once on a busy machine); the page is asked for again.
// Once it has shown, an empty page is the page's own business.
TEST_F(BrowserStartTest, AnEmptyPageInPlaceOfTheOneAskedForAsksForItAgain) {
  std::atomic<int> asked{0};
  LoopbackServer slow([&](const tmall::testing::HttpRequest& r) -> std::optional<std::string> {
    if (r.target != "/page.html") return tmall::testing::HttpResponse(404, "Not Found", "");
    if (asked++ == 0) return std::nullopt;  // the first never answers
    return tmall::testing::HttpResponse(200, "OK", "<html><body>page</body></html>", "Content-Type: text/html\r\n");
  });
  PreStart();
  browser->Navigate(slow.Url("/page.html"));
  ASSERT_TRUE(PumpUntil([&] { return asked == 1; }));
  const std::size_t before = finished.size();
  gtk::LoadPastTheProgram(*browser, "about:blank");
  ASSERT_TRUE(PumpUntil([&] { return asked == 2; })) << Uri();
  // The answer may have come, and the page finished, within the pass that saw the request.
  EXPECT_TRUE(PumpUntil([&] { return FinishedSince(slow.Url("/page.html"), before); })) << Uri();
  // On a busy machine WebKit may put its empty page in place of the asked-again one too, which is
  // asked for once more: the page has shown once it is done loading there.
  EXPECT_TRUE(PumpUntil([&] {
    return Uri() == slow.Url("/page.html") && !statusTexts.empty() && statusTexts.back() == "完成";
  })) << Uri();
  const int askedUntilShown = asked;
  EXPECT_GE(askedUntilShown, 2);
  statusTexts.clear();
  gtk::LoadPastTheProgram(*browser, "about:blank");
  // A "完成" of the page before may still come in after the clear: the empty page's own one counts.
  EXPECT_TRUE(PumpUntil([&] { return Uri() == "about:blank" && !statusTexts.empty() && statusTexts.back() == "完成"; }))
      << Uri();
  EXPECT_EQ(asked, askedUntilShown);
}

// The first page that cannot be opened (no network, a server that refuses) is explained as any
// later page is, in both of the program's start-up orders: asked for before the window shows (the
// configuration has already failed), or after the empty page started ahead (its answer came later).
class BrowserStartFailureTest : public BrowserStartTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BrowserStartFailureTest, AFirstPageThatCannotBeOpenedIsExplained) {
  const bool startedAhead = GetParam();
  Form early("Early", *backend);
  early.Move(0, 0, 640 * early.TwipsPerPixelX(), 480 * early.TwipsPerPixelY());
  BrowserHost& view = early.Add<BrowserHost>("WebBrowser1");
  view.Move(0, 0, 9000, 6000);
  std::vector<std::string> texts;
  view.StatusTextChange = [&](const std::string& text) { texts.push_back(text); };
  const tmall::testing::RefusingPort port;
  const std::string closed = "http://127.0.0.1:" + std::to_string(port.Port()) + "/home.html";
  if (startedAhead) {
    view.PreStart();
    early.Show();
    ASSERT_TRUE(PumpUntil([&] { return gtk::PreStartLoaded(view); }));
    view.Navigate(closed);
  } else {
    view.Navigate(closed);
    early.Show();
  }
  EXPECT_TRUE(PumpUntil([&] { return backend->BrowserTitle(view) == "无法打开网页"; }))
      << backend->BrowserTitle(view) << " " << backend->BrowserUri(view) << " " << ::testing::PrintToString(texts);
  EXPECT_EQ(backend->BrowserUri(view), closed);
  EXPECT_TRUE(PumpUntil([&] { return !texts.empty() && texts.back() == "无法打开网页 " + closed; }))
      << ::testing::PrintToString(texts);
}

INSTANTIATE_TEST_SUITE_P(StartUpOrders, BrowserStartFailureTest, ::testing::Bool());

}  // namespace
}  // namespace tmall::toolkit

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
