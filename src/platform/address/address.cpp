/*
 * Cleans up an address, sorts it into a kind by its scheme, splits web addresses into parts and
 * compares two addresses for the same page. Everything rests on the cleaned text: Classify,
 * SchemeOf, IsAbout and SameAddress clean their input themselves, while SplitWeb and the helpers
 * that measure a scheme expect it done. There is no shared state. SplitWeb hands out views into
 * its argument, so that text must outlive the parts.
 */
#include "platform/address/address.h"

#include <algorithm>
#include <iterator>

#include "platform/text/strings.h"

namespace tmall::address {

namespace {

// The cast keeps bytes from 0x80 up out of the range; as a signed char they would be negative and
// be trimmed, cutting UTF-8 text.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool IsTabOrNewline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// The length of the scheme at the start of a normalised text, without its ':'; 0 when none:
// an ASCII letter, then letters, digits, '+', '-' and '.', then ':'.
std::size_t SchemeLength(std::string_view s) {
  // A text without a ':' and one with another character before it, such as "a/b:c", both count as
  // having no scheme.
  if (s.empty() || !text::IsAsciiLetter(s[0])) return 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ':') return i;
    if (!text::IsAsciiLetterOrDigit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

bool IsAboutName(std::string_view normalised, std::string_view name) {
  // A length of 5 also proves a ':' at index 5, so substr(6) below cannot throw. The scheme
  // matches in any case, the name only as written.
  if (SchemeLength(normalised) != 5 || !text::EqualsAsciiNoCase(normalised.substr(0, 5), "about")) return false;
  const std::string_view rest = normalised.substr(6);
  return rest.substr(0, name.size()) == name &&
         (rest.size() == name.size() || rest[name.size()] == '?' || rest[name.size()] == '#');
}

// Compares exactly, so the tables must stay in lower case, as SchemeOf delivers the scheme.
bool OneOf(std::string_view scheme, const std::string_view* begin, const std::string_view* end) {
  return std::find(begin, end, scheme) != end;
}

// Schemes that reach local or shared files: file managers' and help browsers' (which open local
// files by name), and the file-sharing protocols.
constexpr std::string_view kFileSchemes[] = {
    "file",     "ftp",     "ftps",    "sftp",    "ssh",     "smb",     "cifs",  "nfs",   "afp",    "dav",
    "davs",     "webdav",  "webdavs", "fish",    "mtp",     "gphoto2", "afc",   "trash", "recent", "burn",
    "computer", "network", "admin",   "archive", "desktop", "help",    "ghelp", "man",   "info",   "gnome-help",
};
constexpr std::string_view kScriptSchemes[] = {"javascript", "vbscript", "data"};
constexpr std::string_view kEngineSchemes[] = {"about",    "blob",   "view-source", "filesystem",
                                               "resource", "webkit", "ws",          "wss"};

}  // namespace

std::string Normalise(std::string_view input) {
  const auto first = std::find_if_not(input.begin(), input.end(), IsTrimmed);
  // The backward search stops at `first`, so an input of blanks only gives an empty range and not
  // a reversed one.
  const auto last = std::find_if_not(input.rbegin(), std::make_reverse_iterator(first), IsTrimmed).base();
  std::string out;
  out.reserve(static_cast<std::size_t>(last - first));
  std::copy_if(first, last, std::back_inserter(out), [](char c) { return !IsTabOrNewline(c); });
  return out;
}

bool IsNormalised(std::string_view s) {
  return (s.empty() || (!IsTrimmed(s.front()) && !IsTrimmed(s.back()))) &&
         std::none_of(s.begin(), s.end(), IsTabOrNewline);
}

std::string SchemeOf(std::string_view address) {
  const std::string normalised = Normalise(address);
  return text::AsciiLower(std::string_view(normalised).substr(0, SchemeLength(normalised)));
}

Kind Classify(std::string_view address) {
  const std::string normalised = Normalise(address);
  const std::string scheme = SchemeOf(normalised);
  if (scheme.empty()) return Kind::None;
  if (scheme == "http" || scheme == "https") return Kind::Web;
  // Must come before the engine table, which lists "about" and would claim about:blank too.
  if (IsAboutName(normalised, "blank")) return Kind::Blank;
  // A one-letter scheme is a drive letter (c:\...), which names a local file.
  if (scheme.size() == 1 || OneOf(scheme, std::begin(kFileSchemes), std::end(kFileSchemes))) return Kind::Files;
  if (OneOf(scheme, std::begin(kScriptSchemes), std::end(kScriptSchemes))) return Kind::Script;
  if (OneOf(scheme, std::begin(kEngineSchemes), std::end(kEngineSchemes))) return Kind::Engine;
  // A host with a port but no scheme lands here as well: "localhost:8080" reads as the scheme
  // "localhost".
  return Kind::OtherProgram;
}

bool IsAbout(std::string_view address, std::string_view name) { return IsAboutName(Normalise(address), name); }

std::optional<WebParts> SplitWeb(std::string_view s) {
  // Unclean text is refused, not cleaned, because the views would point into a local copy that
  // dies on return.
  if (!IsNormalised(s) || Classify(s) != Kind::Web) return std::nullopt;
  WebParts parts;
  parts.scheme = s.substr(0, SchemeLength(s));
  std::size_t at = parts.scheme.size() + 1;
  while (at < s.size() && (s[at] == '/' || s[at] == '\\')) ++at;
  // The authority ends here before '@' and ':' are looked for, so those characters in a path or
  // query are not mistaken for userinfo or a port.
  const std::size_t end = std::min(s.find_first_of("/\\?#", at), s.size());
  std::string_view authority = s.substr(at, end - at);
  parts.rest = s.substr(end);
  // The last '@' separates, so "a@b@host" gives userinfo "a@b" and host "host".
  if (const std::size_t sign = authority.rfind('@'); sign != std::string_view::npos) {
    parts.userinfo = authority.substr(0, sign);
    authority.remove_prefix(sign + 1);
  }
  // An IPv6 host keeps its brackets; its colons are no port's.
  const std::size_t close = authority.starts_with('[') ? authority.find(']') : 0;
  // For "[::1]:8080" the search starts at the ']' (index 4), finds the ':' at 5 and gives port
  // "8080". Without a closing bracket it starts at the end, finds nothing and leaves everything as
  // the host.
  const std::size_t colon = authority.find(':', close == std::string_view::npos ? authority.size() : close);
  parts.host = authority.substr(0, colon);
  if (colon != std::string_view::npos) parts.port = authority.substr(colon + 1);
  return parts;
}

namespace {

std::string Comparable(std::string_view address) {
  const std::string normalised = Normalise(address);
  const auto web = SplitWeb(normalised);
  if (!web) return text::PercentDecode(normalised);
  const std::string scheme = text::AsciiLower(web->scheme);
  const bool defaultPort = (scheme == "http" && web->port == "80") || (scheme == "https" && web->port == "443");
  std::string out = scheme + "://";
  if (!web->userinfo.empty()) out.append(text::PercentDecode(web->userinfo)).append("@");
  // Decoding comes first so that a capital letter written as an escape is lowered too: "%41"
  // becomes "a".
  out += text::AsciiLower(text::PercentDecode(web->host));
  if (!web->port.empty() && !defaultPort) out.append(":").append(web->port);
  if (!web->rest.starts_with('/')) out += '/';
  return out.append(text::PercentDecode(web->rest));
}

}  // namespace

bool SameAddress(std::string_view a, std::string_view b) { return a == b || Comparable(a) == Comparable(b); }

}  // namespace tmall::address
