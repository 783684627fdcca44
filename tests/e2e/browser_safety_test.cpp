// What a web page may do to the user's files, tried as a hostile page would under Xvfb: no route
// shows a local file in the view, and downloads land only in the download folder, replace
// nothing, leave nothing when they break off, and wait for the user when no click started them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtk_e2e_support.h"
#include "loopback_server.h"
#include "platform/text/process_locale.h"
#include "platform/toolkit/browser.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/browser_hooks.h"
#include "platform/toolkit/gtk/gtk_backend.h"
#include "temp_dir.h"

namespace tmall::toolkit {
namespace {

namespace fs = std::filesystem;
using tmall::testing::HttpRequest;
using tmall::testing::HttpResponse;
using tmall::testing::LoopbackServer;

const Color kMagenta = Rgb(255, 0, 255);

struct Window {
  std::unique_ptr<tmall::testing::TempDir> root;  // HOME, the XDG folders and the local file
  fs::path home, downloads, localFile;
  std::string localUri;
  std::unique_ptr<LoopbackServer> server;
  std::unique_ptr<GtkBackend> backend;
  std::unique_ptr<Form> form;
  BrowserHost* browser = nullptr;
  TextBox* status = nullptr;
  CommandButton* go = nullptr;  // navigates to `goTo` when clicked, as a toolbar button does
  std::string goTo;
  std::vector<std::string> statusTexts;
  std::vector<std::string> asked;  // the file names the download question was asked about
  std::vector<std::function<void(bool)>> answers;
};

Window* w = nullptr;

bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
  return tmall::testing::PumpUntil(*w->backend, done, seconds);
}

using tmall::testing::Xdo;

void ClickOn(const Control& c) {
  const PixelRect win = *w->backend->NativeBounds(*w->form);
  const PixelRect r = *w->backend->NativeBounds(c);
  ASSERT_EQ(Xdo("mousemove " + std::to_string(win.left + r.left + r.width / 2) + " " +
                std::to_string(win.top + r.top + r.height / 2) + " click 1"),
            0);
}

std::optional<Color> BrowserCentre() {
  const PixelRect r = *w->backend->NativeBounds(*w->browser);
  return w->backend->WindowPixel(*w->form, r.left + r.width / 2, r.top + r.height / 2);
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Every file under `folder`, as paths relative to it.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (!it->is_directory()) files.push_back(fs::relative(it->path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> Downloaded() { return FilesUnder(w->downloads); }

// A body whose every byte depends on its place, so a gap or a repeat shows.
std::string Body(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return body;
}

std::string Attachment(const std::string& disposition, const std::string& body) {
  return HttpResponse(200, "OK", body,
                      "Content-Type: application/octet-stream\r\nContent-Disposition: " + disposition + "\r\n");
}

// Every byte but letters and digits as a %XX escape, for a query WebKit leaves as it is.
std::string Escaped(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

// %XX escapes of a request target decoded.
std::string Unescaped(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

const std::string kFill = "style='display:block;position:fixed;left:0;top:0;width:100%;height:100%;margin:0'";

std::string Page(const std::string& body) {
  return HttpResponse(200, "OK", "<html><body style='margin:0;background:#fff'>" + body + "</body></html>",
                      "Content-Type: text/html\r\n");
}

std::optional<std::string> Serve(const HttpRequest& request) {
  const std::string& t = request.target;
  const std::string& file = w->localUri;
  if (t == "/start.html") return Page("start");
  if (t == "/colour.html") return Page("<div " + kFill + " id=c></div><style>#c{background:#ff00ff}</style>");
  if (t == "/frame.html")
    return Page("<iframe " + kFill + " src=\"data:text/html,<body style='background:%23ff00ff'></body>\"></iframe>");
  // Each page tries its route and then, once the try has gone through WebKit (a request to the
  // server and back), says so in its title.
  const std::string tried =
      "<script>function tried(){fetch('/after').then(function(){document.title='tried'})}</script>";
  const std::string onClick = "<script>addEventListener('click',function(){setTimeout(tried,0)})</script>";
  if (t == "/after") return HttpResponse(200, "OK", "", "Content-Type: text/plain\r\n");
  if (t == "/link.html") return Page(tried + onClick + "<a " + kFill + " href='" + file + "'>local</a>");
  if (t == "/blank.html")
    return Page(tried + onClick + "<a " + kFill + " target='_blank' href='" + file + "'>local</a>");
  if (t == "/open.html")
    return Page(tried + onClick + "<button " + kFill + " onclick=\"window.open('" + file + "')\">o</button>");
  if (t == "/form.html")
    return Page(tried + onClick + "<form action='" + file + "'><button " + kFill + ">f</button></form>");
  if (t == "/script.html") return Page(tried + "<script>location.href='" + file + "';tried()</script>");
  if (t == "/refresh.html")
    return HttpResponse(200, "OK",
                        "<html><head><meta http-equiv='refresh' content='0;url=" + file + "'>" + tried +
                            "</head><body onload='setTimeout(tried,0)'></body></html>",
                        "Content-Type: text/html\r\n");
  if (t == "/data.html")
    return Page(tried +
                "<script>location.href=\"data:text/html,<body style='background:%23ff00ff'></body>\";tried()</script>");
  if (t == "/redirect") return HttpResponse(302, "Found", "", "Location: " + file + "\r\n");

  if (t == "/cn") return Attachment("attachment; filename*=UTF-8''%E6%8A%A5%E4%BB%B7%E5%8D%95.txt", Body(300000));
  if (t == "/notes") return Attachment("attachment; filename=\"notes.txt\"", Body(200000));
  // A type the engine could show, sent as an attachment.
  if (t == "/plain-attachment")
    return HttpResponse(200, "OK", "a list\n", "Content-Type: text/plain; charset=utf-8\r\nContent-Disposition: ATTACHMENT; filename=\"list.txt\"\r\n");
  if (t == "/plain-inline")
    return HttpResponse(200, "OK", "shown\n", "Content-Type: text/plain\r\nContent-Disposition: inline; filename=\"shown.txt\"\r\n");
  if (t == "/cancel") return Attachment("attachment; filename=\"cancel.txt\"", Body(200000));
  if (t == "/clicked") return Attachment("attachment; filename=\"clicked.txt\"", Body(1000));
  if (t == "/pressed") return Attachment("attachment; filename=\"pressed.txt\"", Body(1000));
  if (t == "/scripted") return Attachment("attachment; filename=\"scripted.txt\"", Body(1000));
  if (t == "/first") return Attachment("attachment; filename=\"first.txt\"", Body(1000));
  if (t == "/second") return Attachment("attachment; filename=\"second.txt\"", Body(1000));
  if (t == "/two-downloads.html") return Page("<iframe src='/first'></iframe><iframe src='/second'></iframe>");
  if (t == "/link-download.html") return Page("<a " + kFill + " href='/clicked'>download</a>");
  if (t == "/script-download.html") return Page("<script>location.href='/scripted'</script>");
  if (t.rfind("/named?", 0) == 0) return Attachment(Unescaped(t.substr(7)), Body(1000));
  if (t == "/zip") return HttpResponse(200, "OK", "PK\x03\x04 not really", "Content-Type: application/zip\r\n");
  if (t == "/broken-length") {
    // Promises 2 MB, sends 1 MB and hangs up.
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n"
           "Content-Disposition: attachment; filename=\"broken.bin\"\r\nContent-Length: 2000000\r\n\r\n" +
           Body(1000000);
  }
  return HttpResponse(404, "Not Found", "");
}

class BrowserEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    w = new Window;
    // The user's folders in a folder of the test's own: nothing touches the real home.
    w->root = std::make_unique<tmall::testing::TempDir>();
    const fs::path& root = w->root->Path();
    w->home = root / "home";
    w->downloads = w->home / "下载";
    fs::create_directories(w->home);
    fs::create_directories(root / "config");
    std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
    setenv("HOME", w->home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    // A local page that would fill the view with magenta.
    w->localFile = root / "local.html";
    std::ofstream(w->localFile) << "<html><body style='margin:0;background:#ff00ff'>local</body></html>";
    w->localUri = "file://" + w->localFile.string();

    std::string why;
    tmall::text::UseChineseTexts();  // as the launcher does before GTK starts
    w->backend = GtkBackend::Create(&why);
    ASSERT_TRUE(w->backend) << why;
    w->server = std::make_unique<LoopbackServer>(Serve);
    ASSERT_TRUE(w->server->Listening());
    w->form = std::make_unique<Form>("Safety", *w->backend);
    Form& f = *w->form;
    f.SetCaption("browser safety e2e");
    f.Move(0, 0, 640 * f.TwipsPerPixelX(), 520 * f.TwipsPerPixelY());
    w->go = &f.Add<CommandButton>("Command1");
    w->go->SetCaption("go");
    w->go->Move(120, 120, 1200, 375);
    w->go->Click = [] { w->browser->Navigate(w->server->Url(w->goTo)); };
    w->status = &f.Add<TextBox>("Text3");
    w->status->Move(1500, 120, 7000, 270);
    w->browser = &f.Add<BrowserHost>("WebBrowser1");
    w->browser->Move(120, 600, 9000, 6600);
    w->browser->StatusTextChange = [](const std::string& text) {
      w->statusTexts.push_back(text);
      w->status->SetText(text);
    };
    gtk::SetDownloadQuestion(*w->browser, [](const std::string& name, std::function<void(bool)> answer) {
      w->asked.push_back(name);
      w->answers.push_back(std::move(answer));
    });
    f.Show();
    ASSERT_TRUE(PumpUntil([] {
      auto b = w->backend->NativeBounds(*w->browser);
      return b && b->width > 1;
    }));
  }

  void TearDown() override {
    if (w) {
      w->form.reset();
      w->server.reset();
    }
    delete w;
    w = nullptr;
  }
};

class BrowserSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w && w->form && w->backend->NativeBounds(*w->browser)) << "the window did not come up";
    w->statusTexts.clear();
    w->asked.clear();
    w->answers.clear();
  }
};

// Whether the status field said `text` after saying `before`.
bool SaidAfter(const std::string& before, const std::string& text) {
  const auto start = std::find(w->statusTexts.begin(), w->statusTexts.end(), before);
  return start != w->statusTexts.end() && std::find(start, w->statusTexts.end(), text) != w->statusTexts.end();
}

// Loads `path` as the program does (no click of the user) and waits until it has loaded.
void Load(const std::string& path) {
  const std::string url = w->server->Url(path);
  w->statusTexts.clear();
  w->browser->Navigate(url);
  ASSERT_TRUE(PumpUntil([&] {
    return w->backend->BrowserUri(*w->browser) == url && SaidAfter("正在打开网页 " + url + "...", "完成");
  })) << "status texts: "
      << ::testing::PrintToString(w->statusTexts);
}

bool ShowsLocalFile() {
  return w->backend->BrowserUri(*w->browser).rfind("file:", 0) == 0 || BrowserCentre() == kMagenta;
}

// The pixel check can see the colour: a web page and a data: frame inside one show it.
TEST_F(BrowserSafetyTest, TheColourShowsFromWebPagesAndTheirFrames) {
  for (const char* page : {"/colour.html", "/frame.html"}) {
    SCOPED_TRACE(page);
    Load(page);
    EXPECT_TRUE(PumpUntil([] { return BrowserCentre() == kMagenta; }, 20)) << std::hex << BrowserCentre().value_or(0);
    Load("/start.html");
    EXPECT_TRUE(PumpUntil([] { return BrowserCentre() != kMagenta; }));
  }
}

TEST_F(BrowserSafetyTest, NoRouteShowsALocalFile) {
  struct Route {
    const char* what;
    const char* page;     // loaded first
    bool click;           // the route needs the user's click on the page
    bool refusedByUs;     // WebKit lets it through to the program, which must refuse it
    const char* refused;  // how the address refused starts ("": the local file)
  };
  const Route routes[] = {
      {"a link", "/link.html", true, false, ""},
      {"a link to a new window", "/blank.html", true, false, ""},
      {"window.open", "/open.html", true, true, ""},
      {"a form", "/form.html", true, false, ""},
      {"a script", "/script.html", false, false, ""},
      {"a meta refresh", "/refresh.html", false, false, ""},
      {"a data: page in the view", "/data.html", false, true, "data:"},
      {"a redirect", "/start.html", false, false, ""},
      {"the program's own command, as a configured address", "/start.html", false, true, ""},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.what);
    const std::string refusedStart = *r.refused ? r.refused : w->localUri;
    const std::size_t before = gtk::RefusedAddresses(*w->browser).size();
    const auto refused = [&] {
      const auto all = gtk::RefusedAddresses(*w->browser);
      return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end(),
                         [&](const std::string& a) { return a.rfind(refusedStart, 0) == 0; });
    };
    Load(r.page);
    // What the screen showed before may take a frame to go.
    ASSERT_TRUE(PumpUntil([] { return BrowserCentre() != kMagenta; }));
    w->statusTexts.clear();
    // Where WebKit hands the route to the program, its refusal; else the page's word that the try is over.
    std::function<bool()> done = [&] {
      return (r.refusedByUs ? refused() : w->backend->BrowserTitle(*w->browser) == "tried") || ShowsLocalFile();
    };
    if (std::string(r.what) == "a redirect") {
      // WebKit drops the redirected load without a word, ending the page's content process: the
      // address is no longer the one asked for, or the view says the page stopped.
      const std::string url = w->server->Url("/redirect");
      w->browser->Navigate(url);
      done = [url] {
        return (Contains(w->statusTexts, "正在打开网页 " + url + "...") &&
                (w->backend->BrowserUri(*w->browser) != url ||
                 w->backend->BrowserTitle(*w->browser) == "网页已停止响应")) ||
               ShowsLocalFile();
      };
    } else if (std::string(r.what).rfind("the program's own command", 0) == 0) {
      w->browser->Navigate(w->localUri);
    }
    bool decided = false;
    // The page may still be laying out when the first click comes: click again until it counts.
    for (int attempt = 0; attempt < (r.click ? 10 : 1) && !decided; ++attempt) {
      if (r.click) ClickOn(*w->browser);
      decided = PumpUntil(done, r.click ? 3 : 30);
    }
    EXPECT_TRUE(decided) << w->backend->BrowserUri(*w->browser) << " " << ::testing::PrintToString(w->statusTexts);
    if (r.refusedByUs) {
      EXPECT_TRUE(refused()) << ::testing::PrintToString(gtk::RefusedAddresses(*w->browser));
    }
    EXPECT_FALSE(ShowsLocalFile()) << w->backend->BrowserUri(*w->browser);
    const std::string shown = w->backend->BrowserUri(*w->browser);
    EXPECT_TRUE(shown.empty() || shown.rfind("http://", 0) == 0) << shown;
  }
}

