#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/main_window.h"
#include "platform/toolkit/headless/headless_backend.h"
#include "temp_dir.h"

namespace tmall::app {
namespace {

// A left double-click on the caption bar away from its buttons.
constexpr toolkit::MouseEvent kAway{toolkit::kLeftButton, 0, 300, 10};

using toolkit::HeadlessBackend;

TEST(Layout, Rule) {
  const struct {
    float w, h;
    BrowserLayout expected;
  } cases[] = {
      {19200, 11550, {18990, 9750, 18990, 11220}},
      {211, 1801, {1, 1, 1, 1471}},
      {210, 1800, {210, 1800, 210, 1470}},  // strict tests: exactly 210 / 1800 take the whole size
      {100, 331, {100, 331, 100, 1}},
      {100, 330, {100, 330, 100, 330}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto got = ComputeLayout(c.w, c.h);
    EXPECT_EQ(got.browserWidth, c.expected.browserWidth) << c.w << "x" << c.h;
    EXPECT_EQ(got.browserHeight, c.expected.browserHeight) << c.w << "x" << c.h;
    EXPECT_EQ(got.statusWidth, c.expected.statusWidth) << c.w << "x" << c.h;
    EXPECT_EQ(got.statusTop, c.expected.statusTop) << c.w << "x" << c.h;
  }
}

struct Harness {
  explicit Harness(std::string page = "") : configPage(std::move(page)) {
    std::filesystem::copy_file(TM_DEFAULT_SKIN, programFolder.File("skin.jss"));
    pages["http://maker.test/soft/tmall.htm"] = configPage;
    settings.makerHost = "maker.test";
    settings.channelHost = "channel.test";
  }
  MainWindow& Start() {
    window = std::make_unique<MainWindow>(MainWindowDeps{
        backend, settings, files ? *files : ProgramFiles(folder), [this](const std::string& url, net::FetchWait wait) {
          fetches.push_back(url + " mode " + std::to_string(static_cast<int>(wait)));
          if (duringFetch) duringFetch();
          return pages[url];
        },
        [this](const std::string&, net::FetchWait) { return downloadDone; }, {}, {}});
    window->Form().Show();
    return *window;
  }
  HeadlessBackend backend;
  Settings settings;
  std::string configPage;
  tmall::testing::TempDir programFolder;  // holds the default skin
  std::string folder = programFolder.Path().string();
  std::optional<ProgramFiles> files;  // when not all in `folder`
  std::map<std::string, std::string> pages;
  std::vector<std::string> fetches;
  std::function<void()> duringFetch;  // what happens while a download waits (window events)
  bool downloadDone = false;          // every download has ended before the window is made
  std::unique_ptr<MainWindow> window;
};

TEST(MainWindow, StartsMaximisedOnTheConfiguredHomePage) {
  Harness h("http://maker.test/home#0#淘宝商城");
  h.backend.workArea = toolkit::PixelRect{0, 0, 1280, 770};
  auto& w = h.Start();
  EXPECT_EQ(h.fetches, std::vector<std::string>{"http://maker.test/soft/tmall.htm mode 2"});
  // The caption bar turns the start-up maximise into its own: a normal window over the work area.
  EXPECT_EQ(w.Form().GetWindowState(), toolkit::kNormal);
  EXPECT_EQ(w.captionBar->ShownState(), controls::kBarMaximized);
  EXPECT_EQ(w.Form().Left(), 0);
  EXPECT_EQ(w.Form().Top(), 0);
  EXPECT_EQ(w.Form().Width(), 1280 * 15);
  EXPECT_EQ(w.Form().Height(), 770 * 15);
  // The bar carries the program folder's skin, docked across the top at the skin's height.
  EXPECT_EQ(w.captionBar->Path(), h.folder + "/skin.jss");
  EXPECT_EQ(w.captionBar->Top(), 0);
  EXPECT_EQ(w.captionBar->Width(), 1280 * 15);
  EXPECT_GT(w.captionBar->Height(), 0);
  EXPECT_EQ(w.captionBar->captionLabel->Caption(), kProductTitle);
  EXPECT_EQ(h.backend.LastBrowser()->navigations, std::vector<std::string>{"http://maker.test/home"});
  EXPECT_EQ(w.browser->Width(), 1280 * 15 - 210);
  EXPECT_EQ(w.browser->Height(), 770 * 15 - 1800);
  EXPECT_EQ(w.statusLine->Top(), 770 * 15 - 330);
  EXPECT_EQ(w.statusLine->Width(), 1280 * 15 - 210);
  EXPECT_EQ(w.browser->Left(), 120);
  EXPECT_EQ(w.statusLine->Height(), 270);
  ASSERT_EQ(h.backend.shownForms.size(), 1u);
}

TEST(MainWindow, FailedConfigurationOpensTheFallbackHomePage) {
  Harness h("");
  h.Start();
  EXPECT_EQ(h.backend.LastBrowser()->navigations,
            std::vector<std::string>{"http://channel.test/go/chn/tbk_channel/tmall_new.php?pid=&eventid=101334"});
}

TEST(MainWindow, ResizeRelaysOutTheBrowserAndStatusField) {
  Harness h;
  auto& w = h.Start();
  w.Form().SetWindowState(toolkit::kNormal);
  w.Form().NativeBoundsChanged(0, 0, 9000, 6000);  // the user's sizing loop
  EXPECT_EQ(w.browser->Width(), 8790);
  EXPECT_EQ(w.browser->Height(), 4200);
  EXPECT_EQ(w.statusLine->Top(), 5670);
  w.Form().SetWidth(200);
  EXPECT_EQ(w.browser->Width(), 200);
  EXPECT_EQ(w.statusLine->Width(), 200);
}

TEST(MainWindow, StatusFieldShowsExactlyTheLastStatusText) {
  Harness h;
  auto& w = h.Start();
  h.backend.LastBrowserHost()->RaiseStatusTextChange("正在打开网页 http://a/...");
  EXPECT_EQ(w.statusLine->Text(), "正在打开网页 http://a/...");
  h.backend.LastBrowserHost()->RaiseStatusTextChange("");
  EXPECT_EQ(w.statusLine->Text(), "");
}

// "完成" is followed by the page's origin; every other text, and "完成" on a page with no
// origin, shows as it came.
TEST(MainWindow, StatusFieldNamesTheSiteAfterDone) {
  Harness h;
  auto& w = h.Start();
  toolkit::BrowserHost& browser = *h.backend.LastBrowserHost();
  const struct {
    const char* origin;
    const char* text;
    const char* shown;
  } cases[] = {
      {"http://127.0.0.1:8080", "完成", "完成 http://127.0.0.1:8080"},
      {"https://中国.com", "完成", "完成 https://中国.com"},
      {"", "完成", "完成"},
      {"http://127.0.0.1:8080", "正在打开网页 http://127.0.0.1:8080/...", "正在打开网页 http://127.0.0.1:8080/..."},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/a.html", "http://127.0.0.1:8080/a.html"},
      {"http://127.0.0.1:8080", "完成了", "完成了"},
      {"http://127.0.0.1:8080", "", ""},
  };
  for (const auto& c : cases) {
    h.backend.LastBrowser()->origin = c.origin;
    browser.RaiseStatusTextChange(c.text);
    EXPECT_EQ(w.statusLine->Text(), c.shown) << c.origin << " " << c.text;
  }
}

// A click on the status line goes to the browser, which opens the downloads list from a
// download's text there.
TEST(MainWindow, AClickOnTheStatusLineIsTheBrowsers) {
  Harness h;
  auto& w = h.Start();
  auto& calls = h.backend.LastBrowser()->calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "StatusClicked"), 0);
  w.statusLine->UserClicked();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "StatusClicked"), 1);
}

