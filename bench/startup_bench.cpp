// Start-up as the user sees it: from the process start to the first paint of the page's own
// content on the screen, for the program next to a plain WebKitGTK window loading the same page,
// the two taking turns. Two settings: the configuration port refusing connections (the fallback
// home page loads) and a configuration page that answers after 0.4 s (the configured home page
// loads). The pieces are timed too: each window's own first paint, the configuration request at
// its server, from the configuration's answer to the request for the home page, and from that
// request to the page on screen. A third benchmark weighs each whole process tree (the program
// with its WebKit processes, PSS) 3 s after the page shows. Runs on an Xvfb display of its own,
// so nothing else covers the points it watches; prints a summary with medians and spreads.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
// The page's background, and points inside both programs' browsers where it is looked for.
constexpr unsigned long kPageColour = 0x2050a0;
const char kPage[] = "<html><body style='margin:0;background:#2050a0'>home</body></html>";
constexpr struct {
  int x, y;
} kProbePoints[] = {{640, 400}, {300, 650}};
// A point inside the top of both windows: on the black root until a window paints there.
constexpr struct {
  int x, y;
} kWindowPoint{640, 10};
constexpr auto kConfigurationDelay = 400ms;
constexpr auto kGiveUp = 60s;
constexpr auto kSettle = 3s;  // from the page on screen to the memory reading

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ---------------------------------------------------------------------------------------------
// A private X display, and a connection that reads single pixels of its screen.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-br"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const bool spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (spawned && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!spawned) pid_ = 0;
    if (number.empty()) return;
    name_ = ":" + number;
    x_ = XOpenDisplay(name_.c_str());
  }
  ~PrivateDisplay() {
    if (x_) XCloseDisplay(x_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Ready() const { return x_ != nullptr; }
  const std::string& Name() const { return name_; }
  Display* X() const { return x_; }

  // Whether every probe point shows the page's background.
  bool ShowsPage() const {
    for (const auto& p : kProbePoints)
      if (Pixel(p.x, p.y) != kPageColour) return false;
    return true;
  }
  // Whether a window has painted over the root.
  bool ShowsWindow() const { return Pixel(kWindowPoint.x, kWindowPoint.y) != 0; }
  unsigned long Pixel(int x, int y) const {
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
  }

 private:
  pid_t pid_ = 0;
  std::string name_;
  Display* x_ = nullptr;
};

PrivateDisplay& Screen() {
  static PrivateDisplay display;
  return display;
}

// ---------------------------------------------------------------------------------------------
// The memory of a process and all its descendants: the sum of their proportional set sizes.
std::map<pid_t, pid_t> ParentsOfAll() {
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent) parents[std::stoi(name)] = parent;
  }
  return parents;
}

double TreePssMb(pid_t root) {
  const std::map<pid_t, pid_t> parents = ParentsOfAll();
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i)
    for (const auto& [pid, parent] : parents)
      if (parent == tree[i]) tree.push_back(pid);
  long kb = 0;
  for (const pid_t pid : tree) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (in >> key) {
      if (key == "Pss:" && in >> value) {
        kb += value;
        break;
      }
      in.ignore(1 << 20, '\n');
    }
  }
  return kb / 1024.0;
}

// ---------------------------------------------------------------------------------------------
// One setting: the servers, a program folder with its settings.ini, and the page both programs
// load. The servers note when the configuration was answered and when the page was first asked for.
enum class Configuration { kRefusing, kAfterDelay };

