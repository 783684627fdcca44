/*
 * Turns a text manifest, one KEY KIND VALUE line per property, into a property bag, and prints
 * properties back in the same form. ReadManifest splits each line with Tokens, checks the key,
 * lets ParseValue build the typed value and stores it in the bag. A bad line adds an error with
 * its line number and reading goes on, so a result with errors can still hold the good lines.
 * ManifestLine is the way back: it joins KindName with ListValue or quoted text, using escapes
 * that Tokens understands.
 */
#include "manifest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "skin/skin_file.h"

namespace tmall::skinpack {
namespace {

using bag::PropertyValue;
using Kind = PropertyValue::Kind;

// Splits a line into tokens: runs of non-blanks, or "quoted text" with \" \\ \n \r \t \xHH.
std::optional<std::vector<std::string>> Tokens(std::string_view line, std::string& error) {
  std::vector<std::string> out;
  std::size_t i = 0;
  // A carriage return counts as blank because std::getline leaves it on lines that end in CR LF.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (true) {
    while (i < line.size() && blank(line[i])) ++i;
    // Tested after the blanks are skipped, so trailing blanks make no empty token.
    if (i == line.size()) return out;
    std::string token;
    // In a bare token quotes and backslashes are ordinary characters: a"b\n stays as typed.
    if (line[i] != '"') {
      while (i < line.size() && !blank(line[i])) token += line[i++];
      out.push_back(std::move(token));
      continue;
    }
    // Starts behind the opening quote. A closing quote right away yields an empty token, the one
    // way to write an empty value.
    for (++i;; ++i) {
      if (i >= line.size()) {
        error = "unterminated quoted text";
        return std::nullopt;
      }
      char c = line[i];
      if (c == '"') break;
      // A backslash at the very end of the line is no escape; it is taken as text and the next
      // round reports the missing quote.
      if (c == '\\' && i + 1 < line.size()) {
        c = line[++i];
        if (c == 'n') c = '\n';
        else if (c == 'r') c = '\r';
        else if (c == 't') c = '\t';
        else if (c == 'x') {
          unsigned v = 0;
          // Both digits are required: \x4 before the end of the line is too short, and \x4g stops
          // the conversion after one digit.
          const auto hex = line.substr(i + 1, 2);
          if (hex.size() != 2 || std::from_chars(hex.data(), hex.data() + 2, v, 16).ptr != hex.data() + 2) {
            error = "bad \\x escape";
            return std::nullopt;
          }
          c = static_cast<char>(v);
          // Leaves i on the second digit, since the loop's own step moves past it.
          i += 2;
        } else if (c != '"' && c != '\\') {
          error = std::string("unknown escape \\") + c;
          return std::nullopt;
        }
      }
      token += c;
    }
    // Steps over the closing quote. No blank is needed after it, so "a"b gives two tokens.
    ++i;
    out.push_back(std::move(token));
  }
}

std::string Quote(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : s) {
    // Where char is signed, UTF-8 bytes would be negative and pass for control characters without
    // this cast.
    const auto u = static_cast<unsigned char>(c);
    // Escapes what Tokens would misread or what would break the line; byte 0x1B becomes \x1B,
    // always with two digits. UTF-8 text passes unchanged.
    if (c == '"' || c == '\\') out += {'\\', c};
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (u < 0x20 || u == 0x7F) out += {'\\', 'x', hex[u >> 4], hex[u & 15]};
    else out += c;
  }
  return out + "\"";
}

// A token as written in a manifest: bare when that reads back the same, else quoted.
std::string Token(std::string_view s) {
  const bool bare = !s.empty() && s.front() != '"' && s.front() != '#' &&
                    s.find_first_of(" \t\r\n\\\"") == std::string_view::npos &&
                    std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
  return bare ? std::string(s) : Quote(s);
}

