// A small HTTP server on 127.0.0.1 (a free port) for the browser tests: fixed pages by path, and
// a record of every request it was sent.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tmall::e2e {

class LoopbackServer {
 public:
  // Sent as text/html with no charset; extraHeaders are whole lines, each ending in "\r\n".
  struct Page {
    Page(std::string body, std::string extraHeaders = "") : body(std::move(body)), extraHeaders(std::move(extraHeaders)) {}
    std::string body, extraHeaders;
  };
  struct Request {
    std::string path, cookie;
  };

  explicit LoopbackServer(std::map<std::string, Page> pages);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool Listening() const { return listener_ >= 0; }
  int Port() const { return port_; }
  std::string Url(const std::string& path) const;
  std::vector<Request> Requests() const;
  bool WasAskedFor(const std::string& path) const;

 private:
  void Accept();
  void Serve(int fd);

  std::map<std::string, Page> pages_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace tmall::e2e
