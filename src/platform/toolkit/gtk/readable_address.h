// A link's address as people read it in the status line. No GTK here (GLib's Unicode tables
// only), so the rule can be tried as a table.
#pragma once

#include <string>
#include <string_view>

namespace tmall::toolkit {

// For web addresses: the percent-encoded UTF-8 of the path and query shown as its characters,
// except characters that could disguise an address (spaces, controls, text-direction and other
// invisible characters stay encoded, as do all ASCII escapes); the host in its Unicode form when
// no label mixes scripts (Han may go with kana, Hangul or Bopomofo, as CJK writing does). Other
// addresses as they are.
std::string ReadableAddress(std::string_view uri);

// The origin of a web address as people read it: the scheme, the host (shown as above) and a
// port, in lower case; no user name, password, path or query. "" for other addresses.
std::string ReadableOrigin(std::string_view uri);

}  // namespace tmall::toolkit