// Without a precision, std::to_chars writes the fewest digits that read back as the same double,
// so 0.1 stays 0.1.
std::string Shortest(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A whole number in [lo, hi], decimal, or hex (0x...) up to hexMax whose bits are reinterpreted.
std::optional<long long> Whole(const std::string& s, long long lo, long long hi, long long hexMax, std::string& error,
                               std::string_view kind) {
  long long v = 0;
  // A lone "0x" is not taken as hex; it then fails as a decimal because the x is left over.
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  const char* begin = s.data() + (hex ? 2 : 0);
  const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v, hex ? 16 : 10);
  // A number too large for long long is let through here, as its digits are fine, and gets the
  // range message below. A sign after 0x is refused because std::from_chars would accept the
  // minus.
  if (end != s.data() + s.size() || (ec != std::errc() && ec != std::errc::result_out_of_range) ||
      (hex && (begin[0] == '-' || begin[0] == '+'))) {
    error = "'" + s + "' is not a whole number";
    return std::nullopt;
  }
  // For int16, hi is 32767 and hexMax 65535, so 0xFFFF becomes 65535 - 65536 = -1 and 0x7FFF stays
  // 32767.
  if (hex && ec == std::errc() && v <= hexMax) return v > hi ? v - (hexMax + 1) : v;
  // Hex that gets this far was above hexMax, so it is out of range whatever its value.
  if (ec != std::errc() || hex || v < lo || v > hi) {
    std::ostringstream msg;
    msg << s << " is out of range for " << kind << " (" << lo << " to " << hi << ")";
    error = msg.str();
    return std::nullopt;
  }
  return v;
}

std::optional<double> Real(const std::string& s, std::string& error) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole token must be used up, so 12px is refused; a number too large for a double gets the
  // same message.
  if (ec != std::errc() || end != s.data() + s.size()) {
    error = "'" + s + "' is not a number";
    return std::nullopt;
  }
  return v;
}

