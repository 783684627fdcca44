// The browser as a shopper expects it, under Xvfb against loopback servers: pop-ups that logins
// and payments need, find, zoom, window shortcuts, links to other programs, pages that cannot be
// shown, refused permissions, hung pages, readable link addresses and the engine's own texts in
// Chinese.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

#include "loopback_server.h"
#include "platform/text/process_locale.h"
#include "platform/toolkit/browser.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/browser_hooks.h"
#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/gtk/gtk_backend.h"
#include "temp_dir.h"

namespace tmall::toolkit {
namespace {

namespace fs = std::filesystem;
using tmall::testing::HttpRequest;
using tmall::testing::HttpResponse;
using tmall::testing::LoopbackServer;

// A TLS server on 127.0.0.1 with a throwaway self-signed certificate: counts the handshakes that
// failed and the requests that got through one.
class SelfSignedServer {
 public:
  // Makes the certificate with the openssl program, listens on a free port and starts the serving
  // thread. Without a certificate it returns early: no thread runs and Port() stays 0, which the
  // test checks before it goes on.
  explicit SelfSignedServer(const fs::path& folder) {
    const fs::path key = folder / "key.pem", cert = folder / "cert.pem";
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
    // std::system waits for the command to end, so both files are complete when the status is 0
    // and the certificate is loaded.
    const bool made = std::system(command.c_str()) == 0;
    if (made) certificate_.reset(g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), nullptr));
    fs::remove(key);  // loaded: nothing of it stays on disk
    if (!certificate_) return;
    listener_.reset(g_socket_listener_new());
    gtk::GObjectPtr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    // Port 0 lets the system pick a free one; the number it picked is read back from the bound
    // address below.
    gtk::GObjectPtr<GSocketAddress> address(g_inet_socket_address_new(loopback.get(), 0));
    GSocketAddress* bound = nullptr;
    if (g_socket_listener_add_address(listener_.get(), address.get(), G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                                      nullptr, &bound, nullptr)) {
      // The listener hands over a reference to the bound address, which this pointer gives back at
      // the end of the block.
      gtk::GObjectPtr<GSocketAddress> owned(bound);
      port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    }
    // Must exist before the thread starts, because Serve passes it to its blocking calls.
    stop_.reset(g_cancellable_new());
    thread_ = std::thread([this] { Serve(); });
  }
  // Cancelling comes first: it wakes Serve from a blocking accept, handshake or read. Without it
  // the join would wait for a client that may not come. The join in turn must end before the
  // members Serve uses are destroyed.
  ~SelfSignedServer() {
    if (stop_) g_cancellable_cancel(stop_.get());
    if (thread_.joinable()) thread_.join();
  }
  int Port() const { return port_; }
  int FailedHandshakes() const { return failed_; }
  int Requests() const { return requests_; }

 private:
  // Runs on thread_ and takes one connection at a time until the accept gives none, as it does
  // after a cancel. Nothing is sent back to a client after the handshake.
  void Serve() {
    for (;;) {
      gtk::GObjectPtr<GSocketConnection> connection(
          g_socket_listener_accept(listener_.get(), nullptr, stop_.get(), nullptr));
      if (!connection) return;
      gtk::GObjectPtr<GIOStream> tls(
          g_tls_server_connection_new(G_IO_STREAM(connection.get()), certificate_.get(), nullptr));
      // A client that rejects the certificate breaks off here, so the handshake fails and is
      // counted. Such a client has not sent its request yet.
      if (tls && g_tls_connection_handshake(G_TLS_CONNECTION(tls.get()), stop_.get(), nullptr)) {
        char byte;
        // One decrypted byte is enough to prove that the client began to send a request over the
        // connection.
        if (g_input_stream_read(g_io_stream_get_input_stream(tls.get()), &byte, 1, stop_.get(), nullptr) > 0)
          ++requests_;
      } else {
        ++failed_;
      }
    }
  }
  gtk::GObjectPtr<GTlsCertificate> certificate_;
  gtk::GObjectPtr<GSocketListener> listener_;
  gtk::GObjectPtr<GCancellable> stop_;
  int port_ = 0;
  // Written by the serving thread while the test thread reads them, hence atomic.
  std::atomic<int> failed_{0}, requests_{0};
  std::thread thread_;
};

// What the tests share: one window, one backend and one server for the whole run. The raw control
// pointers refer to controls added to `form` and must not be used once it is gone.
struct Window {
  std::unique_ptr<tmall::testing::TempDir> root;
  fs::path handled;  // what the fake mail program was handed
  std::unique_ptr<LoopbackServer> server;
  std::unique_ptr<GtkBackend> backend;
  std::unique_ptr<Form> form;
  BrowserHost* browser = nullptr;
  TextBox* status = nullptr;
  TextBox* field = nullptr;  // a text field of the window, as the search fields are
  CommandButton* go = nullptr;
  // The path the go button opens. It is read at the click, so a test sets it before clicking.
  std::string goTo;
  // The status texts in the order they came since the last clear; SaidAfter depends on that order.
  std::vector<std::string> statusTexts;
};

// Set by PagesEnvironment for the length of the run. A global lets the server's handler and
// lambdas without captures reach the window.
Window* w = nullptr;

// Runs the toolkit's pending events on the calling thread until `done` holds or the time is up, so
// callbacks arrive while a test waits. `done` is tried about every 10 ms and may be called many
// times; when it holds at once, no event is run.
bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    w->backend->RunPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Gives the shell's exit status, 0 when xdotool succeeded. The input comes through the X server,
// so it takes the way of real keys and clicks, pointer position and focus included.
int Xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

// Adds the control's place in the window to the window's place on the screen: a window at 10,20
// with a control at 5,40 gives 15,60. Both must have native bounds, as the optionals are read
// unchecked.
PixelRect Screen(const Control& c) {
  const PixelRect win = *w->backend->NativeBounds(*w->form);
  const PixelRect r = *w->backend->NativeBounds(c);
  return {win.left + r.left, win.top + r.top, r.width, r.height};
}

// Aims at the middle: left 100 and width 50 give x 125. A failed assertion here ends this helper
// and marks the test failed, but the calling test runs on.
void PointAt(const PixelRect& r) {
  ASSERT_EQ(Xdo("mousemove " + std::to_string(r.left + r.width / 2) + " " + std::to_string(r.top + r.height / 2)), 0);
}

void ClickOn(const Control& c) {
  PointAt(Screen(c));
  ASSERT_EQ(Xdo("click 1"), 0);
}

