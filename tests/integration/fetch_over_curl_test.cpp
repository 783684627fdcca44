// The real request object and FetchUrlText against a server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "net/fetch.h"
#include "platform/http/curl_request.h"
#include "platform/text/codepage.h"
#include "loopback_server.h"

namespace tmall::net {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::LoopbackServer;
using testing::RefusingPort;

// Exercises FetchUrlText with real curl requests to loopback servers, then the curl request on its
// own. The fixture's Fetch gives FetchUrlText a factory that wraps each new curl request in a
// counting decorator, so a test can check the number of attempts and aborts as well as the text
// returned. Server handlers capture the tests' locals by reference, so a loop sets those locals
// before each fetch to choose the next answer. The counts add up over fetches in one test, so
// table loops that check them reset them for each case. The event pump does nothing, as these
// tests have no events to run.
class NoEvents final : public runtime::EventPump {
 public:
  void RunPending() override {}
};

// Counts what FetchUrlText asks of the real request object.
struct Counts {
  int sends = 0;
  int aborts = 0;
};

// Forwards every call unchanged and counts only Send and abort. The counts live outside the object
// because one fetch may create several requests and the totals must remain after they are
// destroyed; the referenced Counts must therefore outlive the request.
class CountingRequest final : public http::Request {
 public:
  CountingRequest(std::unique_ptr<http::Request> inner, Counts& counts)
      : inner_(std::move(inner)), counts_(counts) {}
  bool Open(const std::string& method, const std::string& url, bool async) override {
    return inner_->Open(method, url, async);
  }
  bool Send() override {
    // Counted before forwarding, so a Send that returns false is still an attempt.
    ++counts_.sends;
    return inner_->Send();
  }
  State ReadyState() override { return inner_->ReadyState(); }
  void abort() override {
    ++counts_.aborts;
    inner_->abort();
  }
  std::string ResponseBody() override { return inner_->ResponseBody(); }
  void Wait(std::chrono::milliseconds limit) override { inner_->Wait(limit); }

 private:
  std::unique_ptr<http::Request> inner_;
  Counts& counts_;
};

class FetchOverCurlTest : public ::testing::Test {
 protected:
  // The GBK body test needs this code page; a failed assertion here keeps the test body from
  // running.
  void SetUp() override { ASSERT_TRUE(text::SetAnsiCodePage("GBK")); }

  std::string Fetch(const std::string& url, net::FetchWait wait = net::FetchWait::Short) {
    // The lambda reads bodyLimit when a request is made, so a test can change the limit any time
    // before it calls Fetch.
    FetchEnvironment env{[this](std::string_view progId) -> std::unique_ptr<http::Request> {
                           auto request = http::MakeCurlRequestFactory()(progId);
                           // A null request is passed on unwrapped, since the decorator calls
                           // through its inner pointer without checking it.
                           if (!request) return nullptr;
                           // Done before wrapping because the decorator has no SetBodyLimit. The
                           // cast is unchecked and relies on this factory making CurlRequest
                           // objects.
                           static_cast<http::CurlRequest&>(*request).SetBodyLimit(bodyLimit);
                           return std::make_unique<CountingRequest>(std::move(request), counts);
                         },
                         clock, pump};
    return FetchUrlText(url, wait, env);
  }

