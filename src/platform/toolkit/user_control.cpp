/*
 * Runs a user control's handlers and keeps its drawing surface and peer in step with them. A size
 * change refits the surface, then raises resize and paint; a paint erases, draws and compares the
 * accessible parts with those last told. Mouse reports run their handler and then announce the
 * surface, since a handler may have drawn on it.
 */
#include "platform/toolkit/user_control.h"

#include <algorithm>

#include "platform/toolkit/backend.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/units.h"

namespace tmall::toolkit {

// The surface stays 0 x 0 until SizeChanged runs under a form. The font is copied once, so a later
// SetAmbient leaves it alone.
UserControl::UserControl(std::string name, Control* parent)
    : Control(Kind::UserControl, std::move(name), parent), surface_(0, 0) {
  font_ = ambient_.font;
}

UserControl::~UserControl() = default;

void UserControl::Create(const bag::PropertyBag* saved) {
  OnInitialize();
  if (saved)
    OnReadProperties(*saved);
  else
    OnInitProperties();
}

void UserControl::Destroy() {
  if (terminated_) return;
  // Set before the handler, so a nested Destroy returns at once.
  terminated_ = true;
  OnTerminate();
}

void UserControl::SetFont(Font font) {
  font_ = std::move(font);
}

// With CurrentY at 10 and a text height of 12, the next line starts at (0, 22). Without a form
// there is no backend, and the position stays.
void UserControl::Print(const std::string& line) {
  Form* form = TopForm();
  if (!form) return;
  const int height = form->GetBackend().DrawText(surface_, static_cast<int>(CurrentX), static_cast<int>(CurrentY),
                                                 line, font_, ForeColor());
  CurrentX = 0;
  CurrentY += static_cast<float>(height);
  SurfaceDrawn();
}

void UserControl::SetMousePointer(int pointer) {
  if (pointer == mousePointer_) return;
  mousePointer_ = pointer;
  Notify(Aspect::Cursor);
}

void UserControl::Refresh() {
  RaisePaint();
  SurfaceDrawn();
}

// Leaves the surface notification to the caller.
void UserControl::RaisePaint() {
  // The window system erases to the back colour before every paint event.
  surface_.Fill(ToPixel(BackColor()));
  OnPaint();
  AccessiblePartsMayHaveChanged();
}

void UserControl::AccessiblePartsMayHaveChanged() {
  std::string name = AccessibleName();
  std::vector<AccessiblePart> parts = AccessibleParts();
  // Sizes are compared first because this form of std::equal reads as many elements from the
  // second range as the first has.
  const bool same = name == toldName_ && parts.size() == toldParts_.size() &&
                    std::equal(parts.begin(), parts.end(), toldParts_.begin(),
                               [](const AccessiblePart& a, const AccessiblePart& b) { return a.SameAs(b); });
  if (same) return;
  // Stored before notifying, so a repaint during the notification finds nothing new to tell.
  toldName_ = std::move(name);
  toldParts_ = std::move(parts);
  Notify(Aspect::Accessible);
}

void UserControl::SizeChanged() {
  // The surface follows the control's size in pixels and starts over in the back colour.
  if (Form* form = TopForm()) {
    const int w = TwipsToPixels(Width(), form->TwipsPerPixelX());
    const int h = TwipsToPixels(Height(), form->TwipsPerPixelY());
    surface_.SetDensity(form->GetBackend().PixelDensity(), ToPixel(BackColor()));
    // At 15 twips per pixel, widths 1500 and 1505 both round to 100 pixels and keep the surface;
    // the handlers below still run.
    if (w != surface_.Width() || h != surface_.Height()) surface_.Resize(w, h, ToPixel(BackColor()));
  }
  Control::SizeChanged();
  // Runs before the paint, so OnPaint draws with whatever layout the handler set.
  OnResize();
  RaisePaint();
  SurfaceDrawn();
}

void UserControl::BackColorChanged() {
  // A new back colour clears the surface, as on the window system the design assumes.
  surface_.Fill(ToPixel(BackColor()));
}

void UserControl::UserMouseDown(const MouseEvent& e) {
  OnMouseDown(e);
  SurfaceDrawn();
}

void UserControl::UserMouseMove(const MouseEvent& e) {
  OnMouseMove(e);
  SurfaceDrawn();
}

void UserControl::UserMouseUp(const MouseEvent& e) {
  OnMouseUp(e);
  SurfaceDrawn();
}

void UserControl::UserMouseLeave() {
  OnMouseLeave();
  SurfaceDrawn();
}

void UserControl::UserClick(const MouseEvent& release) {
  OnClick(release);
  SurfaceDrawn();
}

void UserControl::UserDblClick(const MouseEvent& press) {
  OnDoubleClick(press);
  SurfaceDrawn();
}

}  // namespace tmall::toolkit