// A refused page leaves no step in the history: back and forward go between web pages only.
TEST_F(BrowserSafetyTest, BackAndForwardStayOnWebPages) {
  Load("/start.html");
  Load("/data.html");
  ASSERT_TRUE(PumpUntil([] {
    const auto refused = gtk::RefusedAddresses(*w->browser);
    return !refused.empty() && refused.back().rfind("data:", 0) == 0;
  })) << ::testing::PrintToString(gtk::RefusedAddresses(*w->browser));
  const auto arrived = [](const char* path) {
    const std::string url = w->server->Url(path);
    return PumpUntil(
        [&] { return w->backend->BrowserUri(*w->browser) == url && SaidAfter("正在打开网页 " + url + "...", "完成"); });
  };
  w->statusTexts.clear();
  ASSERT_TRUE(w->browser->GoBack());
  EXPECT_TRUE(arrived("/start.html")) << w->backend->BrowserUri(*w->browser);
  w->statusTexts.clear();
  EXPECT_TRUE(PumpUntil([] { return w->browser->GoForward(); }));
  EXPECT_TRUE(arrived("/data.html")) << w->backend->BrowserUri(*w->browser);
  EXPECT_FALSE(w->browser->GoForward()) << "the refused page is not in the history";
  EXPECT_FALSE(ShowsLocalFile());
}