struct Setting {
  // `catTxt`: the category list in the program's folder; the shipped one when null.
  explicit Setting(Configuration configuration, const std::string* catTxt = nullptr)
      : pages([this](const tmall::testing::HttpRequest& r) { return ServePage(r); }),
        maker([this](const tmall::testing::HttpRequest& r) { return ServeConfiguration(r); }) {
    const fs::path& dir = temp.Path();
    // The installed program's folder.
    program = (dir / "tmall-desktop").string();
    fs::copy_file(TM_PROGRAM, program, fs::copy_options::overwrite_existing);
    fs::create_directories(dir / "modules");  // where the launcher loads its modules from
    for (const char* module : {TM_HTTP_MODULE, TM_WINDOW_MODULE})
      fs::copy_file(module, dir / "modules" / fs::path(module).filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(TM_DEFAULT_SKIN, dir / "skin.jss", fs::copy_options::overwrite_existing);
    if (catTxt)
      std::ofstream(dir / "cat.txt", std::ios::binary) << *catTxt;
    else
      fs::copy_file(TM_CAT_TXT, dir / "cat.txt", fs::copy_options::overwrite_existing);
    const int makerPort = configuration == Configuration::kRefusing ? closed.Port() : maker.Port();
    std::ofstream(dir / "settings.ini") << "maker_host = 127.0.0.1:" << makerPort << "\n"
                                        << "channel_host = 127.0.0.1:" << pages.Port() << "\n"
                                        << "search_host = 127.0.0.1:" << pages.Port() << "\n";
    pagePath = configuration == Configuration::kRefusing ? "/go/chn/tbk_channel/tmall_new.php" : "/home.htm";
    page = pages.Url(configuration == Configuration::kRefusing ? pagePath + "?pid=&eventid=101334" : pagePath);
    // Slot 0 names the page; the marker, in GBK, makes the configuration valid.
    configurationBody = page + "#0#\xCC\xD4\xB1\xA6\xC9\xCC\xB3\xC7";
    for (const char* leaf : {"data", "cache", "config"}) fs::create_directories(dir / leaf);
  }

  std::optional<std::string> ServePage(const tmall::testing::HttpRequest& r) {
    if (r.target.rfind(pagePath, 0) != 0) return tmall::testing::HttpResponse(404, "Not Found", "");
    long long expected = 0;
    pageAskedAt.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
    return tmall::testing::HttpResponse(200, "OK", kPage, "Content-Type: text/html\r\n");
  }

  std::optional<std::string> ServeConfiguration(const tmall::testing::HttpRequest& r) {
    if (r.target != "/soft/tmall.htm") return tmall::testing::HttpResponse(404, "Not Found", "");
    configurationAskedAt = Clock::now().time_since_epoch().count();
    std::this_thread::sleep_for(kConfigurationDelay);
    configurationAnsweredAt = Clock::now().time_since_epoch().count();
    return tmall::testing::HttpResponse(200, "OK", configurationBody, "Content-Type: text/html\r\n");
  }

  // Both programs run with the same folders and no session bus (the single-instance check then
  // finds nothing to hand over to).
  std::vector<std::string> Environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string_view v(*e);
      if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") && !v.starts_with("XDG_") &&
          !v.starts_with("DBUS_SESSION_BUS_ADDRESS=") && !v.starts_with("HOME="))
        env.emplace_back(v);
    }
    const fs::path& dir = temp.Path();
    env.push_back("DISPLAY=" + Screen().Name());
    env.push_back("HOME=" + dir.string());
    env.push_back("XDG_DATA_HOME=" + (dir / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (dir / "cache").string());
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string());
    env.push_back("NO_AT_BRIDGE=1");
    return env;
  }

  tmall::testing::TempDir temp;
  std::string program, pagePath, page, configurationBody;
  // Steady clock ticks, 0: not yet.
  std::atomic<long long> pageAskedAt{0}, configurationAskedAt{0}, configurationAnsweredAt{0};
  // After what their handlers read, so they stop before it goes.
  tmall::testing::LoopbackServer pages, maker;
  tmall::testing::RefusingPort closed;
};

Setting& TheSetting(Configuration configuration) {
  static Setting refusing(Configuration::kRefusing), delayed(Configuration::kAfterDelay);
  return configuration == Configuration::kRefusing ? refusing : delayed;
}

