#include "platform/toolkit/gtk/address_rules.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

namespace tmall::toolkit {

namespace {

// The scheme in lower case, or "" when `uri` does not start with one.
std::string Scheme(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(uri[0]))) return "";
  std::string scheme;
  for (const char c : uri.substr(0, colon)) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return "";
    scheme += static_cast<char>(std::tolower(u));
  }
  return scheme;
}

// about:NAME, also with a query or fragment after it.
bool IsAbout(std::string_view uri, std::string_view name) {
  if (Scheme(uri) != "about") return false;
  const std::string_view rest = uri.substr(6);
  return rest.substr(0, name.size()) == name &&
         (rest.size() == name.size() || rest[name.size()] == '?' || rest[name.size()] == '#');
}

}  // namespace

bool IsViewAddress(std::string_view uri) {
  const std::string scheme = Scheme(uri);
  return scheme == "http" || scheme == "https" || IsAbout(uri, "blank");
}

bool IsFrameAddress(std::string_view uri) {
  const std::string scheme = Scheme(uri);
  return IsViewAddress(uri) || scheme == "data" || scheme == "blob" || IsAbout(uri, "srcdoc");
}

bool IsExternalAppAddress(std::string_view uri) {
  // Web schemes; schemes a file manager or help browser opens as local or shared folders; and
  // schemes that run script or show the engine's own content.
  static constexpr std::string_view kNeverHandedOver[] = {
      "http",    "https", "ftp",     "ws",         "wss",         "file",     "smb",    "sftp",       "ssh",
      "nfs",     "afp",   "dav",     "davs",       "ftps",        "trash",    "recent", "burn",       "computer",
      "network", "admin", "archive", "ghelp",      "help",        "man",      "info",   "javascript", "vbscript",
      "data",    "blob",  "about",   "filesystem", "view-source", "resource", "webkit",
  };
  const std::string scheme = Scheme(uri);
  return !scheme.empty() &&
         std::find(std::begin(kNeverHandedOver), std::end(kNeverHandedOver), scheme) == std::end(kNeverHandedOver);
}

NewWindowRoute RouteNewWindow(const NewWindowRequest& r) {
  const bool empty = r.uri.empty() || IsAbout(r.uri, "blank");
  if (!empty && !IsViewAddress(r.uri)) return NewWindowRoute::Refused;
  if (!r.userGesture) return NewWindowRoute::Blocked;
  if (r.linkClick && r.get) return empty ? NewWindowRoute::Blocked : NewWindowRoute::ThisView;
  return NewWindowRoute::Popup;
}

}  // namespace tmall::toolkit
