#include "app/settings.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>

#include "platform/text/codepage.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace tmall::app {

namespace {

// Far more than any setting needs; a larger file is no settings file.
constexpr std::size_t kMaxSettingsBytes = files::kMiB;
// No host, identifier or code page comes near it.
constexpr std::size_t kMaxValueChars = 255;
// Problems shown before the rest are only counted, so a file of junk cannot flood the terminal.
constexpr int kMaxReportedProblems = 20;

using Problem = std::optional<std::string>;


// A value as a message quotes it: a long one is cut.
std::string Quoted(std::string_view v) {
  const std::string_view head = text::Utf8Prefix(v, 60);
  return "'" + std::string(head) + (head.size() < v.size() ? "...'" : "'");
}

// host or host:port, letters, digits, '-' and '.' only, so nothing can change the URL built on it.
Problem HostProblem(std::string_view v) {
  const std::string expected = "expected host or host:port";
  const auto colon = v.find(':');
  const std::string_view host = v.substr(0, colon);
  if (host.empty()) return expected;
  for (char c : host)
    if (!(text::IsAsciiLetterOrDigit(c) || c == '-' || c == '.')) return expected;
  if (std::none_of(host.begin(), host.end(), text::IsAsciiLetterOrDigit)) return "a host needs a letter or a digit";
  if (colon != std::string_view::npos) {
    const std::string_view port = v.substr(colon + 1);
    if (port.empty() || !std::all_of(port.begin(), port.end(), text::IsAsciiDigit))
      return expected;
    const auto digits = port.substr(std::min(port.find_first_not_of('0'), port.size()));
    if (digits.empty() || digits.size() > 5 || std::stoi(std::string(digits)) > 65535)
      return "the port must be 1 to 65535";
  }
  return std::nullopt;
}

// A publisher identifier goes into a query: only characters that need no escaping.
Problem PidProblem(std::string_view v) {
  for (char c : v)
    if (!(text::IsAsciiLetterOrDigit(c) || c == '_' || c == '-' || c == '.'))
      return "only letters, digits, '_', '-' and '.' are allowed";
  return std::nullopt;
}

Problem CodePageProblem(std::string_view v) { return text::CodePageProblem(std::string(v)); }

struct Key {
  const char* name;
  std::string Settings::*field;
  Problem (*problem)(std::string_view);
};

const Key kKeys[] = {
    {"maker_host", &Settings::makerHost, HostProblem},
    {"search_host", &Settings::searchHost, HostProblem},
    {"channel_host", &Settings::channelHost, HostProblem},
    {"search_pid", &Settings::searchPid, PidProblem},
    {"channel_pid", &Settings::channelPid, PidProblem},
    {"codepage", &Settings::codepage, CodePageProblem},
};

}  // namespace

Settings ParseSettings(const std::string& text, const std::string& fileName, std::ostream& errors) {
  Settings s;
  // Editors on some systems start a UTF-8 file with a byte-order mark.
  const std::string_view bom = "\xEF\xBB\xBF";
  std::istringstream in(text.compare(0, bom.size(), bom) == 0 ? text.substr(bom.size()) : text);
  std::string raw;
  int lineNo = 0, problems = 0;
  const auto report = [&](const std::string& why) {
    if (++problems <= kMaxReportedProblems)
      errors << text::Printable(fileName) << ":" << lineNo << ": " << text::Printable(why) << "\n";
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string_view line = text::Trim(raw, text::kBlanks);
    if (line.empty() || line.front() == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      report("expected 'key = value'");
      continue;
    }
    const std::string key(text::Trim(line.substr(0, eq), text::kBlanks));
    const std::string value(text::Trim(line.substr(eq + 1), text::kBlanks));
    const auto entry = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const Key& k) { return key == k.name; });
    if (entry == std::end(kKeys)) {
      report("unknown key " + Quoted(key));
      continue;
    }
    Problem problem;
    if (text::Utf8Prefix(value, kMaxValueChars).size() < value.size())
      problem = "longer than " + std::to_string(kMaxValueChars) + " characters";
    else
      problem = entry->problem(value);
    if (problem)
      report("bad value for " + key + ": " + *problem + ", got " + Quoted(value));
    else
      s.*entry->field = value;
  }
  if (problems > kMaxReportedProblems)
    errors << text::Printable(fileName) << ": " << problems - kMaxReportedProblems << " more problems not shown\n";
  return s;
}

Settings LoadSettings(const std::string& path, std::ostream& errors) {
  files::ReadError error;
  const auto text = files::ReadWholeFile(path, kMaxSettingsBytes, &error);
  if (text) return ParseSettings(*text, path, errors);
  // No file is the usual case; anything else in its place the user should hear about.
  if (!error.missing)
    errors << text::Printable(path) << ": not read: " << text::Printable(error.reason) << "; the built-in settings are used\n";
  return Settings{};
}

}  // namespace tmall::app
