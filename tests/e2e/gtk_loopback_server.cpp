/*
 * Answers HTTP requests on the loopback interface from a fixed map of pages, one thread per
 * connection. The constructor opens the listener and starts the accepting thread, which hands each
 * connection to a worker that reads one request head, records it, replies and closes. The request
 * record is shared between the workers and the test's thread, so a mutex guards it.
 */
#include "gtk_loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tmall::e2e {

LoopbackServer::LoopbackServer(std::map<std::string, Page> pages) : pages_(std::move(pages)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

LoopbackServer::~LoopbackServer() {
  stop_ = true;
  // The acceptor is joined first because it appends to workers_; only then is the list final and
  // can be walked.
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& worker : workers_) worker.join();
  if (listener_ >= 0) close(listener_);
}

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<LoopbackServer::Request> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackServer::WasAskedFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return std::any_of(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; });
}

void LoopbackServer::Accept() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms timeout lets the loop look at stop_ regularly; a bare accept could block the
    // destructor's join forever.
    if (poll(&p, 1, 50) <= 0) continue;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd >= 0) workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void LoopbackServer::Serve(int fd) {
  std::string in;
  char buf[4096];
  // Reads the request head; a connection that sends nothing is dropped when the server stops.
  while (!stop_ && in.find("\r\n\r\n") == std::string::npos && in.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<std::size_t>(n));
  }
  if (in.find("\r\n\r\n") == std::string::npos) {
    close(fd);
    return;
  }
  Request request;
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4, "/a".
  const std::size_t sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
  if (sp1 != std::string::npos && sp2 != std::string::npos) request.path = in.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::size_t cookie = in.find("\r\nCookie: ");
  if (cookie != std::string::npos) {
    // 10 is the length of "\r\nCookie: ", line break included.
    const std::size_t start = cookie + 10;
    request.cookie = in.substr(start, in.find("\r\n", start) - start);
  }
  {
    // Recorded before the reply goes out, so a client that has its answer is already in
    // Requests().
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  std::string out;
  auto page = pages_.find(request.path);
  if (page == pages_.end()) {
    out = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  } else {
    out = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + page->second.extraHeaders +
          "Content-Length: " + std::to_string(page->second.body.size()) + "\r\nConnection: close\r\n\r\n" +
          page->second.body;
  }
  for (std::size_t sent = 0; sent < out.size();) {
    // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer into
    // an error instead of a SIGPIPE that would end the process.
    const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  close(fd);
}

}  // namespace tmall::e2e
