/*
 * Checks the UTF-8 string helpers, little-endian packing, number conversion and ANSI code page
 * conversion through plain input and output pairs. The table-driven tests walk a local array and
 * stream the input into the failure message, so a bad row can be found. Byte strings are spelled
 * with hex escapes where broken or non-UTF-8 input matters. The code page test depends on order:
 * it selects GBK first, and the conversions after it rely on that choice.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cmath>
#include <optional>

#include "platform/text/codepage.h"
#include "platform/text/convert.h"
#include "platform/text/little_endian.h"
#include "platform/text/strings.h"
#include "temp_dir.h"

namespace tmall::text {
namespace {

TEST(Strings, TrimRemovesOnlySpacesAtBothEnds) {
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  // Trimming stops at the first byte from each end that is not a space, so the tabs here shield
  // the space between them.
  EXPECT_EQ(TrimSpaces("\ta \t"), "\ta \t");
  EXPECT_EQ(TrimSpaces("\xE3\x80\x80x\xE3\x80\x80"), "\xE3\x80\x80x\xE3\x80\x80");  // U+3000 stays
  EXPECT_EQ(TrimSpaces("   "), "");
}

TEST(Strings, TrimTakesTheBlanksItIsGiven) {
  EXPECT_EQ(Trim("\t a \r\n", kBlanks), "a");
  EXPECT_EQ(Trim(" \ta\t\r", " \t"), "a\t\r");
  EXPECT_EQ(Trim("xx", "x"), "");
  EXPECT_EQ(Trim("", " "), "");
  // Both views carry explicit lengths, because a NUL in a plain literal would end the text early
  // and the test would see empty strings.
  EXPECT_EQ(Trim(std::string_view("\0a\0", 3), std::string_view("\0", 1)), "a");
}

TEST(Strings, PercentEncodeWritesTheChosenBytesAsUpperCaseHex) {
  EXPECT_EQ(PercentEncode("a b\xE4\x0A", [](unsigned char b) { return b == ' ' || b >= 0x80; }), "a%20b%E4\x0A");
  // The output is not encoded again: the one '%' of the input turns into "%25" and the digits
  // after it follow unchanged.
  EXPECT_EQ(PercentEncode("%25", [](unsigned char b) { return b == '%'; }), "%2525");
  EXPECT_EQ(PercentEncode(std::string_view("\xFF\x00", 2), [](unsigned char) { return true; }), "%FF%00");
}

TEST(Strings, PercentDecodeTakesOnlyWholeEscapes) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A '%' without two hex digits passes through alone and reading resumes at the very next byte,
  // so in "%%41" the second '%' still begins an escape and gives 'A'.
  const Case cases[] = {{"a%20b", "a b"},   {"%E5%95%86", "商"}, {"%e5%95%86", "商"}, {"100%", "100%"},
                        {"%4", "%4"},       {"%zz%41", "%zzA"}, {"%%41", "%A"},      {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(PercentDecode(c.in), c.out) << c.in;
}

// Whatever the locale says of bytes past ASCII (in Latin-1, 0xC9 is a letter), these do not.
TEST(Strings, AsciiClassesAndCaseLeaveOtherBytesAlone) {
  int letters = 0, digits = 0, controls = 0, hex = 0;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    letters += IsAsciiLetter(c);
    digits += IsAsciiDigit(c);
    controls += IsAsciiControl(c);
    hex += HexDigitValue(c) >= 0;
    EXPECT_EQ(IsAsciiLetterOrDigit(c), IsAsciiLetter(c) || IsAsciiDigit(c)) << b;
    if (b >= 0x80) {
      EXPECT_EQ(AsciiLower(c), c) << b;
    }
  }
  // The totals pin the classes down: 52 is 26 letters in two cases, 33 is the bytes 0x00 to 0x1F
  // plus 0x7F, and 22 is ten digits plus a-f and A-F.
  EXPECT_EQ(letters, 52);
  EXPECT_EQ(digits, 10);
  EXPECT_EQ(controls, 33);
  EXPECT_EQ(hex, 22);
  // These are the neighbours just outside the ranges A-Z, a-z and 0-9, where an off-by-one bound
  // would show.
  for (const char c : std::string_view("@[`{/:")) EXPECT_FALSE(IsAsciiLetterOrDigit(c)) << c;
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('A'), 10);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(AsciiLower("HTTP://Ab@Z\xC9\xE9"), "http://ab@z\xC9\xE9");
  EXPECT_TRUE(EqualsAsciiNoCase("JavaScript", "javascript"));
  EXPECT_FALSE(EqualsAsciiNoCase("\xC9", "\xE9"));  // no case past ASCII
  EXPECT_FALSE(EqualsAsciiNoCase("java", "javascript"));
  // '[' and '{' differ by 0x20 just as a letter's two cases do, so folding by that bit without
  // checking for a letter would call them equal.
  EXPECT_FALSE(EqualsAsciiNoCase("[", "{"));
}

TEST(LittleEndian, LowestByteFirstBothWays) {
  std::string out;
  AppendLittleEndian(out, std::uint16_t{0x2011});
  AppendLittleEndian(out, std::int32_t{-2});
  AppendLittleEndian(out, std::uint64_t{0x0102030405060708});
  ASSERT_EQ(out, std::string("\x11\x20\xFE\xFF\xFF\xFF\x08\x07\x06\x05\x04\x03\x02\x01", 14));
  // The values lie back to back without padding, in 2, 4 and 8 bytes, hence the offsets 0, 2 and
  // 6.
  EXPECT_EQ(ReadLittleEndian<std::uint16_t>(out), 0x2011);
  EXPECT_EQ(ReadLittleEndian<std::int32_t>(std::string_view(out).substr(2)), -2);
  EXPECT_EQ(ReadLittleEndian<std::uint64_t>(std::string_view(out).substr(6)), 0x0102030405060708u);
  EXPECT_EQ(ReadLittleEndian<std::uint32_t>("\xFF\xFF\xFF"), 0u) << "too short";
}

TEST(Strings, ReplaceAllIsLeftToRightWithoutRescanning) {
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  // The replacement contains the pattern, so a search that went back over its own output would
  // find a match again and again.
  EXPECT_EQ(ReplaceAll("{q}{q}", "{q}", "{q}x"), "{q}x{q}x");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("Q{q}", "{Q}", "x"), "Q{q}");  // case-sensitive
}

TEST(Strings, Utf8CharLength) {
  EXPECT_EQ(Utf8CharLength("a"), 1u);
  EXPECT_EQ(Utf8CharLength("淘"), 3u);
  EXPECT_EQ(Utf8CharLength("\xE6\xB7"), 1u);  // truncated sequence counts as one byte
  EXPECT_EQ(Utf8CharLength(""), 0u);
}

// The count is in characters, not bytes. A stray byte counts as one character, so two of them use
// up a count of 2 and "ab" is dropped.
TEST(Strings, Utf8PrefixNeverSplitsACharacter) {
  const struct {
    std::string_view in;
    std::size_t count;
    std::string_view out;
  } cases[] = {{"淘宝商城", 2, "淘宝"}, {"a淘b", 2, "a淘"}, {"ab", 5, "ab"}, {"淘", 0, ""},
               {"\xE6\xB7" "ab", 2, "\xE6\xB7"}, {"", 3, ""}};
  for (const auto& c : cases) EXPECT_EQ(Utf8Prefix(c.in, c.count), c.out) << c.in << " " << c.count;
}

// The ellipsis takes one place of the count. Of 6, five are left: three for the start and two for
// the end.
TEST(Strings, ShortenMiddleKeepsBothEndsAndWholeCharacters) {
  const std::string longName = std::string(600, 'a') + "中间" + std::string(400, 'z') + ".txt";
  const struct {
    std::string_view in;
    std::size_t count;
    std::string_view out;
  } cases[] = {
      {"abcdefghij", 10, "abcdefghij"},  // fits: as it is
      {"abcdefghij", 5, "ab…ij"},
      {"abcdefghij", 6, "abc…ij"},       // the start the longer
      {"淘宝商城天猫", 4, "淘宝…猫"},
      {"a淘b宝c商d", 4, "a淘…d"},
      {"abc", 1, "…"},
      {"abc", 0, ""},
      {"", 3, ""},
      // A stray byte counts as a character and is kept or dropped whole.
      {"\xE6\xB7xyz\xE5", 3, "\xE6…\xE5"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortenMiddle(c.in, c.count), c.out) << c.in << " " << c.count;
  const std::string shortened = ShortenMiddle(longName, 41);
  // Of 41 places 40 remain beside the ellipsis: 20 for the start and 20 for the end, which are 16
  // letters and the four of ".txt".
  EXPECT_EQ(shortened, std::string(20, 'a') + "…" + std::string(16, 'z') + ".txt");
  EXPECT_EQ(Utf8Length(shortened), 41u);
  EXPECT_TRUE(IsValidUtf8(ShortenMiddle("淘宝商城天猫淘宝商城天猫", 7)));
}

// The sv suffix keeps NULs inside the inputs. Literals are split after an escape such as \x9b
// because the hex digit that follows would otherwise be read as part of it.
TEST(Strings, PrintableShowsControlsAndBrokenBytesAsHex) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"maker_host = shop.example", "maker_host = shop.example"},
      {"淘宝商城 ＃ ½ 😀", "淘宝商城 ＃ ½ 😀"},                       // well-formed text stays
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},                    // a title change
      {"a\x1b[2Jb", "a\\x1b[2Jb"},                                   // a screen clear
      {"k\0=\0v"sv, "k\\x00=\\x00v"},                                // NULs of UTF-16 text
      {"\xff\xfek\0"sv, "\\xff\\xfek\\x00"},                         // its byte-order mark
      {"tab\there\r\n\x7f", "tab\\x09here\\x0d\\x0a\\x7f"},
      {"\xc2\x9b" "2J \xc2\x85 \xc2\xa0", "\\xc2\\x9b2J \\xc2\\x85 \xc2\xa0"},  // C1 controls, not NBSP
      {"\xe6\xb7 x", "\\xe6\\xb7 x"},                                // a cut character, per byte
      {"\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},       // overlong forms
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},                  // past U+10FFFF
      {"\xd6\xd0\xce\xc4", "\\xd6\\xd0\\xce\\xc4"},                  // GBK bytes, not UTF-8
      {"C:\\x1b", "C:\\x1b"},                                        // a backslash stays itself
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string shown = Printable(c.in);
    // The input goes through Printable here too, so the message streamed on a failure does not
    // send its raw controls to the terminal.
    EXPECT_EQ(shown, c.out) << Printable(c.in);
    EXPECT_TRUE(IsValidUtf8(shown));
    for (const char b : shown) EXPECT_FALSE(IsAsciiControl(b)) << shown;
  }
}

TEST(Convert, HalvesGoToTheEvenNeighbour) {
  const struct {
    double in;
    int out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}};
  for (const auto& c : cases) EXPECT_EQ(*ToInt32(c.in), c.out) << c.in;
}

// The range is checked after rounding: 32767.4 becomes 32767 and fits, while 32767.5 goes to the
// even 32768 and does not. NaN has no integer value and fails as well.
TEST(Convert, OutOfRangeIsAFailure) {
  EXPECT_EQ(*ToInt16(32767.4), 32767);
  EXPECT_FALSE(ToInt16(32767.5));  // rounds to 32768
  EXPECT_FALSE(ToInt16(-32769));
  EXPECT_FALSE(ToInt32(std::nan("")));
}

// Blanks around the number and one leading sign are accepted, but the rest must be a finite number
// to its last character.
TEST(Convert, ParseNumber) {
  EXPECT_EQ(*ParseNumber(" 2.5\r\n"), 2.5);
  EXPECT_EQ(*ParseNumber("+3"), 3);
  EXPECT_FALSE(ParseNumber("x"));
  EXPECT_FALSE(ParseNumber("1x"));
  EXPECT_FALSE(ParseNumber(""));
  EXPECT_FALSE(ParseNumber("inf"));
  EXPECT_FALSE(ParseNumber("+-5"));
}

TEST(CodePage, GbkRoundTripAndBadBytes) {
  ASSERT_TRUE(SetAnsiCodePage("GBK"));
  const std::string gbk = "\xCC\xD4\xB1\xA6";  // 淘宝
  EXPECT_EQ(FromAnsi(gbk), "淘宝");
  EXPECT_EQ(ToAnsi("淘宝"), gbk);
  // 0xFF cannot start a GBK character. It becomes U+FFFD (EF BF BD) by itself and the "b" after it
  // survives.
  EXPECT_EQ(FromAnsi("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(ToAnsi("a\xF0\x9F\x98\x80z"), "a?z");  // an emoji GBK lacks is one '?'
  EXPECT_FALSE(SetAnsiCodePage("NO-SUCH-CODEPAGE"));
  // A refused name leaves the earlier code page in force.
  EXPECT_EQ(AnsiCodePage(), "GBK");
}

}  // namespace
}  // namespace tmall::text
