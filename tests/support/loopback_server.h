// A small HTTP server on 127.0.0.1 (a free port) for tests. Each connection is served on a thread
// of its own; its one request is answered by the handler, or held open without an answer.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/files.h"

namespace tmall::testing {

// One request as it came in: "GET <target> HTTP/1.1" and its header lines.
struct HttpRequest {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;
  // The first header of that name (any case), or "" when there is none.
  std::string Header(std::string_view name) const;
};

class LoopbackServer {
 public:
  // The whole response to send back, or nullopt to keep the connection open and never answer.
  using Handler = std::function<std::optional<std::string>(const HttpRequest& request)>;

  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // False when no port could be had; Port() is 0 then.
  bool Listening() const { return port_ != 0; }
  int Port() const { return port_; }
  std::string Url(std::string_view target) const;
  int Connections() const { return connections_; }
  std::vector<HttpRequest> Requests() const;
  std::vector<std::string> Targets() const;
  bool WasAskedFor(std::string_view target) const;

 private:
  void Accept();
  void Serve(files::FileHandle client);
  // Reads up to the end of the request head; false when the connection closed or we stop.
  bool ReadHead(int fd, std::string& head) const;

  Handler handler_;
  files::FileHandle listener_;
  files::FileHandle stopRead_;
  files::FileHandle stopWrite_;
  int port_ = 0;
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<HttpRequest> requests_;
  std::vector<files::FileHandle> heldOpen_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A complete response with Content-Length (or, with `delimitByClose`, none: the body ends when
// the connection closes). extraHeaders are whole lines, each ending in "\r\n".
std::string HttpResponse(int status, std::string_view reason, std::string_view body,
                         std::string_view extraHeaders = "", bool delimitByClose = false);

// A fixed page, sent as text/html with no charset.
struct Page {
  std::string body;
  std::string extraHeaders = "";
};

// Answers each listed target with its page and anything else with an empty 404.
LoopbackServer::Handler ServePages(std::map<std::string, Page> pages);

// A port on 127.0.0.1 that is bound but not listening, so connecting to it is refused at once.
class RefusingPort {
 public:
  RefusingPort();
  int Port() const { return port_; }

 private:
  files::FileHandle socket_;
  int port_ = 0;
};

}  // namespace tmall::testing