TEST(MainWindow, ControlTreeAsDesigned) {
  Harness h;
  auto& w = h.Start();
  const struct {
    toolkit::Control* c;
    float l, t, wd, ht;
  } cases[] = {
      {w.toolbarFrame, 120, 480, 15135, 855},  {w.toolbarPicture, 120, 240, 2415, 495}, {w.backButton, 0, 0, 495, 495},
      {w.forwardButton, 480, 0, 495, 495},      {w.stopButton, 960, 0, 495, 495},      {w.refreshButton, 1440, 0, 495, 495},
      {w.homeButton, 1920, 0, 495, 495},     {w.productSearchFrame, 2640, 120, 6615, 735},  {w.categoryList, 120, 240, 1935, 300},
      {w.productSearchField, 2160, 240, 2415, 375},   {w.productSearchButton, 4680, 240, 735, 375}, {w.topShopsButton, 5520, 240, 975, 375},
      {w.brandSearchFrame, 9360, 120, 5655, 735},  {w.brandKindList, 120, 240, 855, 300},    {w.brandSearchField, 1080, 240, 2175, 390},
      {w.brandSearchButton, 3360, 240, 615, 375}, {w.brandDirectoryButton, 4080, 240, 1335, 375}, {w.harvestButton, 7440, 7800, 1935, 615},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.c->Left(), c.l) << c.c->Name();
    EXPECT_EQ(c.c->Top(), c.t) << c.c->Name();
    EXPECT_EQ(c.c->Width(), c.wd) << c.c->Name();
    EXPECT_EQ(c.c->Height(), c.ht) << c.c->Name();
  }
  EXPECT_EQ(w.toolbarPicture->Parent(), w.toolbarFrame);
  EXPECT_EQ(w.categoryList->Parent(), w.productSearchFrame);
  EXPECT_EQ(w.brandSearchField->Parent(), w.brandSearchFrame);
  EXPECT_FALSE(w.harvestButton->Visible());
  EXPECT_EQ(w.categoryList->Text(), "全部");
  EXPECT_EQ(w.brandKindList->Text(), "品牌");
  EXPECT_EQ(w.productSearchField->Text(), "输入商品名");
  EXPECT_EQ(w.brandSearchField->Text(), "输入品牌名称");
  EXPECT_EQ(w.Form().BackColor(), toolkit::Rgb(236, 233, 216));
  EXPECT_FALSE(w.Form().Decorated());
}

