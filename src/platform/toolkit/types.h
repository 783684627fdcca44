// Value types of the form toolkit: the shared plain types, window states and docking.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace tmall::toolkit {

using tmall::Color;
using tmall::Font;
using tmall::Image;
using tmall::PixelPoint;
using tmall::PixelRect;
using tmall::PixelSize;
using tmall::Rgb;
using tmall::TwipsRect;
using tmall::RedOf;
using tmall::GreenOf;
using tmall::BlueOf;

// Window state as the toolkit numbers it.
enum WindowState : int { kNormal = 0, kMinimized = 1, kMaximized = 2 };

// Mouse buttons and shift keys as the mouse events carry them.
constexpr std::int16_t kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;
constexpr std::int16_t kShiftMask = 1, kCtrlMask = 2, kAltMask = 4;

// One mouse event: a press, a release, a move, a click or a double-click.
struct MouseEvent {
  std::int16_t button = 0;  // the button pressed or released; on a move, the buttons held
  std::int16_t shift = 0;   // the shift keys held
  float x = 0, y = 0;       // the pointer, in pixels of the control
};

// Docking of a control to its parent's edge.
enum Align : int { kAlignNone = 0, kAlignTop = 1, kAlignBottom = 2, kAlignLeft = 3, kAlignRight = 4 };

}  // namespace tmall::toolkit