// Waits until the status field says `text`; the texts seen so far on failure.
bool StatusBecomes(const std::string& text) {
  return PumpUntil([&] { return Contains(w->statusTexts, text); });
}

TEST_F(BrowserSafetyTest, AChineseAttachmentArrivesWholeBesideTheFileOfItsName) {
  fs::remove_all(w->downloads);  // made when missing
  fs::create_directories(w->downloads);
  const fs::path existing = w->downloads / "报价单.txt";
  std::ofstream(existing) << "the user's own";
  w->goTo = "/cn";
  ClickOn(*w->go);
  ASSERT_TRUE(StatusBecomes("下载完成 报价单 (1).txt")) << ::testing::PrintToString(w->statusTexts);
  EXPECT_TRUE(w->asked.empty()) << "a click of the user needs no question";
  EXPECT_EQ(ReadAll(existing), "the user's own");
  EXPECT_TRUE(ReadAll(w->downloads / "报价单 (1).txt") == Body(300000)) << "the download is not whole";
  EXPECT_EQ(Downloaded(), (std::vector<std::string>{"报价单 (1).txt", "报价单.txt"}));
  const bool progress = std::any_of(w->statusTexts.begin(), w->statusTexts.end(), [](const std::string& s) {
    return s.rfind("正在下载 报价单 (1).txt ", 0) == 0 && s.back() == '%';
  });
  EXPECT_TRUE(progress) << ::testing::PrintToString(w->statusTexts);
}