// Keys to the main window, the pointer over its status field (keys go where the pointer is).
void Keys(const std::string& keys) {
  PointAt(Screen(*w->status));
  // Several keys may stand in one string, separated by spaces; xdotool sends them in that order.
  ASSERT_EQ(Xdo("key --clearmodifiers " + keys), 0);
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Compares the whole target, query included. The server lives for the whole run, so tests that
// wait for one more request compare with a count taken before.
int Count(const std::string& target) {
  const auto targets = w->server->Targets();
  return static_cast<int>(std::count(targets.begin(), targets.end(), target));
}

bool AskedFor(const std::string& target) { return w->server->WasAskedFor(target); }

// %XX escapes decoded.
std::string Unescaped(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must be there: in "%41" the bound 0 + 2 < 3 holds and gives "A", while a cut-off
    // "%4" is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The query of the latest request for `path` ("path?query"), decoded; nullopt when none came.
std::optional<std::string> QueryOf(const std::string& path) {
  // Later matches overwrite earlier ones: after "/width?800" and "/width?727" the result is "727".
  // A target without a "?" does not match.
  std::optional<std::string> query;
  for (const std::string& t : w->server->Targets())
    if (t.rfind(path + "?", 0) == 0) query = Unescaped(t.substr(path.size() + 1));
  return query;
}

// Makes one element cover the whole page, so a click in the middle of the view hits it wherever
// the layout would have put it.
const std::string kFill = "style='display:block;position:fixed;left:0;top:0;width:100%;height:100%;margin:0'";

// "no-store" keeps the page out of the HTTP cache, so that loading it again shows up as a new
// request in the server's log. The charset is needed for the Chinese titles and texts.
std::string Page(const std::string& body, const std::string& head = "") {
  return HttpResponse(200, "OK",
                      "<html><head><meta charset='utf-8'>" + head + "</head><body style='margin:0;background:#fff'>" +
                          body + "</body></html>",
                      "Content-Type: text/html\r\nCache-Control: no-store\r\n");
}

// Reports each showing of the page (also from the back-forward cache) to the server.
std::string Shown(const std::string& name) {
  return Page(name, "<script>addEventListener('pageshow',function(){fetch('/shown?" + name + "')})</script>");
}

// Answers a request by its target. The tests learn what a page did from the server's log: scripts
// fetch marker addresses such as "/got?hello", and the log is searched for them.
std::optional<std::string> Serve(const HttpRequest& request) {
  const std::string& t = request.target;
  // Marker addresses: the answer is empty, since the request itself is the message. Some scripts
  // go on only after this answer, so by then the server has logged the marker.
  if (t.rfind("/shown?", 0) == 0 || t.rfind("/got?", 0) == 0 || t.rfind("/width?", 0) == 0 ||
      t.rfind("/geo?", 0) == 0 || t.rfind("/msg?", 0) == 0 || t == "/spinning" || t == "/alerting" ||
      t == "/alerts-done" || t == "/after" || t.rfind("/blank?", 0) == 0)
    return HttpResponse(200, "OK", "", "Content-Type: text/plain\r\n");
  if (t == "/start.html") return Page("start");
  if (t == "/a.html") return Shown("a");
  if (t == "/b.html") return Shown("b");
  if (t == "/home.html") return Shown("home");
  if (t == "/never") return std::nullopt;  // the server never answers
  // Pop-ups.
  const std::string reports = "<script>addEventListener('message',function(e){fetch('/got?'+e.data)})</script>";
  if (t == "/opener-stay.html")
    return Page("<button " + kFill + " onclick=\"window.open('/stay.html','login','width=420,height=310')\">o</button>",
                reports);
  // Posts through window.opener, so "/got?hello" in the log proves that the pop-up kept its link
  // to the page that opened it.
  if (t == "/stay.html")
    return Page("login", "<title>登录</title><script>window.opener.postMessage('hello','*')</script>");
  if (t == "/opener-pay.html")
    return Page("<button " + kFill + " onclick=\"window.open('/pay.html','pay','width=380,height=260')\">o</button>",
                reports);
  // Closes itself from a timer, after the script that posted the message has ended.
  if (t == "/pay.html")
    return Page("pay",
                "<script>window.opener.postMessage('paid','*');setTimeout(function(){window.close()},0)</script>");
  if (t == "/opener-empty.html")
    return Page("<button " + kFill +
                " onclick=\"var p=window.open('','x','width=300,height=200');"
                "fetch('/blank?'+(p!=null&&p.document!=null));if(p)p.close()\">o</button>");
  // The button submits a form aimed at a new window, so the request for "/posted" should be a POST
  // rather than a plain load of the address.
  if (t == "/opener-form.html")
    return Page(
        "<form method='post' action='/posted' target='_blank'><input type='hidden' name='a' value='1'><button " +
        kFill + ">f</button></form>");
  if (t == "/posted") return Page("posted", "<title>已提交</title>");
  // Asks for a window without any click. The title becomes "tried" after a further round trip to
  // the server, which gives the test a moment when the attempt is certainly over.
  if (t == "/opener-auto.html")
    return Page("auto",
                "<script>window.open('/auto-popup.html');fetch('/after').then(function(){document.title='tried'})"
                "</script>");
  if (t == "/auto-popup.html") return Page("popup");
  if (t == "/opener-nav.html")
    return Page("<button " + kFill + " onclick=\"window.open('/nav.html','nav','width=400,height=300')\">o</button>");
  // A link filling the pop-up to the same server under another name, so another origin.
  if (t == "/nav.html")
    return Page("<a " + kFill + " href='http://localhost:" + std::to_string(w->server->Port()) +
                    "/target.html'>elsewhere</a>",
                "<title>nav</title>");
  // One click asking for 300 windows; and one window a click.
  if (t == "/opener-many.html")
    return Page("<button " + kFill +
                " onclick=\"for(var i=0;i<300;i++)window.open('/many.html?'+i,'_blank','width=300,height=200')\">"
                "o</button>");
  // The time and a random number make the targets differ, and "_blank" asks for a new window at
  // each click instead of reusing a named one.
  if (t == "/opener-each.html")
    return Page("<button " + kFill +
                " onclick=\"window.open('/many.html?'+Date.now()+Math.random(),'_blank','width=300,height=200')\">"
                "o</button>");
  if (t.rfind("/many.html?", 0) == 0) return Page("many", "<title>many</title>");
  // A download no click started, its name 1,000 characters long.
  if (t == "/long-name.html") return Page("", "<script>location.href='/long-name.bin'</script>");
  if (t == "/long-name.bin") {
    std::string name;
    // Ten characters a hundred times make 1,000. The download test builds the same name, so the
    // two loops must change together.
    for (int i = 0; i < 100; ++i) name += "商品说明书abcde";
    return HttpResponse(200, "OK", "data",
                        "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename*=UTF-8''" +
                            name + ".txt\r\n");
  }
  if (t == "/blank-link.html") return Page("<a " + kFill + " target='_blank' href='/target.html'>t</a>");
  if (t == "/linked-picture.html")
    return Page("<a href='/target.html'><img " + kFill + " src='/picture.svg'></a>");
  if (t == "/picture.svg")
    return HttpResponse(200, "OK", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>",
                        "Content-Type: image/svg+xml\r\n");
  if (t == "/target.html") return Page("target", "<title>target</title>");
  // Find and zoom.
  if (t == "/find.html") return Page("<p>apple pie</p><p>Apple juice</p><p>an apple a day</p><p>banana</p>");
  // Reports the width in CSS pixels at load and after each resize, so a change of zoom shows as a
  // new "/width?" request.
  if (t == "/zoom.html")
    return Page("zoom", "<script>function r(){fetch('/width?'+innerWidth)}onload=r;onresize=r</script>");
  // Other programs.
  if (t == "/mail.html") return Page("<a " + kFill + " href='mailto:shop@example.com?subject=order'>mail</a>");
  // A scheme the test installs no program for, unlike mailto:.
  if (t == "/nohandler.html") return Page("<a " + kFill + " href='tmtest-nohandler:abc'>app</a>");
  // Goes to the mail address without a click; the title "tried" again marks the point after the
  // attempt.
  if (t == "/mail-script.html")
    return Page("",
                "<script>location.href='mailto:script@example.com';"
                "fetch('/after').then(function(){document.title='tried'})</script>");
  // Failures.
  if (t == "/geo.html")
    return Page("",
                "<script>navigator.geolocation.getCurrentPosition(function(){fetch('/geo?granted')},"
                "function(e){fetch('/geo?code='+e.code)});Notification.requestPermission().then(function(r){"
                "fetch('/geo?notification='+r)})</script>");
  if (t == "/crash.html") return Page("crash", "<title>crash</title>");
  // Hung pages.
  if (t == "/endless.html") return Page("endless", "<script>fetch('/spinning').then(function(){for(;;){}})</script>");
  if (t == "/after-hang.html") return Page("after", "<title>after</title>");
  // alert() holds the script until it is answered, so "/alerts-done" is requested only when the
  // thirty calls have returned.
  if (t == "/alerts.html")
    return Page("",
                "<script>fetch('/alerting').then(function(){for(var i=0;i<30;i++)alert('第 '+i+' 次');"
                "fetch('/alerts-done')})</script>");
  if (t == "/one-alert.html") return Page("", "<script>alert('一次')</script>");
  // Builds 2,000 numbered pieces joined by spaces into one alert; the long-alert test builds the
  // same string to compare.
  if (t == "/long-alert.html")
    return Page("", "<script>var s='';for(var i=0;i<2000;i++)s+='第'+i+'行 ';alert(s)</script>");
  // Readable addresses and the engine's texts.
  if (t == "/link.html")
    return Page("<a " + kFill + " href='/%E5%95%86%E5%93%81/%E8%AF%A6%E6%83%85?q=%E8%8B%B9%E6%9E%9C%E2%80%AE'>l</a>");
  // The engine words validationMessage itself. It travels percent-encoded in the query, and
  // QueryOf decodes it.
  if (t == "/required.html")
    return Page("<input required>",
                "<script>onload=function(){fetch('/msg?'+encodeURIComponent("
                "document.querySelector('input').validationMessage))}</script>");
  return HttpResponse(404, "Not Found", "");
}

// Brings the shared window up once before the first test and takes it down after the last. The
// folders, variables and handler files have to be ready before the backend is created, because GTK
// and GLib read them when they start.
class PagesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    w = new Window;
    w->root = std::make_unique<tmall::testing::TempDir>();
    const fs::path& root = w->root->Path();
    fs::create_directories(root / "home");
    fs::create_directories(root / "config");
    fs::create_directories(root / "data" / "applications");
    // Points the home and XDG folders into the temporary one, so the run neither depends on the
    // user's settings nor changes them, and the handler files written below are the ones found.
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    // The system's language is not Chinese.
    setenv("LC_ALL", "C", 1);
    setenv("LANG", "C", 1);
    unsetenv("LANGUAGE");
    // A mail program of the test's own, the desktop's handler for mailto:.
    w->handled = root / "handled.txt";
    const fs::path handler = root / "mail-handler.sh";
    // Writes its argument without a line break, so the test can compare the file with the address
    // exactly. The stream is a temporary and is closed at the end of the statement, before the
    // permissions are set.
    std::ofstream(handler) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << w->handled.string() << "'\n";
    fs::permissions(handler, fs::perms::owner_all);
    std::ofstream(root / "data" / "applications" / "tm-test-mail.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test mail\nExec=" << handler.string()
        << " %u\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\n";
    // Names the desktop file above as the default for mailto:, so the link opens with this script
    // and not with a mail program of the machine.
    std::ofstream(root / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=tm-test-mail.desktop\n";

    std::string why;
    tmall::text::UseChineseTexts();  // as the launcher does before GTK starts
    w->backend = GtkBackend::Create(&why);
    ASSERT_TRUE(w->backend) << why;
    // The server answers with Serve from here on; Serve itself reads w->server for its port when
    // "/nav.html" is asked for.
    w->server = std::make_unique<LoopbackServer>(Serve);
    ASSERT_TRUE(w->server->Listening());
    w->form = std::make_unique<Form>("Pages", *w->backend);
    Form& f = *w->form;
    f.SetCaption("browser pages e2e");
    // Move takes twips, so the 800 by 620 pixels are multiplied by the twips in a pixel.
    f.Move(0, 0, 800 * f.TwipsPerPixelX(), 620 * f.TwipsPerPixelY());
    w->go = &f.Add<CommandButton>("Command1");
    w->go->SetCaption("go");
    w->go->Move(120, 120, 1200, 375);
    w->go->Click = [] { w->browser->Navigate(w->server->Url(w->goTo)); };
    w->field = &f.Add<TextBox>("Text2");
    w->field->Move(1500, 120, 2400, 375);
    w->status = &f.Add<TextBox>("Text3");
    w->status->Move(4000, 120, 7500, 270);
    w->browser = &f.Add<BrowserHost>("WebBrowser1");
    w->browser->Move(120, 600, 11500, 8400);
    // The list keeps the texts the field shows only briefly; tests that care about order read the
    // list, not the field.
    w->browser->StatusTextChange = [](const std::string& text) {
      w->statusTexts.push_back(text);
      w->status->SetText(text);
    };
    w->browser->HomeRequest = [] { w->browser->Navigate(w->server->Url("/home.html")); };
    f.Show();
    // A widget may have a size of 1 before GTK has laid it out, so a width above 1 tells that the
    // view has its real place and can be clicked.
    ASSERT_TRUE(PumpUntil([] {
      auto b = w->backend->NativeBounds(*w->browser);
      return b && b->width > 1;
    }));
  }

  void TearDown() override {
    if (w) {
      // The form goes while the backend it was built on still exists; deleting `w` then destroys
      // the backend.
      w->form.reset();
      w->server.reset();
    }
    delete w;
    w = nullptr;
  }
};

class BrowserPagesTest : public ::testing::Test {
 protected:
  // Runs before each test. Clearing the hooks matters because tests set lambdas that refer to
  // their own local variables, which are gone when the next test starts. It also brings back the
  // real dialogs that some tests expect.
  void SetUp() override {
    ASSERT_TRUE(w && w->form && w->backend->NativeBounds(*w->browser)) << "the window did not come up";
    gtk::SetScriptDialogQuestion(*w->browser, nullptr);
    gtk::SetExternalLinkQuestion(*w->browser, nullptr);
    gtk::SetBrowserNotice(*w->browser, nullptr);
    w->statusTexts.clear();
  }
  void TearDown() override {
    // No pop-up outlives its test.
    for (const auto& p : gtk::Popups(*w->browser)) ADD_FAILURE() << "a pop-up is left: " << p.uri;
  }
};

// Whether the status field said `text` after saying `before`.
bool SaidAfter(const std::string& before, const std::string& text) {
  // Searches from the first `before` onwards, so a `text` that came earlier does not count. The
  // list should be cleared before the action under test, or the texts of a former load may satisfy
  // it.
  const auto start = std::find(w->statusTexts.begin(), w->statusTexts.end(), before);
  return start != w->statusTexts.end() && std::find(start, w->statusTexts.end(), text) != w->statusTexts.end();
}

// Needs both signs: the address can change before the page has finished, and a lone "完成" could
// belong to the page before.
bool Arrived(const std::string& url) {
  return w->backend->BrowserUri(*w->browser) == url && SaidAfter("正在打开网页 " + url + "...", "完成");
}

// Loads `path` as the program does and waits until it has loaded.
void Load(const std::string& path) {
  const std::string url = w->server->Url(path);
  // Cleared before the navigation starts, so that Arrived sees only the texts of this load.
  w->statusTexts.clear();
  w->browser->Navigate(url);
  ASSERT_TRUE(PumpUntil([&] { return Arrived(url); })) << ::testing::PrintToString(w->statusTexts);
}

// Clicks the page until `counts` (the page may still be laying out when the first click comes).
bool ClickPageUntil(const std::function<bool()>& counts) {
  // Up to ten clicks, with 3 seconds of waiting after each. More than one click may reach the
  // page, so `counts` should be something that stays true once it has happened. The first click is
  // made even if it holds already.
  for (int attempt = 0; attempt < 10; ++attempt) {
    ClickOn(*w->browser);
    if (PumpUntil(counts, 3)) return true;
  }
  return false;
}

// Makes the engine's asynchronous answer a plain return value by running events until the callback
// has stored it, for at most 20 seconds. The fallback text makes a comparison fail with a readable
// message.
std::string Evaluate(const std::string& script) {
  std::optional<std::string> value;
  gtk::EvaluateScript(*w->browser, script, [&](const std::string& v) { value = v; });
  PumpUntil([&] { return value.has_value(); }, 20);
  return value.value_or("(no answer)");
}

// The visible top-level windows of the program: the main window and any pop-up or dialog.
std::vector<GtkWindow*> VisibleWindows() {
  // Menus and tooltips live in windows of type GTK_WINDOW_POPUP and are left out by the type
  // check. GTK lends the window pointers: only the list is freed, and a pointer is good while its
  // window exists.
  std::vector<GtkWindow*> out;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
        gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_TOPLEVEL)
      out.push_back(GTK_WINDOW(l->data));
  g_list_free(all);
  return out;
}

// The message dialog showing, if any: its text and secondary text.
GtkMessageDialog* OpenMessageDialog() {
  // Gives the first one found, or null. The pointer is borrowed and must not be used after the
  // dialog has been answered and destroyed.
  for (GtkWindow* window : VisibleWindows())
    if (GTK_IS_MESSAGE_DIALOG(window)) return GTK_MESSAGE_DIALOG(window);
  return nullptr;
}

std::string TextOf(GtkMessageDialog* dialog, const char* property) {
  gchar* text = nullptr;
  // g_object_get gives a copy of the string, which has to be freed here; a null property becomes
  // an empty string.
  g_object_get(dialog, property, &text, nullptr);
  const std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Whether `r` (on the screen) lies inside `area`.
bool Inside(const GdkRectangle& r, const GdkRectangle& area) {
  // Touching edges count as inside: at x 700 a width of 100 fits an area 800 wide that starts at
  // 0, and a width of 101 does not.
  return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
         r.y + r.height <= area.y + area.height;
}

// A widget's place on the screen.
GdkRectangle OnScreen(GtkWidget* widget) {
  // Adds the widget's place in its top-level window to that window's origin on the screen. The
  // window must be realized, as its GdkWindow is asked for the origin.
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(widget)), &x, &y);
  int wx = 0, wy = 0;
  gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &wx, &wy);
  return GdkRectangle{x + wx, y + wy, a.width, a.height};
}

