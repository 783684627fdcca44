// The toolkit model: every window and control keeps its own state here; a native backend mirrors it.
// Geometry is in twips (single precision) in the parent's coordinates. Changing a size raises the
// control's Resize before the assignment returns.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/casting.h"
#include "platform/toolkit/types.h"

namespace tmall::toolkit {

class Form;

// What changed on a control, for the native peer that mirrors it.
enum class Aspect {
  Geometry, Visible, Text, Colors, Items, Selection, Picture, WindowState, Caption,
  Surface,    // a user control's pixels changed
  Cursor,     // a user control's mouse pointer
  Font,       // a label's font
  KeepAbove,  // a form's place above other windows
  Region,     // a form's window shape
  MinimumSize,  // a form's smallest size for the sizing loop
  Role,         // what a text field is for (a field to type in or a status line)
  Accessible,   // what assistive technology is told: a control's name, tooltip, a user control's parts
  Focus,        // the keyboard's focus asked for (a text field's text selected with it)
};

// The backend's native counterpart of one control. The model calls Update after each change.
class Peer {
 public:
  // A form's window, a control's widget inside one, or a peer of no backend (a test's); for isa
  // and dyn_cast (casting.h).
  enum class Kind { Window, Widget, Other };

  explicit Peer(Kind kind = Kind::Other) : kind_(kind) {}
  virtual ~Peer() = default;
  virtual void Update(Aspect aspect) = 0;
  Kind GetKind() const { return kind_; }

 private:
  Kind kind_;
};

class Control {
 public:
  enum class Kind { Form, Frame, TextBox, ComboBox, Button, PictureBox, ImageArea, Label, Browser, UserControl };

  Control(Kind kind, std::string name, Control* parent);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Kind GetKind() const { return kind_; }
  const std::string& Name() const { return name_; }
  Control* Parent() const { return parent_; }
  Form* TopForm();

  // Child controls, in creation order; T's constructor takes (name, parent).
  template <class T, class... Args>
  T& Add(std::string name, Args&&... args) {
    auto child = std::make_unique<T>(std::move(name), this, std::forward<Args>(args)...);
    T& ref = *child;
    children_.push_back(std::move(child));
    return ref;
  }
  const std::vector<std::unique_ptr<Control>>& Children() const { return children_; }
  // The parent's Controls collection, by instance name; nullptr when unknown.
  Control* Find(const std::string& name) const;

  float Left() const { return left_; }
  float Top() const { return top_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetLeft(float v) { Move(v, top_, width_, height_); }
  void SetTop(float v) { Move(left_, v, width_, height_); }
  virtual void SetWidth(float v) { Move(left_, top_, v, height_); }
  virtual void SetHeight(float v) { Move(left_, top_, width_, v); }
  void Move(float left, float top, float width, float height);

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  Color BackColor() const { return backColor_; }
  void SetBackColor(Color c);
  Color ForeColor() const { return foreColor_; }
  void SetForeColor(Color c);
  int GetAlign() const { return align_; }
  void SetAlign(int a);

  // What assistive technology calls the control (empty: what the backend finds, e.g. a button's
  // caption) and the tip shown while the pointer rests on it (empty: none).
  virtual std::string AccessibleName() const { return accessibleName_; }
  void SetAccessibleName(std::string name);
  const std::string& ToolTipText() const { return toolTip_; }
  void SetToolTipText(std::string tip);
  // Drawn for the eye only (a text's shadow, an icon): assistive technology is not shown it.
  bool Decorative() const { return decorative_; }
  void SetDecorative(bool decorative);

  // Where Tab stops at the control among its siblings: lower first, equal ones in creation order.
  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int index) { tabIndex_ = index; }
  // Puts the keyboard's focus on the control; a text field gets its whole text selected.
  void SetFocus() { Notify(Aspect::Focus); }

  // Raised after every change of width or height.
  std::function<void()> Resize;

  // The backend attaches its peer once it has built the native widget.
  void AttachPeer(std::unique_ptr<Peer> peer) { peer_ = std::move(peer); }
  Peer* GetPeer() const { return peer_.get(); }

 protected:
  void Notify(Aspect aspect);
  // Sets the geometry without telling the peer (the change came from the native side).
  void SetBoundsFromNative(float left, float top, float width, float height);
  // Sets the geometry without telling the peer and without raising Resize; true if the size changed.
  bool SetBoundsQuietly(float left, float top, float width, float height);
  virtual void SizeChanged();
  virtual void BackColorChanged() {}
  // Brings bounds asked for (by the program or the window system) to what the control may take.
  virtual void LimitBounds(TwipsRect& /*bounds*/) const {}

 private:
  bool ApplyBounds(float left, float top, float width, float height, bool tellPeer, bool raise);

  Kind kind_;
  std::string name_;
  Control* parent_;
  std::vector<std::unique_ptr<Control>> children_;
  float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  Color backColor_ = Rgb(236, 233, 216);
  Color foreColor_ = Rgb(0, 0, 0);
  int align_ = kAlignNone;
  int tabIndex_ = 0;
  bool decorative_ = false;
  std::string accessibleName_, toolTip_;
  std::unique_ptr<Peer> peer_;
};

}  // namespace tmall::toolkit