TEST(MainWindow, ControlsAreNamedForAssistiveTechnology) {
  Harness h;
  auto& w = h.Start();
  const struct {
    toolkit::Control* c;
    const char* name;
    const char* tip;
  } cases[] = {
      {w.backButton, "后退", "后退"},         {w.forwardButton, "前进", "前进"},       {w.stopButton, "停止", "停止"},
      {w.refreshButton, "刷新", "刷新"},      {w.homeButton, "主页", "主页"},          {w.categoryList, "商品类目", ""},
      {w.productSearchField, "商品名称", ""}, {w.brandKindList, "品牌或店铺", ""},   {w.brandSearchField, "品牌或店铺", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.c->AccessibleName(), c.name) << c.c->Name();
    EXPECT_EQ(c.c->ToolTipText(), c.tip) << c.c->Name();
  }
  // The hint texts stay what the fields show.
  EXPECT_EQ(w.productSearchField->Text(), "输入商品名");
  EXPECT_EQ(w.brandSearchField->Text(), "输入品牌名称");
}

// Counts the focus requests a control's peer is told.
struct FocusNotices final : toolkit::Peer {
  void Update(toolkit::Aspect aspect) override { focused += aspect == toolkit::Aspect::Focus ? 1 : 0; }
  int focused = 0;
};

TEST(MainWindow, TheKeyboardsWayInFocusesTheProductField) {
  Harness h;
  auto& w = h.Start();
  auto product = std::make_unique<FocusNotices>(), brand = std::make_unique<FocusNotices>();
  FocusNotices &toProduct = *product, &toBrand = *brand;
  w.productSearchField->AttachPeer(std::move(product));
  w.brandSearchField->AttachPeer(std::move(brand));
  w.Form().RequestEntryFocus();
  EXPECT_EQ(toProduct.focused, 1);
  EXPECT_EQ(toBrand.focused, 0);
}

// A program folder of its own, with a cat.txt in GBK.
class WindowWithFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    h.folder = dir.Path().string();
    // 女装#16, 男装#30, 手机#1512 in GBK, CR LF.
    dir.Write("cat.txt", "\xC5\xAE\xD7\xB0#16\r\n\xC4\xD0\xD7\xB0#30\r\n\xCA\xD6\xBB\xFA#1512\r\n");
  }
  std::vector<std::string>& Navigations() { return h.backend.LastBrowser()->navigations; }
  testing::TempDir dir;
  Harness h{"淘宝商城"};
};

TEST_F(WindowWithFolder, StartUpFillsTheCategoryList) {
  auto& w = h.Start();
  EXPECT_EQ(w.categoryList->Items(), (std::vector<std::string>{"女装", "男装", "手机"}));
  EXPECT_EQ(w.CategoryCodes(), (std::vector<std::string>{"16", "30", "1512"}));
  EXPECT_EQ(w.categoryList->Text(), "全部");
}

// Counts the list changes the model hands to a control's native peer.
class ItemNotices final : public toolkit::Peer {
 public:
  explicit ItemNotices(int& count) : count_(count) {}
  void Update(toolkit::Aspect aspect) override { count_ += aspect == toolkit::Aspect::Items; }

 private:
  int& count_;
};

// Filled item by item, the native list was rebuilt once per line: minutes for a long cat.txt.
TEST_F(WindowWithFolder, ALongCategoryListReachesTheScreenInOneStep) {
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "c" + std::to_string(i) + "#" + std::to_string(i) + "\r\n";
  dir.Write("cat.txt", lines);
  h.window = std::make_unique<MainWindow>(
      MainWindowDeps{h.backend, h.settings, h.folder, [](const std::string&, net::FetchWait) { return std::string(); }, {}, {}, {}});
  int notices = 0;
  h.window->categoryList->AttachPeer(std::make_unique<ItemNotices>(notices));
  h.window->Form().Show();
  EXPECT_EQ(h.window->categoryList->ListCount(), 5000);
  EXPECT_EQ(h.window->categoryList->Items().back(), "c4999");
  EXPECT_EQ(notices, 1);
}

