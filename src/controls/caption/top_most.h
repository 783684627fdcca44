// Puts a window above all others or back into the normal order; its position and size stay.
#pragma once

#include "platform/toolkit/form.h"

namespace tmall::controls {

class TopMost {
 public:
  void MakeNormal(toolkit::Form& window) { window.SetKeepAbove(false); }
  void MakeTopMost(toolkit::Form& window) { window.SetKeepAbove(true); }
};

}  // namespace tmall::controls
