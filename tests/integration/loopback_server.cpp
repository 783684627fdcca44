/*
 * Answers HTTP requests on a loopback port from one background thread. The constructor binds,
 * listens and makes a stop pipe before the thread starts. The thread polls the listener and the
 * pipe together, reads a request head, records its target, and then sends what the handler returns
 * or parks the socket. The destructor writes to the pipe and joins the thread. The mutex guards
 * the recorded targets and the parked sockets, which other threads may read or the server thread
 * may fill.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tmall::testing {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this check a self-move would close the descriptor it is about to keep.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

// A TCP socket bound to 127.0.0.1 on a port the system picks; the port is stored in `port`.
UniqueFd BindLoopback(int& port) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still 0 here, which asks bind for a free port; getsockname then overwrites
  // `address` with the port really given.
  socklen_t length = sizeof address;
  if (fd.Get() < 0 || bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot bind a loopback socket");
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

}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = BindLoopback(port_);
  int pipeFds[2];
  if (listen(listener_.Get(), 16) != 0 || pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot start the loopback server");
  }
  stopRead_ = UniqueFd(pipeFds[0]);
  stopWrite_ = UniqueFd(pipeFds[1]);
  // Started last, because Serve reads listener_ and stopRead_ at once.
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  // The byte is never read, so the pipe stays readable and ends the wait in Serve as well as one
  // in ReadHead. A handler that is running finishes first.
  const char stop = 's';
  (void)!write(stopWrite_.Get(), &stop, 1);
  thread_.join();
}

std::string LoopbackServer::Url(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

std::vector<std::string> LoopbackServer::Targets() const {
  const std::lock_guard lock(mutex_);
  return targets_;
}

bool LoopbackServer::ReadHead(int fd, std::string& head) {
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[] = {{fd, POLLIN, 0}, {stopRead_.Get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) return false;
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

void LoopbackServer::Serve() {
  for (;;) {
    pollfd fds[] = {{listener_.Get(), POLLIN, 0}, {stopRead_.Get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) return;
    UniqueFd client(accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.Get() < 0) continue;
    ++connections_;
    std::string head;
    if (!ReadHead(client.Get(), head)) continue;
    // "GET <target> HTTP/1.1"
    const auto first = head.find(' ');
    const auto second = head.find(' ', first + 1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so this takes 2 characters from position 4:
    // "/a".
    const std::string target = head.substr(first + 1, second - first - 1);
    {
      // Recorded before the handler runs, so a client that has its answer finds its target in
      // Targets(). The lock ends with this block, which lets the handler call Targets() itself.
      const std::lock_guard lock(mutex_);
      targets_.push_back(target);
    }
    if (const std::optional<std::string> response = handler_(target)) {
      SendAll(client.Get(), *response);
      // Sends the end of the stream after the last byte, which is what ends a body that has no
      // Content-Length.
      shutdown(client.Get(), SHUT_WR);
    } else {
      const std::lock_guard lock(mutex_);
      heldOpen_.push_back(std::move(client));
    }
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

RefusingPort::RefusingPort() : socket_(BindLoopback(port_)) {}

}  // namespace tmall::testing
