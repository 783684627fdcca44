/*
 * Runs a top-level window: its bounds and states, the layout of its docked children, and its life
 * from loading to closing. State changes asked by the program and those reported by the native
 * side end in the same helpers, but a reported one is not sent back as a state notice. SizeChanged
 * lays out the docked children before Resize runs, so a handler sees them in place. Closing may
 * wait for an embedded page's answer.
 */
#include "platform/toolkit/form.h"

#include "platform/toolkit/backend.h"
#include "platform/toolkit/browser.h"
#include "platform/toolkit/units.h"
#include "platform/toolkit/user_control.h"

namespace tmall::toolkit {

Form::Form(std::string name, Backend& backend) : Control(Kind::Form, std::move(name), nullptr), backend_(backend) {}

Form::~Form() = default;

void Form::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Notify(Aspect::Caption);
}

void Form::SetIcon(Image icon) {
  icon_ = std::move(icon);
  Notify(Aspect::Picture);
}

float Form::TwipsPerPixelX() const { return backend_.TwipsPerPixelX(); }
float Form::TwipsPerPixelY() const { return backend_.TwipsPerPixelY(); }

TwipsRect Form::ToTwips(const PixelRect& r) const {
  const float tx = TwipsPerPixelX(), ty = TwipsPerPixelY();
  return {r.left * tx, r.top * ty, r.width * tx, r.height * ty};
}

TwipsRect Form::OnScreen(const TwipsRect& bounds) const {
  const auto area = backend_.WorkArea(*this);
  if (!area) return bounds;
  return FitInside(bounds, ToTwips(*area), ToTwips({0, 0, minimumSize_.width, minimumSize_.height}));
}

// A monitor size of 0 sets no limit. With 1920 pixels at 15 twips each, the width stops at 28800.
// Only a window that was cut is moved, so one of ordinary size may stay partly off the screen.
void Form::LimitBounds(TwipsRect& r) const {
  const PixelSize most = backend_.LargestMonitor();
  const float tx = TwipsPerPixelX(), ty = TwipsPerPixelY();
  const bool wide = most.width > 0 && r.width > most.width * tx, tall = most.height > 0 && r.height > most.height * ty;
  if (!wide && !tall) return;
  if (wide) r.width = most.width * tx;
  if (tall) r.height = most.height * ty;
  r = FitInside(r, ToTwips(backend_.ScreenBounds()));
}

bool Form::WindowManagerMaximizes() const { return backend_.WindowManagerMaximizes(*this); }

void Form::SetWindowState(int state) {
  if (state < kNormal || state > kMaximized || state == windowState_) return;
  // Done before the notice, so the same state coming back through NativeStateChanged is dropped as
  // no change.
  EnterState(state);
  Notify(Aspect::WindowState);
  if (state == kMaximized) {
    const TwipsRect area = ToTwips(backend_.WorkArea(*this).value_or(backend_.ScreenBounds()));
    SetBoundsQuietly(area.left, area.top, area.width, area.height);
  }
  // A state change is one resize, also when the numbers stay (minimise, or a maximise that fits).
  SizeChanged();
}

void Form::NativeBoundsChanged(float left, float top, float width, float height) {
  SetBoundsFromNative(left, top, width, height);
}

void Form::NativeStateChanged(int state) {
  if (state < kNormal || state > kMaximized || state == windowState_) return;
  EnterState(state);
  SizeChanged();
}

void Form::SetFullScreen(bool on) {
  if (on != fullScreen_) ChangeFullScreen(on, true);
}

void Form::NativeFullScreenChanged(bool on) {
  if (on != fullScreen_) ChangeFullScreen(on, false);
}

void Form::ChangeFullScreen(bool on, bool tellPeer) {
  fullScreen_ = on;
  if (on) beforeFullScreen_ = TwipsRect{Left(), Top(), Width(), Height()};
  if (tellPeer) Notify(Aspect::WindowState);
  // When the size differs, Move raises the resize itself; raising it again below would make two.
  const bool sized = !on && (beforeFullScreen_.width != Width() || beforeFullScreen_.height != Height());
  if (!on) Move(beforeFullScreen_.left, beforeFullScreen_.top, beforeFullScreen_.width, beforeFullScreen_.height);
  // One resize for the change, also when the numbers stay.
  if (!sized) SizeChanged();
}

