/*
 * Checks how the contents of the search fields become the address to open. Each table row is run
 * through ProductSearchCommand or BrandSearchCommand with short made-up templates, and both
 * results are compared: the exact address and whether the hint text is to be cleared.
 * EncodeUrlValue, whose escapes also appear in the expected addresses, is tested directly at the
 * end.
 */
#include "app/commands.h"

#include <gtest/gtest.h>

#include "case_name.h"

namespace tmall::app {
namespace {

constexpr std::string_view kHome = "http://home.test/";
constexpr std::string_view kSearch = "http://s.test/search?q={q}&cat={cat}";
constexpr std::string_view kBrand = "http://s.test/brand?zg={zg}";
// The placeholder stands here twice, so a replacement that stops after the first occurrence fails
// the shop rows.
constexpr std::string_view kShop = "http://s.test/shop?zg={zg}&again={zg}";

struct ProductCase {
  const char* what;
  std::string productText;
  // Index into the codes listed in the test body; -1 means no item is selected.
  int listIndex;
  bool clearHint;
  std::string url;
};

class ProductSearchTest : public ::testing::TestWithParam<ProductCase> {};

TEST_P(ProductSearchTest, BuildsUrl) {
  const auto& c = GetParam();
  SCOPED_TRACE(c.what);
  // Item 0 has a real-looking code so that its wrong use would show up in the address. The spaces
  // around 51 check trimming, and index 9 in the table lies past the end.
  const std::vector<std::string> codes = {"c0", "16", "30", "50", "  51 "};
  const auto got = ProductSearchCommand(c.productText, c.listIndex, codes, kHome, kSearch);
  EXPECT_EQ(got.clearHint, c.clearHint);
  EXPECT_EQ(got.url, c.url);
}

// The {cat} row fixes the order of replacement: {q} goes in first, giving q=a{cat}b&cat={cat},
// then code 16 fills both places, giving q=a16b&cat=16.
INSTANTIATE_TEST_SUITE_P(
    Table, ProductSearchTest,
    ::testing::Values(
        ProductCase{"hint and no category opens home", "输入商品名", -1, true, std::string(kHome)},
        ProductCase{"hint with spaces is still the hint", "  输入商品名 ", -1, true, std::string(kHome)},
        ProductCase{"hint and category 3", "输入商品名", 3, true, "http://s.test/search?q=&cat=50"},
        ProductCase{"more than the hint is searched", "输入商品名x", -1, false,
                    "http://s.test/search?q=输入商品名x&cat="},
        ProductCase{"item 0 and empty field opens home", "", 0, false, std::string(kHome)},
        ProductCase{"item 0 never gives a code", "鞋", 0, false, "http://s.test/search?q=鞋&cat="},
        ProductCase{"category only", "", 1, false, "http://s.test/search?q=&cat=16"},
        ProductCase{"spaces only and no category open home", "   ", -1, false, std::string(kHome)},
        ProductCase{"item past the loaded codes gives none", "", 9, false, std::string(kHome)},
        ProductCase{"code is trimmed", "", 4, false, "http://s.test/search?q=&cat=51"},
        ProductCase{"spaces trimmed, inner spaces kept", "  红 裙  ", 2, false,
                    "http://s.test/search?q=红 裙&cat=30"},
        ProductCase{"only spaces are trimmed", "\t鞋\u3000", -1, false,
                    "http://s.test/search?q=\t鞋\u3000&cat="},
        ProductCase{"{cat} in the product text gets the code", "a{cat}b", 1, false,
                    "http://s.test/search?q=a16b&cat=16"},
        ProductCase{"structural characters encoded", "M&M #1+50%", -1, false,
                    "http://s.test/search?q=M%26M %231%2B50%25&cat="}),
    tmall::testing::NameFromWhat());

// The product text must not be empty here, since empty text without a category would give the home
// address instead of the template.
TEST(ProductSearch, TemplateWithoutPlaceholdersIsUnchanged) {
  EXPECT_EQ(ProductSearchCommand("鞋", -1, {}, kHome, "http://s.test/fixed").url, "http://s.test/fixed");
}

struct BrandCase {
  const char* what;
  std::string brandText;
  // Compared exactly and untrimmed: only 品牌 picks the brand template, any other text the shop one.
  std::string kindText;
  bool clearHint;
  std::string url;
};

class BrandSearchTest : public ::testing::TestWithParam<BrandCase> {};

TEST_P(BrandSearchTest, BuildsUrl) {
  const auto& c = GetParam();
  SCOPED_TRACE(c.what);
  const auto got = BrandSearchCommand(c.brandText, c.kindText, kBrand, kShop);
  EXPECT_EQ(got.clearHint, c.clearHint);
  EXPECT_EQ(got.url, c.url);
}

// Unlike the product search, an empty name has no home page to fall back on: the address goes out
// with nothing after zg=.
INSTANTIATE_TEST_SUITE_P(
    Table, BrandSearchTest,
    ::testing::Values(
        BrandCase{"brand, name trimmed", "  耐克 ", "品牌", false, "http://s.test/brand?zg=耐克"},
        BrandCase{"shop", "耐克", "店铺", false, "http://s.test/shop?zg=耐克&again=耐克"},
        BrandCase{"brand with a trailing space is a shop", "耐克", "品牌 ", false,
                  "http://s.test/shop?zg=耐克&again=耐克"},
        BrandCase{"typed selector is a shop", "耐克", "随便", false, "http://s.test/shop?zg=耐克&again=耐克"},
        BrandCase{"empty selector is a shop", "耐克", "", false, "http://s.test/shop?zg=耐克&again=耐克"},
        BrandCase{"hint cleared, empty search goes out", "输入品牌名称", "品牌", true,
                  "http://s.test/brand?zg="},
        BrandCase{"empty field still searches", "", "品牌", false, "http://s.test/brand?zg="},
        BrandCase{"structural characters encoded", "C&A #1+%", "品牌", false,
                  "http://s.test/brand?zg=C%26A %231%2B%25"}),
    tmall::testing::NameFromWhat());

// A percent sign made by the encoding must not be encoded again: & gives %26, not %2526. One
// already in the input is, so a value may be encoded only once.
TEST(EncodeUrlValue, OnlyTheFourCharacters) {
  EXPECT_EQ(EncodeUrlValue("a b/?=;%&#+中"), "a b/?=;%25%26%23%2B中");
  EXPECT_EQ(EncodeUrlValue("%25"), "%2525");
}

}  // namespace
}  // namespace tmall::app