// ---- dialogs ----

// A page-chosen file name of 1,000 characters: the question shows it shortened in the middle,
// the whole name in its tooltip, and the dialog with all its buttons on the screen.
TEST_F(BrowserPagesTest, ALongDownloadNameGivesAQuestionThatFitsTheScreen) {
  w->statusTexts.clear();
  // Navigates directly instead of through Load: the page's script turns to a download at once, so
  // the dialog is the thing to wait for.
  w->browser->Navigate(w->server->Url("/long-name.html"));
  GtkMessageDialog* dialog = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    dialog = OpenMessageDialog();
    return dialog && gtk_widget_get_mapped(GTK_WIDGET(dialog));
  }));
  // Laid out and placed by now.
  ASSERT_TRUE(PumpUntil([&] {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(dialog), &a);
    return a.width > 1;
  }));
  const std::string text = TextOf(dialog, "text");
  // The shortened text must keep the start of the name, have an ellipsis and still end with the
  // file type, so the user sees what kind of file is offered.
  EXPECT_EQ(text.rfind("网页要下载文件 商品说明书", 0), 0u) << text;
  EXPECT_NE(text.find("…"), std::string::npos) << text;
  EXPECT_NE(text.find(".txt，是否保存？"), std::string::npos) << text;
  GdkRectangle screen;
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
  GdkRectangle frame;
  // The frame extents include the window manager's border and title bar, so the check covers the
  // whole dialog as it stands on the screen.
  gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(dialog)), &frame);
  EXPECT_TRUE(Inside(frame, screen)) << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
  // The whole text in the heading's tooltip.
  GList* labels = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(dialog)));
  ASSERT_TRUE(labels && GTK_IS_LABEL(labels->data));
  // The heading is the first child of the message area. Freeing the list afterwards leaves the
  // label itself alone.
  GtkWidget* heading = GTK_WIDGET(labels->data);
  g_list_free(labels);
  EXPECT_TRUE(gtk_widget_get_has_tooltip(heading));
  // The tooltip's label is attached to the heading under this name; it carries the unshortened
  // text.
  auto* whole = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(heading), "tmall-whole-text"));
  ASSERT_TRUE(whole && GTK_IS_LABEL(whole));
  std::string name;
  for (int i = 0; i < 100; ++i) name += "商品说明书abcde";
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(whole)), "网页要下载文件 " + name + ".txt，是否保存？");
  int buttons = 0;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_action_area(GTK_DIALOG(dialog))));
  G_GNUC_END_IGNORE_DEPRECATIONS
  for (GList* c = children; c; c = c->next) {
    // Buttons that are not mapped have no place on the screen and do not count towards the two
    // expected.
    if (!GTK_IS_BUTTON(c->data) || !gtk_widget_get_mapped(GTK_WIDGET(c->data))) continue;
    ++buttons;
    const GdkRectangle b = OnScreen(GTK_WIDGET(c->data));
    EXPECT_TRUE(Inside(b, screen)) << gtk_button_get_label(GTK_BUTTON(c->data)) << " at " << b.x << "," << b.y;
  }
  g_list_free(children);
  EXPECT_EQ(buttons, 2);
  // Answers with cancel, so the download is not accepted, and waits for the dialog to go before
  // the next test starts.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  EXPECT_TRUE(PumpUntil([] { return OpenMessageDialog() == nullptr; }));
}

