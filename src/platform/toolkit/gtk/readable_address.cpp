#include "platform/toolkit/gtk/readable_address.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "platform/text/strings.h"

namespace tmall::toolkit {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Characters a reader sees for what they are: no space, control, format (direction marks,
// zero-width characters), private, unassigned or replacement character.
bool Shown(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_SPACE_SEPARATOR:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return c != 0xFFFD;
  }
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  static const char hex[] = "0123456789ABCDEF";
  for (const char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    out += '%';
    out += hex[u >> 4];
    out += hex[u & 15];
  }
}

// Appends `bytes` (decoded escapes, or raw text when `raw`) character by character: a shown
// character as itself, anything else as escapes (as it came when it came escaped).
void AppendCharacters(std::string& out, std::string_view bytes, bool raw) {
  while (!bytes.empty()) {
    const std::size_t n = text::Utf8CharLength(bytes);
    const std::string_view one = bytes.substr(0, n);
    bytes.remove_prefix(n);
    const bool ascii = n == 1 && static_cast<unsigned char>(one[0]) < 0x80;
    if (ascii) {
      if (raw && one[0] != ' ' && !std::iscntrl(static_cast<unsigned char>(one[0])))
        out += one;
      else
        AppendEscaped(out, one);  // an escaped ASCII character keeps its escape
    } else if (text::IsValidUtf8(one) && Shown(g_utf8_get_char(one.data()))) {
      out += one;
    } else {
      AppendEscaped(out, one);
    }
  }
}

// The path and query with the escapes of readable characters decoded.
std::string DecodePath(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '%') {
      // A run of escapes, decoded together so a character's bytes meet.
      std::string bytes;
      while (i + 2 < s.size() && s[i] == '%' && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
        bytes += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
        i += 3;
      }
      if (bytes.empty()) {
        out += s[i++];  // a lone '%'
        continue;
      }
      AppendCharacters(out, bytes, false);
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && s[j] != '%') ++j;
    AppendCharacters(out, s.substr(i, j - i), true);
    i = j;
  }
  return out;
}

enum ScriptSet { kHan = 1, kKana = 2, kHangul = 4, kBopomofo = 8 };

// Whether a label's letters come from one script, or from Han with the scripts it is written
// with in Japanese, Korean or Chinese phonetics; and it holds only letters, marks, digits and '-'.
bool PlainLabel(std::string_view label) {
  std::set<GUnicodeScript> scripts;
  for (const char* p = label.data(); p < label.data() + label.size(); p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c == '-') continue;
    if (!g_unichar_isalnum(c) && !g_unichar_ismark(c)) return false;
    const GUnicodeScript script = g_unichar_get_script(c);
    if (script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED) scripts.insert(script);
  }
  if (scripts.size() <= 1) return true;
  int cjk = 0;
  for (const GUnicodeScript s : scripts) {
    if (s == G_UNICODE_SCRIPT_HAN)
      cjk |= kHan;
    else if (s == G_UNICODE_SCRIPT_HIRAGANA || s == G_UNICODE_SCRIPT_KATAKANA)
      cjk |= kKana;
    else if (s == G_UNICODE_SCRIPT_HANGUL)
      cjk |= kHangul;
    else if (s == G_UNICODE_SCRIPT_BOPOMOFO)
      cjk |= kBopomofo;
    else
      return false;
  }
  return cjk == (kHan | kKana) || cjk == kKana || cjk == (kHan | kHangul) || cjk == (kHan | kBopomofo);
}

std::string ReadableHost(const std::string& host) {
  if (!g_hostname_is_ascii_encoded(host.c_str())) return host;
  gchar* unicode = g_hostname_to_unicode(host.c_str());
  if (!unicode) return host;
  const std::string shown(unicode);
  g_free(unicode);
  std::size_t start = 0;
  while (start <= shown.size()) {
    const std::size_t dot = std::min(shown.find('.', start), shown.size());
    if (!PlainLabel(std::string_view(shown).substr(start, dot - start))) return host;
    start = dot + 1;
  }
  return shown;
}

}  // namespace

std::string ReadableAddress(std::string_view uri) {
  const std::size_t schemeEnd = uri.find("://");
  if (schemeEnd == std::string_view::npos) return std::string(uri);
  std::string scheme(uri.substr(0, schemeEnd));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return std::string(uri);
  const std::size_t authorityStart = schemeEnd + 3;
  const std::size_t authorityEnd = std::min(uri.find_first_of("/?#", authorityStart), uri.size());
  const std::string_view authority = uri.substr(authorityStart, authorityEnd - authorityStart);
  // [userinfo@]host[:port]; an IPv6 host in brackets is left as it is.
  const std::size_t at = authority.rfind('@');
  const std::size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
  std::size_t hostEnd = authority.size();
  if (const std::size_t colon = authority.rfind(':');
      colon != std::string_view::npos && colon >= hostStart && authority.find(']', hostStart) == std::string_view::npos)
    hostEnd = colon;
  const std::string host(authority.substr(hostStart, hostEnd - hostStart));
  const std::size_t fragment = std::min(uri.find('#', authorityEnd), uri.size());
  std::string out(uri.substr(0, authorityStart));
  out += authority.substr(0, hostStart);
  out += ReadableHost(host);
  out += authority.substr(hostEnd);
  out += DecodePath(uri.substr(authorityEnd, fragment - authorityEnd));
  out += uri.substr(fragment);
  return out;
}

}  // namespace tmall::toolkit
