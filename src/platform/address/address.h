// What a web address is, for every layer: cleaned up as the URL standard does before parsing,
// then classified by its scheme. Character classes are ASCII-only, never the locale's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tmall::address {

// The URL standard's clean-up before parsing: C0 controls and spaces (0x00-0x20) removed at
// both ends, then every tab, LF and CR removed wherever it stands. A browser reads the result.
std::string Normalise(std::string_view input);

// Whether Normalise would leave `s` as it is.
bool IsNormalised(std::string_view s);

enum class Kind {
  None,          // no scheme: empty, blanks only, a relative or scheme-relative ("//host") address
  Web,           // http:, https:
  Blank,         // about:blank, also with a query or fragment
  Files,         // reaches local or shared files: file:, a drive letter (c:), the schemes of file
                 // managers and help browsers (help:, man:, info:, ghelp:), smb:, sftp:, ftp: ...
  Script,        // runs script or is a page made of the address itself: javascript:, vbscript:,
                 // data: (a data: page has no origin anyone can check, so it is never a top-level page)
  Engine,        // the engine's own: about: other than blank, blob:, view-source:, filesystem:,
                 // resource:, webkit:, and web sockets (ws:, wss:), which are no page
  OtherProgram,  // any other well-formed scheme, which another program on the desktop opens:
                 // mailto:, tel:, an app's own
};

// The kind of Normalise(address). Schemes compare in ASCII without case.
Kind Classify(std::string_view address);

// The scheme of Normalise(address) in ASCII lower case, without its ':'; "" when there is none.
std::string SchemeOf(std::string_view address);

// Whether Normalise(address) is about:NAME, also with a query or fragment after it.
bool IsAbout(std::string_view address, std::string_view name);

// The parts of a web address, as views of the text given.
struct WebParts {
  std::string_view scheme;    // as written
  std::string_view userinfo;  // before an '@', without it; empty when none
  std::string_view host;      // as written; an IPv6 host with its brackets
  std::string_view port;      // after the host's ':', without it; empty when none
  std::string_view rest;      // the path, query and fragment, from the first '/', '\', '?' or '#'
};

// The parts of a normalised web address (as the URL standard reads http: and https:, any run of
// '/' and '\' after the scheme leads to the host); nullopt for any other text.
[[nodiscard]] std::optional<WebParts> SplitWeb(std::string_view normalised);

// Whether two addresses name the same page: the same once normalised, escapes decoded, a web
// address's scheme and host in lower case, its default port left out and "/" for an empty path.
bool SameAddress(std::string_view a, std::string_view b);

}  // namespace tmall::address
