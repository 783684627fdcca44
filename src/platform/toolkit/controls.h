// The ordinary controls: frames, text fields, editable combo boxes, buttons, picture boxes,
// transparent click areas and labels. Methods named User* are how the backend reports what the
// user did; they update the model and raise the control's events without echoing to the peer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/control.h"

namespace tmall::toolkit {

// Anything with a text caption (frame title, button face, label).
class CaptionedControl : public Control {
 public:
  using Control::Control;
  static bool classof(const Control* c) {
    return c->GetKind() == Kind::Frame || c->GetKind() == Kind::Label || c->GetKind() == Kind::Button;
  }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

 protected:
  virtual void CaptionChanged() {}

 private:
  std::string caption_;
};

class Frame final : public CaptionedControl {
 public:
  Frame(std::string name, Control* parent) : CaptionedControl(Kind::Frame, std::move(name), parent) {}
  static bool classof(const Control* c) { return c->GetKind() == Kind::Frame; }
};

// A label draws its text on a transparent background, over whatever its parent shows. With
// AutoSize it takes the size of its text whenever the text or the font changes.
class Label final : public CaptionedControl {
 public:
  using MouseHandler = std::function<void(const MouseEvent&)>;

  Label(std::string name, Control* parent) : CaptionedControl(Kind::Label, std::move(name), parent) {}
  static bool classof(const Control* c) { return c->GetKind() == Kind::Label; }
  const Font& GetFont() const { return font_; }
  void SetFont(Font font);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);

  MouseHandler MouseDown, MouseMove, MouseUp, DblClick;  // pixels of the label
  void UserMouseDown(const MouseEvent& e) {
    if (MouseDown) MouseDown(e);
  }
  void UserMouseMove(const MouseEvent& e) {
    if (MouseMove) MouseMove(e);
  }
  void UserMouseUp(const MouseEvent& e) {
    if (MouseUp) MouseUp(e);
  }
  void UserDblClick(const MouseEvent& e) {
    if (DblClick) DblClick(e);
  }
  bool TakesMouse() const { return MouseDown || MouseMove || MouseUp || DblClick; }

 protected:
  void CaptionChanged() override { FitText(); }

 private:
  void FitText();
  Font font_{"宋体", 9, 400, 0, 134};
  bool autoSize_ = false;
};

class CommandButton final : public CaptionedControl {
 public:
  CommandButton(std::string name, Control* parent)
      : CaptionedControl(Kind::Button, std::move(name), parent) {}
  static bool classof(const Control* c) { return c->GetKind() == Kind::Button; }
  std::function<void()> Click;
  void UserClicked() {
    if (Click) Click();
  }
};

class TextBox final : public Control {
 public:
  // Text fields start on the window background (white), not the form's face colour.
  TextBox(std::string name, Control* parent) : Control(Kind::TextBox, std::move(name), parent) {
    SetBackColor(Rgb(255, 255, 255));
  }
  static bool classof(const Control* c) { return c->GetKind() == Kind::TextBox; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  std::function<void()> Click;
  // Enter pressed in the field.
  std::function<void()> Enter;
  void UserEdited(std::string text) { text_ = std::move(text); }
  void UserClicked() {
    if (Click) Click();
  }
  void UserPressedEnter() {
    if (Enter) Enter();
  }
  // A status line: shows its text only, takes no focus and no typing, and tells assistive
  // technology that it is a status bar.
  bool IsStatusLine() const { return statusLine_; }
  void SetStatusLine(bool statusLine);

 private:
  std::string text_;
  bool statusLine_ = false;
};

class ComboBox final : public Control {
 public:
  ComboBox(std::string name, Control* parent) : Control(Kind::ComboBox, std::move(name), parent) {
    SetBackColor(Rgb(255, 255, 255));
  }
  static bool classof(const Control* c) { return c->GetKind() == Kind::ComboBox; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  // −1 when no item is selected or the user has typed into the field.
  int ListIndex() const { return listIndex_; }
  void SetListIndex(int index);
  const std::vector<std::string>& Items() const { return items_; }
  int ListCount() const { return static_cast<int>(items_.size()); }
  // Inserts at `index`, or appends when index is −1 or past the end.
  void AddItem(std::string item, int index = -1);
  // Replaces the whole list in one step, with one notice to the peer, so a list of many
  // thousand items costs no more than building it; the text stays and nothing is selected.
  void SetItems(std::vector<std::string> items);

  void UserEdited(std::string text);
  void UserSelected(int index);

 private:
  std::string text_;
  int listIndex_ = -1;
  std::vector<std::string> items_;
};

class PictureBox final : public Control {
 public:
  PictureBox(std::string name, Control* parent) : Control(Kind::PictureBox, std::move(name), parent) {}
  static bool classof(const Control* c) { return c->GetKind() == Kind::PictureBox; }
  const Image& Picture() const { return picture_; }
  // `twice`: the same picture drawn at twice the width and height, shown in its place on a
  // desktop of twice the density (any other size is not used).
  void SetPicture(Image picture, Image twice = {});
  const Image& PictureTwice() const { return twice_; }
  // Whether the picture is scaled to the box (else shown at its own size from the top left).
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);
  // Whether the box shows its picture over what lies behind it, with the picture's own
  // transparency (else on its back colour).
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

 private:
  Image picture_, twice_;
  bool stretch_ = false;
  bool transparent_ = false;
};

// A transparent area that only takes clicks (no picture of its own).
class ImageArea final : public Control {
 public:
  ImageArea(std::string name, Control* parent) : Control(Kind::ImageArea, std::move(name), parent) {}
  static bool classof(const Control* c) { return c->GetKind() == Kind::ImageArea; }
  std::function<void()> Click;
  void UserClicked() {
    if (Click) Click();
  }
};

}  // namespace tmall::toolkit
