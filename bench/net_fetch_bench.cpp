// CPU that FetchUrlText burns while a silent server keeps it waiting out both attempts.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "net/fetch.h"
#include "platform/http/curl_request.h"

namespace {

using namespace tmall;

// Listens on 127.0.0.1 and never accepts: the kernel completes the connection, nothing answers.
class SilentListener {
 public:
  // Binds to port 0, so the kernel picks a free port, and getsockname reads it back. The backlog
  // of 16 holds the connections that are never accepted.
  SilentListener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 16) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd_); }
  // A copy would close the same descriptor twice.
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/settb/cfg.htm"; }

 private:
  int fd_;
  int port_ = 0;
};

// Does nothing when pumped, so no event handling adds to the CPU measured.
class NoEvents final : public runtime::EventPump {
 public:
  void RunPending() override {}
};

// User plus system time over all threads of the process, so work on a helper thread would count
// too. 1 s and 500,000 µs give 1.5.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_FetchUrlTextCpuWhileServerIsSilent(benchmark::State& state) {
  const SilentListener server;
  const runtime::SteadyClock clock;
  NoEvents pump;
  net::FetchEnvironment env{http::MakeCurlRequestFactory(), clock, pump};
  double cpuSeconds = 0;
  double wallSeconds = 0;
  for (auto _ : state) {
    // Read outside the wall clock pair, so the CPU span encloses the wall span.
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::string text = net::FetchUrlText(server.Url(), net::FetchWait::Short, env);
    benchmark::DoNotOptimize(text);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    cpuSeconds += ProcessCpuSeconds() - cpuBefore;
    // Empty text is the expected result here; anything else means the wait was not measured.
    if (!text.empty()) state.SkipWithError("a silent server gave text");
  }
  // 0.05 s of CPU over 10 s of waiting gives 0.5.
  state.counters["cpu_percent_of_one_core"] = 100.0 * cpuSeconds / wallSeconds;
  state.counters["wall_seconds"] = wallSeconds;
}
// One iteration, as it lasts through both attempts; real time, because CPU time would leave out
// the sleeping.
BENCHMARK(BM_FetchUrlTextCpuWhileServerIsSilent)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