// A page's alert of 2,000 lines: the whole text scrolls inside a dialog that lies on the screen
// with its button.
TEST_F(BrowserPagesTest, ALongAlertScrollsInsideADialogOnTheScreen) {
  // The alert holds up the page while it is open, so the test waits for the dialog and not for a
  // finished load.
  w->browser->Navigate(w->server->Url("/long-alert.html"));
  GtkMessageDialog* dialog = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    dialog = OpenMessageDialog();
    return dialog && gtk_widget_get_mapped(GTK_WIDGET(dialog));
  }));
  std::string message;
  // Must equal the string built in "/long-alert.html", down to the space after the last piece.
  for (int i = 0; i < 2000; ++i) message += "第" + std::to_string(i) + "行 ";
  GtkWidget* scrolled = nullptr;
  GList* parts = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(dialog)));
  for (GList* p = parts; p; p = p->next)
    if (GTK_IS_SCROLLED_WINDOW(p->data)) scrolled = GTK_WIDGET(p->data);
  g_list_free(parts);
  ASSERT_TRUE(scrolled) << "no scrolled text";
  GtkWidget* whole = gtk_bin_get_child(GTK_BIN(scrolled));
  // GTK puts a viewport around a child that cannot scroll by itself, such as a label, so one more
  // step may be needed to reach the text.
  if (GTK_IS_VIEWPORT(whole)) whole = gtk_bin_get_child(GTK_BIN(whole));
  ASSERT_TRUE(whole && GTK_IS_LABEL(whole));
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(whole)), message);
  GdkRectangle screen;
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
  // Polled because the window manager may still place and resize the dialog after it is mapped;
  // the height above 100 rules out a frame that has not grown yet.
  ASSERT_TRUE(PumpUntil([&] {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(dialog)), &frame);
    return frame.height > 100 && Inside(frame, screen);
  })) << "the dialog off the screen";
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GList* buttons = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_action_area(GTK_DIALOG(dialog))));
  G_GNUC_END_IGNORE_DEPRECATIONS
  ASSERT_TRUE(buttons && GTK_IS_BUTTON(buttons->data));
  const GdkRectangle ok = OnScreen(GTK_WIDGET(buttons->data));
  g_list_free(buttons);
  EXPECT_TRUE(Inside(ok, screen)) << ok.x << "," << ok.y;
  // Answers the alert, which lets the page's script run on.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  EXPECT_TRUE(PumpUntil([] { return OpenMessageDialog() == nullptr; }));
}

// ---- pop-ups ----

TEST_F(BrowserPagesTest, APopupTakesItsSizeCentredTitledKeepsItsOpenerAndClosesOnCtrlW) {
  Load("/opener-stay.html");
  ASSERT_TRUE(ClickPageUntil([] { return AskedFor("/stay.html"); }));
  // The pop-up exists before its page has loaded, so the wait includes the title the page gives
  // it.
  ASSERT_TRUE(PumpUntil([] {
    const auto popups = gtk::Popups(*w->browser);
    return popups.size() == 1 && popups[0].shown && popups[0].title == "登录";
  })) << gtk::Popups(*w->browser).size();
  // A snapshot of the state at this moment; the sizes below are compared within this one copy.
  const gtk::PopupState popup = gtk::Popups(*w->browser)[0];
  EXPECT_EQ(popup.uri, w->server->Url("/stay.html"));
  // The page has the size it asked for; the strip stands above it.
  EXPECT_EQ(popup.bounds.width, 420);
  EXPECT_EQ(popup.page.width, 420);
  EXPECT_EQ(popup.page.height, 310);
  EXPECT_GT(popup.strip.height, 10);
  // The height asked for belongs to the page alone: with a strip of 30 pixels the window would be
  // 340 high.
  EXPECT_EQ(popup.bounds.height, 310 + popup.strip.height);
  const PixelRect main = *w->backend->NativeBounds(*w->form);
  // Whole-number halving can move a middle by one pixel, hence the tolerance of 1.
  EXPECT_NEAR(popup.bounds.left + popup.bounds.width / 2, main.left + main.width / 2, 1);
  EXPECT_NEAR(popup.bounds.top + popup.bounds.height / 2, main.top + main.height / 2, 1);
  // The pop-up reached its opener.
  EXPECT_TRUE(PumpUntil([] { return AskedFor("/got?hello"); }));
  EXPECT_EQ(w->backend->BrowserUri(*w->browser), w->server->Url("/opener-stay.html"));
  // Keys go to the window under the pointer, so it must stand on the pop-up; otherwise Ctrl+W
  // would reach the main window.
  PointAt(popup.bounds);
  ASSERT_EQ(Xdo("key --clearmodifiers ctrl+w"), 0);
  EXPECT_TRUE(PumpUntil([] { return gtk::Popups(*w->browser).empty(); }));
}

// Clicks the main window's page at `x`, `y` pixels from its top left (clear of the pop-ups
// centred over it).
void ClickPageAt(int x, int y) {
  const PixelRect page = Screen(*w->browser);
  // Moves and clicks in one xdotool call, with the point counted from the page's corner and not
  // from its middle.
  ASSERT_EQ(Xdo("mousemove " + std::to_string(page.left + x) + " " + std::to_string(page.top + y) + " click 1"), 0);
}

// Finds the pop-ups by the titles the test pages give them and asks them to close as a close
// button does. A pop-up with another title stays open, and the wait below then fails.
void ClosePopups() {
  for (GtkWindow* window : VisibleWindows())
    if (g_strcmp0(gtk_window_get_title(window), "many") == 0 || g_strcmp0(gtk_window_get_title(window), "nav") == 0 ||
        g_strcmp0(gtk_window_get_title(window), "target") == 0)
      gtk_window_close(window);
  EXPECT_TRUE(PumpUntil([] { return gtk::Popups(*w->browser).empty(); }));
}

