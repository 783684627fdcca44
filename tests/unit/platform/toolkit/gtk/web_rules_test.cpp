// The browser's rules on addresses, download file names, zoom steps and the find bar's index, as
// tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/toolkit/gtk/address_rules.h"
#include "platform/toolkit/gtk/download_record.h"
#include "platform/toolkit/gtk/download_rules.h"
#include "platform/toolkit/gtk/find_position.h"
#include "platform/toolkit/gtk/page_zoom.h"
#include "platform/toolkit/gtk/popup_rules.h"
#include "platform/toolkit/gtk/readable_address.h"
#include "platform/toolkit/gtk/site_zoom.h"
#include "temp_dir.h"

namespace tmall::toolkit {
namespace {

// The two columns ask about the same address in two places. In these rows a frame takes whatever
// the view takes, and also about:srcdoc, data: and blob:, which stand for content a page makes for
// itself.
TEST(AddressRules, OnlyWebPagesInTheViewAndWebKitsOwnInFrames) {
  struct Case {
    const char* uri;
    bool view, frame;
  };
  // "about:blank" must match as a whole, with at most a fragment after it, so a prefix test would
  // wrongly let "about:blankety" in. Tabs and line breaks are removed before the scheme is read:
  // "ht\ttp" counts as http and "java\tscript" as javascript. An address without a scheme is
  // refused, as there is nothing here to resolve it against.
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
      {" http://127.0.0.1/", true, true},  // cleaned up as the URL standard does
      {"\r\nhttp://127.0.0.1/", true, true},
      {"ht\ttp://127.0.0.1/", true, true},
      {"java\tscript:alert(1)", false, false},
      {"help:gnome-help", false, false},
      {"//127.0.0.1/", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(IsViewAddress(c.uri), c.view);
    EXPECT_EQ(IsFrameAddress(c.uri), c.frame);
  }
}

// The result is an optional because 0 is itself a blocked port: a plain number could not tell
// "port 0 is blocked" from "nothing is blocked".
TEST(AddressRules, TheFetchStandardsBadPortsAreKnownAsTheEngineBlocksThem) {
  struct Case {
    const char* uri;
    std::optional<int> blocked;
  };
  // The port has to be taken from the right place: after the bracket of an IPv6 host, whose own
  // colons do not count, and after the '@' of a user name and password. A missing or empty port
  // gives no value, and neither does the ftp row, though it names a port.
  const Case cases[] = {
      {"http://127.0.0.1:9/home.htm", 9},
      {"https://mail.example:25/", 25},
      {"HTTP://shop.example:0025/a", 25},  // leading zeros are read away
      {"http://shop.example:6000", 6000},
      {" http://[::1]:10080/x", 10080},
      {"http://shop.example:0/", 0},
      {"http://shop.example:1/", 1},
      {"http://shop.example:2/", std::nullopt},
      {"http://shop.example:24/", std::nullopt},
      {"http://shop.example:80/", std::nullopt},
      {"http://shop.example:8080/", std::nullopt},
      {"http://shop.example:65535/", std::nullopt},
      {"http://shop.example:99999/", std::nullopt},  // no port: the engine refuses the address itself
      {"http://shop.example/", std::nullopt},
      {"http://shop.example:/", std::nullopt},
      {"http://user:25@shop.example/", std::nullopt},  // a password, not a port
      {"ftp://shop.example:21/", std::nullopt},
      {"about:blank", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BlockedPort(c.uri), c.blocked) << c.uri;
}

// Unknown schemes are let through, since any installed program may have its own. What is held back
// is listed: schemes for web content, scripts, local files, network shares and help pages,
// whatever the case of their letters.
TEST(AddressRules, OnlyOtherProgramsSchemesGoToTheDesktop) {
  struct Case {
    const char* uri;
    bool external;
  };
  // A scheme starts with a letter and may go on with letters, digits, '+', '-' and '.', so
  // "x-shop+app.v2" is one and "1tel" is not. A single letter would be a valid scheme by that
  // rule, but it is taken for a drive and refused.
  const Case cases[] = {
      {"mailto:someone@example.com", true},
      {"tel:+86-10-1234", true},
      {"taobao://item/123", true},
      {"alipays://platformapi/startapp", true},
      {"WEIXIN://dl/business", true},
      {"x-shop+app.v2:open", true},
      {"http://127.0.0.1/", false},
      {"HTTPS://shop.example/", false},
      {"ftp://example.com/a", false},
      {"file:///etc/passwd", false},
      {"FILE:///etc/passwd", false},
      {"smb://server/share", false},
      {"sftp://host/home", false},
      {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},
      {"vbscript:msgbox", false},
      {"data:text/html,x", false},
      {"blob:http://127.0.0.1/5c1e", false},
      {"about:blank", false},
      {"view-source:http://a/", false},
      {"filesystem:http://a/temporary/x", false},
      // Help browsers open local files by name.
      {"ghelp:/etc/passwd", false},
      {"help:/etc/passwd", false},
      {"HELP:gnome-help", false},
      {"man:/etc/passwd", false},
      {"info:/etc/passwd", false},
      {"c:\\Windows\\win.ini", false},  // a drive letter
      {"java\tscript:alert(1)", false},
      {"1tel:123", false},  // not a scheme
      {" mailto:x", true},  // cleaned up as the URL standard does
      {"\r\nmailto:x", true},
      {"//host/path", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(IsExternalAppAddress(c.uri), c.external);
  }
}

// The address and the user's part in the request are separate questions. An address that may not
// be shown is Refused even on a click, and an acceptable one is Blocked when the last flag says
// that no click stands behind it.
TEST(AddressRules, FollowedLinksStayInTheViewScriptsAndFormsGetAPopupNothingOpensWithoutTheUser) {
  using R = NewWindowRoute;
  struct Case {
    const char* what;
    NewWindowRequest request;
    NewWindowRoute route;
  };
  // After the address, the first flag marks a followed link, the second is false in the rows of
  // posted forms, and the third tells a user's click. An empty page is useless as a link target
  // and is blocked, but window.open gets a pop-up for it because the script may fill it
  // afterwards. A form sent by GET carries the same flags as window.open and so takes the same
  // route.
  const Case cases[] = {
      {"a target=_blank link", {"http://127.0.0.1/item", true, true, true}, R::ThisView},
      {"a target=_blank link to nothing", {"about:blank", true, true, true}, R::Blocked},
      {"a link clicked by a script", {"http://127.0.0.1/item", true, true, false}, R::Blocked},
      {"window.open on a click", {"https://login.example/", false, true, true}, R::Popup},
      {"window.open('') on a click", {"", false, true, true}, R::Popup},
      {"window.open('about:blank') on a click", {"about:blank", false, true, true}, R::Popup},
      {"window.open without a click", {"https://ads.example/", false, true, false}, R::Blocked},
      {"a form posted to a new window", {"https://pay.example/", false, false, true}, R::Popup},
      {"a form sent by GET to a new window", {"https://pay.example/?a=1", false, true, true}, R::Popup},
      {"a form posted by a script alone", {"https://pay.example/", false, false, false}, R::Blocked},
      {"window.open of a local file", {"file:///etc/passwd", false, true, true}, R::Refused},
      {"a link to a local file", {"file:///etc/passwd", true, true, true}, R::Refused},
      {"window.open of a data page", {"data:text/html,x", false, true, true}, R::Refused},
      {"a pop-up of another program's", {"mailto:a@b", false, true, true}, R::Refused},
      {"window.open of a help page", {"help:/etc/passwd", false, true, true}, R::Refused},
      {"window.open of script with a tab in it", {"java\tscript:x", false, true, true}, R::Refused},
      {"a link after a line break", {"\r\nhttp://127.0.0.1/item", true, true, true}, R::ThisView},
      {"window.open(' ') on a click", {" ", false, true, true}, R::Popup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RouteNewWindow(c.request), c.route);
  }
}

// Escapes are decoded and judged one character at a time, not as a whole address: in
// "%FF%E5%95%86" the first byte is no UTF-8 and stays as it is, while the three after it become
// one character. The result is for reading. It keeps the case of the scheme, the backslashes and
// the user name as they were given.
TEST(ReadableAddress, UnicodeShowsExceptWhatCouldDisguiseAnAddress) {
  struct Case {
    const char* uri;
    const char* shown;
  };
  // Decoding "%2F" would add a path separator that the address does not have, which is why ASCII
  // escapes stay. In the host, kanji beside hiragana, as in the last label but one of "例え.jp", are
  // accepted together, while Cyrillic beside Latin keeps the whole host encoded.
  const Case cases[] = {
      {"http://h/%E5%95%86%E5%93%81/%E8%AF%A6%E6%83%85", "http://h/商品/详情"},
      {"https://h/s?q=%E8%8B%B9%E6%9E%9C&cat=%e4%b8%8a", "https://h/s?q=苹果&cat=上"},
      // ASCII escapes keep their meaning in the address: they stay.
      {"http://h/a%2Fb%20c%3Fd%25", "http://h/a%2Fb%20c%3Fd%25"},
      // Spaces, controls, direction and invisible characters stay encoded.
      {"http://h/%E5%95%86%E3%80%80%E5%93%81", "http://h/商%E3%80%80品"},
      {"http://h/a%C2%A0b", "http://h/a%C2%A0b"},
      {"http://h/photo%E2%80%AEgpj.exe", "http://h/photo%E2%80%AEgpj.exe"},
      {"http://h/%E2%80%8F%E2%81%A6x%E2%81%A9", "http://h/%E2%80%8F%E2%81%A6x%E2%81%A9"},
      {"http://h/a%E2%80%8Bb%EF%BB%BF", "http://h/a%E2%80%8Bb%EF%BB%BF"},
      {"http://h/%C2%85", "http://h/%C2%85"},
      {"http://h/%E2%80%A8", "http://h/%E2%80%A8"},
      {"http://h/%EE%80%80", "http://h/%EE%80%80"},  // private use
      // Bytes that are not UTF-8 stay as they came; good characters around them decode.
      {"http://h/%E5%95", "http://h/%E5%95"},
      {"http://h/%C0%AF", "http://h/%C0%AF"},
      {"http://h/%FF%E5%95%86", "http://h/%FF商"},
      {"http://h/%E5%95%86%E2%80%AE%E5%93%81", "http://h/商%E2%80%AE品"},
      // A raw direction character in an address is shown encoded.
      {"http://h/a\xE2\x80\xAE" "b", "http://h/a%E2%80%AEb"},
      {"http://h/100%", "http://h/100%"},
      {"http://h/%zz", "http://h/%zz"},
      // The fragment and other schemes are left as they are.
      {"http://h/p#%E5%95%86", "http://h/p#%E5%95%86"},
      {"mailto:%E5%95%86@h", "mailto:%E5%95%86@h"},
      {"about:blank", "about:blank"},
      // The host in Unicode when no label mixes scripts.
      {"http://xn--fiqs8s.com/", "http://中国.com/"},
      {"http://u:p@xn--fiqs8s.com:8080/%E5%95%86?x", "http://u:p@中国.com:8080/商?x"},
      {"http://xn--wgv71a119e.jp/", "http://日本語.jp/"},
      {"http://xn--r8jz45g.jp/", "http://例え.jp/"},
      {"http://xn--3e0b707e.kr/", "http://한국.kr/"},
      {"http://xn--d1ajichc.ru/", "http://мойдом.ru/"},
      {"http://xn--pple-43d.com/", "http://xn--pple-43d.com/"},  // Cyrillic and Latin in one label
      {"http://xn--zz.com/", "http://xn--zz.com/"},              // not a valid encoding
      {"http://xn--ab-c6t.com/", "http://xn--ab-c6t.com/"},      // a\u2044b: a fraction slash poses as '/'
      {"http://xn--12-c6t.com/", "http://xn--12-c6t.com/"},      // 1\u20442
      {"HTTP://xn--fiqs8s.com/%E5%95%86", "HTTP://中国.com/商"},
      {"http:\\\\xn--fiqs8s.com\\%E5%95%86", "http:\\\\中国.com\\商"},
      {"ftp://xn--fiqs8s.com/%E5%95%86", "ftp://xn--fiqs8s.com/%E5%95%86"},
      {"http://[::1]:8080/%E5%95%86", "http://[::1]:8080/商"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(ReadableAddress(c.uri), c.shown);
  }
}

// The origin is built anew from its parts instead of being cut out of the address: scheme and host
// come out in lower case, and user name, path, query and fragment are gone. Whatever is not a web
// address gives an empty string, so a caller has to be ready for having no origin to show.
TEST(ReadableOrigin, SchemeHostAndPortOnlyTheHostShownAsTheStatusLineShowsIt) {
  struct Case {
    const char* uri;
    const char* origin;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/login.html?next=%E5%95%86#top", "http://127.0.0.1:8080"},
      {"https://pay.example/", "https://pay.example"},
      {"HTTPS://Pay.Example/x", "https://pay.example"},
      // The user name and password a page can put before the host to pose as another site.
      {"http://pay.example.com@evil.example/", "http://evil.example"},
      {"http://u:p@xn--fiqs8s.com:8080/%E5%95%86", "http://中国.com:8080"},
      {"http://xn--pple-43d.com/", "http://xn--pple-43d.com"},  // mixed scripts stay encoded
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"  http://h/\t", "http://h"},
      {"about:blank", ""},
      {"data:text/html,x", ""},
      {"ftp://h/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(ReadableOrigin(c.uri), c.origin);
  }
}

// One press opens at most one pop-up, however many windows its handler asks for; the refusals
// count from each press; no more than the limit stay open.
TEST(PopupGestures, OnePressOpensOnePopupAndTheRestAreCounted) {
  // Allow takes the number of pop-ups already open. It needs an unspent press and room below the
  // limit, and it counts each call it turns down until the next press sets the count back to 0.
  PopupGestures gestures;
  EXPECT_FALSE(gestures.Allow(0)) << "no press yet";
  EXPECT_EQ(gestures.Refused(), 1);
  gestures.Pressed();
  EXPECT_EQ(gestures.Refused(), 0);
  int opened = 0;
  // The running total doubles as the number of open pop-ups. The first call is granted and spends
  // the press, so the other 299 of the 300 calls are refused although there is still room.
  for (int call = 0; call < 300; ++call) opened += gestures.Allow(static_cast<std::size_t>(opened));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(gestures.Refused(), 299);
  gestures.Pressed();
  // An earlier pop-up that is still open does not stand in the way: a new press gives a new
  // permission, and one open window is below the limit.
  EXPECT_TRUE(gestures.Allow(1));
  EXPECT_EQ(gestures.Refused(), 0);
  // With the most open, a press opens nothing more.
  gestures.Pressed();
  // Here it is the limit that refuses, not the press. The count stays at 1 after the next call,
  // since granting a pop-up does not take back a refusal already counted.
  EXPECT_FALSE(gestures.Allow(kMostPopupsOpen));
  EXPECT_TRUE(gestures.Allow(kMostPopupsOpen - 1)) << "the refusal left the press unused";
  EXPECT_EQ(gestures.Refused(), 1);
}

// Without a last pop-up the new one is centred over the main window, or over the area when that
// rectangle is empty. With one it goes a step further down and right, and starts again at the top
// left when the step would carry it over the right or bottom edge.
TEST(PopupPlace, FirstCentredThenCascadedInsideTheWorkArea) {
  const PixelRect area{0, 30, 1280, 770}, main{100, 100, 800, 500};
  struct Case {
    const char* what;
    PixelRect over;
    std::optional<PixelPoint> last;
    PixelSize size;
    PixelPoint place;
  };
  // Centred over the main window, x is 100 + (800 - 400) / 2 = 300 and y is 100 + (500 - 300) / 2
  // = 200. A window of 400 x 300 fits up to x = 1280 - 400 = 880 and y = 30 + 770 - 300 = 500.
  // That is where the second row is held, and why steps from x = 860 to 892 and from y = 480 to
  // 512 start over.
  const Case cases[] = {
      {"the only one: centred over the main window", main, std::nullopt, {400, 300}, {300, 200}},
      {"centred but kept inside", {1000, 600, 800, 500}, std::nullopt, {400, 300}, {880, 500}},
      {"no main window: centred in the area", {}, std::nullopt, {400, 300}, {440, 265}},
      {"a step down and right of the last", main, PixelPoint{300, 200}, {400, 300}, {332, 232}},
      {"a step past the right edge: back at the top left", main, PixelPoint{860, 200}, {400, 300}, {0, 30}},
      {"a step past the bottom: back at the top left", main, PixelPoint{300, 480}, {400, 300}, {0, 30}},
      {"as big as the area: its top left", main, PixelPoint{0, 30}, {1280, 770}, {0, 30}},
      {"bigger than the area: its top left", main, std::nullopt, {2000, 900}, {0, 30}},
      {"a last one off the area: back inside", main, PixelPoint{-500, -500}, {400, 300}, {0, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PopupPlace(c.over, c.last, c.size, area), c.place);
  }
  // Ten in a row from the centre all stand inside the area, each a step from the one before.
  std::optional<PixelPoint> last;
  // Each place is fed back as the last one. From (300, 200) with steps of 32 the tenth stands at
  // (588, 488), still inside the limits of 880 and 500, so the cascade gets through without
  // starting over.
  for (std::size_t i = 0; i < kMostPopupsOpen; ++i) {
    const PixelPoint p = PopupPlace(main, last, {400, 300}, area);
    EXPECT_GE(p.x, area.left);
    EXPECT_GE(p.y, area.top);
    EXPECT_LE(p.x + 400, area.left + area.width);
    EXPECT_LE(p.y + 300, area.top + area.height);
    // A place at the area's left edge may be a fresh start from the top left, where the distance
    // to the one before is not one step, so the comparison is left out there.
    if (last && p.x != area.left) {
      EXPECT_EQ(p, (PixelPoint{last->x + kPopupStep, last->y + kPopupStep}));
    }
    last = p;
  }
}

// A level that is not in the list moves to the nearest listed one in the direction asked for: 105
// goes to 110 or 100. One beyond the ends comes back to the end, 40 to 50 and 400 to 300, and at
// an end a further step changes nothing.
TEST(PageZoom, StepsGoThroughTheListAndStopAtItsEnds) {
  struct Case {
    int from, direction, to;
  };
  const Case cases[] = {
      {100, 1, 110}, {100, -1, 90}, {90, -1, 80}, {67, -1, 50}, {50, -1, 50}, {250, 1, 300},
      {300, 1, 300}, {105, 1, 110}, {105, -1, 100}, {40, 1, 50}, {400, -1, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.direction > 0 ? " in" : " out"));
    EXPECT_EQ(NextZoom(c.from, c.direction), c.to);
  }
}

// The name is what follows the last slash or backslash, without controls, invisible characters,
// broken bytes, leading dots and spaces, and trailing spaces. If that leaves nothing, as with
// "downloads/", a fixed name takes its place, so the result is not empty.
TEST(DownloadRules, TheServersNameBecomesAPlainFileName) {
  struct Case {
    const char* suggested;
    const char* plain;
  };
  // Invisible characters have to go before leading dots are looked for: in the zero-width space
  // row the dot is not at the start until that character is removed, and a name starting with a
  // dot would be a hidden file. The literal with \x01 is split because the "b" after it is a hex
  // digit and would join the escape.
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

// The limit is in bytes, and the stem gives way to it: number and extension are kept whole. Zero
// means no number. An extension counts as one up to 20 characters after the dot. Beyond that the
// dot is part of the stem, so the number goes to the end and a cut may fall behind the dot.
TEST(DownloadRules, NumbersGoBeforeTheExtensionAndLongNamesAreCutOnACharacter) {
  const std::string longChinese = [] {
    std::string s;
    for (int i = 0; i < 90; ++i) s += "价";  // 270 bytes
    return s + ".txt";
  }();
  const std::string longExtension = "x." + std::string(200, 'e');
  struct Case {
    std::string name;
    int n;
    std::size_t max;
    std::string expected;
  };
  // With a limit of 14, " (1)" and ".txt" take 4 bytes each and leave 6, enough for two characters
  // of 3 bytes. With 13 there are 5 left, and the second character is dropped whole instead of
  // being split.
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
      {"a." + std::string(20, 'e'), 1, 255, "a (1)." + std::string(20, 'e')},  // the longest extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.n));
    const std::string got = downloads::NumberedFileName(c.name, c.n, c.max);
    EXPECT_EQ(got, c.expected);
    // Checked apart from the expected text, so that a row with a wrong expectation cannot hide a
    // name over the limit.
    EXPECT_LE(got.size(), c.max);
  }
}

// The caller's function says which names are taken, and the numbers are tried upwards from none.
// The first gap wins: with (1) and (3) taken the result is (2), and a taken (1) does not matter
// while the plain name is free.
TEST(DownloadRules, AFreeNameNeverClaimsATakenOne) {
  struct Case {
    std::set<std::string> taken;
    std::string expected;
  };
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
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.expected);
  }
  // With each name reported as taken the search has to end by itself and return nothing, so
  // callers must handle having no name.
  EXPECT_FALSE(downloads::FreeFileName(
      "a.txt", [](const std::string&) { return true; }, 244));
}

// What already stands in the download folder under a name, a link that points nowhere too
// (writing through it would make a file elsewhere), is passed over for the next number.
TEST(DownloadRules, AnythingInTheFolderUnderTheNameTakesIt) {
  namespace fs = std::filesystem;
  const testing::TempDir dir;
  const fs::path& folder = dir.Path();
  std::ofstream(folder / "file.txt") << "x";
  fs::create_directory(folder / "folder.txt");
  // The target is not created, so this link dangles. A check that follows links, as
  // std::filesystem::exists does, would report nothing there and the name would look free.
  fs::create_symlink(folder / "nowhere", folder / "dangling.txt");
  fs::create_symlink(folder / "file.txt", folder / "link.txt");
  struct Case {
    const char* name;
    const char* free;
  };
  const Case cases[] = {
      {"new.txt", "new.txt"},         {"file.txt", "file (1).txt"}, {"folder.txt", "folder (1).txt"},
      {"dangling.txt", "dangling (1).txt"}, {"link.txt", "link (1).txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same search as above, now asking the disk: the name tried is joined to the folder before
    // PathTaken looks at it.
    const auto got = downloads::FreeFileName(
        c.name, [&](const std::string& n) { return downloads::PathTaken((folder / n).string()); }, 244);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.free);
  }
}

// The desktop's answer is used if it is an absolute path other than the home folder. An empty or
// relative one, or home itself, gives Downloads under home instead. Trailing slashes are ignored
// on both sides of the comparison and do not appear in the result.
TEST(DownloadRules, TheFolderIsTheDesktopsDownloadFolderButNeverTheHomeFolder) {
  struct Case {
    const char* desktop;
    const char* home;
    const char* expected;
  };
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

// A total of 0 means that the size is not known, so bytes are shown in place of a percentage.
// Percentages are cut, not rounded: 999 of 1000 is 99%, and 100% waits for the last byte.
// Kilobytes are cut as well, 1536 bytes being 1 KB, while megabytes have one decimal.
TEST(DownloadRules, ProgressShowsThePercentOrTheBytesSoFar) {
  struct Case {
    std::uint64_t received, total;
    const char* expected;
  };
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

// The time left is the rest of the bytes at the average speed so far: 1 MB in 10 s with 9 MB to go
// makes 90 s, shown as 2 minutes. Without a total, without a byte received or within the first
// moments there is no such speed to go by, and the text leaves the time out.
TEST(DownloadRules, TheListSaysTheSizesAndTheTimeLeft) {
  struct Case {
    std::uint64_t received, total;
    double elapsed;
    const char* expected;
  };
  constexpr std::uint64_t kMiB = 1024 * 1024;
  const Case cases[] = {
      {512, 0, 10, "512 字节"},                                   // no total: the bytes so far
      {1536, 0, 10, "1 KB"},
      {3 * kMiB / 2, 0, 10, "1.5 MB"},
      {0, 10 * kMiB, 5, "0 字节 / 10.0 MB"},                      // nothing yet: no time left
      {kMiB, 10 * kMiB, 0.5, "1.0 MB / 10.0 MB"},                 // too early to tell
      {kMiB, 10 * kMiB, 1, "1.0 MB / 10.0 MB，剩余 9 秒"},        // 1 MB/s, 9 MB to go
      {kMiB, 10 * kMiB, 10, "1.0 MB / 10.0 MB，剩余 2 分钟"},     // 90 s
      {kMiB, 3 * 1024 * kMiB, 10, "1.0 MB / 3.0 GB，剩余 9 小时"},  // 30710 s
      {10 * kMiB, 10 * kMiB, 3, "10.0 MB / 10.0 MB，剩余 0 秒"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // SecondsLeft may have no estimate to give. Its result goes straight into RunningText, so the
    // rows cover how the two agree on that case too.
    EXPECT_EQ(downloads::RunningText(c.received, c.total, downloads::SecondsLeft(c.received, c.total, c.elapsed)),
              c.expected);
  }
}

// The record names what a download writes; at the next start only those files go, and of the
// name itself only the empty file that held it.
TEST(DownloadRecord, OnlyWhatTheRecordNamesIsRemovedAndACompleteDownloadStays) {
  tmall::testing::TempDir dir;
  const auto path = [&](const char* name) { return dir.File(name); };
  const std::string record = path("downloads.txt");
  std::ostringstream log;
  {
    // The inner scope ends with three downloads still recorded, as when the program stops in the
    // middle of them. Going out of scope must not clear the record, or the next start would not
    // know what to clean up.
    downloads::DownloadRecord writing(record, log);
    for (const char* name : {"big.bin", "done.txt", "link.bin"}) EXPECT_TRUE(writing.Add(path(name)));
    EXPECT_TRUE(writing.Add(path("gone.bin")));
    writing.Remove(path("gone.bin"));  // ended: not named any more
    // The record holds one path a line, so a path with a line break in it would read back as two
    // others. It is refused, and so is a relative path, whose meaning would depend on the working
    // directory.
    EXPECT_FALSE(writing.Add(path("a\nb")));
    EXPECT_FALSE(writing.Add("relative.bin"));
  }  // the copy dies: the record stays
  // Each file stands for one outcome. The empty big.bin and its part file are leftovers and go.
  // done.txt has content and stays although it is recorded. gone.bin was taken off the record, so
  // both its files stay, and other.bin was not recorded by the program at all.
  dir.Write("big.bin", "");
  dir.Write("big.bin.wkdownload", "part");
  dir.Write("done.txt", "complete");  // renamed over its empty file before the end
  dir.Write("gone.bin", "");
  dir.Write("gone.bin.wkdownload", "part");
  dir.Write("other.bin.wkdownload", "someone else's");
  dir.Write("target.wkdownload", "what a link points to");
  // The part file of a recorded download is a link here. Both the link and the file it points to
  // must survive the cleaning.
  std::filesystem::create_symlink(path("target.wkdownload"), path("link.bin.wkdownload"));
  // Two lines are forged into the record. The first is absolute but reaches other.bin by way of
  // "..", and following it would delete a part file belonging to someone else. The second is
  // relative. Both are passed over without a message, as the empty log shows below.
  std::ofstream(record, std::ios::app) << "/../" << path("other.bin").substr(1) << "\nnot/absolute\n";

  downloads::DownloadRecord next(record, log);
  next.RemoveLeftovers();
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"done.txt", "gone.bin", "gone.bin.wkdownload", "link.bin.wkdownload",
                                         "other.bin.wkdownload", "target.wkdownload"}));
  EXPECT_EQ(log.str(), "");
  // The record went with them; nothing is written while nothing downloads.
  EXPECT_FALSE(std::filesystem::exists(record));
  // The file exists for as long as a download is named in it: adding one works after the cleaning,
  // and removing the last one takes the file away again.
  EXPECT_TRUE(next.Add(path("new.bin")));
  next.Remove(path("new.bin"));
  EXPECT_FALSE(std::filesystem::exists(record));
}

// Steps: 'n' a new search, a number the count arriving, '+' next, '-' previous, 'c' cleared.
TEST(FindPosition, OwnIndexFollowsNextAndPreviousWithWrapAround) {
  // The position is kept here and moved with each step, while the count arrives separately and
  // possibly late. An unknown count gives an empty text, which is not the same as a count of 0,
  // where the text says that nothing was found.
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::string text;
    bool nothingFound;
  };
  // Moves made before the count are kept and wrapped once it is known: two forward and three back
  // from 1 lead to 0, which with 4 matches is the fourth. A repeated count leaves the position
  // alone, and a smaller one pulls it in, so 10 becomes 4 of 4. After a count of 0 the position
  // starts again at 1.
  const Case cases[] = {
      {"nothing searched", {}, "", false},
      {"count not known yet", {"n"}, "", false},
      {"a new search stands on 1", {"n", "10"}, "1/10", false},
      {"next twice", {"n", "10", "+", "+"}, "3/10", false},
      {"previous from 1 wraps to the last", {"n", "10", "-"}, "10/10", false},
      {"next from the last wraps to 1", {"n", "3", "+", "+", "+"}, "1/3", false},
      {"back and forth", {"n", "5", "+", "+", "-", "+", "+"}, "4/5", false},
      {"moves before the count are applied", {"n", "+", "+", "-", "-", "-", "4"}, "4/4", false},
      {"a new search starts over", {"n", "10", "+", "+", "n", "7"}, "1/7", false},
      {"no match", {"n", "0"}, "找不到", true},
      {"no match stays so", {"n", "0", "+", "-"}, "找不到", true},
      {"found again after no match", {"n", "0", "n", "2", "+"}, "2/2", false},
      {"a single match", {"n", "1", "+", "-", "-"}, "1/1", false},
      {"counted again after each move", {"n", "10", "+", "10", "+", "10"}, "3/10", false},
      {"fewer matches counted later", {"n", "10", "-", "4"}, "4/4", false},
      {"matches gone and back", {"n", "10", "+", "0", "5"}, "1/5", false},
      {"cleared", {"n", "10", "+", "c"}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FindPosition p;
    for (const std::string& step : c.steps) {
      // A step that is none of the four signs is read as a count, and std::stoul throws on
      // anything that is not a number, so a mistyped row fails instead of being passed over.
      if (step == "n")
        p.NewSearch();
      else if (step == "+")
        p.Next();
      else if (step == "-")
        p.Previous();
      else if (step == "c")
        p.Clear();
      else
        p.Counted(static_cast<unsigned>(std::stoul(step)));
    }
    EXPECT_EQ(p.Text(), c.text);
    EXPECT_EQ(p.NothingFound(), c.nothingFound);
  }
}

// The key is the host in lower case and nothing else, so one site has one level over http and
// https, on each port and for each user name. Pages without a web host have no key.
TEST(SiteZoom, KeyedByTheHostOfAWebAddress) {
  struct Case {
    const char* uri;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/a.html", "127.0.0.1"},
      {"https://Shop.Example/x?y#z", "shop.example"},
      {"HTTP://user@shop.example:81/", "shop.example"},
      {" http://shop.example", "shop.example"},
      {"about:blank", std::nullopt},
      {"data:text/html,x", std::nullopt},
      {"file:///etc/hostname", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ZoomKey(c.uri), c.key) << c.uri;
}

// A level is stored under the host, and 100 is what a host without an entry gets. Setting 100
// therefore removes the entry, which keeps the file down to the sites that differ.
TEST(SiteZoom, LevelsSurviveInTheFileAndACorruptFileIsIgnored) {
  tmall::testing::TempDir dir;
  const std::string path = (dir.Path() / "zoom.txt").string();
  std::ostringstream log;
  {
    SiteZoom zoom(path, log);
    EXPECT_EQ(zoom.LevelFor("http://127.0.0.1/"), 100);
    EXPECT_TRUE(zoom.Set("http://127.0.0.1:9000/a", 150));
    EXPECT_TRUE(zoom.Set("https://b.example/", 80));
    EXPECT_TRUE(zoom.Set("https://c.example/", 125));
    EXPECT_TRUE(zoom.Set("https://c.example/", 100));  // forgotten
    // Having nowhere to store a level is not a failure: the call still returns true, and the file
    // below has no trace of it.
    EXPECT_TRUE(zoom.Set("about:blank", 200));           // no site: nothing kept
  }
  EXPECT_EQ(log.str(), "");
  std::ifstream in(path);
  // The bytes are compared exactly, because the reader is strict about the format: host, one
  // space, percentage, line break.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "127.0.0.1 150\nb.example 80\n");
  SiteZoom again(path, log);
  EXPECT_EQ(again.LevelFor("http://127.0.0.1:8080/other"), 150);
  // Hosts are compared as text. localhost is not resolved, so it does not share the level of
  // 127.0.0.1.
  EXPECT_EQ(again.LevelFor("http://localhost:8080/"), 100);
  EXPECT_EQ(again.LevelFor("https://B.example/x"), 80);
  EXPECT_EQ(again.LevelFor("https://c.example/"), 100);

  // One bad line discards the whole file: the first entry holds a valid 150 for the host, yet the
  // level comes back as 100. 151 is a proper number but is refused as a level, and a host with a
  // space in it, trailing text and a missing number count as damage too.
  const char* corrupt[] = {"127.0.0.1 150\ngarbage\n", "127.0.0.1 abc\n", "127.0.0.1 151\n", "127.0.0.1 150x\n",
                           "a b 150\n", "\x01\x02\x03", "127.0.0.1 \n"};
  for (const char* bytes : corrupt) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before SiteZoom reads them.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::ostringstream messages;
    SiteZoom zoom(path, messages);
    EXPECT_EQ(zoom.LevelFor("http://127.0.0.1/"), 100) << bytes;
    EXPECT_NE(messages.str().find("损坏"), std::string::npos) << bytes;
  }
  // A corrupt file is replaced by the next change.
  std::ostringstream messages;
  SiteZoom zoom(path, messages);
  // The file still holds the last corrupt entry of the loop. The change must go through in spite
  // of it and write a file that can be read again.
  EXPECT_TRUE(zoom.Set("http://127.0.0.1/", 67));
  // A second object is built to read the level back from the file, since the first would answer
  // from what it holds in memory.
  EXPECT_EQ(SiteZoom(path, messages).LevelFor("http://127.0.0.1/"), 67);
}

}  // namespace
}  // namespace tmall::toolkit
