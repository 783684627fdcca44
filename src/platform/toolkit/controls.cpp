/*
 * Carries out the state changes of captions, labels, text fields, combo boxes and picture boxes.
 * Setters called by the program store the value and then notify the peer, while the User methods
 * store what the user did and send no notice. A combo box keeps its text and its selected index
 * apart, so each change decides what becomes of both.
 */
#include "platform/toolkit/controls.h"

#include "platform/toolkit/backend.h"
#include "platform/toolkit/form.h"

namespace tmall::toolkit {

void CaptionedControl::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  Notify(Aspect::Caption);
  CaptionChanged();
}

void Label::SetFont(Font font) {
  if (font == font_) return;
  font_ = std::move(font);
  Notify(Aspect::Font);
  FitText();
}

void Label::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  FitText();
}

// Does nothing without AutoSize or outside a form, whose backend measures the text. At 15 twips
// per pixel, a text 40 pixels wide makes the label 600 twips wide.
void Label::FitText() {
  Form* form = autoSize_ ? TopForm() : nullptr;
  if (!form) return;
  const PixelSize size = form->GetBackend().MeasureText(Caption(), font_);
  Move(Left(), Top(), size.width * form->TwipsPerPixelX(), size.height * form->TwipsPerPixelY());
}

void TextBox::SetText(std::string text) {
  text_ = std::move(text);
  Notify(Aspect::Text);
}

void TextBox::SetStatusLine(bool statusLine) {
  statusLine_ = statusLine;
  Notify(Aspect::Role);
}

// The first item equal to the text becomes the selected one; a text that matches none gives −1.
void ComboBox::SetText(std::string text) {
  text_ = std::move(text);
  listIndex_ = -1;
  for (int i = 0; i < ListCount(); ++i)
    if (items_[i] == text_) {
      listIndex_ = i;
      break;
    }
  Notify(Aspect::Text);
}

void ComboBox::SetListIndex(int index) {
  // −1 is let through: it clears the selection and leaves the text.
  if (index < -1 || index >= ListCount()) return;
  listIndex_ = index;
  if (index >= 0) text_ = items_[index];
  Notify(Aspect::Selection);
}

void ComboBox::AddItem(std::string item, int index) {
  if (index < 0 || index > ListCount()) index = ListCount();
  items_.insert(items_.begin() + index, std::move(item));
  // Keeps the same item selected: with index 2 selected, an insertion at 1 makes it 3.
  if (listIndex_ >= index) ++listIndex_;
  Notify(Aspect::Items);
}

void ComboBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  listIndex_ = -1;
  Notify(Aspect::Items);
}

void ComboBox::UserEdited(std::string text) {
  text_ = std::move(text);
  listIndex_ = -1;
}

void ComboBox::UserSelected(int index) {
  if (index < 0 || index >= ListCount()) return;
  listIndex_ = index;
  text_ = items_[index];
}

void PictureBox::SetPicture(Image picture, Image twice) {
  picture_ = std::move(picture);
  twice_ = std::move(twice);
  Notify(Aspect::Picture);
}

void PictureBox::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Notify(Aspect::Colors);
}

void PictureBox::SetStretch(bool stretch) {
  if (stretch == stretch_) return;
  stretch_ = stretch;
  Notify(Aspect::Picture);
}

}  // namespace tmall::toolkit
