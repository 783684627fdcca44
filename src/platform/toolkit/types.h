// Value types of the form toolkit: the shared plain types, window states and docking.
#pragma once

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

// Docking of a control to its parent's edge.
enum Align : int { kAlignNone = 0, kAlignTop = 1, kAlignBottom = 2, kAlignLeft = 3, kAlignRight = 4 };

}  // namespace tmall::toolkit