TEST_F(WindowWithFolder, CommandsNavigateTheBrowser) {
  auto& w = h.Start();
  const std::string search =
      "http://s.taobao.com/search?q=&cat=1512&user_type=1&isprepay=1&promoted_service4=4&tab=mall&isrse=yes"
      "&unid=0&mode=63&pid=&p4p_str=&ppath=&cps=yes&from=compass";
  w.OnProductSearch();  // hint still there, no category: home page, hint cleared
  EXPECT_EQ(w.productSearchField->Text(), "");
  EXPECT_EQ(Navigations().back(), "http://maker.test/soft/tmall_index.htm");
  w.categoryList->UserSelected(2);
  w.productSearchButton->UserClicked();
  EXPECT_EQ(Navigations().back(), search);
  w.brandSearchField->UserEdited("  M&M ");
  w.brandSearchButton->UserClicked();
  EXPECT_EQ(Navigations().back(), "http://maker.test/f_pp.asp?zg=M%26M");
  w.brandKindList->UserSelected(1);
  w.brandSearchButton->UserClicked();
  EXPECT_EQ(Navigations().back(), "http://maker.test/enterwd.asp?zg=M%26M");
  w.topShopsButton->UserClicked();
  EXPECT_EQ(Navigations().back(), "http://maker.test/topdp.asp");
  w.brandDirectoryButton->UserClicked();
  EXPECT_EQ(Navigations().back(), "http://maker.test/pinpai.asp");
  h.backend.LastBrowserHost()->RaiseHomeRequest();  // Alt+Home in the browser
  EXPECT_EQ(Navigations().back(), "http://maker.test/soft/tmall_index.htm");
  w.brandDirectoryButton->UserClicked();
  w.homeButton->UserClicked();
  EXPECT_EQ(Navigations().back(), "http://maker.test/soft/tmall_index.htm");
  w.brandSearchField->UserClicked();
  EXPECT_EQ(w.brandSearchField->Text(), "");
  w.productSearchField->UserEdited("typed");
  w.productSearchField->UserClicked();
  EXPECT_EQ(w.productSearchField->Text(), "");
}

// Enter in a search field runs that field's search, exactly as its 搜 索 button: the same
// address for the same field contents, and the hint cleared the same way.
TEST_F(WindowWithFolder, EnterInASearchFieldRunsThatFieldsSearch) {
  struct Case {
    const char* what;
    toolkit::TextBox* MainWindow::*field;
    toolkit::CommandButton* MainWindow::*button;
    std::string typed;
    std::string expected;
  };
  const std::string search =
      "http://s.taobao.com/search?q=M%26M bar&cat=&user_type=1&isprepay=1&promoted_service4=4&tab=mall&isrse=yes"
      "&unid=0&mode=63&pid=&p4p_str=&ppath=&cps=yes&from=compass";
  const Case cases[] = {
      {"product field", &MainWindow::productSearchField, &MainWindow::productSearchButton, " M&M bar ", search},
      {"product field, hint", &MainWindow::productSearchField, &MainWindow::productSearchButton, "输入商品名",
       "http://maker.test/soft/tmall_index.htm"},
      {"brand field", &MainWindow::brandSearchField, &MainWindow::brandSearchButton, "  M&M ",
       "http://maker.test/f_pp.asp?zg=M%26M"},
  };
  auto& w = h.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (w.*c.field)->UserEdited(c.typed);
    (w.*c.button)->UserClicked();
    const std::string byClick = Navigations().back();
    const std::string fieldAfterClick = (w.*c.field)->Text();
    (w.*c.field)->UserEdited(c.typed);
    const std::size_t before = Navigations().size();
    (w.*c.field)->UserPressedEnter();
    ASSERT_EQ(Navigations().size(), before + 1);
    EXPECT_EQ(Navigations().back(), c.expected);
    EXPECT_EQ(Navigations().back(), byClick);
    EXPECT_EQ((w.*c.field)->Text(), fieldAfterClick);
  }
  // The shop search when the selector says so.
  w.brandKindList->UserSelected(1);
  w.brandSearchField->UserEdited("Nike");
  w.brandSearchField->UserPressedEnter();
  EXPECT_EQ(Navigations().back(), "http://maker.test/enterwd.asp?zg=Nike");
  // Enter in the status line or the category list's field starts nothing.
  const std::size_t before = Navigations().size();
  w.statusLine->UserPressedEnter();
  EXPECT_EQ(Navigations().size(), before);
}

