#include "platform/toolkit/gtk/address_rules.h"

#include <cctype>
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

}  // namespace tmall::toolkit