// The strip above a pop-up's page says whose page it is, and follows the pop-up to another site;
// the main view gives its own page's origin for the status line.
TEST_F(BrowserPagesTest, APopupsStripShowsTheOriginAndThatTheConnectionIsNotSecureAndFollowsItsPage) {
  Load("/opener-nav.html");
  const std::string port = std::to_string(w->server->Port());
  EXPECT_EQ(w->browser->Origin(), "http://127.0.0.1:" + port);
  ASSERT_TRUE(ClickPageUntil([] { return AskedFor("/nav.html"); }));
  // Waits for the title "nav", so the link that fills the page is there when the pop-up is
  // clicked.
  ASSERT_TRUE(PumpUntil([] {
    const auto popups = gtk::Popups(*w->browser);
    return popups.size() == 1 && popups[0].shown && popups[0].title == "nav";
  }));
  gtk::PopupState popup = gtk::Popups(*w->browser)[0];
  EXPECT_EQ(popup.origin, "http://127.0.0.1:" + port);
  EXPECT_EQ(popup.security, "不安全");
  EXPECT_GT(popup.strip.height, 10);
  EXPECT_EQ(popup.strip.width, popup.bounds.width);
  EXPECT_LE(popup.strip.top + popup.strip.height, popup.page.top) << "the strip stands above the page";
  PointAt(popup.bounds);
  ASSERT_EQ(Xdo("click 1"), 0);
  ASSERT_TRUE(PumpUntil([] {
    const auto popups = gtk::Popups(*w->browser);
    return popups.size() == 1 && popups[0].title == "target";
  }));
  // The earlier copy does not follow the window, so the state is taken again after the link has
  // loaded. The port is the same; the changed host alone makes it another origin.
  popup = gtk::Popups(*w->browser)[0];
  EXPECT_EQ(popup.origin, "http://localhost:" + port);
  EXPECT_EQ(popup.security, "不安全");
  EXPECT_GT(popup.strip.height, 10);
  ClosePopups();
}

// WebKit calls every window.open of one click's handler the user's: the window counts the
// clicks itself, opens one window and says how many it refused, once.
TEST_F(BrowserPagesTest, OneClickAskingForThreeHundredWindowsOpensOne) {
  Load("/opener-many.html");
  // Counts the requests for "/many.html?" whatever number follows, that is, the windows whose page
  // really loaded.
  const auto many = [] {
    const auto targets = w->server->Targets();
    return std::count_if(targets.begin(), targets.end(), [](const std::string& t) { return t.rfind("/many.html?", 0) == 0; });
  };
  ASSERT_TRUE(ClickPageUntil([&] { return many() > 0; }));
  // 300 were asked for and one opened, which leaves 299 in the message.
  ASSERT_TRUE(PumpUntil([] { return Contains(w->statusTexts, "已阻止 299 个弹出窗口"); }))
      << ::testing::PrintToString(w->statusTexts);
  EXPECT_EQ(gtk::Popups(*w->browser).size(), 1u);
  EXPECT_EQ(many(), 1);
  // The page numbers its windows from 0 to 299, and among those only the first begins with 0, so
  // the prefix is enough.
  EXPECT_EQ(w->server->Targets().back().rfind("/many.html?0", 0), 0u) << "the first one asked for opened";
  const auto told = std::count_if(w->statusTexts.begin(), w->statusTexts.end(),
                                  [](const std::string& s) { return s.find("个弹出窗口") != std::string::npos; });
  // One text once the page stopped asking (a machine under load may make a pause in the asking).
  EXPECT_LE(told, 3) << ::testing::PrintToString(w->statusTexts);
  ClosePopups();
}

// A click a window up to ten; each a step down and right of the one before, all inside the
// screen's work area; the eleventh click is refused.
TEST_F(BrowserPagesTest, TenPopupsAtMostCascadedInsideTheWorkArea) {
  Load("/opener-each.html");
  for (std::size_t n = 1; n <= 10; ++n) {
    // The lambda is called on the spot, so that up to ten tries form one assertion. A try succeeds
    // when there are exactly `n` pop-ups and the newest is shown.
    ASSERT_TRUE([&] {
      for (int attempt = 0; attempt < 10; ++attempt) {
        ClickPageAt(12, 12);
        if (PumpUntil([&] {
              const auto popups = gtk::Popups(*w->browser);
              return popups.size() == n && popups.back().shown;
            }, 5))
          return true;
      }
      return false;
    }()) << "pop-up " << n;
  }
  // Cleared so that the refusal found next comes from the eleventh click.
  w->statusTexts.clear();
  ClickPageAt(12, 12);
  ASSERT_TRUE(PumpUntil([] { return Contains(w->statusTexts, "已阻止 1 个弹出窗口"); }))
      << ::testing::PrintToString(w->statusTexts);
  const auto popups = gtk::Popups(*w->browser);
  EXPECT_EQ(popups.size(), 10u);
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_display_get_monitor(gdk_display_get_default(), 0), &area);
  for (std::size_t i = 0; i < popups.size(); ++i) {
    const PixelRect& b = popups[i].bounds;
    SCOPED_TRACE(i);
    EXPECT_GE(b.left, area.x);
    EXPECT_GE(b.top, area.y);
    EXPECT_LE(b.left + b.width, area.x + area.width);
    EXPECT_LE(b.top + b.height, area.y + area.height);
    if (i > 0) {
      // Steps of 32 pixels put the tenth window 9 x 32 = 288 pixels right of the first and as many
      // below it.
      EXPECT_EQ(b.left, popups[i - 1].bounds.left + 32);
      EXPECT_EQ(b.top, popups[i - 1].bounds.top + 32);
    }
  }
  ClosePopups();
}

TEST_F(BrowserPagesTest, APopupThatPostsToItsOpenerAndClosesItselfLeavesOneWindow) {
  Load("/opener-pay.html");
  ASSERT_TRUE(ClickPageUntil([] { return AskedFor("/pay.html"); }));
  EXPECT_TRUE(PumpUntil([] { return AskedFor("/got?paid"); })) << "the opener heard nothing";
  // One visible window means the main one is left alone: neither the pop-up nor a dialog remains.
  EXPECT_TRUE(PumpUntil([] { return gtk::Popups(*w->browser).empty() && VisibleWindows().size() == 1; }))
      << VisibleWindows().size() << " windows";
}

TEST_F(BrowserPagesTest, AnEmptyPopupIsAWindowAndAFormPostedToANewWindowGetsOneItsCloseButtonCloses) {
  Load("/opener-empty.html");
  ASSERT_TRUE(ClickPageUntil([] { return QueryOf("/blank").has_value(); }));
  // "true" means that window.open gave the page a window object with a document it could reach.
  EXPECT_EQ(QueryOf("/blank"), "true");
  EXPECT_TRUE(PumpUntil([] { return gtk::Popups(*w->browser).empty(); })) << "the page closed it";

  Load("/opener-form.html");
  ASSERT_TRUE(ClickPageUntil([] { return AskedFor("/posted"); }));
  // The full requests are needed here, since the list of targets does not tell the method.
  const auto requests = w->server->Requests();
  const auto posted =
      std::find_if(requests.begin(), requests.end(), [](const HttpRequest& r) { return r.target == "/posted"; });
  ASSERT_NE(posted, requests.end());
  EXPECT_EQ(posted->method, "POST");
  ASSERT_TRUE(PumpUntil([] {
    const auto popups = gtk::Popups(*w->browser);
    return popups.size() == 1 && popups[0].shown && popups[0].title == "已提交";
  }));
  EXPECT_EQ(w->backend->BrowserUri(*w->browser), w->server->Url("/opener-form.html"));
  // The window's close button (what the window manager sends).
  const auto windows = VisibleWindows();
  const auto popup = std::find_if(windows.begin(), windows.end(), [](GtkWindow* window) {
    return g_strcmp0(gtk_window_get_title(window), "已提交") == 0;
  });
  ASSERT_NE(popup, windows.end());
  // Sends the window the same delete request as its close button; the pop-up is gone only after
  // events have run.
  gtk_window_close(*popup);
  EXPECT_TRUE(PumpUntil([] { return gtk::Popups(*w->browser).empty(); }));
}

TEST_F(BrowserPagesTest, APopupWithoutAClickIsBlockedAndATargetBlankLinkLoadsInTheView) {
  Load("/opener-auto.html");
  // By the time the title is "tried", the request for a window has been made, so the missing
  // pop-up below means a refusal and not that the test looked too early.
  ASSERT_TRUE(PumpUntil([] { return w->backend->BrowserTitle(*w->browser) == "tried"; }));
  EXPECT_TRUE(gtk::Popups(*w->browser).empty());
  EXPECT_FALSE(AskedFor("/auto-popup.html"));

  Load("/blank-link.html");
  ASSERT_TRUE(ClickPageUntil([] { return w->backend->BrowserUri(*w->browser) == w->server->Url("/target.html"); }));
  EXPECT_TRUE(gtk::Popups(*w->browser).empty());
}