TEST(MainWindow, OnlyTheStatusLineIsAStatusLine) {
  Harness h{"淘宝商城"};
  auto& w = h.Start();
  EXPECT_TRUE(w.statusLine->IsStatusLine());
  EXPECT_FALSE(w.productSearchField->IsStatusLine());
  EXPECT_FALSE(w.brandSearchField->IsStatusLine());
}

TEST_F(WindowWithFolder, ToolbarActsOnTheBrowserAndBackWithoutHistoryDoesNothing) {
  auto& w = h.Start();
  auto& calls = h.backend.LastBrowser()->calls;
  calls.clear();
  w.backButton->UserClicked();  // only the start page: nothing to go back to
  w.forwardButton->UserClicked();
  w.stopButton->UserClicked();
  w.refreshButton->UserClicked();
  EXPECT_EQ(calls, (std::vector<std::string>{"GoBack failed", "GoForward failed", "Stop", "Refresh"}));
  w.OnTopShops();
  w.OnBack();
  EXPECT_EQ(calls.back(), "GoBack");
  w.OnBack();  // the start page again: the engine's pre-start page is never gone back to
  EXPECT_EQ(calls.back(), "GoBack failed");
}

constexpr char kConfigurationUrl[] = "http://maker.test/soft/tmall.htm";

// While the configuration downloads, the engine has started and the window shows as it will stay;
// nothing is navigated until the templates are known.
TEST_F(WindowWithFolder, WhileTheConfigurationDownloadsTheWindowShowsAsItWillStay) {
  h.pages[kConfigurationUrl] = "http://maker.test/home#0#淘宝商城";
  bool downloaded = false;
  h.duringFetch = [&] {
    downloaded = true;
    const MainWindow& w = *h.window;
    EXPECT_EQ(h.backend.shownForms.size(), 1u);
    EXPECT_EQ(w.captionBar->ShownState(), controls::kBarMaximized);  // the bar's own maximise, over the work area
    EXPECT_EQ(h.window->Form().Width(), 1280 * 15);
    EXPECT_EQ(h.window->Form().Height(), 770 * 15);
    EXPECT_EQ(w.browser->Height(), 770 * 15 - 1800);
    EXPECT_EQ(w.statusLine->Top(), 770 * 15 - 330);
    EXPECT_EQ(w.categoryList->Items().size(), 3u);
    EXPECT_EQ(h.backend.LastBrowser()->calls, std::vector<std::string>{"PreStart"});
  };
  h.Start();
  EXPECT_TRUE(downloaded);
  EXPECT_EQ(Navigations(), std::vector<std::string>{"http://maker.test/home"});
}

TEST_F(WindowWithFolder, CommandsGivenWhileTheConfigurationDownloadsWaitForTheTemplates) {
  h.pages[kConfigurationUrl] = "http://maker.test/home#0#http://maker.test/top#1#http://maker.test/f?zg={zg}#4#淘宝商城";
  h.duringFetch = [&] {
    MainWindow& w = *h.window;
    w.backButton->UserClicked();  // back, before any page
    w.topShopsButton->UserClicked();
    w.brandSearchField->UserEdited("耐克");
    w.brandSearchButton->UserClicked();
    EXPECT_EQ(h.backend.LastBrowser()->calls, std::vector<std::string>{"PreStart"});
  };
  h.Start();
  EXPECT_EQ(h.backend.LastBrowser()->calls,
            (std::vector<std::string>{"PreStart", "Navigate http://maker.test/home", "GoBack failed",
                                      "Navigate http://maker.test/top", "Navigate http://maker.test/f?zg=耐克"}));
}

// A configuration that has already answered opens slot 0 at once: no empty page first, one
// download, and the window still shows as it will stay.
TEST_F(WindowWithFolder, AConfigurationAnsweredBeforeTheWindowOpensItsHomePageAtOnce) {
  h.pages[kConfigurationUrl] = "http://maker.test/home#0#http://maker.test/top#1#淘宝商城";
  h.downloadDone = true;
  bool navigatedBeforeShown = false;
  h.duringFetch = [&] { navigatedBeforeShown = h.backend.shownForms.empty(); };
  MainWindow& w = h.Start();
  EXPECT_TRUE(navigatedBeforeShown);
  EXPECT_EQ(h.fetches, std::vector<std::string>{"http://maker.test/soft/tmall.htm mode 2"});
  EXPECT_EQ(h.backend.LastBrowser()->calls, std::vector<std::string>{"Navigate http://maker.test/home"});
  EXPECT_EQ(w.captionBar->ShownState(), controls::kBarMaximized);
  EXPECT_EQ(w.browser->Height(), 770 * 15 - 1800);
  w.topShopsButton->UserClicked();
  EXPECT_EQ(Navigations(), (std::vector<std::string>{"http://maker.test/home", "http://maker.test/top"}));
}

