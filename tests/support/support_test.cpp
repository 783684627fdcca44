// The shared test helpers themselves: what the server hands its handler, and the folders.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <filesystem>

#include "case_name.h"
#include "loopback_server.h"
#include "temp_dir.h"

namespace tmall::testing {
namespace {

namespace fs = std::filesystem;

// Connects to 127.0.0.1:port; the socket, or -1 with errno set.
files::FileHandle Connect(int port) {
  files::FileHandle fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // A failed socket() is caught here too, as connect on -1 fails. Callers read errno afterwards,
  // so nothing that changes it may be added on this path.
  if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return fd;
}

// Sends `request` as it is and reads the answer up to the server's close.
std::string Exchange(int port, std::string_view request) {
  const files::FileHandle fd = Connect(port);
  // A partial send counts as a failure as well, so a test never goes on with half a request.
  if (fd.Get() < 0 || send(fd.Get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
    return "<no connection>";
  std::string answer;
  char buffer[4096];
  // Ends when recv gives 0 after the server's shutdown, or on an error. With a handler that
  // returns nullopt it would wait until the server goes away.
  for (ssize_t got; (got = recv(fd.Get(), buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
  return answer;
}

// Needs a blank line in the response. Without one, npos + 4 wraps to 3, so "<no connection>" comes
// out as " connection>" and the comparison fails with that text.
std::string Body(const std::string& response) { return response.substr(response.find("\r\n\r\n") + 4); }

TEST(LoopbackServer, HandlerGetsMethodTargetVersionAndHeaders) {
  LoopbackServer server([](const HttpRequest& r) {
    // Echoes the parsed parts with bars between them; the empty last part shows that an absent
    // header reads as "".
    return HttpResponse(200, "OK", r.method + "|" + r.target + "|" + r.version + "|" + r.Header("cookie") + "|" +
                                       r.Header("X-None"));
  });
  ASSERT_TRUE(server.Listening());
  struct Case {
    std::string request, seen;
  };
  // The second case covers a name in odd case, a tab before the value and a repeated header, where
  // the first one wins. The third has a header-like line after the blank line, which must not
  // count.
  const Case cases[] = {
      {"GET /a?b=1 HTTP/1.1\r\nHost: x\r\nCookie: s=1; t=2\r\n\r\n", "GET|/a?b=1|HTTP/1.1|s=1; t=2|"},
      {"HEAD / HTTP/1.0\r\ncOOKIE:\tk=v\r\nCookie: second\r\n\r\n", "HEAD|/|HTTP/1.0|k=v|"},
      {"GET /x HTTP/1.1\r\n\r\nCookie: in the body\r\n", "GET|/x|HTTP/1.1||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(Body(Exchange(server.Port(), c.request)), c.seen);
  }
  EXPECT_EQ(server.Connections(), 3);
  // No waiting is needed: a request is recorded before its answer goes out, and the exchanges ran
  // one after another, which also fixes the order.
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].Header("Host"), "x");
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/a?b=1", "/", "/x"}));
}

TEST(LoopbackServer, FixedPagesByTarget) {
  LoopbackServer server(ServePages({{"/p", {"page", "Set-Cookie: a=1\r\n"}}}));
  const std::string page = Exchange(server.Port(), "GET /p HTTP/1.1\r\n\r\n");
  EXPECT_EQ(page.substr(0, page.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_NE(page.find("\r\nContent-Type: text/html\r\n"), std::string::npos) << page;
  EXPECT_NE(page.find("\r\nSet-Cookie: a=1\r\n"), std::string::npos) << page;
  EXPECT_EQ(Body(page), "page");
  // The query makes this a different target from "/p", and a request answered with 404 is still
  // recorded.
  const std::string missing = Exchange(server.Port(), "GET /p?q HTTP/1.1\r\n\r\n");
  EXPECT_EQ(missing.substr(0, missing.find("\r\n")), "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(server.WasAskedFor("/p?q"));
  EXPECT_FALSE(server.WasAskedFor("/q"));
}

TEST(RefusingPort, RefusesConnections) {
  const RefusingPort port;
  ASSERT_NE(port.Port(), 0);
  // Cleared so that an error left from earlier cannot satisfy the check below.
  errno = 0;
  EXPECT_LT(Connect(port.Port()).Get(), 0);
  EXPECT_EQ(errno, ECONNREFUSED);
}

TEST(TempDir, FreshFolderGoneAfterwardsEvenWithoutRights) {
  fs::path kept;
  {
    const TempDir a, b;
    ASSERT_TRUE(fs::is_directory(a.Path()));
    EXPECT_NE(a.Path(), b.Path());
    EXPECT_TRUE(fs::is_empty(a.Path()));
    // The length is given because a string made from the literal alone would stop at the zero
    // byte; the size of 3 shows that it reached the file.
    EXPECT_EQ(a.Write("sub.txt", std::string("x\0y", 3)), a.File("sub.txt"));
    EXPECT_EQ(fs::file_size(a.File("sub.txt")), 3u);
    // Leaves the destructor a folder it can neither list nor empty until it restores the owner's
    // rights.
    fs::permissions(a.Path(), fs::perms::none);
    kept = a.Path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(CaseName, WordsOfLettersAndDigitsEachBegunWithACapital) {
  const struct {
    std::string_view description, name;
  } cases[] = {
      {"spaces trimmed, inner spaces kept", "SpacesTrimmedInnerSpacesKept"},
      {"&nbsp; removed", "NbspRemoved"},
      {"<option at the very end", "OptionAtTheVeryEnd"},
      {"404 page", "404Page"},
      {"item 0 never gives a code", "Item0NeverGivesACode"},
      {"port 65536 (UTF-16, a:b)", "Port65536UTF16AB"},
      {"hint 输入 x", "HintX"},  // what is not ASCII is left out
  };
  for (const auto& c : cases) EXPECT_EQ(CaseName(c.description), c.name) << c.description;
}

}  // namespace
}  // namespace tmall::testing
