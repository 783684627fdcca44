// What a web address is, as tables: the URL standard's clean-up, the kinds, the parts.
#include <gtest/gtest.h>

#include <string>

#include "platform/address/address.h"

namespace tmall::address {
namespace {

using namespace std::string_literals;

// Cleaning up does two different things: C0 controls and spaces go only at the two ends, while
// tabs and line breaks go wherever they stand. Other characters are left as they are.
TEST(Address, NormalisingTrimsC0AndSpacesAndDropsTabsAndLineBreaks) {
  struct Case {
    std::string input, normalised;
  };
  // Inputs holding a NUL carry the s suffix; as plain literals they would be cut off at the NUL,
  // and the characters after it would go untested.
  const Case cases[] = {
      {"http://h/", "http://h/"},
      {"  http://h/  ", "http://h/"},
      {"\r\nhttp://h/", "http://h/"},
      {"http://h/\r\n", "http://h/"},
      {"\x01\x1f http://h/\x00 "s, "http://h/"},  // every C0 control at both ends, NUL too
      {"\x0b\x0c\x1b" "http://h/", "http://h/"},
      {"ht\ttp://h/", "http://h/"},               // tab in the scheme
      {"HT\r\nTPS://h/", "HTTPS://h/"},           // line break in the scheme
      {"http://sh\top.exa\nmple/a\rb", "http://shop.example/ab"},  // in the host and the path
      {"\t \r\n\x0b \x00"s, ""},                  // all blanks
      {"", ""},
      {"http://h/a b", "http://h/a b"},           // a space inside stays
      {"http://h/\x01x\x7f", "http://h/\x01x\x7f"},  // other controls inside stay, DEL at the end too
      {"\x7fhttp://h/", "\x7fhttp://h/"},         // DEL is no C0 control
      {"\xC2\xA0http://h/", "\xC2\xA0http://h/"},  // nor is U+00A0
      {"\xE3\x80\x80http://h/", "\xE3\x80\x80http://h/"},  // nor U+3000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.input + "\"");
    EXPECT_EQ(Normalise(c.input), c.normalised);
    // Cleaning up a second time must have nothing left to do.
    EXPECT_TRUE(IsNormalised(c.normalised));
    // An input counts as normalised exactly when cleaning up would not change it.
    EXPECT_EQ(IsNormalised(c.input), c.input == c.normalised);
  }
}

// The address is cleaned up before its scheme is read, so a tab inside "javascript" or a line
// break before "file" does not change the kind.
TEST(Address, KindsGoBySchemeInAsciiWithoutCase) {
  struct Case {
    std::string address;
    Kind kind;
  };
  // A scheme starts with an ASCII letter and goes on with letters, digits, plus, minus or dot up
  // to the first colon. So "1tel:123" and "host/path:1" have none, while a well-formed scheme that
  // no other kind claims, such as "taobao", goes to another program.
  const Case cases[] = {
      {"http://127.0.0.1:8080/index.html", Kind::Web},
      {"HTTPS://shop.example/", Kind::Web},
      {"hTtP://h", Kind::Web},
      {"\r\nhttp://h/", Kind::Web},
      {" \thttps://h/ ", Kind::Web},
      {"ht\ttp://h/", Kind::Web},
      {"http:h", Kind::Web},
      {"about:blank", Kind::Blank},
      {"ABOUT:blank#top", Kind::Blank},
      {"about:blank?x", Kind::Blank},
      {"about:blankety", Kind::Engine},
      {"about:config", Kind::Engine},
      {"about:srcdoc", Kind::Engine},
      {"blob:http://127.0.0.1/5c1e", Kind::Engine},
      {"view-source:http://a/", Kind::Engine},
      {"filesystem:http://a/temporary/x", Kind::Engine},
      {"ws://h/socket", Kind::Engine},
      {"file:///etc/passwd", Kind::Files},
      {"FILE:///etc/passwd", Kind::Files},
      {"\nfile:///etc/passwd", Kind::Files},
      {"c:\\Windows\\win.ini", Kind::Files},  // a drive letter
      {"help:gnome-help", Kind::Files},
      {"HELP:/etc/passwd", Kind::Files},
      {"ghelp:/etc/passwd", Kind::Files},
      {"man:ls", Kind::Files},
      {"info:coreutils", Kind::Files},
      {"smb://server/share", Kind::Files},
      {"sftp://host/home", Kind::Files},
      {"ftp://example.com/a", Kind::Files},
      {"trash:///", Kind::Files},
      {"javascript:alert(1)", Kind::Script},
      {"JavaScript:alert(1)", Kind::Script},
      {"java\tscript:alert(1)", Kind::Script},
      {" javascript:alert(1)", Kind::Script},
      {"vbscript:msgbox", Kind::Script},
      {"data:text/html,<b>x</b>", Kind::Script},
      {"DATA:text/html;base64,PGI+", Kind::Script},
      {"mailto:someone@example.com", Kind::OtherProgram},
      {"tel:+86-10-1234", Kind::OtherProgram},
      {"taobao://item/123", Kind::OtherProgram},
      {"WEIXIN://dl/business", Kind::OtherProgram},
      {"x-shop+app.v2:open", Kind::OtherProgram},
      {"//host/path", Kind::None},  // scheme-relative: no scheme of its own
      {"/path", Kind::None},
      {"host/path:1", Kind::None},
      {"1tel:123", Kind::None},
      {"a b:c", Kind::None},
      {"\xE9tel:1", Kind::None},  // a letter in Latin-1, no ASCII letter
      {"t\xC3\xA9l:1", Kind::None},
      {":x", Kind::None},
      {"   ", Kind::None},
      {"", Kind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.address + "\"");
    EXPECT_EQ(Classify(c.address), c.kind);
  }
}

TEST(Address, SchemesComeInLowerCaseAfterNormalising) {
  struct Case {
    const char* address;
    const char* scheme;
  };
  // An empty scheme means there is none, either because the text before the colon is no valid
  // scheme or because, as in "mailto", there is no colon.
  const Case cases[] = {
      {"HTTP://x", "http"},   {"\tJava\nScript:x", "javascript"}, {"x-Shop+App.V2:open", "x-shop+app.v2"},
      {"//h/p", ""},          {"1a:b", ""},                       {"", ""},
      {"mailto", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(SchemeOf(c.address), c.scheme);
  }
}

// The scheme is compared without case but the name with it: "About:srcdoc" matches and
// "about:SRCDOC" does not. The name must end at a question mark, a hash or the end of the text, so
// "srcdocs" fails.
TEST(Address, AboutNamesAreExactWithAQueryOrFragmentAfterThem) {
  EXPECT_TRUE(IsAbout("about:srcdoc", "srcdoc"));
  EXPECT_TRUE(IsAbout("About:srcdoc#x", "srcdoc"));
  EXPECT_TRUE(IsAbout("\r\nabout:blank?x", "blank"));
  EXPECT_FALSE(IsAbout("about:srcdocs", "srcdoc"));
  EXPECT_FALSE(IsAbout("about:SRCDOC", "srcdoc"));
  EXPECT_FALSE(IsAbout("aboutx:srcdoc", "srcdoc"));
  EXPECT_FALSE(IsAbout("http://h/about:srcdoc", "srcdoc"));
}

TEST(Address, AWebAddressSplitsIntoItsParts) {
  struct Case {
    std::string address;
    // The rest holds path, query and fragment in one piece. Parts keep the spelling of the input,
    // so neither scheme nor host is put into lower case.
    std::string scheme, userinfo, host, port, rest;
  };
  // The user info ends at the last at sign, so "a@b@c" gives "a@b" and host "c". Colons inside
  // square brackets belong to the host, and a colon with nothing after it gives an empty port.
  const Case cases[] = {
      {"http://u:p@Host.Example:8080/a?b#c", "http", "u:p", "Host.Example", "8080", "/a?b#c"},
      {"HTTPS://h", "HTTPS", "", "h", "", ""},
      {"http://h?q=1", "http", "", "h", "", "?q=1"},
      {"http://h#top", "http", "", "h", "", "#top"},
      {"http://[::1]:80/x", "http", "", "[::1]", "80", "/x"},
      {"http://[::1]/x", "http", "", "[::1]", "", "/x"},
      {"http:\\\\h\\x", "http", "", "h", "", "\\x"},  // as a browser reads it
      {"http:h/x", "http", "", "h", "", "/x"},
      {"http:///h/x", "http", "", "h", "", "/x"},
      {"http://a@b@c/", "http", "a@b", "c", "", "/"},
      {"http://xn--fiqs8s.com:/", "http", "", "xn--fiqs8s.com", "", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const auto parts = SplitWeb(c.address);
    // Stops here if the split failed, since the lines below read through the result.
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, c.scheme);
    EXPECT_EQ(parts->userinfo, c.userinfo);
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->rest, c.rest);
  }
  // Splitting does not clean up: the last three are web addresses once normalised, yet they are
  // refused as they stand. A caller has to normalise first.
  for (const char* other : {"ftp://h/", "mailto:a@b", "//h/", "", " http://h/", "http://h/\n", "ht\ttp://h/"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(SplitWeb(other));
  }
}

TEST(Address, SpellingsOfOnePageAreTheSameAddress) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Scheme and host compare without case, a missing path equals "/", and a port is dropped only
  // when it is the default of its own scheme: 80 for http, 443 for https. Percent escapes match
  // the UTF-8 characters they encode, so %E5%95%86 equals 商, while the malformed %zz is still
  // equal to itself.
  const Case cases[] = {
      {"http://h/", "http://h/", true},
      {"HTTP://H.Example:80", "http://h.example/", true},
      {"https://h:443/a", "https://h/a", true},
      {"\r\nhttp://h/a", "http://h/a", true},
      {"http://h/%E5%95%86?q=%e8%8b%b9", "http://h/商?q=苹", true},
      {"http://h/%zz", "http://h/%zz", true},
      {"http://h:443/", "http://h/", false},
      {"https://h:80/", "https://h/", false},
      {"http://h:8080/", "http://h/", false},
      {"http://h/A", "http://h/a", false},  // the path keeps its case
      {"http://h/", "https://h/", false},
      {"about:blank", "http://h/", false},
      {"mailto:a@b", "mailto:a@b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
    EXPECT_EQ(SameAddress(c.a, c.b), c.same);
    // The order of the two addresses must not matter, so each pair is also compared the other way
    // round.
    EXPECT_EQ(SameAddress(c.b, c.a), c.same);
  }
}

}  // namespace
}  // namespace tmall::address
