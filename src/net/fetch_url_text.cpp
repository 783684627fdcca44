#include <algorithm>
#include <chrono>

#include "net/fetch.h"
#include "platform/address/address.h"
#include "platform/text/codepage.h"

namespace tmall::net {

namespace {

using namespace std::chrono_literals;
using Duration = runtime::Clock::TimePoint::duration;

constexpr int kAttempts = 2;
// Longest wait on the request between two runs of the window events.
constexpr std::chrono::milliseconds kPassWait = 10ms;

Duration AttemptLimit(FetchWait wait) { return wait == FetchWait::Short ? Duration(5s) : Duration(60s); }

// Waits until the request completes or `limit` has elapsed since `start`; false on a time-out
// or when the program is ending.
bool WaitForCompletion(http::Request& request, runtime::Clock::TimePoint start, Duration limit,
                       FetchEnvironment& env) {
  while (request.ReadyState() != http::Request::State::kComplete) {
    env.pump.RunPending();
    if (env.pump.Ending()) return false;
    const Duration elapsed = env.clock.Now() - start;
    if (elapsed >= limit) return false;
    request.Wait(std::min(kPassWait, std::chrono::ceil<std::chrono::milliseconds>(limit - elapsed)));
  }
  return true;
}

// Opens and sends one attempt; a refused Open or Send fails it at once.
bool Send(http::Request& request, const std::string& url) { return request.Open("GET", url, true) && request.Send(); }

// Waits for an attempt sent at `sentAt`. A completion that comes in just as the limit runs out
// still counts.
bool Await(http::Request& request, runtime::Clock::TimePoint sentAt, FetchWait wait, FetchEnvironment& env) {
  return WaitForCompletion(request, sentAt, AttemptLimit(wait), env) ||
         request.ReadyState() == http::Request::State::kComplete;
}

}  // namespace

PendingFetch StartFetch(const std::string& url, FetchWait wait, const http::RequestFactory& createRequest,
                        const runtime::Clock& clock) {
  PendingFetch pending;
  pending.url_ = url;
  pending.wait_ = wait;
  // Only web addresses reach the transport, cleaned up as a browser would read them.
  const std::string webUrl = address::Normalise(url);
  if (address::Classify(webUrl) != address::Kind::Web || !createRequest) return pending;
  pending.request_ = createRequest("MSXML2.XMLHTTP");
  if (!pending.request_) pending.request_ = createRequest("Microsoft.XMLHTTP");
  if (!pending.request_) return pending;
  pending.webUrl_ = webUrl;
  pending.sent_ = Send(*pending.request_, webUrl);
  pending.sentAt_ = clock.Now();
  return pending;
}

bool PendingFetch::Done() {
  return !request_ || (sent_ && request_->ReadyState() == http::Request::State::kComplete);
}

std::string FinishFetch(PendingFetch pending, FetchEnvironment& env) {
  http::Request* request = pending.request_.get();
  if (!request) return {};
  bool complete = false;
  for (int attempt = 0; attempt < kAttempts && !complete; ++attempt) {
    if (attempt == 0) {
      complete = pending.sent_ && Await(*request, pending.sentAt_, pending.wait_, env);
    } else if (Send(*request, pending.webUrl_)) {
      complete = Await(*request, env.clock.Now(), pending.wait_, env);
    }
    if (!complete) request->abort();
    if (!complete && env.pump.Ending()) return {};  // nobody waits for the answer any more
  }
  if (!complete) return {};
  const std::string body = request->ResponseBody();
  if (body.empty()) return {};
  return text::FromAnsi(body);
}

std::string FetchUrlText(const std::string& url, FetchWait wait, FetchEnvironment& env) {
  return FinishFetch(StartFetch(url, wait, env.createRequest, env.clock), env);
}

}  // namespace tmall::net
