// How many pop-up windows pages get and where each stands. No GTK here, so the rules can be
// tried as tables.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/types.h"

namespace tmall::toolkit {

// Pop-ups open at once, at most.
inline constexpr std::size_t kMostPopupsOpen = 10;
// How far down and right of the last pop-up the next one stands, in pixels.
inline constexpr int kPopupStep = 32;

// One press of a mouse button or a key on a view opens at most one pop-up. WebKit marks every
// window.open of one click's handler as the user's, so the view's presses are counted here.
class PopupGestures {
 public:
  // A press on the view: one pop-up may open from now on, and the refusals count from 0.
  void Pressed();
  // A page asks for a pop-up as WebKit allows it (on the user's gesture), with `open` pop-ups
  // open now: whether it may open. A refusal is counted.
  bool Allow(std::size_t open);
  // Pop-ups refused since the last press.
  int Refused() const { return refused_; }

 private:
  bool unused_ = false;  // the last press has opened nothing yet
  int refused_ = 0;
};

// The top left corner of a new pop-up of `size`: centred over `over` (the main window) when no
// other is open, else a step down and right of `last` (the latest one still open); inside `area`
// (the work area) as far as the size allows, a step that would leave it going back to the area's
// top left corner.
PixelPoint PopupPlace(const PixelRect& over, std::optional<PixelPoint> last, PixelSize size, const PixelRect& area);

}  // namespace tmall::toolkit