// The labels of the context menu showing, if one is.
std::optional<std::vector<std::pair<std::string, GtkMenuItem*>>> MenuShowing() {
  // A context menu has a top-level window of its own with the GtkMenu as its child, so the search
  // looks there. It stops at the first visible menu with labelled items; one without labels counts
  // as no menu. The item pointers are borrowed and valid while the menu exists.
  std::optional<std::vector<std::pair<std::string, GtkMenuItem*>>> labels;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l && !labels; l = l->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
    if (!gtk_widget_get_visible(GTK_WIDGET(l->data)) || !child || !GTK_IS_MENU(child)) continue;
    labels.emplace();
    GList* items = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* i = items; i; i = i->next)
      if (const gchar* label = GTK_IS_MENU_ITEM(i->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)) : nullptr)
        labels->emplace_back(label, GTK_MENU_ITEM(i->data));
    g_list_free(items);
    if (labels->empty()) labels.reset();
  }
  g_list_free(all);
  return labels;
}

// No item offers a new window; on a linked picture, the engine's "open link" opens the link's
// page (not the picture) in the view.
TEST_F(BrowserPagesTest, TheContextMenuOffersNoNewWindowAndOpensTheLinksPage) {
  Load("/linked-picture.html");
  std::optional<std::vector<std::pair<std::string, GtkMenuItem*>>> menu;
  // Right-clicks until a menu shows, up to ten times. The wait's lambda stores the menu it found,
  // which also ends the loop.
  for (int attempt = 0; attempt < 10 && !menu; ++attempt) {
    PointAt(Screen(*w->browser));
    ASSERT_EQ(Xdo("click 3"), 0);
    PumpUntil([&] { return (menu = MenuShowing()).has_value(); }, 3);
  }
  ASSERT_TRUE(menu) << "no context menu";
  GtkMenuItem* openLink = nullptr;
  for (const auto& [label, item] : *menu) {
    EXPECT_EQ(label.find("新窗口"), std::string::npos) << label;
    if (label.rfind("打开链接", 0) == 0) openLink = item;
  }
  ASSERT_NE(openLink, nullptr) << "no item that opens the link";
  // Activates the item through its menu, as a choice by the user would; TRUE closes the menu as
  // well.
  gtk_menu_shell_activate_item(GTK_MENU_SHELL(gtk_widget_get_parent(GTK_WIDGET(openLink))), GTK_WIDGET(openLink), TRUE);
  EXPECT_TRUE(PumpUntil([] { return w->backend->BrowserUri(*w->browser) == w->server->Url("/target.html"); }))
      << w->backend->BrowserUri(*w->browser);
  EXPECT_TRUE(gtk::Popups(*w->browser).empty());
}

// ---- find and zoom ----

bool FindShows(const std::string& text) {
  // A closed find field has no status and so equals no text. The wait is needed because the engine
  // counts matches asynchronously.
  return PumpUntil([&] { return gtk::FindStatus(*w->browser) == text; }, 10);
}

// The field's red tint: red clearly above green and blue.
bool Reddish(std::uint32_t rgb) {
  // The margin of 24 keeps near-greys out: 0xF4C7C3 is 244, 199, 195 and passes, while white fails
  // because 255 is not above 279.
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return r > g + 24 && r > b + 24;
}

void ClickFindButton(gtk::FindButton button) {
  // The place is looked up at each click, as the button has one only while the find field is open.
  const auto r = gtk::FindButtonOnScreen(*w->browser, button);
  ASSERT_TRUE(r) << "no find button";
  PointAt(*r);
  ASSERT_EQ(Xdo("click 1"), 0);
}

TEST_F(BrowserPagesTest, FindShowsTheMatchItStandsOnAndEscGivesThePageTheFocusBack) {
  Load("/find.html");
  Keys("ctrl+f");
  ASSERT_TRUE(PumpUntil([] { return gtk::FindStatus(*w->browser).has_value(); })) << "no find field";
  ASSERT_EQ(Xdo("type --delay 30 apple"), 0);
  // The page holds "apple" twice and "Apple" once, so three matches show that the letter case is
  // ignored.
  EXPECT_TRUE(FindShows("1/3")) << *gtk::FindStatus(*w->browser);
  EXPECT_FALSE(Reddish(*gtk::FindFieldColour(*w->browser)));
  // Starting at 1, the four keys go to 2, 3, back to 2 and on to 3.
  ASSERT_EQ(Xdo("key Return Return shift+Return F3"), 0);  // next, next, previous, next
  EXPECT_TRUE(FindShows("3/3")) << *gtk::FindStatus(*w->browser);
  // The buttons, past the end and back; the focus stays in the field.
  struct Step {
    gtk::FindButton button;
    const char* shows;
  };
  // Next from 3 goes round to 1, Previous from 1 goes round to 3, and a further Previous gives 2.
  for (const Step& step : {Step{gtk::FindButton::Next, "1/3"}, Step{gtk::FindButton::Previous, "3/3"},
                           Step{gtk::FindButton::Previous, "2/3"}}) {
    ClickFindButton(step.button);
    EXPECT_TRUE(FindShows(step.shows)) << step.shows << ": " << *gtk::FindStatus(*w->browser);
  }
  // Typed without clicking the field first, so it arrives there only if the buttons left the focus
  // alone. "applex" stands nowhere on the page.
  ASSERT_EQ(Xdo("type --delay 30 x"), 0);
  EXPECT_TRUE(FindShows("找不到")) << *gtk::FindStatus(*w->browser);
  EXPECT_TRUE(PumpUntil([] { return Reddish(*gtk::FindFieldColour(*w->browser)); }, 10))
      << std::hex << *gtk::FindFieldColour(*w->browser);
  // The term is "apple" again, and the search starts over at the first match instead of the one it
  // stood on before.
  ASSERT_EQ(Xdo("key BackSpace"), 0);
  EXPECT_TRUE(FindShows("1/3")) << *gtk::FindStatus(*w->browser);
  EXPECT_TRUE(PumpUntil([] { return !Reddish(*gtk::FindFieldColour(*w->browser)); }, 10));  // after its fade
  ASSERT_EQ(Xdo("key Escape"), 0);
  EXPECT_TRUE(PumpUntil([] { return !gtk::FindStatus(*w->browser) && gtk::PageHasFocus(*w->browser); }));
  EXPECT_EQ(w->backend->BrowserUri(*w->browser), w->server->Url("/find.html")) << "Esc only closed the field";
  // Opened again it searches anew; its close button closes it as Esc does.
  Keys("ctrl+f");
  // Nothing is typed this time: the field opens with the former term and searches for it.
  EXPECT_TRUE(FindShows("1/3"));
  ClickFindButton(gtk::FindButton::Close);
  EXPECT_TRUE(PumpUntil([] { return !gtk::FindStatus(*w->browser) && gtk::PageHasFocus(*w->browser); }));
}

TEST_F(BrowserPagesTest, ZoomScalesThePageByKeyAndWheelAndTheStatusShowsTheLevel) {
  Load("/zoom.html");
  ASSERT_TRUE(PumpUntil([] { return QueryOf("/width").has_value(); }));
  // The width at 100%, which the later widths are measured against.
  const int full = std::stoi(*QueryOf("/width"));
  // The page's own width in CSS pixels shrinks as the zoom grows.
  const auto widthAt = [full](int percent) {
    return PumpUntil(
        [&] {
          const auto q = QueryOf("/width");
          return q && std::abs(std::stoi(*q) - full * 100 / percent) <= 1;
        },
        10);
  };
  Keys("ctrl+equal");
  EXPECT_TRUE(widthAt(110)) << *QueryOf("/width") << " of " << full;
  EXPECT_TRUE(PumpUntil([] { return Contains(w->statusTexts, "缩放 110%"); }));
  Keys("ctrl+plus");
  EXPECT_TRUE(widthAt(125)) << *QueryOf("/width");
  Keys("ctrl+0");
  EXPECT_TRUE(widthAt(100)) << *QueryOf("/width");
  // Two steps down from 100% pass 90% and reach 80%.
  Keys("ctrl+minus ctrl+minus");
  EXPECT_TRUE(widthAt(80)) << *QueryOf("/width");
  EXPECT_TRUE(PumpUntil([] { return Contains(w->statusTexts, "缩放 80%"); }));
  PointAt(Screen(*w->browser));
  // xdotool's button 4 is the wheel turned up; with Ctrl held it goes one step from 80% to 90%.
  ASSERT_EQ(Xdo("keydown ctrl click 4 keyup ctrl"), 0);  // the wheel up, with Ctrl
  EXPECT_TRUE(widthAt(90)) << *QueryOf("/width");
  // The level shows for a moment, then the status field says what it said before.
  EXPECT_TRUE(PumpUntil([] { return w->status->Text() == "完成"; }, 10)) << w->status->Text();
  // Leaves the shared view at 100%, so that the pages of later tests have their usual size.
  Keys("ctrl+0");
  EXPECT_TRUE(widthAt(100));
}

// ---- keys and mouse buttons ----

