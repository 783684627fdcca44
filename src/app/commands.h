// The search commands of the two search bars, as pure functions of what the window holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tmall::app {

// The hint texts the two search fields start with; a search treats its field's hint as empty.
inline constexpr std::string_view kProductHint = "输入商品名";
inline constexpr std::string_view kBrandHint = "输入品牌名称";
// The selector item that picks the brand search; any other selector text picks the shop search.
inline constexpr std::string_view kBrandSelector = "品牌";

// Percent-encodes "%", "&", "#" and "+", the characters that would change a URL's structure;
// everything else (spaces included) stays as typed.
std::string EncodeUrlValue(std::string_view value);

struct SearchCommand {
  bool clearHint = false;  // the field held its hint (trimmed): set the field to the empty text
  std::string url;         // what to navigate to
};

// Product search ("搜 索" of the product bar). `listIndex` is the selected item of the category
// box (-1 for none); item 0 and items beyond `codes` give no category. With neither a product
// text nor a code the home page (`slot0`) opens; otherwise `slot3` with "{q}" replaced by the
// trimmed product text, then "{cat}" by the trimmed code.
SearchCommand ProductSearchCommand(std::string_view productText, int listIndex,
                                   const std::vector<std::string>& codes, std::string_view slot0,
                                   std::string_view slot3);

// Brand or shop search ("搜 索" of the brand bar): `slot4` when the selector reads exactly "品牌",
// else `slot5`, with "{zg}" replaced by the trimmed name; an empty name still searches.
SearchCommand BrandSearchCommand(std::string_view brandText, std::string_view kindText,
                                 std::string_view slot4, std::string_view slot5);

}  // namespace tmall::app
