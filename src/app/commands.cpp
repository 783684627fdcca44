/*
 * Builds the URL for each search bar by filling the placeholders of a slot template with encoded
 * field text. Both searches trim the field first and compare it with its hint, so a hint
 * surrounded by spaces still counts as empty.
 */
#include "app/commands.h"

#include "platform/text/strings.h"

namespace tmall::app {

std::string EncodeUrlValue(std::string_view value) {
  // "%" is among them so that typed text survives decoding: "50%26" goes out as "50%2526".
  return text::PercentEncode(value, [](unsigned char c) { return c == '%' || c == '&' || c == '#' || c == '+'; });
}

SearchCommand ProductSearchCommand(std::string_view productText, int listIndex,
                                   const std::vector<std::string>& codes, std::string_view slot0,
                                   std::string_view slot3) {
  SearchCommand command;
  std::string_view query = text::TrimSpaces(productText);
  if (query == kProductHint) {
    command.clearHint = true;
    query = {};
  }
  std::string_view code;
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (listIndex > 0 && static_cast<std::size_t>(listIndex) < codes.size()) code = codes[listIndex];
  code = text::TrimSpaces(code);
  if (query.empty() && code.empty()) {
    // clearHint may already be set here: an untouched field with item 0 opens slot0 and is still
    // emptied.
    command.url = slot0;
    return command;
  }
  command.url = text::ReplaceAll(text::ReplaceAll(slot3, "{q}", EncodeUrlValue(query)), "{cat}",
                                 EncodeUrlValue(code));
  return command;
}

SearchCommand BrandSearchCommand(std::string_view brandText, std::string_view kindText,
                                 std::string_view slot4, std::string_view slot5) {
  SearchCommand command;
  std::string_view name = text::TrimSpaces(brandText);
  if (name == kBrandHint) {
    command.clearHint = true;
    name = {};
  }
  const std::string_view slot = kindText == kBrandSelector ? slot4 : slot5;
  command.url = text::ReplaceAll(slot, "{zg}", EncodeUrlValue(name));
  return command;
}

}  // namespace tmall::app