  runtime::SteadyClock clock;
  NoEvents pump;
  Counts counts;
  std::size_t bodyLimit = http::CurlRequest::kDefaultBodyLimit;
};

TEST_F(FetchOverCurlTest, GbkBodyArrivesAsUtf8Text) {
  LoopbackServer server([](const HttpRequest&) {
    // Two GBK bytes per character: CC D4 is 淘, B1 A6 is 宝, CD F8 is 网. The ASCII rest is the same
    // in both encodings.
    return HttpResponse(200, "OK", "\xCC\xD4\xB1\xA6\xCD\xF8|http://a/", "Content-Type: text/plain\r\n");
  });
  EXPECT_EQ(Fetch(server.Url("/settb/cfg.htm")), "淘宝网|http://a/");
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/settb/cfg.htm"}));
}

TEST_F(FetchOverCurlTest, ErrorPageBodyIsReturned) {
  LoopbackServer server([](const HttpRequest&) { return HttpResponse(404, "Not Found", "no such page"); });
  EXPECT_EQ(Fetch(server.Url("/missing.htm")), "no such page");
  // An error status is still a finished request, so it is not tried again.
  EXPECT_EQ(counts.sends, 1);
}

TEST_F(FetchOverCurlTest, RedirectsAreFollowedForWebSchemesOnly) {
  // Where a followed ftp redirect would connect to.
  LoopbackServer trap([](const HttpRequest&) { return std::nullopt; });
  std::string location;
  // Every target but /new redirects to the current location, so one server plays both ends of the
  // redirect.
  LoopbackServer server([&](const HttpRequest& request) {
    if (request.target == "/new") return HttpResponse(200, "OK", "new page");
    return HttpResponse(302, "Found", "moved", "Location: " + location + "\r\n");
  });
  struct Case {
    std::string location;
    std::string expected;
  };
  const Case cases[] = {
      {"/new", "new page"},
      {server.Url("/new"), "new page"},
      {"file:///etc/hostname", ""},
      {"ftp://127.0.0.1:" + std::to_string(trap.Port()) + "/new", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    location = c.location;
    counts = Counts{};
    EXPECT_EQ(Fetch(server.Url("/old")), c.expected);
    EXPECT_EQ(counts.sends, 1);  // a refused redirect fails at once, no time-out
  }
  // Shows that the ftp redirect was refused before connecting; empty text alone could also come
  // from a failed transfer.
  EXPECT_EQ(trap.Connections(), 0);
}

TEST_F(FetchOverCurlTest, SilentServerGivesEmptyTextAfterTwoAttempts) {
  LoopbackServer server([](const HttpRequest&) { return std::nullopt; });
  EXPECT_EQ(Fetch(server.Url("/cfg.htm"), net::FetchWait::Short), "");
  EXPECT_EQ(counts.sends, 2);
  // The second attempt is aborted as well as the first, so neither is left running.
  EXPECT_EQ(counts.aborts, 2);
  EXPECT_EQ(server.Connections(), 2);
}

TEST_F(FetchOverCurlTest, NothingListeningGivesEmptyTextWithoutRetry) {
  const RefusingPort port;
  EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(port.Port()) + "/cfg.htm", net::FetchWait::Short), "");
  // The refusal completes the first attempt; waiting it out would have meant an abort and a retry.
  EXPECT_EQ(counts.sends, 1);
  EXPECT_EQ(counts.aborts, 0);
}

TEST_F(FetchOverCurlTest, UrlGoesOnTheWirePercentEncodedAsUtf8) {
  LoopbackServer server([](const HttpRequest&) { return HttpResponse(200, "OK", "ok"); });
  struct Case {
    std::string prefix;
    std::string target;
    std::string onWire;
  };
  // Only what needs encoding changes: 淘 becomes its UTF-8 bytes %E6%B7%98 and a space becomes %20,
  // while an existing %20 stays as it is and does not turn into %2520.
  const Case cases[] = {
      {"", "/settb/淘宝 分类.htm", "/settb/%E6%B7%98%E5%AE%9D%20%E5%88%86%E7%B1%BB.htm"},
      {"", "/a%20b?q=淘&x=%E5%AE%9D", "/a%20b?q=%E6%B7%98&x=%E5%AE%9D"},
      {"", "/plain.htm?a=1", "/plain.htm?a=1"},
      {"   ", "/spaced.htm", "/spaced.htm"},  // spaces before the scheme are not part of the url
      {"\r\n\t", "/li\r\nne.htm?q=\t1", "/line.htm?q=1"},  // nor tabs and line breaks anywhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // An assertion that stops the test, because the next line calls back() on the target list,
    // which would be undefined if no request had arrived.
    ASSERT_EQ(Fetch(c.prefix + server.Url(c.target)), "ok");
    EXPECT_EQ(server.Targets().back(), c.onWire);
  }
}

TEST_F(FetchOverCurlTest, BodyOverTheLimitIsRefused) {
  bodyLimit = 1024;
  std::size_t bodySize = 0;
  // When true, the body's end is marked by closing the connection, so the client cannot learn the
  // size beforehand.
  bool delimitByClose = false;
  LoopbackServer server([&](const HttpRequest&) {
    return HttpResponse(200, "OK", std::string(bodySize, 'x'), "", delimitByClose);
  });
  struct Case {
    std::size_t size;
    bool delimitByClose;
    bool accepted;
  };
  // The limit is inclusive: 1024 bytes pass and 1025 are refused, whether or not the length is
  // announced.
  const Case cases[] = {{1024, false, true}, {1025, false, false}, {1024, true, true}, {1025, true, false},
                        {200000, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.delimitByClose ? " bytes, length unknown" : " bytes"));
    bodySize = c.size;
    delimitByClose = c.delimitByClose;
    counts = Counts{};
    // A refused body gives empty text, not its first 1024 bytes.
    EXPECT_EQ(Fetch(server.Url("/big")), c.accepted ? std::string(c.size, 'x') : std::string());
    EXPECT_EQ(counts.sends, 1);
  }
}

