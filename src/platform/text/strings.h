// Exact, case-sensitive text helpers on UTF-8 strings.
#pragma once

#include <string>
#include <string_view>

namespace tmall::text {

// Removes the bytes in `blanks` at both ends.
std::string_view Trim(std::string_view s, std::string_view blanks);

// What the readers of text files and values take as blanks around a value.
inline constexpr std::string_view kBlanks = " \t\r\n";

// Removes spaces (U+0020) at both ends only; tabs, line breaks and U+3000 stay.
inline std::string_view TrimSpaces(std::string_view s) { return Trim(s, " "); }

// Replaces every occurrence of `from`, left to right without overlap; the inserted text is not
// scanned again. An empty `from` leaves the text unchanged.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

bool Contains(std::string_view s, std::string_view part);

// Byte classes and case of ASCII alone, whatever the locale: bytes from outside (addresses, pages,
// files) are never read as the user's language would read them.
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
// C0 controls and DEL.
constexpr bool IsAsciiControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }
// 0-15 for a hex digit of either case, -1 for any other byte.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// `s` with A-Z in lower case; every other byte as it is.
std::string AsciiLower(std::string_view s);
// Whether `a` and `b` are the same once A-Z are put in lower case.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);

// Writes each byte for which `encode` is true as "%XX" (upper-case hex); the others stay.
std::string PercentEncode(std::string_view s, bool (*encode)(unsigned char byte));

// Writes each "%XX" (XX two hex digits, either case) as its byte; a '%' without them stays.
std::string PercentDecode(std::string_view s);

// Byte length of the UTF-8 sequence that starts at s[0] (1 for a stray or truncated byte, 0 for "").
std::size_t Utf8CharLength(std::string_view s);

// The first `count` characters of `s` (what Utf8CharLength steps over counts as one), so a cut
// never splits a character; all of `s` when it is no longer.
std::string_view Utf8Prefix(std::string_view s, std::size_t count);

// Number of characters in `s`, each counted as Utf8CharLength steps over it.
std::size_t Utf8Length(std::string_view s);

// `s` when it has at most `count` characters; else its start and end around "…", `count`
// characters in all (the start the longer by one when they differ), no character split.
std::string ShortenMiddle(std::string_view s, std::size_t count);

// Whether `s` is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);

// Outside text (a file's line, a file name, a server's words) as a message may show it on a
// terminal or in a dialog: each control character (C0, DEL, C1) and each byte that is not part
// of well-formed UTF-8 becomes "\xhh", so no escape sequence, NUL or broken character passes.
std::string Printable(std::string_view s);

}  // namespace tmall::text