// ---------------------------------------------------------------------------------------------
// One start; every time in milliseconds from the process start, -1 when it did not happen.
struct Run {
  bool ok = false;
  double windowMs = -1;         // the window's own first paint on screen
  double pageMs = -1;           // the page's background on screen
  double configurationMs = -1;  // the configuration request at its server
  double configurationToPageMs = -1;  // from the configuration's answer to the request for the page
  double requestToScreenMs = -1;      // from the request for the page to the page on screen
  double pageRequestMs = -1;          // the request for the page at its server
  double pssMb = -1;
};

Clock::time_point At(long long ticks) { return Clock::time_point(Clock::duration(ticks)); }

// Ends the process group and waits for every process in it. The benchmark is their subreaper,
// so the helper processes the program started come back to it too.
void EndGroup(pid_t group) {
  killpg(group, SIGTERM);
  const auto stopAt = Clock::now();
  bool killed = false;
  for (;;) {
    const pid_t ended = waitpid(-group, nullptr, WNOHANG);
    if (ended < 0) break;  // none left
    if (ended > 0) continue;
    if (!killed && Clock::now() - stopAt > 10s) {
      killpg(group, SIGKILL);
      killed = true;
    }
    std::this_thread::sleep_for(2ms);
  }
  // Helpers that had left the group come back here once their parent is gone.
  while (waitpid(-1, nullptr, WNOHANG) > 0) continue;
}

// Starts the command in a process group of its own, its output thrown away; 0 when it could not.
pid_t SpawnGroup(const std::vector<std::string>& args, std::vector<std::string> env) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned == 0 ? pid : 0;
}

// Starts the command in a process group of its own, watches the screen until the page shows,
// optionally weighs the process tree after a while, then ends the group and waits until the page
// is off the screen again. Tearing down is not counted.
Run TimeRun(const std::vector<std::string>& args, Setting& setting, bool weigh) {
  Run run;
  setting.pageAskedAt = 0;
  setting.configurationAnsweredAt = 0;
  setting.configurationAskedAt = 0;
  const auto start = Clock::now();
  const pid_t pid = SpawnGroup(args, setting.Environment());
  if (pid <= 0) return run;
  bool exited = false;  // before the page showed
  Clock::time_point shownAt;
  while (Clock::now() - start < kGiveUp) {
    if (run.windowMs < 0 && Screen().ShowsWindow()) run.windowMs = Ms(Clock::now() - start);
    if (Screen().ShowsPage()) {
      shownAt = Clock::now();
      run.pageMs = Ms(shownAt - start);
      break;
    }
    siginfo_t info{};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  const long long pageAsked = setting.pageAskedAt, configurationAsked = setting.configurationAskedAt,
                  configurationAnswered = setting.configurationAnsweredAt;
  if (configurationAsked) run.configurationMs = Ms(At(configurationAsked) - start);
  if (pageAsked && configurationAnswered) run.configurationToPageMs = Ms(At(pageAsked) - At(configurationAnswered));
  if (pageAsked && run.pageMs >= 0) run.requestToScreenMs = Ms(shownAt - At(pageAsked));
  if (pageAsked) run.pageRequestMs = Ms(At(pageAsked) - start);
  if (run.pageMs >= 0 && weigh) {
    std::this_thread::sleep_for(kSettle);
    run.pssMb = TreePssMb(pid);
  }
  EndGroup(pid);
  // The next start finds the screen clear.
  for (const auto clearAt = Clock::now(); Screen().ShowsWindow() && Clock::now() - clearAt < 10s;)
    std::this_thread::sleep_for(2ms);
  run.ok = run.pageMs >= 0 && !exited;
  return run;
}

struct Spread {
  double median = 0, q1 = 0, q3 = 0, min = 0, max = 0;
};

Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const auto at = [&](double q) { return v[static_cast<std::size_t>(q * (v.size() - 1) + 0.5)]; };
  const std::size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.q1 = at(0.25);
  s.q3 = at(0.75);
  s.min = v.front();
  s.max = v.back();
  return s;
}

