/*
 * Plays a mouse on a form by hit-testing its control tree and calling the mouse methods of what it
 * finds. MoveTo stores the position that presses and releases use later, so it comes before the
 * first press. A press sets grab_, which takes the moves until the matching release clears it.
 * inside_ holds the user control last entered, and Cross turns a change of it into a leave.
 */
#include "platform/toolkit/headless/headless_pointer.h"

#include <utility>

#include "platform/toolkit/controls.h"
#include "platform/toolkit/user_control.h"

namespace tmall::toolkit {
namespace {

enum { kMove, kDown, kUp, kDblClick };

bool TakesMouse(const Control& c) {
  if (isa<UserControl>(c)) return true;
  const auto* label = dyn_cast<Label>(&c);
  return label && label->TakesMouse();
}

// The control's top-left corner in the form's pixels.
void OriginOf(const Control& c, const Form& form, float& x, float& y) {
  // Sums the offsets up to the form, whose own position is left out. At 15 twips per pixel, a
  // label at Left 300 in a control at Left 1500 starts at 20 + 100 = 120.
  x = y = 0;
  for (const Control* p = &c; p && p != &form; p = p->Parent()) {
    x += p->Left() / form.TwipsPerPixelX();
    y += p->Top() / form.TwipsPerPixelY();
  }
}

Control* Deepest(const Control& parent, const Form& form, float x, float y) {
  // Later children lie on top.
  for (auto it = parent.Children().rbegin(); it != parent.Children().rend(); ++it) {
    Control& c = **it;
    // Skipping here also hides everything inside the control.
    if (!c.Visible()) continue;
    float left = 0, top = 0;
    OriginOf(c, form, left, top);
    const float w = c.Width() / form.TwipsPerPixelX(), h = c.Height() / form.TwipsPerPixelY();
    // Right and bottom edges are exclusive, so adjoining controls never share a point. A child is
    // found only within its parent's rectangle.
    if (x < left || y < top || x >= left + w || y >= top + h) continue;
    if (Control* inner = Deepest(c, form, x, y)) return inner;
    // A control that takes no mouse lets the search go on to the siblings beneath it.
    if (TakesMouse(c)) return &c;
  }
  return nullptr;
}

// The user control a target is, or lies in.
UserControl* OwnerOf(Control* c) {
  for (; c; c = c->Parent())
    if (auto* user = dyn_cast<UserControl>(c)) return user;
  return nullptr;
}

}  // namespace

Control* HeadlessPointer::TargetAt(float x, float y) const { return Deepest(form_, form_, x, y); }

// Coordinates turn negative when a held pointer goes left of or above the target.
MouseEvent HeadlessPointer::EventFor(const Control& target, std::int16_t button) const {
  float left = 0, top = 0;
  OriginOf(target, form_, left, top);
  return {button, 0, x_ - left, y_ - top};
}

void HeadlessPointer::Deliver(Control& target, const MouseEvent& e, int what) {
  if (auto* label = dyn_cast<Label>(&target)) {
    if (what == kMove) label->UserMouseMove(e);
    if (what == kDown) label->UserMouseDown(e);
    if (what == kUp) label->UserMouseUp(e);
    if (what == kDblClick) label->UserDblClick(e);
    return;
  }
  // The cast holds because TakesMouse admits only user controls and labels.
  auto& user = cast<UserControl>(target);
  if (what == kMove) user.UserMouseMove(e);
  if (what == kDown) user.UserMouseDown(e);
  if (what == kUp) user.UserMouseUp(e);
  if (what == kDblClick) user.UserDblClick(e);
}

void HeadlessPointer::Cross(UserControl* now) {
  if (now == inside_) return;
  UserControl* left = inside_;
  // Updated before the leave is raised, so a handler that moves the pointer again finds the new
  // state.
  inside_ = now;
  if (left) left->UserMouseLeave();
}

void HeadlessPointer::MoveTo(float x, float y) {
  x_ = x;
  y_ = y;
  Control* under = TargetAt(x, y);
  if (grab_) {
    // Only the pressed control hears of the pointer: its leave, its return, every move.
    UserControl* owner = OwnerOf(grab_);
    // Another user control under the pointer counts as outside until the release.
    Cross(OwnerOf(under) == owner ? owner : nullptr);
    Deliver(*grab_, EventFor(*grab_, grabButton_), kMove);
    return;
  }
  Cross(OwnerOf(under));
  if (under) Deliver(*under, EventFor(*under, 0), kMove);
}

void HeadlessPointer::PressWith(std::int16_t button, bool again) {
  if (grab_) return;  // one button at a time
  Control* under = TargetAt(x_, y_);
  if (!under) return;
  grab_ = under;
  grabButton_ = button;
  // The second press of a pair already raised its double-click, so its release gives no click.
  grabClicks_ = !again;
  Deliver(*under, EventFor(*under, button), again ? kDblClick : kDown);
}

void HeadlessPointer::Press(std::int16_t button) { PressWith(button, false); }
void HeadlessPointer::PressAgain(std::int16_t button) { PressWith(button, true); }

void HeadlessPointer::Release(std::int16_t button) {
  if (!grab_ || button != grabButton_) return;
  Control* target = std::exchange(grab_, nullptr);
  const MouseEvent e = EventFor(*target, button);
  Deliver(*target, e, kUp);
  // The click follows even when the pointer has left the control.
  if (auto* user = dyn_cast<UserControl>(target); grabClicks_ && user) user->UserClick(e);
  // The grab over, what lies under the pointer now hears of it.
  Control* under = TargetAt(x_, y_);
  // After a drag from one user control to another, inside_ is null here, so the second gets its
  // first move now.
  if (OwnerOf(under) != inside_) {
    Cross(OwnerOf(under));
    if (under) Deliver(*under, EventFor(*under, 0), kMove);
  }
}

void HeadlessPointer::Click(std::int16_t button) {
  Press(button);
  Release(button);
}

// A user control hears down, up, click, double-click, up.
void HeadlessPointer::DoubleClick(std::int16_t button) {
  Click(button);
  PressAgain(button);
  Release(button);
}

void HeadlessPointer::Drag(float x, float y, float toX, float toY, std::int16_t button) {
  MoveTo(x, y);
  Press(button);
  MoveTo(toX, toY);
  Release(button);
}

}  // namespace tmall::toolkit
