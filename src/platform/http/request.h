// The HTTP request object: an asynchronous GET with a completion state, cancellation and the raw body.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tmall::http {

class Request {
 public:
  // Where a request is, numbered as the request object numbers its ready states.
  enum class State {
    kUnsent = 0,
    kOpened = 1,
    kSent = 2,
    kReceiving = 3,
    kComplete = 4,  // the response (or a failure) is in
  };

  virtual ~Request() = default;
  // Prepares a request; `async` must be true. False when the method or url is refused.
  [[nodiscard]] virtual bool Open(const std::string& method, const std::string& url, bool async) = 0;
  // Starts the prepared request. False when nothing could be started.
  [[nodiscard]] virtual bool Send() = 0;
  // kComplete also after a transport failure.
  virtual State ReadyState() = 0;
  virtual void abort() = 0;
  // The raw body once complete; empty after a transport failure or an over-long body.
  virtual std::string ResponseBody() = 0;
  // Blocks for at most `limit`, returning early when the transfer has something to do.
  virtual void Wait(std::chrono::milliseconds limit) = 0;
};

// Creates a request object by its programmatic name; nullptr when that name gives none.
using RequestFactory = std::function<std::unique_ptr<Request>(std::string_view progId)>;

}  // namespace tmall::http
