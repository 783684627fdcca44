/*
 * Serves HTTP on a loopback port with an accepting thread and one worker thread per connection. A
 * worker reads the request head, parses it, records the request and then sends the handler's
 * answer or parks the socket. Failure to start does not throw: port_ stays 0 and no thread exists,
 * which the destructor recognises. The mutex guards the recorded requests and parked sockets,
 * while the list of workers belongs to the accepting thread until that is joined. A byte left in
 * the stop pipe ends the waits of all threads.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace tmall::testing {

namespace {

// A request head larger than this is dropped unanswered.
constexpr std::size_t kMaxHead = 64 * 1024;

// A TCP socket bound to 127.0.0.1 on a port the system picks; `port` is that port, or 0 when
// there is none.
files::FileHandle BindLoopback(int& port) {
  // Stays 0 on every failure path; the constructor tests this, not the handle.
  port = 0;
  files::FileHandle fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd.Get() < 0 || bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return {};
  }
  port = ntohs(address.sin_port);
  return fd;
}

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;  // the client went away (it may refuse an over-long body)
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

bool SameName(std::string_view a, std::string_view b) {
  // The parameters are unsigned char because tolower is undefined for negative values other than
  // EOF, which a plain char above 0x7F can be.
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

// "GET <target> HTTP/1.1\r\nName: value\r\n...\r\n\r\n"
HttpRequest ParseHead(std::string_view head) {
  HttpRequest request;
  std::size_t lineEnd = head.find("\r\n");
  const std::string_view first = head.substr(0, lineEnd);
  const std::size_t sp1 = first.find(' ');
  // With no space at all, sp1 + 1 wraps to 0 and the search finds nothing again: the whole line
  // becomes the method, and target and version stay empty. With one space the target runs to the
  // end of the line.
  const std::size_t sp2 = first.find(' ', sp1 + 1);
  request.method = first.substr(0, sp1);
  if (sp1 != std::string_view::npos) request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  if (sp2 != std::string_view::npos) request.version = first.substr(sp2 + 1);
  while (lineEnd != std::string_view::npos) {
    // lineEnd is the break that ended the line before. In "GET / HTTP/1.1\r\nA: b\r\n\r\n" it is
    // 14, so the next line starts at 16 and ends at 20; the one after starts at 22 and is empty,
    // which stops the loop before any body bytes are taken for headers.
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string_view line = head.substr(start, lineEnd - start);
    if (line.empty()) break;  // the end of the head
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    request.headers.emplace_back(line.substr(0, colon), value);
  }
  return request;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (SameName(key, name)) return value;
  return "";
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  int port = 0;
  listener_ = BindLoopback(port);
  int pipeFds[2];
  if (port == 0 || listen(listener_.Get(), 16) != 0 || pipe2(pipeFds, O_CLOEXEC) != 0) return;
  stopRead_ = files::FileHandle(pipeFds[0]);
  stopWrite_ = files::FileHandle(pipeFds[1]);
  // Set only once the listener and the pipe both work, since Listening() is judged by it.
  port_ = port;
  acceptor_ = std::thread([this] { Accept(); });
}

LoopbackServer::~LoopbackServer() {
  if (!acceptor_.joinable()) return;
  // The stop pipe stays readable, so it wakes every thread that waits.
  const char stop = 's';
  (void)!write(stopWrite_.Get(), &stop, 1);
  // The acceptor must be joined first: it alone adds to workers_, so afterwards the vector no
  // longer changes and can be walked without a lock.
  acceptor_.join();
  for (std::thread& worker : workers_) worker.join();
}

std::string LoopbackServer::Url(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

std::vector<HttpRequest> LoopbackServer::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> LoopbackServer::Targets() const {
  std::vector<std::string> targets;
  // Requests() returns a copy made under the lock, so this loop runs without holding it.
  for (const HttpRequest& request : Requests()) targets.push_back(request.target);
  return targets;
}

bool LoopbackServer::WasAskedFor(std::string_view target) const {
  const std::lock_guard lock(mutex_);
  return std::ranges::any_of(requests_, [&](const HttpRequest& r) { return r.target == target; });
}

bool LoopbackServer::ReadHead(int fd, std::string& head) const {
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    // Tested before each read, so a head may pass the limit by one buffer: 65536 + 4096 = 69632
    // bytes at most.
    if (head.size() > kMaxHead) return false;
    pollfd fds[] = {{fd, POLLIN, 0}, {stopRead_.Get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) return false;
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

void LoopbackServer::Accept() {
  for (;;) {
    pollfd fds[] = {{listener_.Get(), POLLIN, 0}, {stopRead_.Get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) return;
    files::FileHandle client(accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.Get() < 0) continue;
    ++connections_;
    // A browser may open several connections at once, some of which never send a request.
    workers_.emplace_back([this, fd = client.Release()] { Serve(files::FileHandle(fd)); });
  }
}

void LoopbackServer::Serve(files::FileHandle client) {
  std::string head;
  if (!ReadHead(client.Get(), head)) return;
  const HttpRequest request = ParseHead(head);
  {
    // The lock is released before the handler is called, so a handler may ask for Requests().
    // Workers can be in the handler at the same time, so any state it changes needs its own
    // protection.
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  if (const std::optional<std::string> response = handler_(request)) {
    SendAll(client.Get(), *response);
    shutdown(client.Get(), SHUT_WR);
  } else {
    const std::lock_guard lock(mutex_);
    // Moving the handle away keeps the connection open after this worker returns, until the server
    // is destroyed.
    heldOpen_.push_back(std::move(client));
  }
}

std::string HttpResponse(int status, std::string_view reason, std::string_view body,
                         std::string_view extraHeaders, bool delimitByClose) {
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  response += "Connection: close\r\n";
  if (!delimitByClose) response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  response += extraHeaders;
  response += "\r\n";
  response += body;
  return response;
}

LoopbackServer::Handler ServePages(std::map<std::string, Page> pages) {
  // The handler owns the map and only looks things up in it, so workers can share it without a
  // lock. The query is part of the key: "/p?q" does not find "/p".
  return [pages = std::move(pages)](const HttpRequest& request) {
    const auto page = pages.find(request.target);
    if (page == pages.end()) return HttpResponse(404, "Not Found", "");
    return HttpResponse(200, "OK", page->second.body, "Content-Type: text/html\r\n" + page->second.extraHeaders);
  };
}

// In the body: `port_ = 0` would otherwise run after socket_ is made and wipe the port.
RefusingPort::RefusingPort() { socket_ = BindLoopback(port_); }

}  // namespace tmall::testing
