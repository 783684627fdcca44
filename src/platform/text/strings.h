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

// Writes each byte for which `encode` is true as "%XX" (upper-case hex); the others stay.
std::string PercentEncode(std::string_view s, bool (*encode)(unsigned char byte));

// Byte length of the UTF-8 sequence that starts at s[0] (1 for a stray or truncated byte, 0 for "").
std::size_t Utf8CharLength(std::string_view s);

// The first `count` characters of `s` (what Utf8CharLength steps over counts as one), so a cut
// never splits a character; all of `s` when it is no longer.
std::string_view Utf8Prefix(std::string_view s, std::size_t count);

// Whether `s` is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);

}  // namespace tmall::text
