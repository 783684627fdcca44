// Start-up time to the window's first paint: the program (configuration server refusing
// connections, so the fallback home page loads) next to a plain WebKitGTK window loading the same
// page. Needs an X display: run it under xvfb-run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char kPage[] = "<html><body style='background:#2050a0'>home</body></html>";

std::optional<std::string> Serve(const tmall::testing::HttpRequest&) {
  return tmall::testing::HttpResponse(200, "OK", kPage, "Content-Type: text/html\r\n");
}

// A program folder of its own: the probe, the default skin, and the shipped cat.txt unless the
// setup is given one.
struct Setup {
  tmall::testing::LoopbackServer server{Serve};
  tmall::testing::RefusingPort closed;
  tmall::testing::TempDir temp;
  const fs::path& dir = temp.Path();
  std::string probe, page;

  explicit Setup(const std::string* catTxt = nullptr) {
    probe = (dir / "startup_probe").string();
    fs::copy_file(TM_STARTUP_PROBE, probe, fs::copy_options::overwrite_existing);
    fs::copy_file(TM_DEFAULT_SKIN, dir / "skin.jss", fs::copy_options::overwrite_existing);
    if (catTxt)
      std::ofstream(dir / "cat.txt", std::ios::binary) << *catTxt;
    else
      fs::copy_file(TM_CAT_TXT, dir / "cat.txt", fs::copy_options::overwrite_existing);
    std::ofstream(dir / "settings.ini") << "maker_host = 127.0.0.1:" << closed.Port() << "\n"
                                        << "channel_host = 127.0.0.1:" << server.Port() << "\n";
    page = server.Url("/go/chn/tbk_channel/tmall_new.php?pid=&eventid=101334");
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

// Starts the command and times it to its first paint, which it reports by writing one byte to
// its standard output; the seconds, or a negative value when it failed. Tearing the program down
// afterwards is not counted.
double TimeRun(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char painted = 0;
  const bool reported = spawned == 0 && read(fds[0], &painted, 1) == 1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  close(fds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return reported && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The two programs take turns, so a change in the machine's load falls on both alike. The
// iteration time is the program's; the counters give both medians and their ratio.
void BM_StartupNextToPlainWebKit(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY: run under xvfb-run");
    return;
  }
  const std::vector<std::string> program{Shared().probe}, plain{TM_PLAIN_WEBKIT, Shared().page};
  TimeRun(program);  // warm the file cache and the web data folders once
  TimeRun(plain);
  std::vector<double> programTimes, plainTimes;
  for (auto _ : state) {
    const double ours = TimeRun(program), theirs = TimeRun(plain);
    if (ours < 0 || theirs < 0) {
      state.SkipWithError("a program did not end cleanly");
      return;
    }
    programTimes.push_back(ours);
    plainTimes.push_back(theirs);
    state.SetIterationTime(ours);
  }
  state.counters["program_ms"] = Median(programTimes) * 1000;
  state.counters["plain_webkit_ms"] = Median(plainTimes) * 1000;
  state.counters["ratio"] = Median(programTimes) / Median(plainTimes);
}

BENCHMARK(BM_StartupNextToPlainWebKit)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// What a cat.txt of 100,000 lines (as a harvest can write) adds to the start-up, next to the
// shipped list of 35; the goal is at most 0.3 s. The two programs take turns; the counters give
// both medians and the difference.
void BM_StartupWithLongCategoryList(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY: run under xvfb-run");
    return;
  }
  static const std::string longList = [] {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "\xC5\xAE\xD7\xB0" + std::to_string(i) + "#" + std::to_string(i) + "\r\n";
    return text;
  }();
  static Setup longSetup(&longList);
  const std::vector<std::string> shipped{Shared().probe}, longer{longSetup.probe};
  TimeRun(shipped);  // warm the file cache and the web data folders once
  TimeRun(longer);
  std::vector<double> shippedTimes, longTimes;
  for (auto _ : state) {
    const double a = TimeRun(shipped), b = TimeRun(longer);
    if (a < 0 || b < 0) {
      state.SkipWithError("a program did not end cleanly");
      return;
    }
    shippedTimes.push_back(a);
    longTimes.push_back(b);
    state.SetIterationTime(b);
  }
  state.counters["shipped_list_ms"] = Median(shippedTimes) * 1000;
  state.counters["long_list_ms"] = Median(longTimes) * 1000;
  state.counters["added_ms"] = (Median(longTimes) - Median(shippedTimes)) * 1000;
}

BENCHMARK(BM_StartupWithLongCategoryList)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
