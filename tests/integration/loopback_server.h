// A tiny HTTP server on 127.0.0.1 for tests. One thread serves one connection at a time; each
// request is answered by the handler, or held open without an answer.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tmall::testing {

// Owns a file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();
  int Get() const { return fd_; }
  int Release();

 private:
  int fd_ = -1;
};

class LoopbackServer {
 public:
  // Gets the request target (path and query as sent); the whole response to send back, or
  // nullopt to keep the connection open and never answer.
  using Handler = std::function<std::optional<std::string>(const std::string& target)>;

  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  std::string Url(std::string_view target) const;
  int Connections() const { return connections_; }
  std::vector<std::string> Targets() const;

 private:
  void Serve();
  // Reads up to the end of the request head; false when the connection closed or we stop.
  bool ReadHead(int fd, std::string& head);

  Handler handler_;
  UniqueFd listener_;
  UniqueFd stopRead_;
  UniqueFd stopWrite_;
  int port_ = 0;
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<UniqueFd> heldOpen_;
  std::thread thread_;
};

// A complete response with Content-Length (or, with `delimitByClose`, none: the body ends when
// the connection closes).
std::string HttpResponse(int status, std::string_view reason, std::string_view body,
                         std::string_view extraHeaders = "", bool delimitByClose = false);

// A port on 127.0.0.1 that is bound but not listening, so connecting to it is refused at once.
class RefusingPort {
 public:
  RefusingPort();
  int Port() const { return port_; }

 private:
  UniqueFd socket_;
  int port_ = 0;
};

}  // namespace tmall::testing
