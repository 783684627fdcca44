/*
 * Keeps a zoom level for each web host, in memory and in a text file with one "host percent" line
 * per host. The constructor loads the file, lookups answer from the map, and each change writes
 * the whole file again. Loading, lookup and storing share ZoomKey, so pages of one host share a
 * level whatever their port or path. Setting 100, the default, removes the host's entry.
 */
#include "platform/toolkit/gtk/site_zoom.h"

#include <charconv>
#include <sstream>

#include "platform/address/address.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/toolkit/gtk/page_zoom.h"

namespace tmall::toolkit {

namespace {

// A level the zoom steps reach; anything else in the file is not ours.
bool IsStep(int percent) {
  for (const int step : kZoomSteps)
    if (step == percent) return true;
  return false;
}

bool AsciiHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '[' || c == ']' || c == ':' ||
         c == '_';
}

}  // namespace

std::optional<std::string> ZoomKey(std::string_view uri) {
  const std::string normalised = address::Normalise(uri);
  const std::string scheme = address::SchemeOf(normalised);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const auto parts = address::SplitWeb(normalised);
  if (!parts || parts->host.empty()) return std::nullopt;
  std::string host(parts->host);
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Refusing other ASCII keeps spaces and line breaks out of the keys, and so out of the file's
  // line format. Bytes from 0x80 up pass.
  for (const char c : host)
    if (!AsciiHostChar(c) && static_cast<unsigned char>(c) < 0x80) return std::nullopt;
  return host;
}

SiteZoom::SiteZoom(std::string path, std::ostream& log) : path_(std::move(path)), log_(log) {
  files::ReadError why;
  const std::optional<std::string> bytes = files::ReadWholeFile(path_, 1 * files::kMiB, &why);
  if (!bytes) {
    // A file that does not exist yet is no error: the levels stay empty and nothing is logged.
    if (!why.missing) log_ << text::Printable(path_) << ": 网页缩放记录未读取: " << text::Printable(why.reason) << "\n";
    return;
  }
  // Filled apart from levels_ and moved there only after the last line passes, so one bad line
  // means no levels are loaded.
  std::map<std::string, int> levels;
  std::istringstream lines(*bytes);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const auto space = line.find(' ');
    int percent = 0;
    const char* end = line.data() + line.size();
    // The number must reach the line's end: "example.com 125x" fails. The last test catches a line
    // ending at its space, and an overflowing number leaves percent at 0, which is no step.
    const bool number = space != std::string::npos &&
                        std::from_chars(line.data() + space + 1, end, percent).ptr == end && space + 1 < line.size();
    const std::string host = space == std::string::npos ? "" : line.substr(0, space);
    // The host must come back from ZoomKey unchanged. "Example.com" comes back in lower case and
    // is refused, as no lookup would find it.
    if (!number || !IsStep(percent) || ZoomKey("http://" + host + "/") != host) {
      log_ << text::Printable(path_) << ": 网页缩放记录已损坏, 不予使用\n";
      return;
    }
    levels[host] = percent;
  }
  levels_ = std::move(levels);
}

int SiteZoom::LevelFor(std::string_view uri) const {
  const auto key = ZoomKey(uri);
  if (!key) return 100;
  const auto it = levels_.find(*key);
  return it == levels_.end() ? 100 : it->second;
}

bool SiteZoom::Set(std::string_view uri, int percent) {
  const auto key = ZoomKey(uri);
  if (!key) return true;  // nothing to keep for a page without a site
  if (percent == 100)
    levels_.erase(*key);
  else
    levels_[*key] = percent;
  std::string text;
  for (const auto& [host, level] : levels_) text += host + " " + std::to_string(level) + "\n";
  std::string error;
  // The map already holds the change, so after a failed write the new level still applies until
  // the program ends.
  if (files::WriteFileAtomic(path_, text, &error)) return true;
  log_ << text::Printable(path_) << ": 网页缩放记录未保存: " << text::Printable(error) << "\n";
  return false;
}

}  // namespace tmall::toolkit