TEST_F(BrowserSafetyTest, AnAttachmentIsSavedWhateverItsTypeAndInlineShows) {
  fs::remove_all(w->downloads);
  w->goTo = "/plain-attachment";
  ClickOn(*w->go);
  ASSERT_TRUE(StatusBecomes("下载完成 list.txt")) << ::testing::PrintToString(w->statusTexts);
  EXPECT_EQ(ReadAll(w->downloads / "list.txt"), "a list\n");
  EXPECT_NE(w->backend->BrowserUri(*w->browser), w->server->Url("/plain-attachment")) << "shown as a page";
  // Inline stays a page, as its type allows (Load waits until it has loaded).
  Load("/plain-inline");
  EXPECT_EQ(Downloaded(), std::vector<std::string>{"list.txt"});
}

TEST_F(BrowserSafetyTest, ADownloadFolderIsMadeWhenMissing) {
  fs::remove_all(w->downloads);
  w->goTo = "/zip";  // a type the view cannot show
  ClickOn(*w->go);
  ASSERT_TRUE(PumpUntil([] {
    return std::any_of(w->statusTexts.begin(), w->statusTexts.end(),
                       [](const std::string& s) { return s.rfind("下载完成 ", 0) == 0; });
  })) << ::testing::PrintToString(w->statusTexts);
  const auto files = Downloaded();
  ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
  EXPECT_EQ(ReadAll(w->downloads / files[0]), "PK\x03\x04 not really");
}