TEST(MainWindow, ClosedWhileTheConfigurationDownloadsOpensNothing) {
  Harness h("http://maker.test/home#0#淘宝商城");
  h.duringFetch = [&] {
    h.window->Form().Close();
    h.window->topShopsButton->UserClicked();
  };
  h.Start();
  EXPECT_EQ(h.backend.LastBrowser()->calls, std::vector<std::string>{"PreStart"});
}

TEST_F(WindowWithFolder, HarvestReplacesTheFileOnlyWhenItGotEntries) {
  auto& w = h.Start();
  const std::string catUrl = "http://maker.test/settb/%E6%B7%98%E5%AE%9D%E6%A0%8F%E7%9B%AE.htm";
  const auto before = std::filesystem::file_size(dir.File("cat.txt"));
  w.OnHarvestCategories();  // nothing fetched
  ASSERT_EQ(h.backend.messages.size(), 1u);
  EXPECT_NE(h.backend.messages[0].text, "OK");
  EXPECT_EQ(h.backend.messages[0].title, kProductTitle);
  EXPECT_EQ(std::filesystem::file_size(dir.File("cat.txt")), before);
  EXPECT_EQ(h.fetches.back(), catUrl + " mode 1");

  h.pages[catUrl] = "<select><option value=\"0\">所有</option><option value=\"50\">&nbsp;鞋</option></select>";
  w.OnHarvestCategories();
  ASSERT_EQ(h.backend.messages.size(), 2u);
  EXPECT_EQ(h.backend.messages[1].text, "OK");
  std::ifstream in(dir.File("cat.txt"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, "\xD0\xAC#50\r\n");
  EXPECT_EQ(w.categoryList->ListCount(), 3);  // the list shown stays until the next start
}

// An installed copy: the list read from the program folder, the harvest's new list in the user's
// data folder (made at start-up); the program folder's file stays as it was.
TEST_F(WindowWithFolder, HarvestWritesTheUsersCopyWhereTheFilesSaySo) {
  std::filesystem::create_directory(dir.File("data"));
  const std::string userCat = dir.File("data/cat.txt");
  h.files = ProgramFiles(h.folder);
  h.files->catWrite = userCat;
  auto& w = h.Start();
  EXPECT_EQ(w.categoryList->ListCount(), 3);  // read from the program folder
  const auto before = std::filesystem::file_size(dir.File("cat.txt"));
  h.pages["http://maker.test/settb/%E6%B7%98%E5%AE%9D%E6%A0%8F%E7%9B%AE.htm"] =
      "<select><option value=\"0\">所有</option><option value=\"50\">&nbsp;鞋</option></select>";
  w.OnHarvestCategories();
  ASSERT_EQ(h.backend.messages.size(), 1u);
  EXPECT_EQ(h.backend.messages[0].text, "OK");
  std::ifstream in(userCat, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, "\xD0\xAC#50\r\n");
  EXPECT_EQ(std::filesystem::file_size(dir.File("cat.txt")), before);
}

}  // namespace
}  // namespace tmall::app

