// Lets the window system's pending events run from inside a long handler (a download's wait).
#pragma once

namespace tmall::runtime {

class EventPump {
 public:
  virtual ~EventPump() = default;
  // Runs every event that is pending now and returns without waiting for new ones.
  virtual void RunPending() = 0;
  // True once the program has been asked to end (its window closed): a wait gives up then.
  virtual bool Ending() const { return false; }
};

}  // namespace tmall::runtime
