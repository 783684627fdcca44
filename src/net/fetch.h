// How the main window reaches the outside: a text download with a time limit and one
// retry, and a probe for a readable file.
#pragma once

#include <memory>
#include <string>

#include "platform/http/request.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/event_pump.h"

namespace tmall::net {

// What a fetch runs on: where request objects come from, the clock its time limits are measured
// on, and the window system's events that keep running while it waits.
struct FetchEnvironment {
  http::RequestFactory createRequest;
  const runtime::Clock& clock;
  runtime::EventPump& pump;
};

// How long each attempt of a download may take: 5 s (the configuration at start-up) or 60 s.
enum class FetchWait : int { Long = 1, Short = 2 };

// Downloads `url` with a GET and returns its body converted from the ANSI code page, whatever the
// HTTP status. The request goes to the url as the URL standard cleans it up (no blanks around it,
// no tab or line break in it). The empty text when that is no web address (http:, https:), no
// request object can be created,
// both attempts fail or time out (each within its FetchWait), or the body
// is empty. Window events keep running during the wait; once they end the program (its window
// closed), the download is given up and gives the empty text.
std::string FetchUrlText(const std::string& url, FetchWait wait, FetchEnvironment& env);

// A download whose first attempt went out ahead of the caller that needs it, so it is on its way
// while the caller does other work. Made by StartFetch, used up by FinishFetch.
class PendingFetch {
 public:
  PendingFetch() = default;
  const std::string& Url() const { return url_; }
  FetchWait Wait() const { return wait_; }
  // True when FinishFetch would give its text without waiting: the first attempt has ended (or
  // no request could be made).
  bool Done();

 private:
  friend PendingFetch StartFetch(const std::string&, FetchWait, const http::RequestFactory&, const runtime::Clock&);
  friend std::string FinishFetch(PendingFetch, FetchEnvironment&);
  std::string url_;     // as asked for
  std::string webUrl_;  // what the requests go to
  FetchWait wait_ = FetchWait::Long;
  std::unique_ptr<http::Request> request_;  // none: the guard or the object's creation failed
  bool sent_ = false;                       // the first Open and Send succeeded
  runtime::Clock::TimePoint sentAt_{};
};

// FetchUrlText up to the first attempt's Send; returns at once. That attempt's time limit counts
// from here, not from FinishFetch.
PendingFetch StartFetch(const std::string& url, FetchWait wait, const http::RequestFactory& createRequest,
                        const runtime::Clock& clock);
// The rest of FetchUrlText: waits for the first attempt (running window events), retries once
// when it fails or times out, and gives the body text (empty on failure). `env` should hold the
// clock the download was started on.
std::string FinishFetch(PendingFetch pending, FetchEnvironment& env);

// True when `path` names a regular file (a link to one included) that can be opened for reading.
bool FileExists(const std::string& path);

}  // namespace tmall::net
