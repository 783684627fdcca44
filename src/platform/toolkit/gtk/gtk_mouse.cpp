#include "platform/toolkit/gtk/gtk_mouse.h"

#include <cstdlib>

#include "platform/toolkit/user_control.h"

namespace tmall::toolkit::gtk {

namespace {

constexpr guint kButtonMasks = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK;

// Whether GTK made this press the second one of a double-click. GTK decides on the press itself
// (same button and window, within gtk-double-click-time and gtk-double-click-distance of the
// press before, which may have been on another widget) and queues its 2BUTTON_PRESS right behind
// it, before any later event is read: asking the queue gives GTK's own answer.
bool GtkQueuedBehind(const GdkEventButton& press, GdkEventType type) {
  GdkEvent* next = gdk_display_peek_event(gdk_window_get_display(press.window));
  const bool queued = next && next->type == type && next->button.window == press.window &&
                      next->button.button == press.button;
  if (next) gdk_event_free(next);
  return queued;
}

// Whether `press` follows `first` closely enough to make a double-click with it.
bool Pairs(const GdkEventButton& first, const GdkEventButton& press) {
  gint time = 250, distance = 5;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &time, "gtk-double-click-distance", &distance,
               nullptr);
  return press.button == first.button && press.window == first.window && press.time - first.time <= static_cast<guint32>(time) &&
         std::abs(press.x_root - first.x_root) <= distance && std::abs(press.y_root - first.y_root) <= distance;
}

}  // namespace

std::int16_t ButtonOf(guint button) {
  switch (button) {
    case GDK_BUTTON_PRIMARY: return kLeftButton;
    case GDK_BUTTON_SECONDARY: return kRightButton;
    case GDK_BUTTON_MIDDLE: return kMiddleButton;
    default: return 0;
  }
}

std::int16_t HeldButtons(guint state) {
  return static_cast<std::int16_t>((state & GDK_BUTTON1_MASK ? kLeftButton : 0) |
                                   (state & GDK_BUTTON3_MASK ? kRightButton : 0) |
                                   (state & GDK_BUTTON2_MASK ? kMiddleButton : 0));
}

std::int16_t ShiftOf(guint state) {
  return static_cast<std::int16_t>((state & GDK_SHIFT_MASK ? kShiftMask : 0) | (state & GDK_CONTROL_MASK ? kCtrlMask : 0) |
                                   (state & GDK_MOD1_MASK ? kAltMask : 0));
}

MouseEvent ButtonEvent(const GdkEventButton& event) {
  return {ButtonOf(event.button), ShiftOf(event.state), PixelOf(event.x), PixelOf(event.y)};
}

MouseEvent MotionEvent(const GdkEventMotion& event) {
  return {HeldButtons(event.state), ShiftOf(event.state), PixelOf(event.x), PixelOf(event.y)};
}

PressSequence::Press PressSequence::OnPress(const GdkEventButton& event) {
  if (event.type == GDK_2BUTTON_PRESS) return Press::DblClick;
  if (event.type != GDK_BUTTON_PRESS) return Press::Ignore;
  // No button held before this press: a new sequence begins (whatever became of the last one,
  // e.g. a release the window manager's move loop took).
  const bool first = !(event.state & kButtonMasks) || button_ == 0;
  if (GtkQueuedBehind(event, GDK_2BUTTON_PRESS)) {
    tripled_.reset();
    if (first) button_ = event.button, click_ = false;
    return Press::Swallow;
  }
  // GTK makes a third quick press a triple click and then starts counting anew, so it never marks
  // the press after it. For the design's toolkit the third press begins a new pair: its partner
  // is a double-click, raised at once.
  if (tripled_ && Pairs(*tripled_, event)) {
    tripled_.reset();
    if (first) button_ = event.button, click_ = false;
    return Press::DblClick;
  }
  if (GtkQueuedBehind(event, GDK_3BUTTON_PRESS))
    tripled_ = event;
  else
    tripled_.reset();
  if (first) button_ = event.button, click_ = true;
  return Press::MouseDown;
}

bool PressSequence::OnRelease(const GdkEventButton& event) {
  if (event.button != button_) return false;
  button_ = 0;
  return click_;
}

}  // namespace tmall::toolkit::gtk
