// GTK's mouse events as the model's mouse events: buttons and shift keys in the model's numbers,
// and presses sorted the way the design's toolkit raises them. For a click that is MouseDown,
// MouseUp, Click; for a double-click MouseDown, MouseUp, Click, DblClick, MouseUp: the second
// press of a double-click is no MouseDown, and the release after it gives no Click.
#pragma once

#include <gtk/gtk.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/toolkit/types.h"

namespace tmall::toolkit::gtk {

// 1 left, 2 right, 4 middle; 0 for any other button (the model has none).
std::int16_t ButtonOf(guint button);
// The buttons held in an event's state, in the same numbers.
std::int16_t HeldButtons(guint state);
// 1 shift, 2 ctrl, 4 alt.
std::int16_t ShiftOf(guint state);

// The mouse's place in an event, in whole pixels of the widget's window (GTK's logical pixels,
// which are a surface's pixels also at a desktop scale of 2).
inline float PixelOf(gdouble coordinate) { return static_cast<float>(std::floor(coordinate)); }

// A press or release as the model's event (button 0 when the model has no such button), and a
// motion with the buttons it holds.
MouseEvent ButtonEvent(const GdkEventButton& event);
MouseEvent MotionEvent(const GdkEventMotion& event);

// Follows one widget's presses and releases.
class PressSequence;

// Raises a press on a model control (a label or a user control) as the sequence sorts it.
template <class Target>
void RaisePress(PressSequence& presses, const GdkEventButton& event, Target& target);

class PressSequence {
 public:
  enum class Press {
    MouseDown,  // a press of its own: raise MouseDown
    Swallow,    // the second press of a double-click: raise nothing, DblClick comes next
    DblClick,   // GTK's double-click event, or the second press of a pair GTK counts as a
                // fourth: raise DblClick
    Ignore,     // GTK's triple-click event (its press was a MouseDown already)
  };
  Press OnPress(const GdkEventButton& event);
  // Whether the release ends a click: the release of the button that began the press sequence,
  // unless that sequence is a double-click.
  bool OnRelease(const GdkEventButton& event);

 private:
  guint button_ = 0;    // the button that began the press sequence; 0 when none is going on
  bool click_ = false;  // whether its release raises Click
  std::optional<GdkEventButton> tripled_;  // the last press, when GTK made it a triple click
};

template <class Target>
void RaisePress(PressSequence& presses, const GdkEventButton& event, Target& target) {
  switch (presses.OnPress(event)) {
    case PressSequence::Press::MouseDown:
      target.UserMouseDown(ButtonEvent(event));
      break;
    case PressSequence::Press::DblClick:
      target.UserDblClick(ButtonEvent(event));
      break;
    case PressSequence::Press::Swallow:
    case PressSequence::Press::Ignore:
      break;
  }
}

}  // namespace tmall::toolkit::gtk
