// What the GTK end-to-end tests share: running the window system's events until a condition holds,
// and driving the pointer and keyboard with xdotool.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/runtime/event_pump.h"

namespace tmall::testing {

// Runs `pump`'s pending events until `done` holds; false after `seconds`, a generous upper bound.
inline bool PumpUntil(runtime::EventPump& pump, const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pump.RunPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Runs xdotool with `args`; its exit status.
inline int Xdo(const std::string& args) { return std::system(("xdotool " + args).c_str()); }

}  // namespace tmall::testing
