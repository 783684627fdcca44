// The seven URL templates, their design-time defaults, the start-up fallback set and the remote
// configuration page that replaces them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/settings.h"

namespace tmall::app {

// Marker that makes a configuration page valid.
inline constexpr std::string_view kConfigMarker = "淘宝商城";

class UrlTemplates {
 public:
  static constexpr int kSlots = 7;

  // Slots filled with the design-time defaults built from the host and publisher settings.
  explicit UrlTemplates(const Settings& settings);

  const std::string& operator[](int slot) const { return slots_.at(slot); }
  void Set(int slot, std::string value) { slots_.at(slot) = std::move(value); }

  // Writes the fallback set into slots 0 to 5; slot 6 keeps its content.
  void WriteFallback();

  // Applies a downloaded configuration page: its pairs when it holds the marker, else the
  // fallback set. Returns whether the page was valid.
  [[nodiscard]] bool ApplyConfiguration(std::string_view page);

  // Applies the "value#slot#" pairs of a valid page in page order; a slot keeps its value
  // normalised as the URL standard does (no blanks around it, no tab or line break in it). A pair
  // whose slot is not a number or lies outside 0..6, a value that is no web address or is longer
  // than 8 KiB, and a last value without a slot are skipped.
  void ApplyPairs(std::string_view page);

  static std::string ConfigurationUrl(const Settings& settings);

 private:
  Settings settings_;
  std::array<std::string, kSlots> slots_;
};

// Whether a configured value may reach the browser: empty once normalised, or a web address
// (http:, https:).
bool IsAcceptableTemplateValue(std::string_view value);

}  // namespace tmall::app
