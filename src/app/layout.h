// Where the browser and the status field go for a window of W x H twips.
#pragma once

namespace tmall::app {

struct BrowserLayout {
  float browserWidth, browserHeight, statusWidth, statusTop;
};

inline BrowserLayout ComputeLayout(float w, float h) {
  return {w > 210 ? w - 210 : w, h > 1800 ? h - 1800 : h, w > 210 ? w - 210 : w, h > 330 ? h - 330 : h};
}

}  // namespace tmall::app