TEST_F(BrowserSafetyTest, NamesWithFolderPartsAndLeadingDotsStayInTheDownloadFolder) {
  fs::remove_all(w->downloads);
  const fs::path root = w->root->Path();
  const auto before = FilesUnder(root);
  struct Case {
    const char* disposition;
    const char* saved;
  };
  const Case cases[] = {
      {"attachment; filename=\"../../evil.exe\"", "evil.exe"},
      {"attachment; filename=\".bash_aliases\"", "bash_aliases"},
      {"attachment; filename=\"../.config/autostart/evil.desktop\"", "evil.desktop"},
      {"attachment; filename*=UTF-8''..%2F..%2F.profile", "profile"},
      {"attachment; filename=\"..\"", "下载"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disposition);
    w->statusTexts.clear();
    w->goTo = "/named?" + Escaped(c.disposition);
    ClickOn(*w->go);
    EXPECT_TRUE(PumpUntil([&] {
      return std::any_of(w->statusTexts.begin(), w->statusTexts.end(), [](const std::string& s) {
        return s.rfind("下载完成 ", 0) == 0 || s.rfind("下载失败 ", 0) == 0;
      });
    })) << ::testing::PrintToString(w->statusTexts);
    EXPECT_TRUE(Contains(w->statusTexts, std::string("下载完成 ") + c.saved))
        << ::testing::PrintToString(w->statusTexts);
    EXPECT_TRUE(fs::exists(w->downloads / c.saved));
  }
  // Nothing new anywhere but in the download folder.
  std::vector<std::string> added;
  for (const std::string& f : FilesUnder(root))
    if (!Contains(before, f) && fs::path(f).parent_path() != fs::relative(w->downloads, root)) added.push_back(f);
  // The web engine's own data and cache folders are its business.
  std::erase_if(added, [](const std::string& f) { return f.rfind("data/", 0) == 0 || f.rfind("cache/", 0) == 0; });
  EXPECT_TRUE(added.empty()) << ::testing::PrintToString(added);
}

