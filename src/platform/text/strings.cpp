/*
 * Works on bytes without consulting the locale, and reads UTF-8 at two levels of strictness.
 * Utf8CharLength checks only the lead byte and the continuation bytes, and counting, cutting and
 * shortening step by it. WellFormedLength also refuses overlong forms, surrogates and values past
 * U+10FFFF, and IsValidUtf8 and Printable rely on it. An encoded surrogate therefore counts as one
 * character in Utf8Length but comes out of Printable as three escaped bytes.
 */
#include "platform/text/strings.h"

namespace tmall::text {

// The result is a view into `s`, so it lives no longer than the text behind it; text made only of
// blanks gives an empty view.
std::string_view Trim(std::string_view s, std::string_view blanks) {
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

std::string PercentEncode(std::string_view s, bool (*encode)(unsigned char byte)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    // Where char is signed, a byte such as 0xE4 would be negative and index outside kHex;
    // unsigned, it gives "%E4".
    const auto b = static_cast<unsigned char>(c);
    if (encode(b)) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" stays as it is. Decoded bytes are
    // not read again: "%2541" gives "%41", not "A".
    if (s[i] == '%' && i + 2 < s.size() && HexDigitValue(s[i + 1]) >= 0 && HexDigitValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(s[i + 1]) * 16 + HexDigitValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty `from` would match at the same position for ever.
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (;;) {
    const auto hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s, pos, hit - pos);
    out.append(to);
    // The search resumes behind the match, so replacing "aa" by "b" in "aaa" gives "ba".
    pos = hit + from.size();
  }
  out.append(s, pos);
  return out;
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

namespace {
// Gives 0 for bytes that cannot start a sequence: continuation bytes, C0 and C1 (overlong forms
// only) and F5 upwards (past U+10FFFF).
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t Utf8CharLength(std::string_view s) {
  if (s.empty()) return 0;
  const std::size_t n = SequenceLength(static_cast<unsigned char>(s[0]));
  // Broken input still counts as one byte, so the loops that step by this length always advance.
  if (n == 0 || n > s.size()) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if (!IsContinuation(static_cast<unsigned char>(s[i]))) return 1;
  return n;
}

std::string_view Utf8Prefix(std::string_view s, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < s.size(); ++n) at += Utf8CharLength(s.substr(at));
  return s.substr(0, at);
}

std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < s.size(); at += Utf8CharLength(s.substr(at))) ++n;
  return n;
}

std::string ShortenMiddle(std::string_view s, std::size_t count) {
  const std::size_t length = Utf8Length(s);
  if (length <= count) return std::string(s);
  // Must come before the subtraction below, which would wrap around for 0.
  if (count == 0) return "";
  // One character of `count` goes to the ellipsis. Shortening "abcdefgh" to 4 keeps 3: head 2 and
  // tail 1, giving "ab…h".
  const std::size_t kept = count - 1, head = (kept + 1) / 2, tail = kept - head;
  // The tail: the last `tail` characters, found by stepping over the ones before them.
  const std::string_view before = Utf8Prefix(s, length - tail);
  return std::string(Utf8Prefix(s, head)) + "…" + std::string(s.substr(before.size()));
}

namespace {
// Length of the well-formed UTF-8 sequence at s[i] (no overlong form, surrogate or code point
// past U+10FFFF), or 0 when the bytes there form none.
std::size_t WellFormedLength(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const std::size_t n = SequenceLength(lead);
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if (!IsContinuation(static_cast<unsigned char>(s[i + k]))) return 0;
  // The second byte settles the cases the lead byte leaves open: E0 9F BF would be an overlong
  // U+07FF, and ED A0 80 the surrogate U+D800.
  const auto c1 = n > 1 ? static_cast<unsigned char>(s[i + 1]) : 0;
  if (n == 3 && lead == 0xE0 && c1 < 0xA0) return 0;  // overlong
  if (n == 3 && lead == 0xED && c1 > 0x9F) return 0;  // surrogate
  if (n == 4 && lead == 0xF0 && c1 < 0x90) return 0;  // overlong
  if (n == 4 && lead == 0xF4 && c1 > 0x8F) return 0;  // past U+10FFFF
  return n;
}
}  // namespace

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = WellFormedLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// A backslash already in the text is not escaped, so the result is for reading and cannot be
// decoded back reliably.
std::string Printable(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  const auto escape = [&](std::string_view bytes) {
    for (const char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  };
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = WellFormedLength(s, i);
    // A malformed sequence gives up just its first byte, and scanning resumes at the next one, so
    // valid characters after it are kept.
    const std::string_view part = s.substr(i, n == 0 ? 1 : n);
    const auto lead = static_cast<unsigned char>(part[0]);
    // C1 controls (U+0080..U+009F) are C2 80..C2 9F; a terminal takes U+009B as ESC [.
    const bool control = n == 0 || IsAsciiControl(part[0]) ||
                         (lead == 0xC2 && static_cast<unsigned char>(part[1]) < 0xA0);
    if (control)
      escape(part);
    else
      out += part;
    i += part.size();
  }
  return out;
}

}  // namespace tmall::text
