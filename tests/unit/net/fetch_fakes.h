// Fakes for FetchUrlText: a clock that moves only when told, an event pump that counts, and a
// request object that plays a script of attempts on that clock.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/request.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/event_pump.h"

namespace tmall::net::testing {

using Duration = runtime::Clock::TimePoint::duration;
using TimePoint = runtime::Clock::TimePoint;

class FakeClock final : public runtime::Clock {
 public:
  explicit FakeClock(TimePoint start) : now_(start) {}
  TimePoint Now() const override { return now_; }
  void Advance(Duration d) { now_ += d; }

 private:
  TimePoint now_;
};

class FakePump final : public runtime::EventPump {
 public:
  void RunPending() override {
    ++runs;
    if (onRun) onRun();
  }
  bool Ending() const override { return ending; }
  int runs = 0;
  bool ending = false;          // the program has been asked to end
  std::function<void()> onRun;  // an event handler that runs during the wait
};

// What the fake does in one Open/Send round.
struct AttemptScript {
  bool openOk = true;
  bool sendOk = true;
  std::optional<Duration> completesAfter;  // after Send; nullopt: never completes
  std::string body;
};

// Everything the fake was asked to do, kept by the test.
struct RequestLog {
  std::vector<std::string> openMethods;
  std::vector<std::string> openUrls;
  std::vector<bool> openAsync;
  std::vector<TimePoint> sendTimes;
  std::vector<TimePoint> abortTimes;
  std::vector<std::chrono::milliseconds> waits;
};

class FakeRequest final : public http::Request {
 public:
  FakeRequest(FakeClock& clock, std::vector<AttemptScript> attempts, RequestLog& log)
      : clock_(clock), attempts_(std::move(attempts)), log_(log) {}

  bool Open(const std::string& method, const std::string& url, bool async) override {
    log_.openMethods.push_back(method);
    log_.openUrls.push_back(url);
    log_.openAsync.push_back(async);
    current_ = next_ < attempts_.size() ? attempts_[next_] : AttemptScript{};
    ++next_;
    state_ = current_.openOk ? State::kOpened : State::kUnsent;
    return current_.openOk;
  }
  bool Send() override {
    if (state_ != State::kOpened || !current_.sendOk) return false;
    sentAt_ = clock_.Now();
    log_.sendTimes.push_back(sentAt_);
    state_ = State::kSent;
    return true;
  }
  State ReadyState() override {
    if (state_ == State::kSent && current_.completesAfter && clock_.Now() - sentAt_ >= *current_.completesAfter) {
      state_ = State::kComplete;
    }
    return state_;
  }
  void abort() override {
    log_.abortTimes.push_back(clock_.Now());
    state_ = State::kUnsent;
  }
  std::string ResponseBody() override { return state_ == State::kComplete ? current_.body : std::string(); }
  void Wait(std::chrono::milliseconds limit) override {
    log_.waits.push_back(limit);
    clock_.Advance(limit);
  }

 private:
  FakeClock& clock_;
  std::vector<AttemptScript> attempts_;
  RequestLog& log_;
  std::size_t next_ = 0;
  AttemptScript current_;
  TimePoint sentAt_{};
  State state_ = State::kUnsent;
};

}  // namespace tmall::net::testing
