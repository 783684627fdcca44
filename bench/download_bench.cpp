// A 200 MB download from a loopback server: through our browser engine (safe names, no
// overwriting, progress in the status field), through a plain WebKit view saving it with WebKit's
// defaults, and with curl. The three take turns, so a change in the machine's load falls on all
// alike. Needs an X display: run it under xvfb-run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/process_locale.h"
#include "platform/toolkit/browser.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/browser_hooks.h"
#include "platform/toolkit/gtk/gtk_backend.h"
#include "temp_dir.h"

// Times one download by three routes and reports the medians and a ratio. A single static Setup
// keeps the loopback server, our form and the plain view alive for the whole benchmark. A round
// calls Ours, Plain and Curl one after the other; each returns its seconds, or -1 unless the
// download ended well and the saved file has the full size. Ours and Plain run the GTK loop on the
// calling thread while the server's own threads send the body. TakeSavedFile empties the shared
// download folder between them, so they must not overlap.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 209,715,200 bytes; the served body and the size check in TakeSavedFile both use it.
constexpr std::size_t kSize = 200u * 1024 * 1024;

// Answers every request with the same attachment, sent straight from memory.
class AttachmentServer {
 public:
  AttachmentServer() : body_(kSize, '\0') {
    // The low byte of i * 31 repeats every 256 bytes, and i >> 12 moves the pattern on by one
    // every 4096: byte 1 is 31, byte 4096 is 1 instead of 0.
    for (std::size_t i = 0; i < body_.size(); ++i) body_[i] = static_cast<char>(i * 31 + (i >> 12));
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is still 0, so bind takes a free one, and getsockname writes it back
    // for Url().
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    // Started last, when the body, the listener and the port are set; the threads then read them
    // without a lock.
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~AttachmentServer() {
    // Set before the shutdown: that makes the blocked accept4 fail, and the loop must then find
    // the flag true, or join would not return.
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    acceptor_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big.bin"; }
  const std::string& Body() const { return body_; }

 private:
  void Accept() {
    while (!stopping_) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // A thread per connection, so a client that sends nothing does not hold up the next one.
      std::thread([this, client] { Serve(client); }).detach();
    }
  }
  // Reads up to the blank line that ends the request head, which may arrive in several pieces, and
  // ignores what was asked.
  void Serve(int client) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) {
        close(client);
        return;
      }
      head.append(buffer, static_cast<std::size_t>(got));
    }
    // The attachment disposition makes a browser download the answer instead of showing it, and
    // the length lets a client notice a body cut short.
    const std::string header =
        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=\"big.bin\"\r\nContent-Length: " +
        std::to_string(body_.size()) + "\r\n\r\n";
    if (Send(client, header)) Send(client, body_);
    // Ends our side only, then reads until the client closes. Closing with unread input could
    // reset the connection and lose the tail of the body.
    shutdown(client, SHUT_WR);
    while (recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    close(client);
  }
  // send may take only part of the bytes, so the view shrinks until nothing is left. MSG_NOSIGNAL
  // turns a vanished client into a false result instead of a SIGPIPE that would end the process.
  static bool Send(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  std::string body_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
};

struct Setup {
  // Declared first and so destroyed last: the folder outlives the server, the backend and the
  // form.
  tmall::testing::TempDir temp;
  fs::path downloads;
  AttachmentServer server;
  std::unique_ptr<tmall::toolkit::GtkBackend> backend;
  std::unique_ptr<tmall::toolkit::Form> form;
  // Owned by the form.
  tmall::toolkit::BrowserHost* browser = nullptr;
  std::string lastStatus;
  GtkWidget* plainWindow = nullptr;
  WebKitWebView* plainView = nullptr;
  bool plainDone = false, plainFailed = false;