double LoadAverage() {
  double one = 0;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

void Report(benchmark::State& state, const std::string& name, const Spread& s) {
  state.counters[name] = s.median;
  state.counters[name + "_q1"] = s.q1;
  state.counters[name + "_q3"] = s.q3;
}

std::string Fixed(const char* format, double value) {
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string Line(const char* what, const Spread& s, const char* unit) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, "  %-34s median %7.1f %s  (quartiles %.1f-%.1f, range %.1f-%.1f)\n", what,
                s.median, unit, s.q1, s.q3, s.min, s.max);
  return buffer;
}

// The two programs take turns, and which of them goes first alternates, so a change in the
// machine's load falls on both alike. The iteration time is the program's time to the page.
void Measure(benchmark::State& state, Configuration configuration, bool weigh, const char* title) {
  if (!Screen().Ready()) {
    state.SkipWithError("no Xvfb display could be started");
    return;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);  // the programs' helper processes are ours to collect
  Setting& setting = TheSetting(configuration);
  const std::vector<std::string> program{setting.program}, plain{TM_PLAIN_WEBKIT, setting.page};
  TimeRun(program, setting, false);  // warm the file cache and the web data folders once
  TimeRun(plain, setting, false);
  const double loadBefore = LoadAverage();
  std::vector<double> ours, theirs, oursWindow, theirsWindow, oursPss, theirsPss, oursTail, theirsTail, oursAsk, theirsAsk;
  std::vector<double> toConfiguration, piece;
  bool oursFirst = true;
  for (auto _ : state) {
    Run a, b;
    if (oursFirst) {
      a = TimeRun(program, setting, weigh);
      b = TimeRun(plain, setting, weigh);
    } else {
      b = TimeRun(plain, setting, weigh);
      a = TimeRun(program, setting, weigh);
    }
    oursFirst = !oursFirst;
    if (!a.ok || !b.ok) {
      state.SkipWithError("a program did not show the page");
      return;
    }
    ours.push_back(a.pageMs);
    theirs.push_back(b.pageMs);
    oursWindow.push_back(a.windowMs);
    theirsWindow.push_back(b.windowMs);
    if (a.configurationToPageMs >= 0) piece.push_back(a.configurationToPageMs);
    oursTail.push_back(a.requestToScreenMs);
    oursAsk.push_back(a.pageRequestMs);
    theirsAsk.push_back(b.pageRequestMs);
    if (a.configurationMs >= 0) toConfiguration.push_back(a.configurationMs);
    theirsTail.push_back(b.requestToScreenMs);
    oursPss.push_back(a.pssMb);
    theirsPss.push_back(b.pssMb);
    state.SetIterationTime(a.pageMs / 1000);
  }
  const double loadAfter = LoadAverage();
  std::string summary = "\n" + std::string(title) + Fixed(", %.0f starts each", ours.size()) +
                        Fixed(", load average %.2f before, ", loadBefore) + Fixed("%.2f after:\n", loadAfter);
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = loadAfter;
  if (weigh) {
    const Spread a = SpreadOf(oursPss), b = SpreadOf(theirsPss);
    Report(state, "program_pss_mb", a);
    Report(state, "plain_pss_mb", b);
    state.counters["pss_ratio"] = a.median / b.median;
    summary += Line("program, PSS of its process tree", a, "MB") + Line("plain window, PSS", b, "MB");
    summary += Fixed("  ratio of the medians %.3f\n", a.median / b.median);
  } else {
    const Spread a = SpreadOf(ours), b = SpreadOf(theirs), aw = SpreadOf(oursWindow), bw = SpreadOf(theirsWindow);
    Report(state, "program_ms", a);
    Report(state, "plain_ms", b);
    state.counters["ratio"] = a.median / b.median;
    state.counters["program_window_ms"] = aw.median;
    state.counters["plain_window_ms"] = bw.median;
    summary += Line("program, page on screen", a, "ms") + Line("plain window, page on screen", b, "ms") +
               Fixed("  ratio of the medians %.3f\n", a.median / b.median) +
               Line("program, window's first paint", aw, "ms") + Line("plain window, window's first paint", bw, "ms") +
               Line("program, start to page request", SpreadOf(oursAsk), "ms") +
               Line("plain window, start to page request", SpreadOf(theirsAsk), "ms") +
               Line("program, page request to screen", SpreadOf(oursTail), "ms") +
               Line("plain window, page request to screen", SpreadOf(theirsTail), "ms");
    if (!piece.empty()) {
      const Spread p = SpreadOf(piece);
      Report(state, "config_to_home_request_ms", p);
      state.counters["config_to_home_request_max_ms"] = p.max;
      summary += Line("configuration answer to home request", p, "ms") +
                 Line("start to configuration request", SpreadOf(toConfiguration), "ms");
    }
  }
  std::fputs(summary.c_str(), stderr);
}

