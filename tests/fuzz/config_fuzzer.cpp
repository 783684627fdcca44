// libFuzzer target for the configuration page: whatever the server sends, every slot holds its
// default, its fallback value, or one taken from the page that may reach the browser (empty, or http:// or
// https:// after blanks, and at most 8 KiB); a page without the marker gives the fallback set.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/url_templates.h"

namespace {

using tmall::app::Settings;
using tmall::app::UrlTemplates;

std::array<std::string, UrlTemplates::kSlots> Slots(const UrlTemplates& t) {
  std::array<std::string, UrlTemplates::kSlots> out;
  for (int i = 0; i < UrlTemplates::kSlots; ++i) out[i] = t[i];
  return out;
}

bool MayReachTheBrowser(std::string_view v) {
  if (v.size() > 8192) return false;
  v.remove_prefix(std::min(v.find_first_not_of(" \t\r\n"), v.size()));
  std::string head(v.substr(0, 8));
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v.empty() || head.starts_with("http://") || head.starts_with("https://");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const Settings settings;
  const auto defaults = Slots(UrlTemplates(settings));
  UrlTemplates fallback(settings);
  fallback.WriteFallback();
  const auto fallbackSlots = Slots(fallback);

  UrlTemplates t(settings);
  const bool valid = t.ApplyConfiguration(page);
  if (valid != (page.find(tmall::app::kConfigMarker) != std::string_view::npos)) std::abort();
  const auto got = Slots(t);
  if (!valid && got != fallbackSlots) std::abort();
  for (int i = 0; i < UrlTemplates::kSlots; ++i) {
    if (got[i] == defaults[i] || got[i] == fallbackSlots[i]) continue;
    // A new value comes from the page, whole, and passes the browser's rule.
    if (page.find(got[i]) == std::string_view::npos || !MayReachTheBrowser(got[i])) std::abort();
  }
  return 0;
}
