#include "platform/toolkit/gtk/readable_address.h"

#include <glib.h>

#include <algorithm>
#include <set>

#include "platform/address/address.h"
#include "platform/text/strings.h"

namespace tmall::toolkit {

namespace {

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
      if (raw && one[0] != ' ' && !text::IsAsciiControl(one[0]))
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
      while (i + 2 < s.size() && s[i] == '%' && text::HexDigitValue(s[i + 1]) >= 0 && text::HexDigitValue(s[i + 2]) >= 0) {
        bytes += static_cast<char>(text::HexDigitValue(s[i + 1]) * 16 + text::HexDigitValue(s[i + 2]));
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
  const auto web = address::SplitWeb(uri);
  if (!web) return std::string(uri);
  // Views of `uri`: up to the host, from the host's end to the path, the path and query, the fragment.
  const std::string_view beforeHost(uri.data(), web->host.data() - uri.data());
  const char* const hostEnd = web->host.data() + web->host.size();
  const std::string_view afterHost(hostEnd, web->rest.data() - hostEnd);
  const std::size_t fragment = std::min(web->rest.find('#'), web->rest.size());
  std::string out(beforeHost);
  out += ReadableHost(std::string(web->host));
  out += afterHost;
  out += DecodePath(web->rest.substr(0, fragment));
  out += web->rest.substr(fragment);
  return out;
}

std::string ReadableOrigin(std::string_view uri) {
  const std::string normalised = address::Normalise(uri);
  const auto web = address::SplitWeb(normalised);
  if (!web || web->host.empty()) return "";
  std::string out = text::AsciiLower(web->scheme) + "://" + ReadableHost(text::AsciiLower(web->host));
  if (!web->port.empty()) out += ":" + std::string(web->port);
  return out;
}

}  // namespace tmall::toolkit
