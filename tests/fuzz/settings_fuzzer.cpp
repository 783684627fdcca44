// libFuzzer target for settings.ini: whatever the file holds, each setting keeps its default or
// takes a value that cannot change the URLs built on it, and the messages stay few and short.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "app/settings.h"

namespace {

using tmall::app::Settings;

bool IsHost(std::string_view v) {
  const auto colon = v.find(':');
  const std::string_view host = v.substr(0, colon);
  const auto hostChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; };
  if (host.empty() || !std::all_of(host.begin(), host.end(), hostChar)) return false;
  if (std::none_of(host.begin(), host.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    return false;
  if (colon == std::string_view::npos) return true;
  const std::string_view port = v.substr(colon + 1);
  if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  unsigned long n = 0;
  for (const char c : port) n = std::min(n * 10 + static_cast<unsigned long>(c - '0'), 100000ul);
  return n >= 1 && n <= 65535;
}

bool IsPid(std::string_view v) {
  return std::all_of(v.begin(), v.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::ostringstream errors;
  const Settings s = tmall::app::ParseSettings(text, "settings.ini", errors);
  const Settings d;
  for (const auto* v : {&s.makerHost, &s.searchHost, &s.channelHost, &s.searchPid, &s.channelPid, &s.codepage})
    if (v->size() > 255) std::abort();
  for (const auto& [value, fallback] : {std::pair{&s.makerHost, &d.makerHost}, std::pair{&s.searchHost, &d.searchHost},
                                        std::pair{&s.channelHost, &d.channelHost}})
    if (*value != *fallback && !IsHost(*value)) std::abort();
  if (!IsPid(s.searchPid) || !IsPid(s.channelPid)) std::abort();
  if (s.codepage.empty() || s.codepage.find('/') != std::string::npos) std::abort();
  // At most twenty messages and the count of the rest, none of them a flood.
  const std::string e = errors.str();
  if (std::count(e.begin(), e.end(), '\n') > 21) std::abort();
  std::istringstream lines(e);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 400) std::abort();
  return 0;
}