// The value of one manifest line (tokens after KEY and KIND), or nullopt with `error` set.
// `pictures` gains each picture file read; `refused` is set for a name the tool will not take.
std::optional<PropertyValue> ParseValue(const std::string& kind, const std::vector<std::string>& args,
                                        const std::filesystem::path& folder, std::string& error,
                                        std::vector<std::string>& pictures, bool& refused) {
  // Checks the argument count and sets the error. Each kind calls it before touching args, which
  // may be empty.
  const auto want = [&](std::size_t n, std::string_view shape) {
    if (args.size() == n) return true;
    error = kind + " takes " + std::string(shape);
    return false;
  };
  if (kind == "empty") {
    if (!want(0, "no value")) return std::nullopt;
    return PropertyValue();
  }
  if (kind == "text") {
    if (!want(1, "one text (quote it when it has blanks)")) return std::nullopt;
    return PropertyValue(args[0]);
  }
  if (kind == "boolean") {
    if (!want(1, "true or false")) return std::nullopt;
    if (args[0] == "true") return PropertyValue(bag::Bool16{bag::kTrue});
    if (args[0] == "false") return PropertyValue(bag::Bool16{bag::kFalse});
    // Other 16-bit values are kept as they are, and ListValue prints them as numbers, so they
    // survive a round trip.
    const auto v = Whole(args[0], -32768, 32767, 0xFFFF, error, "boolean");
    if (!v) return std::nullopt;
    return PropertyValue(bag::Bool16{static_cast<std::int16_t>(*v)});
  }
  if (kind == "int16" || kind == "int32") {
    if (!want(1, "one whole number")) return std::nullopt;
    if (kind == "int16") {
      const auto v = Whole(args[0], -32768, 32767, 0xFFFF, error, kind);
      if (!v) return std::nullopt;
      return PropertyValue(static_cast<std::int16_t>(*v));
    }
    const auto v = Whole(args[0], -2147483648LL, 2147483647LL, 0xFFFFFFFFLL, error, kind);
    if (!v) return std::nullopt;
    return PropertyValue(static_cast<std::int32_t>(*v));
  }
  if (kind == "color") {
    if (!want(3, "red, green and blue (0 to 255)")) return std::nullopt;
    std::int32_t bgr = 0;
    for (int i = 0; i < 3; ++i) {
      // A hexMax of -1 shuts out hex, since no parsed value is that low.
      const auto v = Whole(args[i], 0, 255, -1, error, "a colour part");
      if (!v) return std::nullopt;
      // Red takes the lowest byte: 255 128 0 gives 255 + 128 * 256 = 33023. The result is a plain
      // int32, so it is listed as that kind and not as color.
      bgr |= static_cast<std::int32_t>(*v << (8 * i));
    }
    return PropertyValue(bgr);
  }
  if (kind == "double") {
    if (!want(1, "one number")) return std::nullopt;
    const auto v = Real(args[0], error);
    if (!v) return std::nullopt;
    return PropertyValue(*v);
  }
  if (kind == "picture") {
    if (!want(1, "one PNG file name")) return std::nullopt;
    // Comes before the path is built and recorded, so a refused name never reaches pictures.
    if (const std::string why = ControlCharacterReason(args[0]); !why.empty()) {
      error = "picture file name " + Quote(args[0]) + " " + why + "; refused";
      refused = true;
      return std::nullopt;
    }
    // Relative names start from the manifest's folder; an absolute name replaces it.
    const std::filesystem::path file = folder / args[0];
    // Recorded before the read, so a picture that cannot be read or decoded is listed too.
    pictures.push_back(file.string());
    files::ReadError readError;
    const auto bytes = files::ReadWholeFile(file.string(), skin::kMaxSkinBytes, &readError);
    if (!bytes) {
      error = "cannot read picture '" + file.string() + "': " + readError.reason;
      return std::nullopt;
    }
    auto picture = bag::Picture::FromPng(*bytes);
    if (!picture) {
      error = "'" + file.string() + "' is not a PNG picture of at most 4096 x 4096 pixels";
      return std::nullopt;
    }
    return PropertyValue(std::move(*picture));
  }
  if (kind == "font") {
    // The order of the five values must match what ListValue prints for a font. Weight and charset
    // take hex as well, so 0x190 is a weight of 400.
    if (!want(5, "family, size, weight, flags and charset")) return std::nullopt;
    bag::Font f;
    f.family = args[0];
    const auto size = Real(args[1], error);
    if (!size) return std::nullopt;
    f.size = *size;
    const auto weight = Whole(args[2], -32768, 32767, 0xFFFF, error, "a font weight");
    if (!weight) return std::nullopt;
    const auto flags = Whole(args[3], 0, 255, 0xFF, error, "font flags");
    if (!flags) return std::nullopt;
    const auto charset = Whole(args[4], -32768, 32767, 0xFFFF, error, "a charset");
    if (!charset) return std::nullopt;
    f.weight = static_cast<std::int16_t>(*weight);
    f.flags = static_cast<std::uint8_t>(*flags);
    f.charset = static_cast<std::int16_t>(*charset);
    return PropertyValue(std::move(f));
  }
  error = "unknown kind '" + kind + "' (empty, text, boolean, int16, int32, color, double, picture, font)";
  return std::nullopt;
}

}  // namespace

// Returns a phrase to put after the name, such as "holds a tab", for the first control character
// found, or an empty string when there is none.
std::string ControlCharacterReason(std::string_view name) {
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r') return "holds a line break";
    if (c == '\t') return "holds a tab";
    if (u < 0x20 || u == 0x7F) return "holds the control character " + Quote(std::string(1, c));
  }
  return {};
}