  Setup() {
    // The user's folders inside the temporary folder; both browsers save to its download folder.
    const fs::path home = temp.Path() / "home";
    downloads = home / "Downloads";
    fs::create_directories(downloads);
    fs::create_directories(temp.Path() / "config");
    std::ofstream(temp.Path() / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
    // Set before GTK starts, because GLib remembers the user's folders once it has looked them up.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp.Path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (temp.Path() / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (temp.Path() / "cache").c_str(), 1);

    tmall::text::UseChineseTexts();  // as the launcher does before GTK starts
    backend = tmall::toolkit::GtkBackend::Create();
    // Leaves form, browser and the plain view null; the benchmark tests backend before it uses
    // them.
    if (!backend) return;
    form = std::make_unique<tmall::toolkit::Form>("Bench", *backend);
    // Move takes twips: at 15 twips a pixel, 800 px would be 12000.
    form->Move(0, 0, 800 * form->TwipsPerPixelX(), 600 * form->TwipsPerPixelY());
    browser = &form->Add<tmall::toolkit::BrowserHost>("WebBrowser1");
    browser->Move(0, 0, 780 * form->TwipsPerPixelX(), 560 * form->TwipsPerPixelY());
    browser->StatusTextChange = [this](const std::string& text) { lastStatus = text; };
    // As the user's 保存, at once: the question costs no time of the download.
    tmall::toolkit::gtk::SetDownloadQuestion(
        *browser, [](const std::string&, std::function<void(bool)> answer) { answer(true); });
    form->Show();

    plainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(plainWindow), 800, 600);
    plainView = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(plainWindow), GTK_WIDGET(plainView));
    gtk_widget_show_all(plainWindow);
    g_signal_connect(webkit_web_context_get_default(), "download-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
                       // WebKit emits "finished" after "failed" too, so plainDone means ended and
                       // plainFailed tells how.
                       g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError*, gpointer s) {
                                          static_cast<Setup*>(s)->plainFailed = true;
                                        }),
                                        self);
                       g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer s) {
                                          static_cast<Setup*>(s)->plainDone = true;
                                        }),
                                        self);
                     }),
                     this);
  }

  // Runs the window system until `done` holds; false after a minute.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    while (!done()) {
      if (Clock::now() > deadline) return false;
      // TRUE sleeps until there is an event, so the wait takes no CPU from the download.
      gtk_main_iteration_do(TRUE);
    }
    return true;
  }

  // The saved file is whole; then it goes, so the next run saves under the same name.
  bool TakeSavedFile() {
    const fs::path saved = downloads / "big.bin";
    std::error_code ec;
    // Compares the size only, not the bytes; a missing file sets ec and counts as not whole.
    const bool whole = fs::file_size(saved, ec) == kSize && !ec;
    // Removes the whole folder, so partial or differently named files go as well.
    fs::remove_all(downloads, ec);
    fs::create_directories(downloads, ec);
    return whole;
  }

  double Ours() {
    // Otherwise the completion text of the previous run would end the wait at once.
    lastStatus.clear();
    const auto start = Clock::now();
    browser->Navigate(server.Url());
    const bool done =
        PumpUntil([&] { return lastStatus == "下载完成 big.bin" || lastStatus.rfind("下载失败", 0) == 0; });
    const std::chrono::duration<double> took = Clock::now() - start;
    // The clock has stopped before the file is checked and removed. The status must name big.bin
    // exactly, so a copy saved under another name gives -1.
    return done && lastStatus == "下载完成 big.bin" && TakeSavedFile() ? took.count() : -1;
  }

  double Plain() {
    // Cleared before the load, since the handlers only ever set them.
    plainDone = plainFailed = false;
    const auto start = Clock::now();
    webkit_web_view_load_uri(plainView, server.Url().c_str());
    const bool done = PumpUntil([&] { return plainDone; });
    const std::chrono::duration<double> took = Clock::now() - start;
    return done && !plainFailed && TakeSavedFile() ? took.count() : -1;
  }

  double Curl() {
    const std::string out = (downloads / "big.bin").string(), url = server.Url();
    // The pointers refer to out and url, which must live until the spawn.
    std::vector<char*> argv{const_cast<char*>("curl"),      const_cast<char*>("-s"),        const_cast<char*>("-o"),
                            const_cast<char*>(out.c_str()), const_cast<char*>(url.c_str()), nullptr};
    // The time includes starting the curl process.
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // Blocking here is fine: the server answers from its own threads and needs no GTK loop.
    waitpid(pid, &status, 0);
    const std::chrono::duration<double> took = Clock::now() - start;
    // Without a fail option curl exits with 0 even on an HTTP error page; the size check catches
    // that.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && TakeSavedFile() ? took.count() : -1;
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // The upper middle for an even count; with 9 values it is v[4], the fifth smallest.
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_DownloadNextToPlainWebKitAndCurl(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY: run under xvfb-run");
    return;
  }
  // Built on the first call that gets past the display check, then kept.
  static Setup setup;
  if (!setup.backend) {
    state.SkipWithError("cannot open the display");
    return;
  }
  // Once each first: the network processes start and the page cache warms.
  if (setup.Ours() < 0 || setup.Plain() < 0 || setup.Curl() < 0) {
    state.SkipWithError("a download did not complete");
    return;
  }
  std::vector<double> ours, plain, curl;
  for (auto _ : state) {
    const double a = setup.Ours(), b = setup.Plain(), c = setup.Curl();
    if (a < 0 || b < 0 || c < 0) {
      state.SkipWithError("a download did not complete");
      return;
    }
    ours.push_back(a);
    plain.push_back(b);
    curl.push_back(c);
    // Only our time becomes the benchmark's own figure; the other two appear as counters.
    state.SetIterationTime(a);
  }
  state.counters["ours_ms"] = Median(ours) * 1000;
  state.counters["plain_webkit_ms"] = Median(plain) * 1000;
  state.counters["curl_ms"] = Median(curl) * 1000;
  // Above 1 means ours is slower: 1.2 s against 1.0 s gives 1.2.
  state.counters["ratio"] = Median(ours) / Median(plain);
}

BENCHMARK(BM_DownloadNextToPlainWebKitAndCurl)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
