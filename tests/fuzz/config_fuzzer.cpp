// libFuzzer target for the configuration page: whatever the server sends, every slot holds its
// default, its fallback value, or one taken from the page that may reach the browser (normalised,
// empty or a web address, and at most 8 KiB); a page without the marker gives the fallback set.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/url_templates.h"
#include "platform/address/address.h"

namespace {

using tmall::app::Settings;
using tmall::app::UrlTemplates;

std::array<std::string, UrlTemplates::kSlots> Slots(const UrlTemplates& t) {
  std::array<std::string, UrlTemplates::kSlots> out;
  for (int i = 0; i < UrlTemplates::kSlots; ++i) out[i] = t[i];
  return out;
}

bool MayReachTheBrowser(std::string_view v) {
  namespace address = tmall::address;
  return v.size() <= 8192 && address::IsNormalised(v) && (v.empty() || address::Classify(v) == address::Kind::Web);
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
  const std::string normalisedPage = tmall::address::Normalise(page);
  if (!valid && got != fallbackSlots) std::abort();
  for (int i = 0; i < UrlTemplates::kSlots; ++i) {
    if (got[i] == defaults[i] || got[i] == fallbackSlots[i]) continue;
    // A new value comes from the page, whole but for the tabs and line breaks normalising drops,
    // and passes the browser's rule.
    if (normalisedPage.find(got[i]) == std::string::npos || !MayReachTheBrowser(got[i])) std::abort();
  }
  return 0;
}