ManifestResult ReadManifest(const std::string& path) {
  ManifestResult result;
  files::ReadError readError;
  const auto text = files::ReadWholeFile(path, files::kMaxReadBytes, &readError);
  if (!text) {
    result.errors.push_back(path + ": cannot read the manifest: " + readError.reason);
    return result;
  }
  // Empty when path is a bare file name; pictures are then looked up from the working directory.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::vector<std::pair<std::string, int>> seen;  // lower-case key, line
  std::istringstream lines(*text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const auto fail = [&](const std::string& what) {
      result.errors.push_back(path + ":" + std::to_string(number) + ": " + what);
    };
    std::string error;
    const auto tokens = Tokens(line, error);
    if (!tokens) {
      fail(error);
      continue;
    }
    if (tokens->empty() || (*tokens)[0].starts_with('#')) continue;
    if (tokens->size() < 2) {
      fail("expected KEY KIND VALUE");
      continue;
    }
    const std::string& key = (*tokens)[0];
    if (!bag::PropertyBag::ValidName(key)) {
      fail("bad key '" + key + "' (1 to 255 printable ASCII characters)");
      continue;
    }
    // Keys that differ only in ASCII case count as the same key, but the bag receives the spelling
    // of the manifest.
    const std::string lower = text::AsciiLower(key);
    const auto earlier = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == lower; });
    if (earlier != seen.end()) {
      fail("key '" + key + "' is already set on line " + std::to_string(earlier->second));
      continue;
    }
    // Noted before the value is parsed, so a repeated key is reported even when its first line had
    // a bad value.
    seen.emplace_back(lower, number);
    // There are at least two tokens here; with exactly two the list is empty, which is what the
    // kind "empty" expects.
    const std::vector<std::string> args(tokens->begin() + 2, tokens->end());
    auto value = ParseValue((*tokens)[1], args, folder, error, result.pictures, result.refused);
    if (!value) {
      fail(error);
      continue;
    }
    result.bag.WriteProperty(key, std::move(*value));
  }
  return result;
}

std::string ManifestLine(const std::string& name, const PropertyValue& value, const std::string& pictureFile) {
  std::string line = Token(name) + " " + std::string(KindName(value.GetKind()));
  // Needs the caller's file name, because ListValue gives only the size of a picture.
  if (value.GetKind() == Kind::Picture) return line + " " + Token(pictureFile);
  // Quoted even when it could stand bare, so that an empty text still leaves a token to read back.
  if (value.GetKind() == Kind::Text) return line + " " + Quote(*value.As<std::string>());
  const std::string v = ListValue(value);
  // An empty value has nothing after its kind, and the line then gets no trailing blank.
  return v.empty() ? line : line + " " + v;
}

std::string_view KindName(Kind kind) {
  // Indexed by the numeric value of Kind, so the order here must follow that enum. ParseValue
  // compares against the same words.
  static constexpr std::string_view names[] = {"empty", "text", "boolean", "int16", "int32", "double", "picture", "font"};
  return names[static_cast<int>(kind)];
}

std::string ListValue(const PropertyValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return "";
        else if constexpr (std::is_same_v<T, std::string>) {
          const std::string q = Quote(v);
          // Drops the outer quotes but keeps the escapes, so a text with line breaks is still
          // listed on one line.
          return q.substr(1, q.size() - 2);
        } else if constexpr (std::is_same_v<T, bag::Bool16>) {
          return v.value == bag::kTrue ? "true" : v.value == bag::kFalse ? "false" : std::to_string(v.value);
        } else if constexpr (std::is_same_v<T, double>) return Shortest(v);
        else if constexpr (std::is_same_v<T, bag::Picture>) {
          return std::to_string(v.Width()) + "x" + std::to_string(v.Height());
        } else if constexpr (std::is_same_v<T, bag::Font>) {
          // The family is quoted in every case, so one that is empty or has blanks remains a
          // single token.
          return Quote(v.family) + " " + Shortest(v.size) + " " + std::to_string(v.weight) + " " +
                 std::to_string(v.flags) + " " + std::to_string(v.charset);
        } else return std::to_string(v);
      },
      value.Get());
}

}  // namespace tmall::skinpack
