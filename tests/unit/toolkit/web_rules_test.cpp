// The browser's rules on addresses and download file names, as tables.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/toolkit/gtk/address_rules.h"
#include "platform/toolkit/gtk/download_rules.h"

namespace tmall::toolkit {
namespace {

// A uri must match about:blank whole, apart from case in schemes and a fragment: about:blank#top
// passes, about:blankety does not. The data:, blob: and about:srcdoc rows differ between the two
// columns, so neither function can stand in for the other. A leading blank or a missing scheme is
// refused in both.
TEST(AddressRules, OnlyWebPagesInTheViewAndWebKitsOwnInFrames) {
  struct Case {
    const char* uri;
    bool view, frame;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/index.html", true, true},
      {"HTTPS://shop.example/", true, true},
      {"about:blank", true, true},
      {"about:blank#top", true, true},
      {"about:blankety", false, false},
      {"about:config", false, false},
      {"about:srcdoc", false, true},
      {"data:text/html,<b>x</b>", false, true},
      {"blob:http://127.0.0.1/5c1e", false, true},
      {"file:///etc/hostname", false, false},
      {"FILE:///etc/hostname", false, false},
      {"javascript:alert(1)", false, false},
      {"mailto:someone@example.com", false, false},
      {"ftp://example.com/a", false, false},
      {" http://127.0.0.1/", false, false},
      {"//127.0.0.1/", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    // EXPECT lets the loop go on after a failure, so the trace is what tells which row failed.
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(IsViewAddress(c.uri), c.view);
    EXPECT_EQ(IsFrameAddress(c.uri), c.frame);
  }
}

TEST(DownloadRules, TheServersNameBecomesAPlainFileName) {
  struct Case {
    const char* suggested;
    const char* plain;
  };
  // Both slash kinds separate folders and the part after the last one counts, so "downloads/"
  // leaves nothing and gets the stand-by name 下载. Invisible characters must go before leading dots
  // are judged, or the zero-width space would shield the dot of .bashrc. The literal "a\x01" is
  // split because a hex escape swallows the hex digits after it, here the b.
  const Case cases[] = {
      {"报价单.txt", "报价单.txt"},
      {"../../evil.exe", "evil.exe"},
      {"..\\..\\evil.exe", "evil.exe"},
      {"/etc/passwd", "passwd"},
      {"downloads/", "下载"},
      {".bash_aliases", "bash_aliases"},
      {"...hidden", "hidden"},
      {" . .profile", "profile"},
      {"..", "下载"},
      {"", "下载"},
      {"\x01\x02", "下载"},
      {"a\x01"
       "b\nc\x7f.txt",
       "abc.txt"},
      {"\xC2\x85x.txt", "x.txt"},                    // a C1 control
      {"photo\xE2\x80\xAEgpj.exe", "photogpj.exe"},  // right-to-left override
      {"\xE2\x80\x8B.bashrc", "bashrc"},             // zero-width space before a dot
      {"名\xFF字.txt", "名字.txt"},                  // a byte that is not UTF-8
      {"report v2.pdf  ", "report v2.pdf"},
      {"a.b.c", "a.b.c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(downloads::PlainFileName(c.suggested), c.plain);
  }
}

TEST(DownloadRules, NumbersGoBeforeTheExtensionAndLongNamesAreCutOnACharacter) {
  // With ".txt" this makes 274 bytes, more than the 244 its row allows.
  const std::string longChinese = [] {
    std::string s;
    for (int i = 0; i < 90; ++i) s += "价";  // 270 bytes
    return s + ".txt";
  }();
  // 202 bytes whose only dot comes second, so nearly the whole name looks like an extension.
  const std::string longExtension = "x." + std::string(200, 'e');
  struct Case {
    std::string name;
    int n;
    std::size_t max;
    std::string expected;
  };
  // Only the last dot starts an extension, and 21 letters after it are too many to count as one,
  // so the number then goes at the very end. The limit covers the stem, the number and the
  // extension: 14 less 4 for " (1)" and 4 for ".txt" leaves 6 bytes, and 244 less 8 leaves 236,
  // which holds 78 characters of 3 bytes with 2 bytes unused.
  const Case cases[] = {
      {"a.txt", 0, 255, "a.txt"},
      {"a.txt", 1, 255, "a (1).txt"},
      {"报价单.txt", 2, 255, "报价单 (2).txt"},
      {"noext", 3, 255, "noext (3)"},
      {"archive.tar.gz", 1, 255, "archive.tar (1).gz"},
      {"中文中文.txt", 1, 14, "中文 (1).txt"},  // 6 bytes of room: two characters
      {"中文中文.txt", 1, 13, "中 (1).txt"},    // 5 bytes of room: one, never half of one
      {"中文中文.txt", 0, 255, "中文中文.txt"},
      {longExtension, 0, 100, longExtension.substr(0, 100)},              // too long to be an extension
      {longChinese, 1, 244, longChinese.substr(0, 78 * 3) + " (1).txt"},  // 236 bytes of room: 78 characters
      {"a." + std::string(21, 'e'), 1, 255, "a." + std::string(21, 'e') + " (1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.n));
    const std::string got = downloads::NumberedFileName(c.name, c.n, c.max);
    EXPECT_EQ(got, c.expected);
    // The limit is in bytes, not characters.
    EXPECT_LE(got.size(), c.max);
  }
}

TEST(DownloadRules, AFreeNameNeverClaimsATakenOne) {
  struct Case {
    std::set<std::string> taken;
    std::string expected;
  };
  // The lowest free number wins: with the plain name, 1 and 3 taken, the answer is 2. A taken
  // number does not matter while the plain name is free.
  const Case cases[] = {
      {{}, "报价单.txt"},
      {{"报价单.txt"}, "报价单 (1).txt"},
      {{"报价单.txt", "报价单 (1).txt", "报价单 (3).txt"}, "报价单 (2).txt"},
      {{"报价单 (1).txt"}, "报价单.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto got = downloads::FreeFileName(
        "报价单.txt", [&](const std::string& n) { return c.taken.count(n) > 0; }, 244);
    // An empty result must stop the test here, before it is dereferenced below.
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.expected);
  }
  // With every name taken the search has to give up with an empty result instead of counting on
  // without end.
  EXPECT_FALSE(downloads::FreeFileName(
      "a.txt", [](const std::string&) { return true; }, 244));
}

TEST(DownloadRules, TheFolderIsTheDesktopsDownloadFolderButNeverTheHomeFolder) {
  struct Case {
    const char* desktop;
    const char* home;
    const char* expected;
  };
  // An empty or relative desktop folder falls back to Downloads under home, and so does home
  // itself, whichever of the two paths carries a trailing slash. The slash is also dropped from a
  // folder that is accepted.
  const Case cases[] = {
      {"/home/li/下载", "/home/li", "/home/li/下载"},  {"/data/downloads/", "/home/li", "/data/downloads"},
      {"", "/home/li", "/home/li/Downloads"},          {"/home/li", "/home/li", "/home/li/Downloads"},
      {"/home/li/", "/home/li", "/home/li/Downloads"}, {"/home/li", "/home/li/", "/home/li/Downloads"},
      {"Downloads", "/home/li", "/home/li/Downloads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop);
    EXPECT_EQ(downloads::DownloadFolder(c.desktop, c.home), c.expected);
  }
}

TEST(DownloadRules, ProgressShowsThePercentOrTheBytesSoFar) {
  struct Case {
    std::uint64_t received, total;
    const char* expected;
  };
  // A total of 0 stands for an unknown size, so the bytes are shown. Percentages round down, 999
  // of 1000 being 99%, so 100% appears only at the end. 1536 bytes show as whole KB, while 1572864
  // is 1.5 times 1048576 and keeps one decimal.
  const Case cases[] = {
      {0, 1000, "正在下载 报价单.txt 0%"},        {450, 1000, "正在下载 报价单.txt 45%"},
      {999, 1000, "正在下载 报价单.txt 99%"},     {1000, 1000, "正在下载 报价单.txt 100%"},
      {512, 0, "正在下载 报价单.txt 512 字节"},   {1536, 0, "正在下载 报价单.txt 1 KB"},
      {1572864, 0, "正在下载 报价单.txt 1.5 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(downloads::ProgressText("报价单.txt", c.received, c.total), c.expected);
  }
}

}  // namespace
}  // namespace tmall::toolkit
