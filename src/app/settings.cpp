#include "app/settings.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <ostream>
#include <sstream>

#include "platform/text/codepage.h"
#include "platform/text/files.h"

namespace tmall::app {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// host or host:port, letters, digits, '-' and '.' only, so nothing can change the URL built on it.
bool IsHost(std::string_view v) {
  if (v.empty()) return false;
  const auto colon = v.find(':');
  const std::string_view host = v.substr(0, colon);
  if (host.empty()) return false;
  for (char c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) return false;
  if (colon != std::string_view::npos) {
    const std::string_view port = v.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    if (std::stoi(std::string(port)) > 65535) return false;
  }
  return true;
}

// A publisher identifier goes into a query: only characters that need no escaping.
bool IsPid(std::string_view v) {
  for (char c : v)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

bool IsCodePage(std::string_view v) { return text::IsKnownCodePage(std::string(v)); }

struct Key {
  const char* name;
  std::string Settings::*field;
  bool (*valid)(std::string_view);
  const char* expected;
};

const Key kKeys[] = {
    {"maker_host", &Settings::makerHost, IsHost, "expected host or host:port"},
    {"search_host", &Settings::searchHost, IsHost, "expected host or host:port"},
    {"channel_host", &Settings::channelHost, IsHost, "expected host or host:port"},
    {"search_pid", &Settings::searchPid, IsPid, "only letters, digits, '_', '-' and '.' are allowed"},
    {"channel_pid", &Settings::channelPid, IsPid, "only letters, digits, '_', '-' and '.' are allowed"},
    {"codepage", &Settings::codepage, IsCodePage, "a code page iconv knows"},
};

}  // namespace

Settings ParseSettings(const std::string& text, const std::string& fileName, std::ostream& errors) {
  Settings s;
  // Editors on some systems start a UTF-8 file with a byte-order mark.
  const std::string_view bom = "\xEF\xBB\xBF";
  std::istringstream in(text.compare(0, bom.size(), bom) == 0 ? text.substr(bom.size()) : text);
  std::string raw;
  int lineNo = 0;
  const auto report = [&](const std::string& why) { errors << fileName << ":" << lineNo << ": " << why << "\n"; };
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string_view line = TrimBlanks(raw);
    if (line.empty() || line.front() == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      report("expected 'key = value'");
      continue;
    }
    const std::string key(TrimBlanks(line.substr(0, eq)));
    const std::string value(TrimBlanks(line.substr(eq + 1)));
    const auto entry = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const Key& k) { return key == k.name; });
    if (entry == std::end(kKeys)) {
      report("unknown key '" + key + "'");
      continue;
    }
    if (entry->valid(value))
      s.*entry->field = value;
    else
      report("bad value for " + key + ": " + entry->expected + ", got '" + value + "'");
  }
  return s;
}

Settings LoadSettings(const std::string& path, std::ostream& errors) {
  const auto text = text::ReadWholeFile(path);
  if (!text) return Settings{};
  return ParseSettings(*text, path, errors);
}

}  // namespace tmall::app
