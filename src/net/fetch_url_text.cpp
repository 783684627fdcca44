#include <algorithm>
#include <chrono>

#include "net/module1.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"

namespace tmall::net {

namespace {

using namespace std::chrono_literals;
using Duration = runtime::Clock::TimePoint::duration;

constexpr int kAttempts = 2;
// Longest wait on the request between two runs of the window events.
constexpr std::chrono::milliseconds kPassWait = 10ms;

Duration AttemptLimit(int waitMode) { return waitMode == 2 ? Duration(5s) : Duration(60s); }

// Waits until the request completes or `limit` has elapsed since `start`; false on a time-out.
bool WaitForCompletion(http::Request& request, runtime::Clock::TimePoint start, Duration limit,
                       FetchEnvironment& env) {
  while (request.ReadyState() != http::Request::State::kComplete) {
    env.pump.RunPending();
    const Duration elapsed = env.clock.Now() - start;
    if (elapsed >= limit) return false;
    request.Wait(std::min(kPassWait, std::chrono::ceil<std::chrono::milliseconds>(limit - elapsed)));
  }
  return true;
}

// One attempt; a refused Open or Send fails it at once. A completion that comes in just as the
// limit runs out still counts.
bool Attempt(http::Request& request, const std::string& url, int waitMode, FetchEnvironment& env) {
  if (!request.Open("GET", url, true) || !request.Send()) return false;
  const auto start = env.clock.Now();
  return WaitForCompletion(request, start, AttemptLimit(waitMode), env) ||
         request.ReadyState() == http::Request::State::kComplete;
}

}  // namespace

std::string FetchUrlText(const std::string& url, int waitMode, FetchEnvironment& env) {
  // A text that holds "http://" is never blank, so this also turns away blank urls.
  if (!text::Contains(url, "http://") || !env.createRequest) return {};
  std::unique_ptr<http::Request> request = env.createRequest("MSXML2.XMLHTTP");
  if (!request) request = env.createRequest("Microsoft.XMLHTTP");
  if (!request) return {};

  bool complete = false;
  for (int attempt = 0; attempt < kAttempts && !complete; ++attempt) {
    complete = Attempt(*request, url, waitMode, env);
    if (!complete) request->abort();
  }
  if (!complete) return {};
  const std::string body = request->ResponseBody();
  if (body.empty()) return {};
  return text::FromAnsi(body);
}

}  // namespace tmall::net
