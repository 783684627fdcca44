// Where a drop-down list stands and which row typing goes to. No GTK here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tmall::toolkit {

// A rectangle in screen pixels.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool operator==(const ScreenRect&) const = default;
};

// What the list needs to be placed: its rows, their height, the frame around them (top and
// bottom together) and the width its widest row asks for.
struct ListSize {
  int rows = 0, rowHeight = 1, frame = 2, wantedWidth = 0;
};

// The list under the field when all of its rows fit there, else on the side with more room
// (above or below), as tall as that room allows in whole rows (at least one) plus the frame; at
// least as wide as the field, as wide as its widest row asks, never wider than the work area,
// and shifted sideways into it.
ScreenRect PlaceList(const ScreenRect& field, const ScreenRect& workArea, const ListSize& size);

// The items whose text is likely the widest, to be measured instead of all (laying out 100,000
// names took a second): the kWidestCandidates longest by an estimate that counts a character
// beyond ASCII (CJK) as two; all of them when there are no more.
std::vector<std::size_t> WidestCandidates(const std::vector<std::string>& items);
inline constexpr std::size_t kWidestCandidates = 200;

// Typing in an open list: the keys typed close together make one prefix, matched at the start of
// the items with A-Z matching a-z. A new prefix (one key) goes to the next item after the current
// one that it fits, so one key typed again and again steps through the items that start with it;
// a longer prefix keeps the current item while it fits, else goes to the first item it fits.
// Key times are the window system's, in milliseconds.
class TypeAhead {
 public:
  // The item to go to after `typed` (UTF-8 text of one key) at `time`, `current` being the item
  // the list stands on (−1 for none); −1 when no item starts with the prefix.
  int Typed(const std::vector<std::string>& items, int current, std::string_view typed, unsigned time);
  void Reset() { prefix_.clear(); }

  // Keys further apart than this start a new prefix.
  static constexpr unsigned kPauseMs = 1000;

 private:
  std::string prefix_;
  unsigned last_ = 0;
};

}  // namespace tmall::toolkit