void Form::EnterState(int state) {
  // The normal bounds are kept whoever leaves the normal state, and come back on every return.
  if (windowState_ == kNormal) restore_ = TwipsRect{Left(), Top(), Width(), Height()};
  windowState_ = state;
  // Going from maximised to minimised leaves restore_ alone, so a later return still finds the
  // normal bounds.
  if (state == kNormal && restore_) SetBoundsQuietly(restore_->left, restore_->top, restore_->width, restore_->height);
}

void Form::SizeChanged() {
  ArrangeDocked();
  Control::SizeChanged();
}

// Hidden children take no room. With a height of 9000, a top bar of 600 and a bottom bar of 300,
// side children start at 600 and are 8100 high. A Move that changes a docked child's size calls
// this again from within; the nesting ends once the sizes are already set.
void Form::ArrangeDocked() {
  float top = 0, bottom = Height(), left = 0, right = Width();
  for (const auto& child : Children()) {
    Control& c = *child;
    if (!c.Visible()) continue;
    switch (c.GetAlign()) {
      case kAlignTop:
        c.Move(0, top, Width(), c.Height());
        top += c.Height();
        break;
      case kAlignBottom:
        bottom -= c.Height();
        c.Move(0, bottom, Width(), c.Height());
        break;
      default:
        break;
    }
  }
  // A second pass, because a side child created before a bar would otherwise miss that bar's
  // height.
  for (const auto& child : Children()) {
    Control& c = *child;
    if (!c.Visible()) continue;
    const float h = bottom > top ? bottom - top : 0;
    if (c.GetAlign() == kAlignLeft) {
      c.Move(left, top, c.Width(), h);
      left += c.Width();
    } else if (c.GetAlign() == kAlignRight) {
      right -= c.Width();
      c.Move(right, top, c.Width(), h);
    }
  }
}

void Form::LoadForm() {
  if (loaded_) return;
  // Set first, so a Show or LoadForm inside the Load handler does not run it again.
  loaded_ = true;
  if (Load) Load();
}

void Form::Show() {
  LoadForm();
  if (shown_ || closed_) return;
  shown_ = true;
  backend_.Show(*this);
}

void Form::Close() {
  if (closed_) return;
  for (const auto& child : Children())
    if (auto* browser = dyn_cast<BrowserHost>(child.get())) {
      // The answer may come later, so the form must still exist then. Until it comes closed_ stays
      // false, and another Close asks again.
      browser->AskToClose([this] { CloseNow(); });
      return;
    }
  CloseNow();
}

void Form::CloseNow() {
  if (closed_) return;
  // Set before Unload, so a Close from that handler, or a second answer from the page, ends at
  // once.
  closed_ = true;
  if (Unload) Unload();
  TerminateUserControls(*this);
  backend_.Quit();
}

// Goes down the whole tree, so user controls inside frames are reached too; Destroy runs on a
// parent before its children.
void Form::TerminateUserControls(Control& control) {
  for (const auto& child : control.Children()) {
    if (auto* user = dyn_cast<UserControl>(child.get())) user->Destroy();
    TerminateUserControls(*child);
  }
}

void Form::SetKeepAbove(bool above) {
  keepAbove_ = above;
  Notify(Aspect::KeepAbove);
}

void Form::SetRegion(std::optional<std::vector<PixelPoint>> polygon) {
  region_ = std::move(polygon);
  Notify(Aspect::Region);
}

void Form::SetMinimumSize(PixelSize size) {
  if (size == minimumSize_) return;
  minimumSize_ = size;
  Notify(Aspect::MinimumSize);
}

void Form::BeginMoveDrag() { backend_.BeginMoveDrag(*this); }
void Form::BeginResizeDrag(ResizeEdge edge) { backend_.BeginResizeDrag(*this, edge); }

}  // namespace tmall::toolkit
