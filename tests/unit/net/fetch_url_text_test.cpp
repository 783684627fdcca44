/*
 * Checks how a web address is fetched as text: which addresses are asked for at all, which request
 * object is used, how long an attempt may take, and when a second one follows. Each test writes a
 * script of attempts, calls the fetch through the fixture, then reads the log of opens, sends,
 * aborts and waits. Time is simulated: the clock moves only when the fake request waits or a test
 * advances it, so limits of 5 and 60 seconds can be checked to the millisecond. The last tests
 * split the fetch into an early start and a later finish.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <set>

#include "net/fetch.h"
#include "platform/text/codepage.h"
#include "fetch_fakes.h"

namespace tmall::net {
namespace {

using namespace std::chrono_literals;
using testing::AttemptScript;
using testing::Duration;
using testing::FakeClock;
using testing::FakePump;
using testing::FakeRequest;
using testing::RequestLog;
using testing::TimePoint;

constexpr char kUrl[] = "http://cfg.example/settb/a.htm";
// Zero delay makes the request complete on the first state read after Send, before the clock has
// moved.
const AttemptScript kAnswersAtOnce{.completesAfter = 0ms, .body = "ok"};
// Open and Send both succeed, but with no completion time the state stays at sent, so only the
// time limit or the program's end can stop the wait.
const AttemptScript kSilent{};
// The body and delay are set but cannot be reached: a refused Open leaves the request unsent, and
// Send then returns false. If "ok" came back, it would have to come from another attempt.
const AttemptScript kOpenRefused{.openOk = false, .sendOk = true, .completesAfter = 0ms, .body = "ok"};
const AttemptScript kSendRefused{.openOk = true, .sendOk = false, .completesAfter = 0ms, .body = "ok"};

// Members are declared in the order they depend on each other: the environment comes last because
// it binds the clock and the pump. Its factory reads the script when called, so a test may assign
// a new script any time before it fetches.
class FetchUrlTextTest : public ::testing::Test {
 protected:
  // Response bodies are bytes in the ANSI code page, so it is fixed here instead of depending on
  // the machine. A failed assertion in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(text::SetAnsiCodePage("GBK")); }

  std::string Fetch(const std::string& url, net::FetchWait wait = net::FetchWait::Short) { return FetchUrlText(url, wait, env); }

  // Half a second before the clock's minute changes, so counting clock boundaries instead of
  // elapsed time would give up early.
  FakeClock clock{TimePoint{} + 119500ms};
  FakePump pump;
  RequestLog log;
  std::vector<AttemptScript> script{kAnswersAtOnce};
  std::set<std::string> namesWithoutObject;
  std::vector<std::string> namesAskedFor;
  FetchEnvironment env{
      [this](std::string_view progId) -> std::unique_ptr<http::Request> {
        // The name is noted before the refusal below, so names that gave no object show up in the
        // list too.
        namesAskedFor.emplace_back(progId);
        if (namesWithoutObject.count(std::string(progId)) != 0) return nullptr;
        // The request gets its own copy of the script and starts at the first attempt. A retry
        // therefore reaches the second entry only if it reuses the same object; a new object would
        // play the first entry again.
        return std::make_unique<FakeRequest>(clock, script, log);
      },
      clock, pump};
};

TEST_F(FetchUrlTextTest, GuardDecidesWhetherAnyRequestIsMade) {
  struct Case {
    std::string url;
    bool requested;
    // Stays empty for refused addresses, where it is not compared.
    std::string sent = "";  // what the request went to
  };
  const Case cases[] = {
      {"HTTP://cfg.example/a.htm", true, "HTTP://cfg.example/a.htm"},  // schemes have no case
      {"https://cfg.example/a.htm", true, "https://cfg.example/a.htm"},
      {"", false},
      {"     ", false},
      {"\r\n\t", false},
      {"ftp://cfg.example/a.htm", false},
      {"ftp://cfg.example/?next=http://x", false},  // "http://" inside is no web address
      {"file:///etc/passwd", false},
      {"//cfg.example/a.htm", false},
      {"javascript:'http://x'", false},
      {"   http://cfg.example/a.htm ", true, "http://cfg.example/a.htm"},  // cleaned up as a browser would
      {"\r\nhttp://cfg.example/a.htm", true, "http://cfg.example/a.htm"},
      {"ht\ttp://cfg.exa\r\nmple/a.htm", true, "http://cfg.example/a.htm"},
      {kUrl, true, kUrl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("url \"" + c.url + "\"");
    // Both records pile up across fetches, so they are emptied for each case; otherwise the counts
    // below would include earlier rows.
    namesAskedFor.clear();
    log = RequestLog{};
    const std::string result = Fetch(c.url);
    if (c.requested) {
      EXPECT_EQ(result, "ok");
      ASSERT_EQ(log.openUrls.size(), 1u);
      EXPECT_EQ(log.openUrls[0], c.sent);
      EXPECT_EQ(log.openMethods[0], "GET");
      // The open must be asynchronous, since the caller runs events and watches the time limit
      // while the answer is on its way.
      EXPECT_TRUE(log.openAsync[0]);
    } else {
      EXPECT_EQ(result, "");
      // No object was even asked for, which shows that the address is checked before a request is
      // created.
      EXPECT_TRUE(namesAskedFor.empty());
    }
  }
}

// Both names are tried in this order, and running out of them gives empty text, not an error.
TEST_F(FetchUrlTextTest, NoObjectFromEitherNameGivesEmptyText) {
  namesWithoutObject = {"MSXML2.XMLHTTP", "Microsoft.XMLHTTP"};
  EXPECT_EQ(Fetch(kUrl), "");
  EXPECT_EQ(namesAskedFor, (std::vector<std::string>{"MSXML2.XMLHTTP", "Microsoft.XMLHTTP"}));
}

TEST_F(FetchUrlTextTest, FallsBackToTheSecondName) {
  namesWithoutObject = {"MSXML2.XMLHTTP"};
  EXPECT_EQ(Fetch(kUrl), "ok");
  EXPECT_EQ(namesAskedFor, (std::vector<std::string>{"MSXML2.XMLHTTP", "Microsoft.XMLHTTP"}));
}

TEST_F(FetchUrlTextTest, FirstNameIsUsedWhenItGivesAnObject) {
  EXPECT_EQ(Fetch(kUrl), "ok");
  EXPECT_EQ(namesAskedFor, (std::vector<std::string>{"MSXML2.XMLHTTP"}));
}

TEST_F(FetchUrlTextTest, CompletionDuringTheFirstWaitIsReturnedWithoutRetry) {
  // 1.2 s is well inside the 5 s limit of the short wait, so a single attempt is enough.
  script = {{.completesAfter = 1200ms, .body = "ok"}};
  EXPECT_EQ(Fetch(kUrl), "ok");
  EXPECT_EQ(log.openUrls.size(), 1u);
  EXPECT_TRUE(log.abortTimes.empty());
}

TEST_F(FetchUrlTextTest, CompletionReadJustAtTheTimeOutIsReturnedWithoutRetry) {
  // An event handler keeps the loop away for 6 s; the response came in at 5.5 s, so the clock
  // says time-out while the request is complete when read again.
  script = {{.completesAfter = 5500ms, .body = "ok"}, kAnswersAtOnce};
  // Only the first run of events takes 6 s. The state read after it finds 6 s elapsed against the
  // 5.5 s needed, so the answer must win over the expired limit.
  bool ranOnce = false;
  pump.onRun = [&] {
    if (!ranOnce) clock.Advance(6s);
    ranOnce = true;
  };
  EXPECT_EQ(Fetch(kUrl), "ok");
  // The second scripted attempt also answers "ok", so the text alone would not reveal a needless
  // retry; the count of opens does.
  EXPECT_EQ(log.openUrls.size(), 1u);
  EXPECT_TRUE(log.abortTimes.empty());
}

TEST_F(FetchUrlTextTest, TimeOutThenRetrySucceeds) {
  script = {kSilent, {.completesAfter = 1s, .body = "second"}};
  EXPECT_EQ(Fetch(kUrl), "second");
  ASSERT_EQ(log.openUrls.size(), 2u);
  EXPECT_EQ(log.openUrls[1], kUrl);
  ASSERT_EQ(log.abortTimes.size(), 1u);
  // Exact equality works because nothing but the request's own waits moves the clock here, and
  // they add up to 5 s.
  EXPECT_EQ(log.abortTimes[0] - log.sendTimes[0], Duration(5s));
}

TEST_F(FetchUrlTextTest, TheRetryGoesToTheCleanedUpAddressToo) {
  // The silent first attempt forces a second open, so both logged addresses can be compared with
  // the cleaned-up one.
  script = {kSilent, {.completesAfter = 1s, .body = "second"}};
  EXPECT_EQ(Fetch(std::string("\r\n") + kUrl + "\r\n"), "second");
  ASSERT_EQ(log.openUrls.size(), 2u);
  EXPECT_EQ(log.openUrls[0], kUrl);
  EXPECT_EQ(log.openUrls[1], kUrl);
}

TEST_F(FetchUrlTextTest, TwoTimeOutsAbortBothAttemptsAfterTheModesElapsedLimit) {
  struct Case {
    net::FetchWait wait;
    Duration limit;
  };
  // The limit applies to each attempt separately: two silent attempts take about 10 s in the short
  // mode and about 120 s in the long one.
  const Case cases[] = {{net::FetchWait::Short, 5s}, {net::FetchWait::Long, 60s}};
  for (const Case& c : cases) {
    SCOPED_TRACE("wait " + std::to_string(static_cast<int>(c.wait)));
    log = RequestLog{};
    script = {kSilent, kSilent};
    EXPECT_EQ(Fetch(kUrl, c.wait), "");
    ASSERT_EQ(log.sendTimes.size(), 2u);
    ASSERT_EQ(log.abortTimes.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      // Each abort is paired with its own send, so the clock need not be reset between cases.
      const Duration waited = log.abortTimes[i] - log.sendTimes[i];
      EXPECT_GE(waited, c.limit);
      // One wait lasts at most 10 ms, so an attempt may overshoot its limit by less than that.
      EXPECT_LT(waited, c.limit + 10ms);
    }
  }
}

TEST_F(FetchUrlTextTest, WaitRunsTheEventsAndWaitsOnTheRequestOnEveryPass) {
  // 95 ms is deliberately no multiple of the 10 ms wait: the request is still open at 90 ms and
  // found complete at 100 ms, which gives the sum checked at the end.
  script = {{.completesAfter = 95ms, .body = "ok"}};
  EXPECT_EQ(Fetch(kUrl), "ok");
  ASSERT_FALSE(log.waits.empty());
  EXPECT_EQ(pump.runs, static_cast<int>(log.waits.size()));
  for (const auto wait : log.waits) {
    EXPECT_GT(wait, 0ms);
    EXPECT_LE(wait, 10ms);
  }
  // All the time went by inside the request's wait, none in spinning.
  EXPECT_EQ(std::accumulate(log.waits.begin(), log.waits.end(), std::chrono::milliseconds{}), 100ms);
}

TEST_F(FetchUrlTextTest, EventsRunWhileTheRequestIsStillOpen) {
  script = {{.completesAfter = 30ms, .body = "ok"}};
  std::vector<bool> sentWhenRun;
  // Notes at each run of events whether the request has already been sent.
  pump.onRun = [&] { sentWhenRun.push_back(log.sendTimes.size() == 1); };
  EXPECT_EQ(Fetch(kUrl), "ok");
  // Events run at 0, 10 and 20 ms; at 30 ms the answer is in and the loop ends without a fourth
  // run.
  EXPECT_EQ(sentWhenRun, (std::vector<bool>{true, true, true}));
}

TEST_F(FetchUrlTextTest, EmptyBodyGivesEmptyTextWithoutRetry) {
  // A completed request with nothing in it is a valid answer. Were it taken for a failure, the
  // second attempt would turn the result into "ok".
  script = {{.completesAfter = 0ms, .body = ""}, kAnswersAtOnce};
  EXPECT_EQ(Fetch(kUrl), "");
  EXPECT_EQ(log.openUrls.size(), 1u);
}

TEST_F(FetchUrlTextTest, BodyIsConvertedFromTheAnsiCodePageUntrimmed) {
  script = {{.completesAfter = 0ms, .body = " \xCC\xD4\xB1\xA6\r\n"}};  // " 淘宝\r\n" in GBK
  EXPECT_EQ(Fetch(kUrl), " 淘宝\r\n");
}

TEST_F(FetchUrlTextTest, RefusedOpenOrSendCountsAsAFailedAttempt) {
  struct Case {
    std::string name;
    std::vector<AttemptScript> script;
    std::string expected;
  };
  // The third entry in the last two rows would answer, so an empty result shows that the fetch
  // stops after two attempts.
  const Case cases[] = {
      {"open refused, then answered", {kOpenRefused, kAnswersAtOnce}, "ok"},
      {"send refused, then answered", {kSendRefused, kAnswersAtOnce}, "ok"},
      {"open refused twice", {kOpenRefused, kOpenRefused, kAnswersAtOnce}, ""},
      {"send refused twice", {kSendRefused, kSendRefused, kAnswersAtOnce}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log = RequestLog{};
    script = c.script;
    const TimePoint before = clock.Now();
    EXPECT_EQ(Fetch(kUrl), c.expected);
    EXPECT_EQ(log.openUrls.size(), 2u);
    // A refused attempt is aborted as well, so there is one abort when the second attempt answers
    // and two when both are refused.
    EXPECT_EQ(log.abortTimes.size(), c.expected.empty() ? 2u : 1u);
    EXPECT_EQ(clock.Now(), before);  // a refused attempt does not wait out the limit
  }
}

TEST_F(FetchUrlTextTest, ClosingTheProgramDuringTheWaitGivesUpAtOnce) {
  script = {kSilent, kAnswersAtOnce};
  pump.onRun = [&] {
    clock.Advance(1s);
    // The pump counts a run before calling this handler, so the flag goes up during the second
    // run, about 2 s after the start.
    pump.ending = pump.runs == 2;  // the window closes in the second second
  };
  const TimePoint before = clock.Now();
  EXPECT_EQ(Fetch(kUrl), "");
  EXPECT_EQ(log.openUrls.size(), 1u);  // no retry
  ASSERT_EQ(log.abortTimes.size(), 1u);
  EXPECT_LT(log.abortTimes[0] - before, Duration(3s));  // not at the 5 s limit
}

// A download started ahead of its caller, which was busy for `busy` after the start.
TEST_F(FetchUrlTextTest, AnEarlyStartCountsTheFirstWaitFromTheStart) {
  struct Case {
    std::string name;
    std::vector<AttemptScript> script;
    Duration busy;
    std::string expected;
    std::size_t attempts;
    std::optional<Duration> firstAbort;  // after the start
    bool doneWhenCallerComes;             // the answer is in, nothing left to wait for
  };
  // The limit is 5 s from the start, whatever the caller did meanwhile. After 3 busy seconds a
  // silent request gets 2 more; after 7 it is aborted on arrival, at 7 s.
  const Case cases[] = {
      {"answered while the caller was busy", {{.completesAfter = 1s, .body = "ok"}}, 3s, "ok", 1, {}, true},
      {"answered after the caller came", {{.completesAfter = 4s, .body = "ok"}}, 3s, "ok", 1, {}, false},
      {"silent: gives up 5 s after the start", {kSilent, {.completesAfter = 1s, .body = "second"}}, 3s, "second", 2,
       5s, false},
      {"silent past the limit: retries at once", {kSilent, {.completesAfter = 0ms, .body = "second"}}, 7s, "second", 2, 7s, false},
      {"send refused: retries when the caller comes", {kSendRefused, kAnswersAtOnce}, 3s, "ok", 2, 3s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log = RequestLog{};
    script = c.script;
    // Aborts are measured from here and not from the send, because a refused send leaves no send
    // time in the log.
    const TimePoint startedAt = clock.Now();
    PendingFetch pending = StartFetch(kUrl, net::FetchWait::Short, env.createRequest, clock);
    EXPECT_EQ(pending.Url(), kUrl);
    EXPECT_EQ(log.sendTimes.size(), c.script[0].sendOk ? 1u : 0u);  // on its way before the caller came
    clock.Advance(c.busy);
    // Done tells only whether an answer is in: a refused send or a silent request past its limit
    // is not done, since a retry is still due.
    EXPECT_EQ(pending.Done(), c.doneWhenCallerComes);
    EXPECT_EQ(FinishFetch(std::move(pending), env), c.expected);
    EXPECT_EQ(log.openUrls.size(), c.attempts);
    if (!c.firstAbort) {
      EXPECT_TRUE(log.abortTimes.empty());
    } else {
      ASSERT_FALSE(log.abortTimes.empty());
      EXPECT_EQ(log.abortTimes[0] - startedAt, *c.firstAbort);
    }
  }
  // Nothing to wait for when the answer is already in.
  script = {{.completesAfter = 1s, .body = "ok"}};
  // The cases above have already run events, so the count starts again from zero.
  pump.runs = 0;
  PendingFetch pending = StartFetch(kUrl, net::FetchWait::Short, env.createRequest, clock);
  clock.Advance(2s);
  EXPECT_EQ(FinishFetch(std::move(pending), env), "ok");
  EXPECT_EQ(pump.runs, 0);
}

TEST_F(FetchUrlTextTest, AnEarlyStartKeepsTheGuard) {
  PendingFetch pending = StartFetch("ftp://cfg.example/?next=http://x", net::FetchWait::Short, env.createRequest, clock);
  EXPECT_TRUE(namesAskedFor.empty());
  // With no request made there is nothing to wait for, so a refused address is done from the start
  // and finishes as empty text.
  EXPECT_TRUE(pending.Done());
  EXPECT_EQ(FinishFetch(std::move(pending), env), "");
  EXPECT_TRUE(log.openUrls.empty());
}

}  // namespace
}  // namespace tmall::net