TEST_F(BrowserSafetyTest, ATransferThatBreaksOffLeavesNoFile) {
  struct Case {
    const char* target;
    const char* name;
  };
  for (const Case& c : {Case{"/broken-length", "broken.bin"}}) {
    SCOPED_TRACE(c.target);
    fs::remove_all(w->downloads);
    w->statusTexts.clear();
    w->goTo = c.target;
    ClickOn(*w->go);
    ASSERT_TRUE(PumpUntil([&] {
      return std::any_of(w->statusTexts.begin(), w->statusTexts.end(), [](const std::string& s) {
        return s.rfind("下载完成 ", 0) == 0 || s.rfind("下载失败 ", 0) == 0;
      });
    })) << ::testing::PrintToString(w->statusTexts);
    EXPECT_TRUE(std::any_of(w->statusTexts.begin(), w->statusTexts.end(), [&](const std::string& s) {
      return s.rfind(std::string("下载失败 ") + c.name + "：", 0) == 0;
    })) << ::testing::PrintToString(w->statusTexts);
    EXPECT_TRUE(Downloaded().empty()) << ::testing::PrintToString(Downloaded());
  }
}

// A click on a link or on the program's button saves at once; a page that turns into a download
// by itself waits for the user.
TEST_F(BrowserSafetyTest, OnlyADownloadNoClickStartedIsAskedAbout) {
  fs::remove_all(w->downloads);
  // A link clicked in the page.
  Load("/link-download.html");
  // The page may still be laying out when the first click comes: click again until one counts.
  for (int attempt = 0; attempt < 10 && !w->server->WasAskedFor("/clicked"); ++attempt) {
    ClickOn(*w->browser);
    PumpUntil([] { return w->server->WasAskedFor("/clicked"); }, 3);
  }
  EXPECT_TRUE(StatusBecomes("下载完成 clicked.txt")) << ::testing::PrintToString(w->statusTexts);
  // A key on the program's button (a click gives it the focus first).
  w->goTo = "/start.html";
  ClickOn(*w->go);
  ASSERT_TRUE(PumpUntil([] { return w->backend->BrowserUri(*w->browser) == w->server->Url("/start.html"); }));
  w->goTo = "/pressed";
  ASSERT_EQ(Xdo("key space"), 0);
  ASSERT_TRUE(StatusBecomes("下载完成 pressed.txt")) << ::testing::PrintToString(w->statusTexts);
  EXPECT_TRUE(w->asked.empty()) << ::testing::PrintToString(w->asked);
  // A page's script.
  Load("/script-download.html");
  ASSERT_TRUE(PumpUntil([] { return !w->asked.empty(); })) << ::testing::PrintToString(w->statusTexts);
  EXPECT_EQ(w->asked, std::vector<std::string>{"scripted.txt"});
  w->answers.back()(false);
  ASSERT_TRUE(StatusBecomes("下载失败 scripted.txt：已取消")) << ::testing::PrintToString(w->statusTexts);
  EXPECT_EQ(Downloaded(), (std::vector<std::string>{"clicked.txt", "pressed.txt"}));
}

