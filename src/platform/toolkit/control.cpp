/*
 * Keeps the state that the controls share, such as geometry, colours and visibility, and tells the
 * attached peer what changed. Changes of position and size meet in ApplyBounds, whose two flags
 * say whether the peer hears of them and whether Resize is raised. Changes that affect docking go
 * back to the parent form, which lays out its docked children again through Move.
 */
#include "platform/toolkit/control.h"

#include "platform/toolkit/form.h"

namespace tmall::toolkit {

Control::Control(Kind kind, std::string name, Control* parent)
    : kind_(kind), name_(std::move(name)), parent_(parent) {}

Control::~Control() = default;

Form* Control::TopForm() {
  Control* c = this;
  while (c->parent_) c = c->parent_;
  return dyn_cast<Form>(c);
}

Control* Control::Find(const std::string& name) const {
  for (const auto& child : children_)
    if (child->name_ == name) return child.get();
  return nullptr;
}

void Control::Move(float left, float top, float width, float height) {
  ApplyBounds(left, top, width, height, true, true);
}

void Control::SetBoundsFromNative(float left, float top, float width, float height) {
  ApplyBounds(left, top, width, height, false, true);
}

bool Control::SetBoundsQuietly(float left, float top, float width, float height) {
  return ApplyBounds(left, top, width, height, false, false);
}

bool Control::ApplyBounds(float left, float top, float width, float height, bool tellPeer, bool raise) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // Taken after negative sizes became 0, so that correction alone does not count as a limit.
  const TwipsRect asked{left, top, width, height};
  TwipsRect r = asked;
  LimitBounds(r);
  left = r.left, top = r.top, width = r.width, height = r.height;
  // Native bounds cut down are handed back, so the window and the model agree.
  const bool limited = r != asked;
  const bool sized = width != width_ || height != height_;
  const bool moved = left != left_ || top != top_;
  // Stored before the docking below, which may come back in here and reads these fields.
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // A program's move is sent when anything changed, a native one only when LimitBounds cut it, and
  // a quiet one not at all.
  if (tellPeer ? sized || moved : limited && raise) Notify(Aspect::Geometry);
  // A docked control that changes size moves its docked neighbours.
  if (Form* form = dyn_cast<Form>(parent_); sized && align_ != kAlignNone && form) form->ArrangeDocked();
  if (sized && raise) SizeChanged();
  return sized;
}

void Control::SizeChanged() {
  if (Resize) Resize();
}

void Control::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Notify(Aspect::Visible);
  if (Form* form = dyn_cast<Form>(parent_); align_ != kAlignNone && form) form->ArrangeDocked();
}

void Control::SetBackColor(Color c) {
  if (c == backColor_) return;
  backColor_ = c;
  BackColorChanged();
  Notify(Aspect::Colors);
}

void Control::SetForeColor(Color c) {
  if (c == foreColor_) return;
  foreColor_ = c;
  Notify(Aspect::Colors);
}

// Setting kAlignNone leaves the control where it stands but frees its strip for the docked
// neighbours.
void Control::SetAlign(int a) {
  align_ = a;
  if (Form* form = dyn_cast<Form>(parent_)) form->ArrangeDocked();
}

void Control::SetAccessibleName(std::string name) {
  accessibleName_ = std::move(name);
  Notify(Aspect::Accessible);
}

void Control::SetDecorative(bool decorative) {
  decorative_ = decorative;
  Notify(Aspect::Accessible);
}

void Control::SetToolTipText(std::string tip) {
  toolTip_ = std::move(tip);
  Notify(Aspect::Accessible);
}

// Without a peer the notice is dropped, and AttachPeer does not repeat it.
void Control::Notify(Aspect aspect) {
  if (peer_) peer_->Update(aspect);
}

}  // namespace tmall::toolkit