const char* Title(Configuration configuration) {
  return configuration == Configuration::kRefusing ? "configuration port refusing"
                                                   : "configuration answering after 0.4 s";
}

void BM_PageOnScreen(benchmark::State& state, Configuration configuration) {
  Measure(state, configuration, false, Title(configuration));
}
void BM_MemoryAfterPageShows(benchmark::State& state, Configuration configuration) {
  Measure(state, configuration, true, Title(configuration));
}

BENCHMARK_CAPTURE(BM_PageOnScreen, configuration_refused, Configuration::kRefusing)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageOnScreen, configuration_after_400ms, Configuration::kAfterDelay)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemoryAfterPageShows, configuration_after_400ms, Configuration::kAfterDelay)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// What a cat.txt of 100,000 lines (as a harvest can write) adds to the page on screen, next to the
// shipped list, the configuration port refusing; the goal is at most 0.3 s. The two take turns.
void BM_StartupWithLongCategoryList(benchmark::State& state) {
  if (!Screen().Ready()) {
    state.SkipWithError("no Xvfb display could be started");
    return;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  static const std::string longList = [] {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "\xC5\xAE\xD7\xB0" + std::to_string(i) + "#" + std::to_string(i) + "\r\n";
    return text;
  }();
  static Setting longer(Configuration::kRefusing, &longList);
  Setting& shipped = TheSetting(Configuration::kRefusing);
  TimeRun({shipped.program}, shipped, false);  // warm the file cache and the web data folders once
  TimeRun({longer.program}, longer, false);
  std::vector<double> shippedTimes, longTimes;
  for (auto _ : state) {
    const Run a = TimeRun({shipped.program}, shipped, false), b = TimeRun({longer.program}, longer, false);
    if (!a.ok || !b.ok) {
      state.SkipWithError("a program did not show the page");
      return;
    }
    shippedTimes.push_back(a.pageMs);
    longTimes.push_back(b.pageMs);
    state.SetIterationTime(b.pageMs / 1000);
  }
  const Spread a = SpreadOf(shippedTimes), b = SpreadOf(longTimes);
  Report(state, "shipped_list_ms", a);
  Report(state, "long_list_ms", b);
  state.counters["added_ms"] = b.median - a.median;
  std::fputs(("\nlong category list, configuration port refusing:\n" + Line("shipped list, page on screen", a, "ms") +
              Line("100,000 lines, page on screen", b, "ms") + Fixed("  added %.1f ms\n", b.median - a.median))
                 .c_str(),
             stderr);
}

BENCHMARK(BM_StartupWithLongCategoryList)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);