// Runs `act` and waits until the server was asked for `path` again and `page` (`path` unless
// given) has loaded.
bool Reloads(const std::string& path, const std::function<void()>& act, const std::string& page = "") {
  // The count is taken before `act`, so requests from earlier loads do not pass for a new one.
  // `page` differs from `path` when the request counted is a marker: going back to "/a.html" is
  // counted through "/shown?a".
  const int before = Count(path);
  const std::string url = w->server->Url(page.empty() ? path : page);
  w->statusTexts.clear();
  act();
  return PumpUntil([&] { return Count(path) > before && Arrived(url); }, 10);
}

TEST_F(BrowserPagesTest, HistoryReloadHomeAndStopByKeyAndMouseButtonWhereverTheFocusIs) {
  // Loading two pages gives the history an entry to go back to and one to go forward to.
  Load("/a.html");
  Load("/b.html");
  // Each showing of a page, also from the back-forward cache, reaches the server.
  EXPECT_TRUE(Reloads(
      "/shown?a", [] { Keys("alt+Left"); }, "/a.html"));
  EXPECT_TRUE(Reloads(
      "/shown?b", [] { Keys("alt+Right"); }, "/b.html"));
  // The pointer's back and forward buttons over the page.
  EXPECT_TRUE(Reloads(
      "/shown?a",
      [] {
        // X numbers the pointer's back button 8 and its forward button 9. The later forward click
        // needs no new move, as the pointer still stands over the page.
        PointAt(Screen(*w->browser));
        Xdo("click 8");
      },
      "/a.html"));
  EXPECT_TRUE(Reloads(
      "/shown?b", [] { Xdo("click 9"); }, "/b.html"));
  ASSERT_EQ(w->backend->BrowserUri(*w->browser), w->server->Url("/b.html"));

  // In a text field the editing keys stay with the field; the window's shortcuts still work.
  ClickOn(*w->field);
  ASSERT_EQ(Xdo("type --delay 30 abc"), 0);
  ASSERT_EQ(Xdo("key Home"), 0);
  ASSERT_EQ(Xdo("type x"), 0);
  // The field goes from "abc" through "xabc" to "xab"; the final Left moves the caret. Had the
  // window taken these keys for itself, the text would differ.
  ASSERT_EQ(Xdo("key End BackSpace Left"), 0);
  EXPECT_TRUE(PumpUntil([] { return w->field->Text() == "xab"; })) << w->field->Text();
  // Sent without Keys, which would move the pointer off the text field first.
  EXPECT_TRUE(Reloads("/b.html", [] { Xdo("key F5"); })) << "F5 in the field";
  EXPECT_TRUE(Reloads("/b.html", [] { Keys("ctrl+r"); }));
  // Bypassing the cache asks the server for a fresh copy.
  for (const char* keys : {"ctrl+shift+r", "ctrl+F5"}) {
    SCOPED_TRACE(keys);
    ASSERT_TRUE(Reloads("/b.html", [&] { Keys(keys); }));
    const auto requests = w->server->Requests();
    // Searched from the end, because the log holds earlier requests for the same page.
    const auto last =
        std::find_if(requests.rbegin(), requests.rend(), [](const HttpRequest& r) { return r.target == "/b.html"; });
    EXPECT_EQ(last->Header("Cache-Control"), "no-cache");
  }
  EXPECT_EQ(w->field->Text(), "xab");

  // Alt+Home: the window opens its home page.
  EXPECT_TRUE(Reloads("/home.html", [] { Keys("alt+Home"); }));

  // Esc stops a page that does not come.
  const std::string never = w->server->Url("/never");
  w->statusTexts.clear();
  // The server gives this request no answer, so the load stays open until it is stopped. The wait
  // makes sure that it has begun, or Esc would have nothing to stop.
  w->browser->Navigate(never);
  ASSERT_TRUE(PumpUntil([&] {
    return AskedFor("/never") && Contains(w->statusTexts, "正在打开网页 " + never + "...");
  })) << AskedFor("/never")
      << ::testing::PrintToString(w->statusTexts);
  Keys("Escape");
  EXPECT_TRUE(PumpUntil([&] { return SaidAfter("正在打开网页 " + never + "...", "完成"); }, 10))
      << ::testing::PrintToString(w->statusTexts);
}

// ---- links to other programs ----

TEST_F(BrowserPagesTest, AClickedMailLinkGoesToTheDesktopsMailProgramAfterOpen) {
  // Removes what an earlier run of the test may have left, so the contents found later come from
  // this click.
  fs::remove(w->handled);
  Load("/mail.html");
  ASSERT_TRUE(ClickPageUntil([] { return OpenMessageDialog() != nullptr; }));
  GtkMessageDialog* dialog = OpenMessageDialog();
  EXPECT_EQ(TextOf(dialog, "text"), "要用其他应用打开此链接吗？");
  EXPECT_EQ(TextOf(dialog, "secondary-text"), "mailto:shop@example.com?subject=order");
  // 打开 is the default: Enter takes it.
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(dialog));
  int x = 0, y = 0;
  gdk_window_get_origin(shown, &x, &y);
  PointAt({x, y, gdk_window_get_width(shown), gdk_window_get_height(shown)});
  ASSERT_EQ(Xdo("key Return"), 0);
  // The mail program is another process and may be late or halfway through writing, so the whole
  // contents are read again until they match.
  EXPECT_TRUE(PumpUntil([] {
    std::ifstream in(w->handled);
    return std::string(std::istreambuf_iterator<char>(in), {}) == "mailto:shop@example.com?subject=order";
  })) << "the mail program got nothing";
  EXPECT_EQ(OpenMessageDialog(), nullptr);
  EXPECT_EQ(w->backend->BrowserUri(*w->browser), w->server->Url("/mail.html"));
}

TEST_F(BrowserPagesTest, ALinkNoProgramTakesIsSaidSoAndAPageGoingThereByItselfIsRefusedWithoutAsking) {
  std::vector<std::string> asked, told;
  // Stands in for the dialog and answers yes at once, which takes the link on to the point where
  // no program is found.
  gtk::SetExternalLinkQuestion(*w->browser, [&](const std::string& uri, std::function<void(bool)> answer) {
    asked.push_back(uri);
    answer(true);
  });
  gtk::SetBrowserNotice(*w->browser, [&](const std::string& text) { told.push_back(text); });
  Load("/nohandler.html");
  ASSERT_TRUE(ClickPageUntil([&] { return !told.empty(); }));
  EXPECT_EQ(asked, std::vector<std::string>{"tmtest-nohandler:abc"});
  EXPECT_EQ(told, std::vector<std::string>{"没有可以打开此链接的应用。"});

  // Emptied so that a question asked by the second page would show; this page goes to its mail
  // address without a click.
  asked.clear();
  Load("/mail-script.html");
  ASSERT_TRUE(PumpUntil([] { return w->backend->BrowserTitle(*w->browser) == "tried"; }));
  EXPECT_TRUE(asked.empty()) << asked[0];
  EXPECT_TRUE(Contains(gtk::RefusedAddresses(*w->browser), "mailto:script@example.com"));
  EXPECT_EQ(w->backend->BrowserUri(*w->browser), w->server->Url("/mail-script.html"));
}

// ---- failures explained ----

TEST_F(BrowserPagesTest, ASelfSignedServerGetsNothingAndThePageSaysWhy) {
  // Created inside the test, so its thread ends with the test body.
  SelfSignedServer tls(w->root->Path());
  ASSERT_GT(tls.Port(), 0) << "no TLS server (openssl, glib-networking)";
  const std::string url = "https://127.0.0.1:" + std::to_string(tls.Port()) + "/pay";
  // Load would wait for "完成", but this page is meant to fail, so the test waits for the error
  // page's title.
  w->browser->Navigate(url);
  ASSERT_TRUE(PumpUntil([] { return w->backend->BrowserTitle(*w->browser) == "无法安全地打开网页"; }))
      << w->backend->BrowserTitle(*w->browser);
  // The engine may try more than once, hence at least one failed handshake; the count of requests
  // has to be exactly 0.
  EXPECT_GE(tls.FailedHandshakes(), 1);
  EXPECT_EQ(tls.Requests(), 0);
  const std::string text = Evaluate("document.body.innerText");
  EXPECT_NE(text.find("网站的证书不是由受信任的机构颁发的。"), std::string::npos) << text;
  // No link on the error page means that it offers no way past the certificate.
  EXPECT_EQ(Evaluate("String(document.links.length)"), "0") << "a way to go on";
  EXPECT_TRUE(PumpUntil([&] { return w->status->Text() == "无法打开网页 " + url; })) << w->status->Text();
  // Asked again, still nothing.
  const int failed = tls.FailedHandshakes();
  w->statusTexts.clear();
  w->browser->Refresh();
  EXPECT_TRUE(PumpUntil([&] {
    return tls.FailedHandshakes() > failed && SaidAfter("正在打开网页 " + url + "...", "无法打开网页 " + url);
  })) << ::testing::PrintToString(w->statusTexts);
  EXPECT_EQ(tls.Requests(), 0);
}

