// The flag the caption bar and the border strips share: the strips resize the window only while it
// is True. The caption bar writes it; the main window owns it and hands it to both.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace tmall::controls {

struct CanResizeFlag {
  std::int16_t value = kFalse;  // 16-bit Boolean: True = -1, False = 0
};

}  // namespace tmall::controls
