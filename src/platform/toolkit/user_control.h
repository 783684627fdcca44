// User-control hosting: a control with a drawing surface of its own (a device context of the
// drawing layer, sized in pixels to the control), whose paint, resize, mouse and life-cycle
// events are virtual methods of one class. A chrome control derives from UserControl and
// overrides the events it handles; the host (the form it sits on) raises them in its order:
//   Create(saved)  -> OnInitialize, then OnReadProperties(bag) for saved
//                     settings or OnInitProperties for a new instance
//   size changes   -> OnResize, then OnPaint
//   Refresh()      -> OnPaint at once
//   Save(bag)      -> OnWriteProperties(bag)
//   Destroy()      -> OnTerminate (once; the form's Close does it)
// Inside the control everything is pixels: ScaleWidth, ScaleHeight, mouse coordinates, Print.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/bag/property_bag.h"
#include "platform/gdi/gdi.h"
#include "platform/toolkit/control.h"

namespace tmall::toolkit {

// Mouse-pointer settings of a surface.
enum MousePointer : int {
  kPointerDefault = 0,
  kPointerSizeNESW = 6,
  kPointerSizeNS = 7,
  kPointerSizeNWSE = 8,
  kPointerSizeWE = 9,
  kPointerCustom = 99,
};

// What a part of a drawing is to assistive technology.
enum class AccessibleRole { PushButton };

// A part of a user control's drawing that acts as a control of its own (a drawn button), as
// assistive technology is shown it.
struct AccessiblePart {
  std::string name;
  AccessibleRole role = AccessibleRole::PushButton;
  PixelRect rect;                  // in the control's pixels
  std::function<void()> activate;  // what a click on it does
  bool enabled = true;             // false: shown but inert
  // Equal for assistive technology: the same name, role, place and state.
  bool SameAs(const AccessiblePart& other) const {
    return name == other.name && role == other.role && rect == other.rect && enabled == other.enabled;
  }
};

// What the host tells the control about itself.
struct Ambient {
  bool userMode = true;     // false in a form designer
  std::string displayName;  // the instance name; empty means the control's own name
  Font font{"宋体", 9, 400, 0, 134};
};

class UserControl : public Control {
 public:
  UserControl(std::string name, Control* parent);
  static bool classof(const Control* c) { return c->GetKind() == Kind::UserControl; }
  ~UserControl() override;

  // ---- host side ----
  void Create(const bag::PropertyBag* saved);
  void Save(bag::PropertyBag& bag) { OnWriteProperties(bag); }
  void Destroy();
  const Ambient& GetAmbient() const { return ambient_; }
  void SetAmbient(Ambient ambient) { ambient_ = std::move(ambient); }
  bool AmbientUserMode() const { return ambient_.userMode; }
  const std::string& AmbientDisplayName() const { return ambient_.displayName.empty() ? Name() : ambient_.displayName; }
  // The host's record of property writes: called with the property's name.
  std::function<void(const std::string&)> PropertyChangedHandler;

  // ---- the surface ----
  gdi::HDC hDC() const { return surface_.Hdc(); }
  const gdi::Surface& Surface() const { return surface_; }
  int ScaleWidth() const { return surface_.Width(); }
  int ScaleHeight() const { return surface_.Height(); }
  const Font& GetFont() const { return font_; }
  void SetFont(Font font);
  // Where Print writes its next line, in pixels.
  float CurrentX = 0, CurrentY = 0;
  // Writes one line at the current text position in the surface's font and fore colour, then
  // moves the position to the start of the next line.
  void Print(const std::string& line);
  int GetMousePointer() const { return mousePointer_; }
  void SetMousePointer(int pointer);
  // Raises Paint at once (on a surface erased to the back colour, as every paint event).
  void Refresh();

  // ---- what assistive technology is shown ----
  // The parts of its drawing that act as controls, left to right (and AccessibleName, the
  // control's own). The peer reads them again after each Aspect::Accessible notification.
  virtual std::vector<AccessiblePart> AccessibleParts() { return {}; }

  // ---- what the backend reports (pixels of the surface) ----
  // While a button is held the control that took the press gets every move and the release,
  // wherever the pointer is; the pointer leaving it (also during a press) is a leave.
  void UserMouseDown(const MouseEvent& e);
  void UserMouseMove(const MouseEvent& e);
  void UserMouseUp(const MouseEvent& e);
  void UserMouseLeave();
  // A click is the release of the button that began the press, unless that press was the second
  // of a double-click, which raises DblClick on its press instead.
  void UserClick(const MouseEvent& release);
  void UserDblClick(const MouseEvent& press);
  // The native side lost what it showed: paint again.
  void UserExposed() { Refresh(); }

 protected:
  virtual void OnInitialize() {}
  virtual void OnInitProperties() {}
  virtual void OnReadProperties(const bag::PropertyBag&) {}
  virtual void OnWriteProperties(bag::PropertyBag&) {}
  virtual void OnResize() {}
  virtual void OnPaint() {}
  virtual void OnMouseDown(const MouseEvent&) {}
  virtual void OnMouseMove(const MouseEvent&) {}
  virtual void OnMouseUp(const MouseEvent&) {}
  virtual void OnMouseLeave() {}
  virtual void OnClick(const MouseEvent&) {}
  virtual void OnDoubleClick(const MouseEvent&) {}
  virtual void OnTerminate() {}

  // Tells the host that the property `name` changed.
  void PropertyChanged(const std::string& name) {
    if (PropertyChangedHandler) PropertyChangedHandler(name);
  }
  // Tells the peer that the surface's pixels may have changed.
  void SurfaceDrawn() { Notify(Aspect::Surface); }
  // Tells the peer when the name or the parts are not what it was last told (after every paint).
  void AccessiblePartsMayHaveChanged();

  void SizeChanged() override;
  void BackColorChanged() override;

 private:
  void RaisePaint();
  Ambient ambient_;
  gdi::Surface surface_;
  Font font_;
  int mousePointer_ = kPointerDefault;
  bool terminated_ = false;
  std::string toldName_;
  std::vector<AccessiblePart> toldParts_;
};

}  // namespace tmall::toolkit
