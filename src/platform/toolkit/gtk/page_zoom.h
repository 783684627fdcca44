// The steps the page zoom goes through. No GTK here.
#pragma once

namespace tmall::toolkit {

inline constexpr int kZoomSteps[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

// The step after `percent` towards larger (`direction` > 0) or smaller pages; `percent` itself
// at the end of the steps. A level between steps goes to the nearest step that way.
int NextZoom(int percent, int direction);

}  // namespace tmall::toolkit
