// The cat-harvest tool against an HTTP server on 127.0.0.1 that the test starts and stops.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/categories.h"
#include "platform/text/files.h"

namespace {

namespace fs = std::filesystem;

// Answers every request with one fixed response and remembers the request lines it saw.
class LoopbackServer {
 public:
  LoopbackServer(std::string status, std::string body) : status_(std::move(status)), body_(std::move(body)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int Port() const { return port_; }
  std::vector<std::string> RequestLines() const {
    std::lock_guard lock(mutex_);
    return requestLines_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        requestLines_.push_back(request.substr(0, request.find("\r\n")));
      }
      const std::string response = "HTTP/1.1 " + status_ + "\r\nContent-Type: text/html\r\nContent-Length: " +
                                   std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      size_t sent = 0;
      while (sent < response.size()) {
        const ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(client);
    }
  }

  std::string status_, body_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requestLines_;
  std::thread thread_;
};

struct RunResult {
  int exitCode;
  std::string out, err;
};

class CatHarvestTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tm_harvest_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    fs::create_directory(root_ / "prog");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the tool with fixed, test-made arguments (no outside input reaches the shell).
  RunResult Run(const std::vector<std::string>& args) const {
    std::string command = std::string("'") + CAT_HARVEST_EXE + "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " >'" + (root_ / "out").string() + "' 2>'" + (root_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            tmall::text::ReadWholeFile((root_ / "out").string()).value_or(""),
            tmall::text::ReadWholeFile((root_ / "err").string()).value_or("")};
  }
  std::string CatPath() const { return (root_ / "prog" / "cat.txt").string(); }
  std::string Dir() const { return (root_ / "prog").string(); }

  fs::path root_;
};

// GBK bytes: 女装 C5AE D7B0, 男装 C4D0 D7B0, 全部 C8AB B2BF.
const std::string kGoodPage =
    "<html><head><meta charset=\"gbk\"></head><body><select>"
    "<option value=\"0\">\xC8\xAB\xB2\xBF</option>\r\n"
    "<option value=\"16\">&nbsp;&nbsp;\xC5\xAE\xD7\xB0</option>\r\n"
    "<option value=\"30\">\xC4\xD0\xD7\xB0</option>\r\n"
    "</select></body></html>";

TEST_F(CatHarvestTool, GoodPageWritesGbkLines) {
  LoopbackServer server("200 OK", kGoodPage);
  ASSERT_NE(server.Port(), 0);
  const auto url = tmall::app::CategoryPageUrl("127.0.0.1:" + std::to_string(server.Port()));
  const auto run = Run({url, Dir()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("wrote 2 entries"), std::string::npos) << run.out;
  EXPECT_EQ(tmall::text::ReadWholeFile(CatPath()).value_or(""),
            "\xC5\xAE\xD7\xB0#16\r\n\xC4\xD0\xD7\xB0#30\r\n");
  EXPECT_EQ(server.RequestLines(),
            std::vector<std::string>{"GET /settb/%E6%B7%98%E5%AE%9D%E6%A0%8F%E7%9B%AE.htm HTTP/1.1"});
}

struct FailCase {
  const char* what;
  std::string status, body;
};

class CatHarvestKeepsFile : public CatHarvestTool, public ::testing::WithParamInterface<FailCase> {};

TEST_P(CatHarvestKeepsFile, ExitsNonZeroAndKeepsTheFile) {
  const auto& c = GetParam();
  SCOPED_TRACE(c.what);
  const std::string old = "\xC5\xAE\xD7\xB0#16\r\nkept\xFF";
  std::ofstream(CatPath(), std::ios::binary) << old;
  LoopbackServer server(c.status, c.body);
  ASSERT_NE(server.Port(), 0);
  const auto run = Run({"http://127.0.0.1:" + std::to_string(server.Port()) + "/cat.htm", Dir()});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("left unchanged"), std::string::npos) << run.err;
  EXPECT_EQ(tmall::text::ReadWholeFile(CatPath()).value_or(""), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CatHarvestKeepsFile,
    ::testing::Values(FailCase{"404 page", "404 Not Found", "<html><body>Not Found</body></html>"},
                      FailCase{"empty page", "200 OK", ""},
                      FailCase{"blank page", "200 OK", "   "},
                      FailCase{"page without options", "200 OK", "<html><body>no categories</body></html>"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(CatHarvestTool, UnwritableFolderFails) {
  LoopbackServer server("200 OK", kGoodPage);
  const auto run = Run({"http://127.0.0.1:" + std::to_string(server.Port()) + "/cat.htm", Dir() + "/missing"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
}

TEST_F(CatHarvestTool, WrongArgumentsShowUsage) {
  const auto run = Run({"http://127.0.0.1:1/"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("usage: cat-harvest URL DIR"), std::string::npos);
}

}  // namespace