namespace tmall::app {
namespace {

TEST(ChromeHosting, StripsRegionAndMinimumSizeFollowTheCaptionBarsState) {
  Harness h;
  h.backend.workArea = toolkit::PixelRect{0, 0, 1280, 770};
  auto& w = h.Start();
  toolkit::Form& f = w.Form();
  const std::string skin = h.folder + "/skin.jss";
  for (const auto* s : {w.leftStrip, w.rightStrip, w.bottomStrip}) EXPECT_EQ(s->Path(), skin);
  EXPECT_EQ(w.leftStrip->BORDERTYPE(), 1);
  EXPECT_EQ(w.rightStrip->BORDERTYPE(), 2);
  EXPECT_EQ(w.bottomStrip->BORDERTYPE(), 3);

  // Maximised by the bar at start-up: no strips, a plain rectangle.
  EXPECT_EQ(w.captionBar->ShownState(), controls::kBarMaximized);
  for (const auto* s : {w.leftStrip, w.rightStrip, w.bottomStrip}) EXPECT_FALSE(s->Visible());
  EXPECT_FALSE(f.Region().has_value());

  // Restored: strips along the edges, top corners cut, the minimum size known to the sizing loop.
  w.captionBar->UserMouseMove({0, 0, 300, 10});
  w.captionBar->UserDblClick(kAway);
  ASSERT_EQ(w.captionBar->ShownState(), controls::kBarNormal);
  for (const auto* s : {w.leftStrip, w.rightStrip, w.bottomStrip}) EXPECT_TRUE(s->Visible());
  EXPECT_EQ(w.leftStrip->Left(), 0);
  EXPECT_EQ(w.leftStrip->Top(), w.captionBar->Height());
  EXPECT_EQ(w.rightStrip->Left() + w.rightStrip->Width(), f.Width());
  EXPECT_EQ(w.bottomStrip->Top() + w.bottomStrip->Height(), f.Height());
  EXPECT_EQ(w.leftStrip->Top() + w.leftStrip->Height(), w.bottomStrip->Top());
  EXPECT_GT(w.leftStrip->Width(), 0);  // the skin's thickness
  EXPECT_EQ(f.MinimumSize(), (PixelSize{297, 149}));

  f.Move(0, 0, 800 * 15, 600 * 15);
  ASSERT_TRUE(f.Region().has_value());
  EXPECT_EQ(*f.Region(), (std::vector<PixelPoint>{{0, 600}, {0, 3}, {3, 0}, {797, 0}, {800, 4}, {800, 600}, {0, 600}}));

  // The sizing loop cannot make the window smaller than 4444 x 2222 twips.
  f.NativeBoundsChanged(0, 0, 4000, 3000);
  EXPECT_EQ(f.Width(), 4444);
  EXPECT_EQ(f.Height(), 3000);
  f.NativeBoundsChanged(0, 0, 4444, 1000);
  EXPECT_EQ(f.Width(), 4444);
  EXPECT_EQ(f.Height(), 2222);

  // Minimised: strips stay marked visible, no region, no minimum.
  w.captionBar->UserMouseMove({0, 0, static_cast<float>(w.captionBar->ScaleWidth() - 60), 10});
  w.captionBar->UserMouseDown({1, 0, static_cast<float>(w.captionBar->ScaleWidth() - 60), 10});
  w.captionBar->UserMouseUp({1, 0, static_cast<float>(w.captionBar->ScaleWidth() - 60), 10});
  ASSERT_EQ(f.GetWindowState(), toolkit::kMinimized);
  for (const auto* s : {w.leftStrip, w.rightStrip, w.bottomStrip}) EXPECT_TRUE(s->Visible());
  f.Move(0, 0, 9000, 6000);  // a resize while minimised
  EXPECT_FALSE(f.Region().has_value());
}

// Full screen from each state of the bar, the window system reporting the screen's bounds: the page
// fills the window and the chrome hides; afterwards the window state, the bar's state, the chrome,
// the bounds and the restore are as before.
TEST(ChromeHosting, FullScreenHidesTheChromeAndGivesEverythingBack) {
  struct Case {
    const char* what;
    bool windowManager;  // keeps the maximised state itself
    bool maximised;      // the bar's state before
  };
  const Case cases[] = {
      {"normal, no window manager", false, false},
      {"maximised by the bar", false, true},
      {"normal, under a window manager", true, false},
      {"maximised by the window manager", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.backend.windowManagerMaximizes = c.windowManager;
    auto& w = h.Start();
    toolkit::Form& f = w.Form();
    w.captionBar->UserMouseMove({0, 0, 300, 10});
    w.captionBar->UserDblClick(kAway);  // restored
    ASSERT_EQ(w.captionBar->ShownState(), controls::kBarNormal);
    const TwipsRect normal{f.Left(), f.Top(), f.Width(), f.Height()};
    if (c.maximised) w.captionBar->UserDblClick(kAway);
    const controls::BarState bar = w.captionBar->ShownState();
    const TwipsRect before{f.Left(), f.Top(), f.Width(), f.Height()};
    const int state = f.GetWindowState();

    f.SetFullScreen(true);
    f.NativeBoundsChanged(0, 0, 1280 * 15, 800 * 15);
    EXPECT_EQ(f.GetWindowState(), state);
    for (const toolkit::Control* hidden : std::initializer_list<const toolkit::Control*>{
             w.captionBar, w.leftStrip, w.rightStrip, w.bottomStrip, w.toolbarFrame, w.statusLine})
      EXPECT_FALSE(hidden->Visible()) << hidden->Name();
    EXPECT_EQ((TwipsRect{w.browser->Left(), w.browser->Top(), w.browser->Width(), w.browser->Height()}),
              (TwipsRect{0, 0, 1280 * 15, 800 * 15}));
    EXPECT_FALSE(f.Region().has_value());

    f.SetFullScreen(false);
    EXPECT_EQ((TwipsRect{f.Left(), f.Top(), f.Width(), f.Height()}), before);
    EXPECT_EQ(f.GetWindowState(), state);
    EXPECT_EQ(w.captionBar->ShownState(), bar);
    const bool strips = bar != controls::kBarMaximized;
    for (const toolkit::Control* shown : std::initializer_list<const toolkit::Control*>{
             w.captionBar, w.toolbarFrame, w.statusLine})
      EXPECT_TRUE(shown->Visible()) << shown->Name();
    for (const auto* s : {w.leftStrip, w.rightStrip, w.bottomStrip}) EXPECT_EQ(s->Visible(), strips);
    EXPECT_EQ(w.browser->Left(), 120);
    EXPECT_EQ(w.browser->Top(), 1440);
    EXPECT_EQ(w.browser->Width(), ComputeLayout(f.Width(), f.Height()).browserWidth);
    EXPECT_EQ(f.Region().has_value(), bar == controls::kBarNormal);
    // The restore still gives the normal bounds.
    if (c.maximised) {
      w.captionBar->UserDblClick(kAway);
      EXPECT_EQ((TwipsRect{f.Left(), f.Top(), f.Width(), f.Height()}), normal);
      EXPECT_EQ(w.captionBar->ShownState(), controls::kBarNormal);
    }
  }
}

// A user's skin that is refused: the chrome draws the program folder's, its controls still name
// the user's file, and why is told once however often they paint.
TEST(ChromeHosting, ARefusedUserSkinGivesWayToTheProgramFolders) {
  Harness h;
  tmall::testing::TempDir config;
  const std::string mine = config.Write("skin.jss", "");
  const std::string program = h.folder + "/skin.jss";
  h.files = ProgramFiles(h.folder + "/settings.ini", mine, h.folder + "/cat.txt", h.folder + "/cat.txt", program);
  std::ostringstream errors;
  struct Redirect {
    std::streambuf* old;
    ~Redirect() { std::cerr.rdbuf(old); }
  } redirect{std::cerr.rdbuf(errors.rdbuf())};
  auto& w = h.Start();
  w.Form().SetWindowState(toolkit::kNormal);
  w.Form().NativeBoundsChanged(0, 0, 9000, 6000);
  w.captionBar->REDRAW();
  EXPECT_EQ(w.captionBar->Path(), mine);
  for (const auto* s : {w.leftStrip, w.rightStrip, w.bottomStrip}) EXPECT_EQ(s->Path(), mine);
  EXPECT_GT(w.captionBar->Height(), 0);
  EXPECT_GT(w.leftStrip->Width(), 0);
  const std::string told = errors.str();
  const std::string line = mine + ": skin not used: an empty file (using " + program + ")\n";
  EXPECT_NE(told.find(line), std::string::npos) << told;
  EXPECT_EQ(told.find("skin not used"), told.rfind("skin not used")) << told;
}

TEST(ChromeHosting, ACorrectionToTheMinimumRunsTheWholeResizeAgain) {
  Harness h;
  auto& w = h.Start();
  toolkit::Form& f = w.Form();
  w.captionBar->UserMouseMove({0, 0, 300, 10});
  w.captionBar->UserDblClick(kAway);
  ASSERT_EQ(w.captionBar->ShownState(), controls::kBarNormal);
  f.NativeBoundsChanged(0, 0, 3000, 2000);
  // The nested passes laid out the browser and the region for the corrected size.
  EXPECT_EQ(w.browser->Width(), 4444 - 210);
  EXPECT_EQ(w.browser->Height(), 2222 - 1800);
  ASSERT_TRUE(f.Region().has_value());
  EXPECT_EQ((*f.Region())[4], (PixelPoint{296, 4}));  // 4444 / 15 = 296.27
}

// On a screen smaller than the designed window, the window starts inside it, and its restore is a
// state change like any other although the size stays: strips, region and the maximise image.
TEST(ChromeHosting, OnASmallScreenTheRestoreStillRestores) {
  Harness h;
  h.backend.screen = PixelRect{0, 0, 800, 600};
  h.backend.workArea = PixelRect{0, 0, 800, 600};
  auto& w = h.Start();
  toolkit::Form& f = w.Form();
  ASSERT_EQ(w.captionBar->ShownState(), controls::kBarMaximized);
  w.captionBar->UserDblClick(kAway);
  EXPECT_EQ((TwipsRect{f.Left(), f.Top(), f.Width(), f.Height()}), (TwipsRect{0, 0, 800 * 15, 600 * 15}));
  EXPECT_EQ(w.captionBar->Maximized, 0);
  EXPECT_EQ(w.captionBar->ShownState(), controls::kBarNormal);
  for (const auto* s : {w.leftStrip, w.rightStrip, w.bottomStrip}) EXPECT_TRUE(s->Visible());
  EXPECT_TRUE(f.Region().has_value());
}

}  // namespace
}  // namespace tmall::app
