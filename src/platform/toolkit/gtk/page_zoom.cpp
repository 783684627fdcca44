/*
 * Scans the ascending steps forwards or backwards for the first one past the level: 105 goes up to
 * 110 or down to 100.
 */
#include "platform/toolkit/gtk/page_zoom.h"

#include <iterator>

namespace tmall::toolkit {

int NextZoom(int percent, int direction) {
  if (direction > 0) {
    for (const int step : kZoomSteps)
      if (step > percent) return step;
  } else {
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
      if (*it < percent) return *it;
  }
  return percent;
}

}  // namespace tmall::toolkit
