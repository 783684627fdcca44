#include "app/url_templates.h"

#include "platform/address/address.h"
#include "platform/text/convert.h"

namespace tmall::app {

namespace {
// No URL the mall uses comes near this; a value of megabytes left the browser stuck on its
// loading page for good, so longer values are skipped like any other bad pair.
constexpr std::size_t kMaxTemplateBytes = 8 * 1024;

std::string Maker(const Settings& s, std::string_view path) { return "http://" + s.makerHost + std::string(path); }
}  // namespace

UrlTemplates::UrlTemplates(const Settings& settings) : settings_(settings) {
  slots_[0] = Maker(settings, "/soft/tmall_index.htm");
  slots_[1] = Maker(settings, "/topdp.asp");
  slots_[2] = Maker(settings, "/pinpai.asp");
  slots_[3] = "http://" + settings.searchHost +
              "/search?q={q}&cat={cat}&user_type=1&isprepay=1&promoted_service4=4&tab=mall&isrse=yes&unid=0"
              "&mode=63&pid=" +
              settings.searchPid + "&p4p_str=&ppath=&cps=yes&from=compass";
  slots_[4] = Maker(settings, "/f_pp.asp?zg={zg}");
  slots_[5] = Maker(settings, "/enterwd.asp?zg={zg}");
}

void UrlTemplates::WriteFallback() {
  const UrlTemplates defaults(settings_);
  slots_[0] = "http://" + settings_.channelHost + "/go/chn/tbk_channel/tmall_new.php?pid=" + settings_.channelPid +
              "&eventid=101334";
  for (int slot = 1; slot <= 5; ++slot) slots_[slot] = defaults.slots_[slot];
}

bool UrlTemplates::ApplyConfiguration(std::string_view page) {
  if (page.find(kConfigMarker) == std::string_view::npos) {
    WriteFallback();
    return false;
  }
  ApplyPairs(page);
  return true;
}

void UrlTemplates::ApplyPairs(std::string_view page) {
  for (;;) {
    const auto valueEnd = page.find('#');
    if (valueEnd == std::string_view::npos) return;
    const std::string_view value = page.substr(0, valueEnd);
    page.remove_prefix(valueEnd + 1);
    const auto slotEnd = page.find('#');
    if (slotEnd == std::string_view::npos) return;  // a last value without a slot
    const auto number = text::ParseNumber(page.substr(0, slotEnd));
    page.remove_prefix(slotEnd + 1);
    if (!number) continue;
    const double slot = text::RoundHalfEven(*number);
    if (slot < 0 || slot >= kSlots) continue;
    if (value.size() > kMaxTemplateBytes || !IsAcceptableTemplateValue(value)) continue;
    // As a browser reads it: a page written a pair to a line gives each value its line break.
    slots_[static_cast<int>(slot)] = address::Normalise(value);
  }
}

bool IsAcceptableTemplateValue(std::string_view value) {
  const address::Kind kind = address::Classify(value);
  return kind == address::Kind::Web || (kind == address::Kind::None && address::Normalise(value).empty());
}

std::string UrlTemplates::ConfigurationUrl(const Settings& settings) { return Maker(settings, "/soft/tmall.htm"); }

}  // namespace tmall::app