TEST(CurlRequestTest, OpenRefusesWhatItCannotDo) {
  struct Case {
    std::string method;
    std::string url;
    bool async;
    bool opened;
  };
  const Case cases[] = {
      {"GET", "http://127.0.0.1:1/a", true, true},
      {"GET", "https://127.0.0.1:1/a", true, true},
      {"POST", "http://127.0.0.1:1/a", true, false},
      {"GET", "http://127.0.0.1:1/a", false, false},
      {"GET", "file:///etc/passwd?http://x", true, false},
      {"GET", "ftp://127.0.0.1/?http://x", true, false},
      {"GET", "x http://127.0.0.1:1/a", true, false},
      {"GET", "http://", true, false},
      {"GET", "HTTP://127.0.0.1:1/a", true, true},
      {"GET", "\r\nht\ttp://127.0.0.1:1/a\r\n", true, true},  // read as the URL standard reads it
      {"GET", "java\tscript:'http://127.0.0.1:1/a'", true, false},
      {"GET", "//127.0.0.1:1/a", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.url);
    http::CurlRequest request;
    EXPECT_EQ(request.Open(c.method, c.url, c.async), c.opened);
    EXPECT_EQ(request.ReadyState(), c.opened ? http::Request::State::kOpened : http::Request::State::kUnsent);
    // Send reports only that the request was started, so accepted cases expect true without a
    // server being set up; after a refused Open it must fail.
    EXPECT_EQ(request.Send(), c.opened);
  }
}

TEST(CurlRequestTest, AbortResetsARunningRequest) {
  LoopbackServer server([](const HttpRequest&) { return std::nullopt; });
  http::CurlRequest request;
  ASSERT_TRUE(request.Open("GET", server.Url("/held"), true));
  ASSERT_TRUE(request.Send());
  // Read once so that both comparisons see the same state, which may move on between two calls.
  const auto running = request.ReadyState();
  EXPECT_TRUE(running == http::Request::State::kSent || running == http::Request::State::kReceiving);
  request.abort();
  EXPECT_EQ(request.ReadyState(), http::Request::State::kUnsent);
  EXPECT_EQ(request.ResponseBody(), "");
  EXPECT_FALSE(request.Send());  // needs a new Open
}

// The caller may be busy elsewhere (starting the window system) while a request is on its way.
TEST(CurlRequestTest, ARequestGoesOutAndIsAnsweredWithoutBeingPolled) {
  // Atomic because the handler sets it on another thread while the test loops below.
  std::atomic<bool> answered{false};
  LoopbackServer server([&](const HttpRequest&) {
    // Set before the response is handed back, so the body may still be on its way when the loop
    // ends; hence the Wait further down.
    answered = true;
    return std::optional<std::string>(HttpResponse(200, "OK", "body"));
  });
  http::CurlRequest request;
  ASSERT_TRUE(request.Open("GET", server.Url("/early"), true));
  ASSERT_TRUE(request.Send());
  // Only the server is watched; the request is not asked anything until it has answered.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The deadline keeps a request that never goes out from hanging the test.
  while (!answered && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(answered);
  request.Wait(std::chrono::seconds(20));  // returns as soon as the response is in
  EXPECT_EQ(request.ReadyState(), http::Request::State::kComplete);
  EXPECT_EQ(request.ResponseBody(), "body");
}

TEST(CurlRequestTest, FactoryKnowsBothProgrammaticNames) {
  const http::RequestFactory factory = http::MakeCurlRequestFactory();
  EXPECT_NE(factory("MSXML2.XMLHTTP"), nullptr);
  EXPECT_NE(factory("Microsoft.XMLHTTP"), nullptr);
  // An unknown name gives null, not a default request.
  EXPECT_EQ(factory("WinHttp.WinHttpRequest.5.1"), nullptr);
}

}  // namespace
}  // namespace tmall::net
