// A page's requests that come in quick succession (a print, a dialog): each within 3 s of the time
// marked last, counted in a row, so the user can be offered to stop them.
#pragma once

#include <cstdint>

namespace tmall::toolkit::gtk {

class QuickSuccession {
 public:
  // A request at `now` (monotonic microseconds): how many came in a row, this one included.
  int Count(std::int64_t now) {
    inARow_ = last_ >= 0 && now - last_ < kWithinUs ? inARow_ + 1 : 1;
    return inARow_;
  }
  // The time the next request is measured from (when the page asked, or when its dialog closed).
  void Mark(std::int64_t at) { last_ = at; }
  // A new page starts over.
  void Reset() { *this = QuickSuccession{}; }

 private:
  static constexpr std::int64_t kWithinUs = 3'000'000;
  std::int64_t last_ = -1;
  int inARow_ = 0;
};

}  // namespace tmall::toolkit::gtk
