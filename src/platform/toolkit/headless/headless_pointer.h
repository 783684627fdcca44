// The mouse over a headless form, as a window system moves it: the user control or mouse-taking
// label under the pointer gets its moves; a press goes to what lies under it, which then keeps
// every move and the release, wherever the pointer goes, until that button comes up; a user
// control hears a leave whenever the pointer leaves it (during a press too), and not when it
// only crosses onto one of its own labels. Coordinates are the form's pixels.
#pragma once

#include <cstdint>

#include "platform/toolkit/form.h"

namespace tmall::toolkit {

class UserControl;

class HeadlessPointer {
 public:
  explicit HeadlessPointer(Form& form) : form_(form) {}

  void MoveTo(float x, float y);
  void Press(std::int16_t button = kLeftButton);
  // The second press of a quick pair: raises DblClick instead of MouseDown.
  void PressAgain(std::int16_t button = kLeftButton);
  void Release(std::int16_t button = kLeftButton);
  // A press and its release where the pointer is; a double-click is two of them, the second
  // pressed again.
  void Click(std::int16_t button = kLeftButton);
  void DoubleClick(std::int16_t button = kLeftButton);
  // Everything at once: the pointer goes to (x, y), is pressed, moves to (toX, toY), is released.
  void Drag(float x, float y, float toX, float toY, std::int16_t button = kLeftButton);

 private:
  // The deepest visible user control or mouse-taking label at the point, topmost first.
  Control* TargetAt(float x, float y) const;
  MouseEvent EventFor(const Control& target, std::int16_t button) const;
  void Deliver(Control& target, const MouseEvent& e, int what);
  void Cross(UserControl* now);
  void PressWith(std::int16_t button, bool again);

  Form& form_;
  float x_ = -1, y_ = -1;
  Control* grab_ = nullptr;     // the target of the press going on
  std::int16_t grabButton_ = 0;
  bool grabClicks_ = false;     // whether its release is a click
  UserControl* inside_ = nullptr;  // the user control the pointer is in, as its enter/leave told it
};

}  // namespace tmall::toolkit
