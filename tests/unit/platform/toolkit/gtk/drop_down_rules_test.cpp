// Where the drop-down list stands and where typing takes it, as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/toolkit/gtk/drop_down_rules.h"

namespace tmall::toolkit {

void PrintTo(const ScreenRect& r, std::ostream* out) { *out << r.x << "," << r.y << " " << r.width << "x" << r.height; }

namespace {

TEST(PlaceList, UnderTheFieldOrWhereThereIsMoreRoomInWholeRowsInsideTheWorkArea) {
  const ScreenRect screen{0, 0, 1280, 800}, belowPanel{0, 40, 1280, 760}, shortArea{0, 0, 1280, 780};
  struct Case {
    const char* what;
    ScreenRect field, area;
    ListSize size;
    ScreenRect expected;
  };
  const Case cases[] = {
      {"two rows under the field, as wide as it", {192, 56, 130, 20}, screen, {2, 22, 2, 54}, {192, 76, 130, 46}},
      {"100,000 rows: as many whole rows as the room below takes", {192, 56, 130, 20}, screen, {100000, 22, 2, 174},
       {192, 76, 174, 706}},
      {"below a panel", {192, 96, 130, 20}, belowPanel, {100000, 22, 2, 174}, {192, 116, 174, 684}},
      {"near the bottom, too long for below: above", {100, 700, 130, 20}, screen, {100000, 22, 2, 0}, {100, 16, 130, 684}},
      {"near the bottom but fitting below: below", {100, 700, 130, 20}, screen, {3, 22, 2, 0}, {100, 720, 130, 68}},
      {"a frame of its own size", {100, 700, 130, 20}, screen, {3, 22, 6, 0}, {100, 720, 130, 72}},
      {"wider than the work area: its width", {192, 56, 130, 20}, screen, {5, 22, 2, 2000}, {0, 76, 1280, 112}},
      {"at the right edge: shifted left into the area", {1200, 56, 60, 20}, screen, {5, 22, 2, 300}, {980, 76, 300, 112}},
      {"at the left of the area: shifted right", {-50, 56, 60, 20}, screen, {5, 22, 2, 100}, {0, 76, 100, 112}},
      {"field below the work area: above it, inside", {0, 790, 100, 20}, shortArea, {100000, 22, 2, 0}, {0, 8, 100, 772}},
      {"no items: one empty row", {192, 56, 130, 20}, screen, {0, 22, 2, 0}, {192, 76, 130, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenRect r = PlaceList(c.field, c.area, c.size);
    EXPECT_EQ(r, c.expected);
    EXPECT_GE(r.x, c.area.x);
    EXPECT_LE(r.Right(), c.area.Right());
    EXPECT_GE(r.y, c.area.y);
    EXPECT_LE(r.Bottom(), c.area.Bottom());
    EXPECT_EQ((r.height - c.size.frame) % c.size.rowHeight, 0) << "whole rows";
    EXPECT_TRUE(r.Bottom() <= c.field.y || r.y >= c.field.Bottom()) << "the list leaves the field free";
  }
}

// Of many names the ones that are likely widest are measured: the longest, a CJK character
// counting as two ASCII ones; a short list is measured whole.
TEST(WidestCandidates, TheLongestNamesCountingCjkAsTwo) {
  std::vector<std::string> items(5000, "短名");
  items[17] = std::string(30, 'a');                  // 30 columns
  items[4000] = "服饰配件/皮带/帽子/围巾/手套/袜子";  // 16 CJK + 5 ASCII = 37 columns
  items[4999] = std::string(36, 'i');
  for (std::size_t i = 100; i < 100 + kWidestCandidates - 3; ++i) items[i] = std::string(20, 'x');
  const std::vector<std::size_t> picked = WidestCandidates(items);
  ASSERT_EQ(picked.size(), kWidestCandidates);
  for (const std::size_t must : {std::size_t{17}, std::size_t{4000}, std::size_t{4999}})
    EXPECT_NE(std::find(picked.begin(), picked.end(), must), picked.end()) << must;
  EXPECT_EQ(std::count_if(picked.begin(), picked.end(), [&](std::size_t i) { return items[i] == "短名"; }), 0);
  const std::vector<std::string> few = {"a", "bb", "c"};
  EXPECT_EQ(WidestCandidates(few), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(TypeAhead, KeysCloseTogetherMakeAPrefixAndOneKeyAgainStepsOn) {
  const std::vector<std::string> items = {"apple", "Banana", "berry", "blue", "cherry", "栏目1", "栏目2", "bean"};
  struct Step {
    const char* typed;
    unsigned time;
    int current, expected;
  };
  const Step steps[] = {
      {"b", 0, -1, 1},        // A-Z matches a-z; from the top when nothing is picked
      {"e", 100, 1, 2},       // "be"
      {"a", 200, 2, 7},       // "bea"
      {"b", 5000, 7, 1},      // a pause: a new prefix, from the next item, wrapping
      {"b", 5100, 1, 2},      // "b" again: the next item starting with it
      {"b", 5200, 2, 3},
      {"栏", 9000, 3, 5},
      {"目", 9500, 5, 5},     // "栏目" still fits the current item
      {"2", 9900, 5, 6},      // "栏目2"
      {"z", 20000, 6, -1},    // nothing starts with it
      {"x", 20100, 6, -1},    // nor with "zx"
      {"C", 30000, -1, 4},
      {"b", 70000, 4, 7},     // on from the current item
      {"e", 70100, 5, 2},     // "be" does not fit the current item: the first that it fits
  };
  TypeAhead typing;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.typed) + " at " + std::to_string(s.time));
    EXPECT_EQ(typing.Typed(items, s.current, s.typed, s.time), s.expected);
  }
  EXPECT_EQ(typing.Typed({}, -1, "a", 40000), -1);
  typing.Reset();
  EXPECT_EQ(typing.Typed(items, 0, "b", 40010), 1) << "after a reset a key starts a new prefix";
}

}  // namespace
}  // namespace tmall::toolkit