// ---------------------------------------------------------------------------------------------
// A live resize from the bottom-right corner under openbox, which waits for each window's paint
// (_NET_WM_SYNC_REQUEST) before it sizes the window again: how long after the window has its new
// size its outer edge (the right column and the bottom row) shows at the new place. The program,
// the plain window (openbox draws its frame) and a window with a GtkHeaderBar (it draws its own)
// take turns, one drag each.
constexpr int kDrags = 13, kSteps = 30, kStepPx = 10;
constexpr auto kStepPeriod = std::chrono::microseconds(16667);
constexpr int kStartX = 40, kStartY = 40, kStartWidth = 700, kStartHeight = 400;
// Where the edges are probed, from the outer top-left corner (which the drag leaves in place).
constexpr int kRightProbeY = 200, kBottomProbeX = 300;

Atom AtomOf(const char* name) { return XInternAtom(Screen().X(), name, False); }

std::vector<unsigned long> CardinalsOf(Window window, const char* property, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(Screen().X(), window, AtomOf(property), 0, 4096, False, type, &actual, &format, &count,
                         &after, &data) == Success &&
      data && format == 32)
    values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
  if (data) XFree(data);
  return values;
}

// The window manager, on the benchmark's display while the resizes run.
class Openbox {
 public:
  Openbox() {
    pid_ = SpawnGroup({"openbox", "--sm-disable"}, {"DISPLAY=" + Screen().Name(), "HOME=" + home_.Path().string(),
                                                    "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "")});
    const Window root = DefaultRootWindow(Screen().X());
    for (const auto until = Clock::now() + 30s; pid_ > 0 && Clock::now() < until;
         std::this_thread::sleep_for(20ms))
      if (!CardinalsOf(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) return;
    Stop();
  }
  ~Openbox() { Stop(); }
  bool Running() const { return pid_ > 0; }

 private:
  void Stop() {
    if (pid_ > 0) EndGroup(pid_);
    pid_ = 0;
  }
  tmall::testing::TempDir home_;
  pid_t pid_ = 0;
};

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

// One program under test: its process, its client window and the outermost window around it.
struct Sized {
  explicit Sized(std::string what) : name(std::move(what)) {}
  std::string name;
  pid_t pid = 0;
  Window client = 0, outer = 0;
  unsigned long rightColour = 0, bottomColour = 0;  // the edge as it shows at rest
  // Per step: the new size after the motion, the edge after the new size, the edge after the motion.
  std::vector<double> geometryMs, edgeMs, pointerMs;
  int late = 0;                                     // steps whose edge took longer than a frame (16.7 ms)
};

Box BoxOf(Window window) {
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(Screen().X(), window, &root, &x, &y, &width, &height, &border, &depth)) return {};
  XTranslateCoordinates(Screen().X(), window, root, 0, 0, &x, &y, &child);
  return {x, y, static_cast<int>(width), static_cast<int>(height)};
}

Window OuterOf(Window window) {
  Display* x = Screen().X();
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count)) return window;
    if (children) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

// The largest shown client window of `pid`; 0 while there is none.
Window ClientOf(pid_t pid) {
  Window best = 0;
  long bestArea = 0;
  for (const unsigned long w : CardinalsOf(DefaultRootWindow(Screen().X()), "_NET_CLIENT_LIST", XA_WINDOW)) {
    const auto pids = CardinalsOf(w, "_NET_WM_PID", XA_CARDINAL);
    XWindowAttributes a;
    if (pids.empty() || static_cast<pid_t>(pids[0]) != pid || !XGetWindowAttributes(Screen().X(), w, &a) ||
        a.map_state != IsViewable)
      continue;
    if (static_cast<long>(a.width) * a.height > bestArea) {
      best = w;
      bestArea = static_cast<long>(a.width) * a.height;
    }
  }
  return best;
}

// Polls `done` until it holds or `limit` has passed; `pause` between looks.
template <typename Condition>
bool WaitFor(Condition done, Clock::duration limit, Clock::duration pause = 2ms) {
  for (const auto until = Clock::now() + limit; Clock::now() < until; std::this_thread::sleep_for(pause))
    if (done()) return true;
  return false;
}

void PointerTo(int x, int y) {
  XTestFakeMotionEvent(Screen().X(), -1, x, y, CurrentTime);
  XFlush(Screen().X());
}
void Button(bool down) {
  XTestFakeButtonEvent(Screen().X(), 1, down ? True : False, CurrentTime);
  XFlush(Screen().X());
}

void SendToRoot(Window window, const char* type, std::initializer_list<long> data) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = AtomOf(type);
  e.xclient.format = 32;
  int i = 0;
  for (const long d : data) e.xclient.data.l[i++] = d;
  XSendEvent(Screen().X(), DefaultRootWindow(Screen().X()), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
  XFlush(Screen().X());
}

// Starts the program, waits for its window, brings it to the normal state (the program opens
// maximised; its restore button is 39 px left of the right edge on the caption bar).
bool Prepare(Sized& s, const std::vector<std::string>& args, Setting& setting, bool restore) {
  s.pid = SpawnGroup(args, setting.Environment());
  if (s.pid <= 0 || !WaitFor([&] { return (s.client = ClientOf(s.pid)) != 0; }, kGiveUp)) return false;
  s.outer = OuterOf(s.client);
  const Box work{0, 0, kScreenWidth, kScreenHeight};
  if (restore) {
    // The bar's first paint turns the start-up maximise into its own.
    if (!WaitFor([&] { return BoxOf(s.outer) == work; }, 20s)) return false;
    std::this_thread::sleep_for(500ms);  // the first paints done
    const Box b = BoxOf(s.outer);
    PointerTo(b.x + b.width - 39, b.y + 15);
    std::this_thread::sleep_for(50ms);
    Button(true);
    Button(false);
    if (!WaitFor([&] { return !(BoxOf(s.outer) == work); }, 10s)) return false;
  }
  PointerTo(kScreenWidth - 1, kScreenHeight - 1);  // off every window's corner
  return true;
}

// Puts the window back at the start place and size, on top, and reads its edges at rest.
bool Reset(Sized& s) {
  SendToRoot(s.client, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
  XMoveResizeWindow(Screen().X(), s.client, kStartX, kStartY, kStartWidth, kStartHeight);
  XFlush(Screen().X());
  if (!WaitFor([&] { const Box b = BoxOf(s.client); return b.width == kStartWidth && b.height == kStartHeight; }, 10s))
    return false;
  // At rest: the same pixels twice, a quarter second apart.
  unsigned long right = 0, bottom = 0;
  return WaitFor(
      [&] {
        const Box b = BoxOf(s.outer);
        const unsigned long r = Screen().Pixel(b.x + b.width - 1, b.y + kRightProbeY),
                            d = Screen().Pixel(b.x + kBottomProbeX, b.y + b.height - 1);
        const bool same = r == right && d == bottom;
        right = r;
        bottom = d;
        std::this_thread::sleep_for(250ms);
        if (!same || !(BoxOf(s.outer) == b)) return false;
        s.rightColour = r;
        s.bottomColour = d;
        return true;
      },
      10s);
}

// One drag of kSteps steps of kStepPx px from the outer corner, at about 60 Hz: each step waits
// for the new size and then for both edges at the new place.
bool Drag(Sized& s) {
  if (!Reset(s)) return false;
  const Box start = BoxOf(s.outer);
  // A press on the window's own corner: each window starts the window manager's sizing loop.
  int x = start.x + start.width - 2, y = start.y + start.height - 2;
  PointerTo(x, y);
  std::this_thread::sleep_for(50ms);
  Button(true);
  std::this_thread::sleep_for(100ms);  // the loop takes the pointer
  auto tick = Clock::now();
  Box before = start;
  for (int step = 0; step < kSteps; ++step) {
    std::this_thread::sleep_until(tick += kStepPeriod);
    x += kStepPx;
    y += kStepPx;
    const auto moved = Clock::now();
    PointerTo(x, y);
    Box now;
    const bool sized = WaitFor([&] { return !((now = BoxOf(s.outer)) == before); }, 500ms, 100us);
    const auto sizedAt = Clock::now();
    if (!sized) {
      if (s.edgeMs.empty() && step >= 2) break;  // the sizing loop never began
      continue;
    }
    before = now;
    const bool drawn = WaitFor(
        [&] {
          return Screen().Pixel(now.x + now.width - 1, now.y + kRightProbeY) == s.rightColour &&
                 Screen().Pixel(now.x + kBottomProbeX, now.y + now.height - 1) == s.bottomColour;
        },
        500ms, 100us);
    if (!drawn) continue;
    s.geometryMs.push_back(Ms(sizedAt - moved));
    s.edgeMs.push_back(Ms(Clock::now() - sizedAt));
    s.pointerMs.push_back(Ms(Clock::now() - moved));
    if (s.edgeMs.back() > 16.7) ++s.late;
  }
  Button(false);
  PointerTo(kScreenWidth - 1, kScreenHeight - 1);
  return !s.edgeMs.empty();
}

void BM_EdgeLagInLiveResize(benchmark::State& state) {
  if (!Screen().Ready()) {
    state.SkipWithError("no Xvfb display could be started");
    return;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  Openbox openbox;
  if (!openbox.Running()) {
    state.SkipWithError("openbox did not start");
    return;
  }
  Setting& setting = TheSetting(Configuration::kRefusing);
  Sized ours("program"), plain("plain window (openbox's frame)"), bar("GtkHeaderBar window (its own frame)");
  const bool ready = Prepare(ours, {setting.program}, setting, true) &&
                     Prepare(plain, {TM_PLAIN_WEBKIT, setting.page}, setting, false) &&
                     Prepare(bar, {TM_PLAIN_WEBKIT, "--headerbar", setting.page}, setting, false);
  std::vector<Sized*> turns{&ours, &plain, &bar};
  bool ok = ready;
  for (auto _ : state) {
    for (int drag = 0; ok && drag < kDrags; ++drag) {
      for (Sized* s : turns) ok = ok && Drag(*s);
      std::rotate(turns.begin(), turns.begin() + 1, turns.end());
    }
    state.SetIterationTime(SpreadOf(ours.edgeMs).median / 1000);
  }
  for (Sized* s : {&ours, &plain, &bar})
    if (s->pid > 0) EndGroup(s->pid);
  if (!ok) {
    state.SkipWithError("a window could not be made ready or dragged");
    return;
  }
  std::string summary = Fixed("\nlive resize under openbox, %.0f drags of ", kDrags) + Fixed("%.0f steps", kSteps) +
                        Fixed(" of %.0f px each, in turns:\n", kStepPx);
  for (Sized* s : {&ours, &plain, &bar}) {
    summary += "  " + s->name + Fixed(", %.0f steps measured", static_cast<double>(s->edgeMs.size())) +
               Fixed(", %.0f a frame late\n", s->late) + Line("  geometry followed", SpreadOf(s->geometryMs), "ms") +
               Line("  outer edge drawn after it", SpreadOf(s->edgeMs), "ms") +
               Line("  outer edge drawn after the motion", SpreadOf(s->pointerMs), "ms");
  }
  Report(state, "program_edge_ms", SpreadOf(ours.edgeMs));
  Report(state, "program_motion_to_edge_ms", SpreadOf(ours.pointerMs));
  Report(state, "plain_edge_ms", SpreadOf(plain.edgeMs));
  Report(state, "headerbar_edge_ms", SpreadOf(bar.edgeMs));
  state.counters["program_late_steps"] = ours.late;
  std::fputs(summary.c_str(), stderr);
}

BENCHMARK(BM_EdgeLagInLiveResize)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