// A page that starts two downloads at once gets one question; the second waits for its answer.
TEST_F(BrowserSafetyTest, DownloadsAPageStartsAtOnceAreAskedAboutInTurn) {
  fs::remove_all(w->downloads);
  w->asked.clear();
  w->answers.clear();
  Load("/two-downloads.html");
  ASSERT_TRUE(PumpUntil([] { return w->server->WasAskedFor("/first") && w->server->WasAskedFor("/second"); }));
  ASSERT_TRUE(PumpUntil([] { return !w->asked.empty(); })) << ::testing::PrintToString(w->statusTexts);
  PumpUntil([] { return w->asked.size() > 1; }, 3);  // time for a second question, were it asked
  ASSERT_EQ(w->asked.size(), 1u) << ::testing::PrintToString(w->asked);
  const std::string first = w->asked[0];
  const std::string second = first == "first.txt" ? "second.txt" : "first.txt";
  w->answers[0](true);  // 保存
  ASSERT_TRUE(PumpUntil([] { return w->asked.size() == 2; })) << ::testing::PrintToString(w->statusTexts);
  EXPECT_EQ(w->asked[1], second);
  w->answers[1](false);  // 取消
  ASSERT_TRUE(StatusBecomes("下载失败 " + second + "：已取消")) << ::testing::PrintToString(w->statusTexts);
  EXPECT_TRUE(PumpUntil([&] { return Downloaded() == std::vector<std::string>{first}; }))
      << ::testing::PrintToString(Downloaded());
}

TEST_F(BrowserSafetyTest, AStartPageThatIsAnAttachmentWritesNothingUntilSaved) {
  fs::remove_all(w->downloads);
  // As the program opens its start page: no click of the user.
  w->browser->Navigate(w->server->Url("/notes"));
  ASSERT_TRUE(PumpUntil([] { return !w->asked.empty(); })) << ::testing::PrintToString(w->statusTexts);
  EXPECT_EQ(w->asked, std::vector<std::string>{"notes.txt"});
  // The whole body has long arrived once another page has loaded through the same engine.
  Load("/start.html");
  EXPECT_TRUE(Downloaded().empty()) << ::testing::PrintToString(Downloaded());
  w->answers.back()(true);  // 保存
  ASSERT_TRUE(StatusBecomes("下载完成 notes.txt")) << ::testing::PrintToString(w->statusTexts);
  EXPECT_TRUE(ReadAll(w->downloads / "notes.txt") == Body(200000));

  // 取消: nothing at all.
  fs::remove_all(w->downloads);
  w->asked.clear();
  w->browser->Navigate(w->server->Url("/cancel"));
  ASSERT_TRUE(PumpUntil([] { return !w->asked.empty(); })) << ::testing::PrintToString(w->statusTexts);
  EXPECT_EQ(w->asked, std::vector<std::string>{"cancel.txt"});
  w->answers.back()(false);
  ASSERT_TRUE(StatusBecomes("下载失败 cancel.txt：已取消")) << ::testing::PrintToString(w->statusTexts);
  Load("/start.html");
  EXPECT_TRUE(Downloaded().empty()) << ::testing::PrintToString(Downloaded());
}

}  // namespace
}  // namespace tmall::toolkit

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new tmall::toolkit::BrowserEnvironment);
  return RUN_ALL_TESTS();
}