// The engine's content processes (descendants of this process).
std::vector<pid_t> ContentProcesses() {
  // Walks the process tree from this process down through /proc. A pass adds the processes whose
  // parent is already in `ours`, so grandchildren are found even when they are listed before their
  // parent.
  std::vector<pid_t> found;
  std::vector<pid_t> ours{getpid()};
  // Parents come before children often enough; go round until nothing new turns up.
  for (bool added = true; added;) {
    added = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      // Process folders have names of digits only; the other entries of /proc are passed over.
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // The name stands in brackets and may itself contain a bracket or a space, so the last ")"
      // marks its end. A process that ended meanwhile gives an empty line without one and is
      // skipped.
      const std::size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      const std::string comm = line.substr(line.find('(') + 1, close - line.find('(') - 1);
      char state = 0;
      pid_t parent = 0;
      // In "1234 (name) S 1200" the state and the parent's number follow the bracket.
      std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent);
      const pid_t pid = std::stoi(name);
      if (std::find(ours.begin(), ours.end(), parent) == ours.end()) continue;
      if (std::find(ours.begin(), ours.end(), pid) != ours.end()) continue;
      ours.push_back(pid);
      added = true;
      // Linux cuts a process name to 15 characters, which is why the last "s" is absent.
      if (comm.rfind("WebKitWebProces", 0) == 0) found.push_back(pid);
    }
  }
  return found;
}

TEST_F(BrowserPagesTest, AContentProcessThatDiesIsExplainedAndF5LoadsThePageAgain) {
  Load("/crash.html");
  const auto processes = ContentProcesses();
  ASSERT_FALSE(processes.empty());
  // SIGKILL cannot be caught, so the processes die as in a crash. All those found are killed,
  // since the list does not tell which of them shows the page.
  for (const pid_t pid : processes) kill(pid, SIGKILL);
  ASSERT_TRUE(PumpUntil([] { return w->backend->BrowserTitle(*w->browser) == "网页已停止响应"; }))
      << w->backend->BrowserTitle(*w->browser);
  EXPECT_EQ(w->backend->BrowserUri(*w->browser), w->server->Url("/crash.html"));
  // The explanation keeps the failed page's address, both for the view itself and in the link that
  // loads it again.
  EXPECT_EQ(Evaluate("document.links[0].href"), w->server->Url("/crash.html")) << "no link to reload";
  const int before = Count("/crash.html");
  Keys("F5");
  EXPECT_TRUE(PumpUntil([&] {
    return Count("/crash.html") > before && w->backend->BrowserTitle(*w->browser) == "crash";
  })) << w->backend->BrowserTitle(*w->browser);
}

TEST_F(BrowserPagesTest, LocationAndNotificationsAreRefusedWithoutAsking) {
  Load("/geo.html");
  // Code 1 is the geolocation API's "permission denied", unlike the codes for a position that is
  // unavailable or a timeout.
  EXPECT_TRUE(PumpUntil([] { return AskedFor("/geo?code=1"); })) << ::testing::PrintToString(w->server->Targets());
  EXPECT_TRUE(PumpUntil([] { return AskedFor("/geo?notification=denied"); }));
  EXPECT_FALSE(AskedFor("/geo?granted"));
  EXPECT_EQ(OpenMessageDialog(), nullptr);
}

// ---- hung pages ----

TEST_F(BrowserPagesTest, AnEndlessScriptDoesNotKeepTheWindowsCommands) {
  Load("/start.html");
  Load("/endless.html");
  // The script requests "/spinning" and enters its loop when the answer comes, so the wait leads
  // up to the hang.
  ASSERT_TRUE(PumpUntil([] { return AskedFor("/spinning"); }));
  // The program's command goes where it was asked, within seconds.
  w->goTo = "/after-hang.html";
  // A real click, handled by the window while the page's script is looping; 10 seconds is the
  // limit for the new page to show.
  ClickOn(*w->go);
  EXPECT_TRUE(PumpUntil([] { return w->backend->BrowserTitle(*w->browser) == "after"; }, 10))
      << w->backend->BrowserUri(*w->browser);
  // A window shortcut too.
  Load("/endless.html");
  // The first visit has already logged one request, so at least two are needed before the second
  // loop is known to have been set off, whether or not the second came before this count.
  const int spins = Count("/spinning");
  ASSERT_TRUE(PumpUntil([&] { return Count("/spinning") >= std::max(spins, 2); }));
  Keys("alt+Left");
  EXPECT_TRUE(PumpUntil([] { return w->backend->BrowserTitle(*w->browser) == "after"; }, 10))
      << w->backend->BrowserUri(*w->browser);
}

TEST_F(BrowserPagesTest, AnAlertLoopCanBeStoppedFromItsSecondDialog) {
  // The hook set below refers to this list, so the list has to outlive the page loads of this
  // test.
  std::vector<gtk::ScriptDialogInfo> dialogs;
  gtk::SetScriptDialogQuestion(*w->browser,
                               [&](const gtk::ScriptDialogInfo& d, std::function<void(bool, bool)> answer) {
                                 dialogs.push_back(d);
                                 answer(true, d.offersBlock);  // 确定, and 阻止此网页再显示对话框 once offered
                               });
  Load("/alerts.html");
  ASSERT_TRUE(PumpUntil([] { return AskedFor("/alerts-done"); })) << dialogs.size() << " dialogs";
  // The page calls alert thirty times. The second answer also blocks further dialogs, so the other
  // 28 calls return without showing one.
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].kind, "alert");
  EXPECT_EQ(dialogs[0].message, "第 0 次");
  EXPECT_FALSE(dialogs[0].offersBlock);
  EXPECT_EQ(dialogs[1].message, "第 1 次");
  EXPECT_TRUE(dialogs[1].offersBlock);
  // Another page may show its dialog again.
  Load("/one-alert.html");
  // The block does not carry over to the next page: its dialog reaches the hook and does not offer
  // blocking yet.
  ASSERT_TRUE(PumpUntil([&] { return dialogs.size() == 3; }));
  EXPECT_EQ(dialogs[2].message, "一次");
  EXPECT_FALSE(dialogs[2].offersBlock);
}

TEST_F(BrowserPagesTest, AnAlertLoopDoesNotKeepTheWindowsCommands) {
  Load("/alerts.html");  // the dialogs themselves: nobody answers them
  ASSERT_TRUE(PumpUntil([] { return OpenMessageDialog() != nullptr; }));
  w->goTo = "/after-hang.html";
  ClickOn(*w->go);
  // The dialog is left unanswered, so the click on go must get through while it is open; the
  // dialog then has to close along with the page it belonged to.
  EXPECT_TRUE(PumpUntil([] { return w->backend->BrowserTitle(*w->browser) == "after"; }, 10))
      << w->backend->BrowserUri(*w->browser);
  EXPECT_TRUE(PumpUntil([] { return OpenMessageDialog() == nullptr; }));
}

// ---- readable addresses and the engine's own texts ----

TEST_F(BrowserPagesTest, TheStatusFieldShowsAHoveredLinkAsPeopleReadIt) {
  Load("/link.html");
  // The escapes are shown as Chinese except the last one, U+202E: that character reverses the
  // direction of the text after it, so it stays in its escaped form.
  const std::string readable = w->server->Url("/商品/详情?q=苹果%E2%80%AE");
  // The engine reports a link when the pointer comes onto it, so each try moves the pointer away
  // to the status field and back.
  for (int attempt = 0; attempt < 10 && !Contains(w->statusTexts, readable); ++attempt) {
    PointAt(Screen(*w->status));
    PointAt(Screen(*w->browser));
    PumpUntil([&] { return Contains(w->statusTexts, readable); }, 2);
  }
  EXPECT_TRUE(Contains(w->statusTexts, readable)) << ::testing::PrintToString(w->statusTexts);
}

TEST_F(BrowserPagesTest, TheEnginesOwnTextsAreChineseUnderTheCLocale) {
  Load("/required.html");
  // The page reports its text once loaded. The environment runs under LC_ALL=C, so Chinese here
  // comes from the program's own setting and not from the system's language.
  ASSERT_TRUE(PumpUntil([] { return QueryOf("/msg").has_value(); }));
  EXPECT_EQ(QueryOf("/msg"), "填写此字段");
}

}  // namespace
}  // namespace tmall::toolkit

// GoogleTest takes ownership of the environment and calls its SetUp from inside RUN_ALL_TESTS, so
// `w` is still null before that call.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new tmall::toolkit::PagesEnvironment);
  return RUN_ALL_TESTS();
}
