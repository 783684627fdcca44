/*
 * Tests how downloaded configuration text fills the seven URL slots and how settings text becomes
 * a Settings value plus messages. The slot tests build a UrlTemplates from fixed settings, apply a
 * page or the fallback, and compare the slots with a copy of the defaults in which the expected
 * changes were made. The settings tests hand text to ParseSettings, or a path to LoadSettings, and
 * check both the returned fields and what was written to the error stream. A refused value must
 * leave the built-in one in place, so many checks compare with a default Settings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "app/url_templates.h"
#include "case_name.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace tmall::app {
namespace {

// Each host and pid differs from the others, so a URL built from the wrong field fails its
// comparison.
Settings TestSettings() {
  Settings s;
  s.makerHost = "maker.test";
  s.searchHost = "search.test";
  s.channelHost = "channel.test";
  s.searchPid = "mm_1";
  s.channelPid = "mm_2";
  return s;
}

// Copies the slots into an array, so that a whole set can be compared with one == and kept while
// the object changes.
std::array<std::string, 7> Slots(const UrlTemplates& t) {
  std::array<std::string, 7> out;
  for (int i = 0; i < 7; ++i) out[i] = t[i];
  return out;
}

TEST(UrlTemplates, DesignDefaultsAndFallbackSet) {
  UrlTemplates t(TestSettings());
  EXPECT_EQ(t[0], "http://maker.test/soft/tmall_index.htm");
  EXPECT_EQ(t[1], "http://maker.test/topdp.asp");
  EXPECT_EQ(t[2], "http://maker.test/pinpai.asp");
  EXPECT_EQ(t[3],
            "http://search.test/search?q={q}&cat={cat}&user_type=1&isprepay=1&promoted_service4=4&tab=mall"
            "&isrse=yes&unid=0&mode=63&pid=mm_1&p4p_str=&ppath=&cps=yes&from=compass");
  EXPECT_EQ(t[4], "http://maker.test/f_pp.asp?zg={zg}");
  EXPECT_EQ(t[5], "http://maker.test/enterwd.asp?zg={zg}");
  EXPECT_EQ(t[6], "");
  // Taken before the changes below. Slot 1 is then spoilt to show that the fallback restores it,
  // and slot 6 is filled to show that the fallback leaves it alone.
  const auto defaults = Slots(t);
  t.Set(1, "changed");
  t.Set(6, "http://spare/");
  t.WriteFallback();
  // Slot 0 is where the fallback differs from the defaults: it moves from the maker host to the
  // channel host and carries the channel pid.
  EXPECT_EQ(t[0], "http://channel.test/go/chn/tbk_channel/tmall_new.php?pid=mm_2&eventid=101334");
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(t[i], defaults[i]) << i;
  EXPECT_EQ(t[6], "http://spare/");  // not written by the fallback
}

TEST(UrlTemplates, ConfigurationPages) {
  const UrlTemplates base(TestSettings());
  UrlTemplates fallback(TestSettings());
  fallback.WriteFallback();
  const std::string M = "淘宝商城";
  struct Case {
    const char* what;
    std::string page;
    // The full set of slots after the page is applied, so a change to a slot that the page did not
    // name fails too.
    std::array<std::string, 7> expected;
  };
  // Takes the set by value: d and f stay as they are, and a case lists just the slots that differ
  // from them.
  auto with = [&](std::array<std::string, 7> s, std::initializer_list<std::pair<int, std::string>> changes) {
    for (const auto& [slot, v] : changes) s[slot] = v;
    return s;
  };
  // d is the state before a page is applied, f the state WriteFallback leaves. They differ in slot
  // 0, which is how a case tells "nothing changed" from "fallback written".
  const auto d = Slots(base);
  const auto f = Slots(fallback);
  const Case cases[] = {
      {"empty text (failed download) gives the fallback", "", f},
      {"pairs without the marker give the fallback", "http://x/#0#", f},
      {"marker, no '#': nothing changes", M, d},
      {"one pair", "http://x/#0#" + M, with(d, {{0, "http://x/"}})},
      {"marker inside a value", "http://x/?" + M + "#1#", with(d, {{1, "http://x/?" + M}})},
      {"a line break after '#' is cleaned off the next value", M + "#9#\r\nhttp://y/#2#",
       with(d, {{2, "http://y/"}})},
      {"a page written a pair to a line (CR LF), a tab before one value",
       "http://a/#0#\r\nhttp://b/topdp.asp#1#\r\n\thttp://c/pinpai.asp#2#\r\n"
       "http://d/f_pp.asp?zg={zg}#4#\r\n" + M + "\r\n",
       with(d, {{0, "http://a/"}, {1, "http://b/topdp.asp"}, {2, "http://c/pinpai.asp"}, {4, "http://d/f_pp.asp?zg={zg}"}})},
      {"the same written with LF alone, and breaks inside a value", M + "\n#9#\nhttp://a/#0#\nhttp://b/to\r\npdp.asp\n#1#\n",
       with(d, {{0, "http://a/"}, {1, "http://b/topdp.asp"}})},
      {"1.5 and 2.5 select slot 2, 3.5 slot 4", "http://a/#1.5#http://b/#2.5#http://c/#3.5#" + M,
       with(d, {{2, "http://b/"}, {4, "http://c/"}})},
      {"a later pair for the same slot wins", "http://a/#1#http://b/#1#" + M, with(d, {{1, "http://b/"}})},
      {"an empty value empties its slot", "#3#" + M, with(d, {{3, ""}})},
      {"text after the last '#' is ignored", "http://a/#0#trailing " + M, with(d, {{0, "http://a/"}})},
      {"slot not a number is skipped, later pairs applied", "http://a/#x#http://b/#4#" + M,
       with(d, {{4, "http://b/"}})},
      {"slots out of range are skipped", "http://a/#-1#http://b/#7#http://c/#6.4#http://e/#-0.4#" + M,
       with(d, {{6, "http://c/"}, {0, "http://e/"}})},
      {"a last value without a slot is skipped", "http://a/#5#" + M + "http://b/#", with(d, {{5, "http://a/"}})},
      {"javascript: and file: never reach the browser",
       "javascript:alert(1)#0#file:///etc/passwd#1# javascript:x#2#" + M,
       d},
      {"https and capital schemes are accepted, stored normalised",
       "HTTPS://a/#0#\t\nHttp://b/#1#" + M, with(d, {{0, "HTTPS://a/"}, {1, "Http://b/"}})},
      {"a scheme with a tab in it is read as a browser reads it", "ja\tvascript:x#0#ht\ttp://b/#1#" + M,
       with(d, {{1, "http://b/"}})},
      {"blanks alone empty the slot", "\r\n\t #3#" + M, with(d, {{3, ""}})},
      // A value of megabytes left the browser stuck on its loading page for good.
      {"a value of 8 KiB is taken, a longer one skipped",
       "http://a/" + std::string(8192 - 9, 'a') + "#1#http://b/" + std::string(8192 - 8, 'b') + "#0#" +
           "http://c/" + std::string(4 << 20, 'c') + "#2#" + M,
       with(d, {{1, "http://a/" + std::string(8192 - 9, 'a')}})},
  };
  for (const auto& c : cases) {
    // A fresh object for each page, since a skipped pair leaves the earlier value and would
    // otherwise show a previous case's result.
    UrlTemplates t(TestSettings());
    (void)t.ApplyConfiguration(c.page);  // valid or not, what counts here is the slots it leaves
    EXPECT_EQ(Slots(t), c.expected) << c.what << " page: " << c.page;
  }
}

TEST(UrlTemplates, AcceptableValues) {
  // Empty and blank values pass because a page uses them to empty a slot.
  EXPECT_TRUE(IsAcceptableTemplateValue(""));
  EXPECT_TRUE(IsAcceptableTemplateValue(" \r\n\t"));
  EXPECT_TRUE(IsAcceptableTemplateValue("hTtP://x"));
  EXPECT_TRUE(IsAcceptableTemplateValue("http:/x"));  // a browser reads http://x/
  EXPECT_TRUE(IsAcceptableTemplateValue("\r\nhttps://x"));
  // The tab is dropped before the scheme is read, which lets this one pass and makes the next one
  // read as javascript:.
  EXPECT_TRUE(IsAcceptableTemplateValue("ht\ttp://x"));
  EXPECT_FALSE(IsAcceptableTemplateValue("java\tscript:alert(1)"));
  EXPECT_FALSE(IsAcceptableTemplateValue("help:/etc/passwd"));
  // A value must name its scheme itself: neither a bare host nor an address further along in the
  // text will do.
  EXPECT_FALSE(IsAcceptableTemplateValue("//x/"));
  EXPECT_FALSE(IsAcceptableTemplateValue("x http://x"));
  EXPECT_FALSE(IsAcceptableTemplateValue("ftp://x"));
  EXPECT_FALSE(IsAcceptableTemplateValue("\xE3\x80\x80http://x"));  // only ASCII blanks are skipped
}

TEST(UrlTemplates, EndpointUrls) {
  EXPECT_EQ(UrlTemplates::ConfigurationUrl(TestSettings()), "http://maker.test/soft/tmall.htm");
}

TEST(Settings, DefaultsValuesAndReportedErrors) {
  std::ostringstream errors;
  const Settings s = ParseSettings(
      "# comment\n"
      "maker_host = 127.0.0.1:8080\n"
      "  search_host=search.test  \r\n"
      "channel_host = bad/host\n"
      "search_pid = mm_12_34\n"
      "channel_pid = a&b\n"
      "codepage = NOPE\n"
      "colour = blue\n"
      "no equals sign\n"
      " \t # an indented comment = no key\n",
      "settings.ini", errors);
  EXPECT_EQ(s.makerHost, "127.0.0.1:8080");
  EXPECT_EQ(s.searchHost, "search.test");
  // A slash in a host and an ampersand in a pid are refused. The field then keeps its built-in
  // value, which for the pid is empty, and the lines after it are still read.
  EXPECT_EQ(s.channelHost, "www.taobao.com");
  EXPECT_EQ(s.searchPid, "mm_12_34");
  EXPECT_EQ(s.channelPid, "");
  EXPECT_EQ(s.codepage, "GBK");
  const std::string e = errors.str();
  for (const char* expected : {"settings.ini:4: bad value for channel_host", "settings.ini:6: bad value for channel_pid",
                               "settings.ini:7: bad value for codepage", "settings.ini:8: unknown key 'colour'",
                               "settings.ini:9: expected"})
    EXPECT_NE(e.find(expected), std::string::npos) << expected << "\n" << e;
  EXPECT_EQ(e.find("settings.ini:10"), std::string::npos) << e;
  // In turn: no host, a blank inside, a colon without a port, a port past 65535 and a port that is
  // no number. Each must give the built-in host and some message.
  for (const char* host : {"", "a b", "a:", "a:99999", "a:x"}) {
    std::ostringstream err;
    EXPECT_EQ(ParseSettings(std::string("maker_host = ") + host, "s", err).makerHost, "www.example.com") << host;
    EXPECT_FALSE(err.str().empty()) << host;
  }
}

struct ValueCase {
  const char* what;
  // Must be written "key = value" with exactly one space after the '=', because the test cuts the
  // value out by position. The key must be codepage or maker_host.
  std::string line;
  const char* reason;  // a part of the message; nullptr when the value is taken
};

// gtest finds this by argument lookup and prints the short name on failure, in place of a line
// that may hold 300 characters or a NUL.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.what; }

class SettingsValue : public ::testing::TestWithParam<ValueCase> {};

// Runs once for each row of the table below. A row without a reason must be stored unchanged and
// in silence; a row with one must leave the default and give a message that holds the reason.
TEST_P(SettingsValue, IsTakenOrRefusedWithItsReason) {
  const ValueCase& c = GetParam();
  std::ostringstream errors;
  const Settings s = ParseSettings(c.line + "\n", "settings.ini", errors);
  // Skips the '=' and the one space after it: in "maker_host = a:1" the '=' is at index 11, so the
  // value starts at 13.
  const std::string value = c.line.substr(c.line.find('=') + 2);
  // Any key other than codepage is looked up in makerHost, so a row for a third key needs a change
  // here and in the two checks further down.
  const std::string& taken = c.line.starts_with("codepage") ? s.codepage : s.makerHost;
  if (!c.reason) {
    EXPECT_EQ(taken, value);
    EXPECT_EQ(errors.str(), "");
    return;
  }
  // The member pointer picks the same field from a default Settings, so the test need not repeat
  // the built-in values.
  EXPECT_EQ(taken, Settings{}.*(c.line.starts_with("codepage") ? &Settings::codepage : &Settings::makerHost));
  EXPECT_NE(errors.str().find(std::string("settings.ini:1: bad value for ") + (c.line.starts_with("codepage") ? "codepage" : "maker_host")), std::string::npos) << errors.str();
  EXPECT_NE(errors.str().find(c.reason), std::string::npos) << errors.str();
  // The rows with 256 and 300 characters give this its force: quoted in full, either value would
  // pass the limit on its own.
  EXPECT_LT(errors.str().size(), 250u) << "a long value is cut in the message";
}

// Limits are tested on both sides: ports 1 and 65535 are taken, 0 and 65536 refused; 255
// characters are taken, 256 refused. 9999999999 is above 4294967295, so the range check must also
// hold for digits that do not fit 32 bits. Port 00080 is stored as written, zeros included. The
// NUL is built with std::string(1, '\0') because a plain literal would end there when joined.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsValue,
    ::testing::Values(ValueCase{"lowest port", "maker_host = a:1", nullptr},
                      ValueCase{"highest port", "maker_host = a:65535", nullptr},
                      ValueCase{"port with leading zeros", "maker_host = 127.0.0.1:00080", nullptr},
                      ValueCase{"host of 255 characters", "maker_host = " + std::string(255, 'a'), nullptr},
                      ValueCase{"port 0", "maker_host = a:0", "the port must be 1 to 65535"},
                      ValueCase{"port 0 in zeros", "maker_host = a:00000", "the port must be 1 to 65535"},
                      ValueCase{"port past the highest", "maker_host = a:65536",
                                "the port must be 1 to 65535"},
                      ValueCase{"port past 32 bits", "maker_host = a:9999999999",
                                "the port must be 1 to 65535"},
                      ValueCase{"host of dots", "maker_host = ...", "a letter or a digit"},
                      ValueCase{"host of dashes and dots", "maker_host = -.-:80", "a letter or a digit"},
                      ValueCase{"host of 256 characters", "maker_host = " + std::string(256, 'a'),
                                "longer than 255 characters"},
                      ValueCase{"GB18030", "codepage = GB18030", nullptr},
                      ValueCase{"UTF-8", "codepage = UTF-8", nullptr},
                      ValueCase{"ISO-8859-1", "codepage = ISO-8859-1", nullptr},
                      ValueCase{"UTF-16", "codepage = UTF-16", "keeps ASCII as it is"},
                      ValueCase{"UTF-16LE", "codepage = UTF-16LE", "keeps ASCII as it is"},
                      ValueCase{"UTF-32", "codepage = UTF-32", "keeps ASCII as it is"},
                      ValueCase{"UTF-7", "codepage = UTF-7", "keeps ASCII as it is"},
                      ValueCase{"UCS-2", "codepage = UCS-2", "keeps ASCII as it is"},
                      ValueCase{"transliterating suffix", "codepage = GBK//TRANSLIT", "iconv suffixes"},
                      ValueCase{"ignoring suffix", "codepage = GBK//IGNORE", "iconv suffixes"},
                      // iconv stops at the NUL: the name would pass as the locale's own code page.
                      ValueCase{"code page after a NUL", "codepage = " + std::string(1, '\0') + "junk",
                                "printable ASCII"},
                      ValueCase{"code page not in ASCII", "codepage = \xE5\xA5\xB3", "printable ASCII"},
                      ValueCase{"code page of 300 characters", "codepage = " + std::string(300, 'x'),
                                "longer than 255 characters"}),
    tmall::testing::NameFromWhat());

TEST(Settings, AFileOfJunkGivesTwentyMessagesAndACount) {
  std::string junk;
  while (junk.size() < 1024 * 1024) junk += "this is no setting\n";
  // A line has 19 bytes with its line break. The loop stops at the first size of at least 1048576,
  // which is 55189 lines, so the last message must count 55169 more.
  const int lines = static_cast<int>(junk.size() / 19);
  std::ostringstream errors;
  ParseSettings(junk, "settings.ini", errors);
  std::istringstream in(errors.str());
  std::vector<std::string> messages;
  for (std::string line; std::getline(in, line);) messages.push_back(line);
  // Twenty messages and the closing count. An ASSERT, because the checks below index into the
  // vector.
  ASSERT_EQ(messages.size(), 21u);
  EXPECT_EQ(messages[0], "settings.ini:1: expected 'key = value'");
  EXPECT_EQ(messages[19], "settings.ini:20: expected 'key = value'");
  EXPECT_EQ(messages[20], "settings.ini: " + std::to_string(lines - 20) + " more problems not shown");
}

// What stands where settings.ini should be is reported, and the built-in settings are used.
TEST(Settings, AFileThatCannotBeReadIsReported) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.Path() / "folder");
  // Opening a FIFO to read normally waits for a writer, and there is none here, so a loader that
  // did not look at the file type first could hang this test.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // /dev/zero has no end, so reading it to the end would not return. The link also shows that the
  // type reported is that of the target.
  std::filesystem::create_symlink("/dev/zero", dir.File("zero"));
  // The first line is 22 bytes, which with 1048576 more gives the 1048598 in the message. It is a
  // valid setting, so the check on makerHost also shows that nothing is taken from the start of a
  // file that is too large.
  dir.Write("large", "maker_host = big.test\n" + std::string(1024 * 1024, '#'));
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"folder", "is a folder, not a regular file"},
               {"fifo", "is a FIFO, not a regular file"},
               {"zero", "is a character device, not a regular file"},
               {"large", "is larger than 1048576 bytes (1048598)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream errors;
    const Settings s = LoadSettings(dir.File(c.name), errors);
    EXPECT_EQ(s.makerHost, Settings{}.makerHost);
    EXPECT_EQ(errors.str(), dir.File(c.name) + ": not read: " + c.reason + "; the built-in settings are used\n");
  }
  // Root reads a file whatever its mode, so this one is read without root's rights.
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
  const std::string locked = dir.Write("locked", "maker_host = locked.test\n");
  // Mode 0 takes read permission from the owner too, so opening the file fails with EACCES for a
  // user without special rights.
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  // Both conditions are folded into one number, 0 for success, and the EXPECT_EQ outside judges
  // it.
  EXPECT_EQ(testing::Unprivileged([&] {
              std::ostringstream errors;
              const Settings s = LoadSettings(locked, errors);
              return s.makerHost == Settings{}.makerHost &&
                             errors.str().find(": not read: Permission denied") != std::string::npos
                         ? 0
                         : 1;
            }),
            0);
}

TEST(Settings, AByteOrderMarkIsNoPartOfTheFirstKey) {
  std::ostringstream errors;
  // The three leading bytes are the UTF-8 byte-order mark. Left in place they would join the key,
  // which would then be reported as unknown and its value lost.
  EXPECT_EQ(ParseSettings("\xEF\xBB\xBFmaker_host = 127.0.0.1:8080\r\n", "s", errors).makerHost, "127.0.0.1:8080");
  EXPECT_EQ(errors.str(), "");
}

// What the file says reaches the terminal as printable text: escape sequences that would set
// its title or clear it, NULs of a UTF-16 file and bytes that are no UTF-8 show as \xhh, also in
// the file's name.
TEST(Settings, ProblemsQuoteTheFileAsPrintableText) {
  using namespace std::string_literals;
  std::string utf16;
  // Adds a NUL after each character, which is how UTF-16LE writes ASCII. The s suffix matters:
  // looping over a plain literal would also visit its closing NUL.
  for (const char c : "maker_host = a.test\n"s) utf16 += std::string{c, '\0'};
  // The UTF-16 text gives two messages. Its key runs up to the '=' and keeps the blank, since a
  // NUL follows it and stops the trimming. The NUL after the line break is then left as a second
  // line with no '='. In the last case the line break in the file's name becomes \x0a, so the
  // message stays on one line.
  const struct {
    const char* what;
    std::string text, fileName, message;
  } cases[] = {
      {"title change", "\x1b]0;owned\x07 = 1\n", "settings.ini", "settings.ini:1: unknown key '\\x1b]0;owned\\x07'\n"},
      {"screen clear in a value", "maker_host = \x1b[2J\n", "s",
       "s:1: bad value for maker_host: expected host or host:port, got '\\x1b[2J'\n"},
      {"UTF-16 with its byte-order mark", "\xff\xfe" + utf16, "s",
       "s:1: unknown key '\\xff\\xfem\\x00a\\x00k\\x00e\\x00r\\x00_\\x00h\\x00o\\x00s\\x00t\\x00 \\x00'\n"
       "s:2: expected 'key = value'\n"},
      {"GBK bytes", "\xd6\xd0 = 1\n", "s", "s:1: unknown key '\\xd6\\xd0'\n"},
      {"the file's name", "x = 1\n", "/tmp/\x1b[31mred\n.ini", "/tmp/\\x1b[31mred\\x0a.ini:1: unknown key 'x'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream errors;
    ParseSettings(c.text, c.fileName, errors);
    // Compares the whole output, so an extra message or a raw control byte fails as well.
    EXPECT_EQ(errors.str(), c.message);
  }
}

// A missing file is an ordinary state and gives no message, unlike one that exists but cannot be
// read, which is reported.
TEST(Settings, MissingFileGivesDefaultsSilently) {
  std::ostringstream errors;
  const Settings s = LoadSettings("/nonexistent/settings.ini", errors);
  EXPECT_EQ(s.makerHost, "www.example.com");
  EXPECT_EQ(s.codepage, "GBK");
  EXPECT_TRUE(errors.str().empty());
}

}  // namespace
}  // namespace tmall::app
