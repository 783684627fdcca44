#include "controls/caption/caption_bar.h"

#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include "platform/text/convert.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/units.h"
#include "skin/skin_file.h"

namespace tmall::controls {

using skin::SkinBitmap;
using toolkit::Form;

namespace {

constexpr Color kDesignBackColor = 0x00DC7E5A;
constexpr Color kWhite = 0x00FFFFFF;
constexpr const char* kDesignText = "酷毙了的 XP 窗体控件 (支持换皮肤)";
constexpr const char* kWorkAreaFailure = "调用 SystemParametersInfo 失败";
const Font kLabelFont{"Trebuchet MS", 11.25, 700, 0, 0};

std::int32_t PicWidth(const std::unique_ptr<SkinBitmap>& h) { return h ? h->Width() : 0; }
std::int32_t PicHeight(const std::unique_ptr<SkinBitmap>& h) { return h ? h->Height() : 0; }
gdi::HDC Dc(const std::unique_ptr<SkinBitmap>& h) { return h ? h->hdc() : 0; }

// A whole bitmap copied to (x, y) of `dest`; an empty or released holder copies nothing (the copy
// fails, and the paint goes on without it).
void Copy(gdi::HDC dest, double x, double y, const std::unique_ptr<SkinBitmap>& h) {
  (void)gdi::BitBlt(dest, static_cast<int>(text::RoundHalfEven(x)), static_cast<int>(text::RoundHalfEven(y)), PicWidth(h),
              PicHeight(h), Dc(h), 0, 0, gdi::SRCCOPY);
}

std::int32_t Round32(float v) { return text::ToInt32(v).value_or(0); }

bag::PropertyValue Bool(std::int16_t v) { return bag::PropertyValue(Bool16{v}); }
bag::PropertyValue Int32(std::int32_t v) { return bag::PropertyValue(v); }
bag::PropertyValue ColorValue(Color c) { return bag::PropertyValue(std::bit_cast<std::int32_t>(c)); }

std::int16_t ReadBool(const bag::PropertyBag& bag, const char* key, std::int16_t fallback) {
  return bag.ReadProperty(key, Bool(fallback)).ToBool16().value_or(fallback);
}

}  // namespace

CaptionBar::CaptionBar(std::string name, toolkit::Control* parent, skin::SkinCache& skins, CanResizeFlag& canResize)
    : UserControl(std::move(name), parent),
      skins_(skins),
      CanResize(canResize),
      SkinBag_(std::make_shared<bag::PropertyBag>()) {
  SetBackColor(kDesignBackColor);
  SetForeColor(kWhite);
  UserControl::SetFont(Font{"宋体", 8.25, 400, 0, 134});
  for (Holder* h : {&leftEnd_, &middleTile_, &rightEnd_, &closeImage_, &maxRestoreImage_, &minimizeImage_, &onTopImage_})
    *h = std::make_unique<SkinBitmap>();
  // captionShadow first, so the caption text (captionLabel, the one that takes the mouse) lies on top.
  captionShadow = &Add<toolkit::Label>("Label2");
  captionShadow->Move(1350, 90, 3990, 300);
  captionLabel = &Add<toolkit::Label>("Label1");
  captionLabel->Move(1800, 75, 3990, 300);
  for (toolkit::Label* label : {captionLabel, captionShadow}) {
    label->SetFont(kLabelFont);
    label->SetAutoSize(true);
    label->SetCaption(kDesignText);
  }
  captionLabel->SetForeColor(kWhite);
  captionShadow->SetForeColor(kButtonTextColor);
  captionShadow->SetDecorative(true);  // the caption text once, for a screen reader
  // The caption text passes its mouse to the bar, at the bar's point under the pointer; a
  // right press there opens the window menu as on the bar.
  captionLabel->MouseDown = [this](const toolkit::MouseEvent& e) { UserMouseDown(FromLabel(e)); };
  captionLabel->MouseMove = [this](const toolkit::MouseEvent& e) { UserMouseMove(FromLabel(e)); };
  captionLabel->MouseUp = [this](const toolkit::MouseEvent& e) { UserMouseUp(FromLabel(e)); };
  captionLabel->DblClick = [this](const toolkit::MouseEvent& e) { UserDblClick(FromLabel(e)); };
  iconPicture = &Add<toolkit::PictureBox>("Image1");
  iconPicture->Move(120, 105, 240, 240);
  iconPicture->SetStretch(true);
  iconPicture->SetTransparent(true);  // the icon stands over the bar, not on a square of its own
  iconPicture->SetDecorative(true);
  SetBoundsQuietly(0, 0, 3300, 465);  // the design size; the host's first resize paints
}

CaptionBar::~CaptionBar() = default;

Form& CaptionBar::ParentForm() { return *TopForm(); }

TopMost& CaptionBar::OnTop() {
  if (!topMost_) topMost_ = std::make_unique<TopMost>();
  return *topMost_;
}

// ---- properties ----

void CaptionBar::SetControlBox(std::int16_t newvalue) {
  ControlBox_ = newvalue;
  PropertyChanged("ControlBox");
}

void CaptionBar::SetMovable(std::int16_t newvalue) {
  Movable_ = newvalue;
  PropertyChanged("Movable");
}

void CaptionBar::SetONTOP(std::int16_t newvalue) {
  ONTOP_ = newvalue;
  if (newvalue == kTrue) OnTop().MakeTopMost(ParentForm());
  if (newvalue == kFalse) OnTop().MakeNormal(ParentForm());
  PropertyChanged("ONTOP");
}

void CaptionBar::SetPath(std::string NewPath) {
  Path_ = std::move(NewPath);
  PropertyChanged("Path");
  PaintCaption();
  SurfaceDrawn();
}

void CaptionBar::SetShowIcon(std::int16_t newvalue) {
  ShowIcon_ = newvalue;
  PropertyChanged("ShowIcon");
}

void CaptionBar::SetSHOWONTOP(std::int16_t newvalue) {
  SHOWONTOP_ = newvalue;
  PropertyChanged("SHOWONTOP");
}

void CaptionBar::SetStyle(std::int32_t newstyle) {
  Style_ = newstyle;
  PropertyChanged("Style");
}

void CaptionBar::SetShownState(BarState state) {
  shownState_ = state;
  PropertyChanged("Style2");
}

void CaptionBar::SetFont(Font New_Font) {
  UserControl::SetFont(std::move(New_Font));
  PropertyChanged("Font");
  PaintCaption();
  SurfaceDrawn();
}

void CaptionBar::SetCaptionBackColor(Color New_BackColor) {
  captionShadow->SetForeColor(New_BackColor);
  PropertyChanged("BackColor");
}

void CaptionBar::SetCaptionForeColor(Color New_ForeColor) {
  captionLabel->SetForeColor(New_ForeColor);
  PropertyChanged("ForeColor");
}

// ---- life cycle and saved settings ----

void CaptionBar::OnInitialize() { topMost_ = std::make_unique<TopMost>(); }

void CaptionBar::OnInitProperties() {
  UserControl::SetFont(GetAmbient().font);
  if (toolkit::Control* self = Parent() ? Parent()->Find(AmbientDisplayName()) : nullptr) self->SetAlign(toolkit::kAlignTop);
}

void CaptionBar::OnReadProperties(const bag::PropertyBag& bag) {
  const bag::PropertyValue path = bag.ReadProperty("Path", std::string());
  if (const auto* text = path.As<std::string>()) Path_ = *text;
  Movable_ = ReadBool(bag, "Movable", kTrue);
  Style_ = bag.ReadProperty("Style", Int32(1)).ToInt32().value_or(1);
  ShowIcon_ = ReadBool(bag, "ShowIcon", kTrue);
  ControlBox_ = ReadBool(bag, "ControlBox", kTrue);
  ONTOP_ = ReadBool(bag, "ONTOP", kFalse);
  SHOWONTOP_ = ReadBool(bag, "SHOWONTOP", kFalse);
  const bag::PropertyValue font = bag.ReadProperty("Font", bag::PropertyValue(GetAmbient().font));
  UserControl::SetFont(font.As<Font>() ? *font.As<Font>() : GetAmbient().font);
  CanResize.value = kFalse;
  SetMousePointer(Movable_ == kTrue ? toolkit::kPointerCustom : toolkit::kPointerDefault);
  if (ONTOP_ == kTrue) OnTop().MakeTopMost(ParentForm());
  if (ONTOP_ == kFalse) OnTop().MakeNormal(ParentForm());
  captionShadow->SetForeColor(bag.ReadProperty("BackColor", ColorValue(kButtonTextColor)).ToColor().value_or(kButtonTextColor));
  captionLabel->SetForeColor(bag.ReadProperty("ForeColor", ColorValue(kWhite)).ToColor().value_or(kWhite));
}

void CaptionBar::OnWriteProperties(bag::PropertyBag& bag) {
  bag.WriteProperty("Path", bag::PropertyValue(Path_), bag::PropertyValue(std::string()));
  bag.WriteProperty("Movable", Bool(Movable_), Bool(kTrue));
  bag.WriteProperty("ShowIcon", Bool(ShowIcon_), Bool(kTrue));
  bag.WriteProperty("ControlBox", Bool(ControlBox_), Bool(kTrue));
  bag.WriteProperty("ONTOP", Bool(ONTOP_), Bool(kFalse));
  bag.WriteProperty("SHOWONTOP", Bool(SHOWONTOP_), Bool(kFalse));
  bag.WriteProperty("Style", Int32(Style_), Int32(1));
  bag.WriteProperty("Font", bag::PropertyValue(GetFont()), bag::PropertyValue(GetAmbient().font));
  bag.WriteProperty("BackColor", ColorValue(captionShadow->ForeColor()), ColorValue(kButtonTextColor));
  bag.WriteProperty("ForeColor", ColorValue(captionLabel->ForeColor()), ColorValue(kWhite));
}

void CaptionBar::OnTerminate() {
  for (Holder* h : {&leftEnd_, &middleTile_, &rightEnd_, &closeImage_, &maxRestoreImage_, &minimizeImage_}) h->reset();
}

// ---- drawing ----

void CaptionBar::PaintCaption() {
  Form& parent = ParentForm();
  if (AmbientUserMode()) {
    // Each unit below that fails is passed over and the next runs.
    for (Holder* h : {&leftEnd_, &middleTile_, &rightEnd_, &closeImage_, &maxRestoreImage_, &minimizeImage_, &onTopImage_})
      *h = std::make_unique<SkinBitmap>();
    SkinBag_ = skins_.Load(Path_);  // a new bag whenever the file changed
    const bag::PropertyBag& skin = *SkinBag_;
    const int density = Surface().Density();  // 2: the pictures' twins where the skin has them

    skin::ReadSkinPicture(skin, "TOPLEFT", *leftEnd_, density);
    skin::ReadSkinPicture(skin, "TOPMID", *middleTile_, density);
    skin::ReadSkinPicture(skin, "TOPRIGHT", *rightEnd_, density);
    skin::ReadSkinPicture(skin, "CLOSE", *closeImage_, density);
    TakeManagedState();
    shownKey_ = {"CLOSE", "MIN", Maximized == 1 ? "RES1" : "MAX"};
    if (Maximized == 1) {
      skin::ReadSkinPicture(skin, "RES1", *maxRestoreImage_, density);
      shownState_ = kBarMaximized;
    } else if (parent.GetWindowState() == toolkit::kMinimized) {
      shownState_ = kBarMinimized;
    } else {
      skin::ReadSkinPicture(skin, "MAX", *maxRestoreImage_, density);
      shownState_ = kBarNormal;
    }
    skin::ReadSkinPicture(skin, "MIN", *minimizeImage_, density);
    skin::ReadSkinPicture(skin, ONTOP_ == kTrue ? "ONTOP3" : "ONTOP1", *onTopImage_, density);

    skin::ReadSkinOffset(skin, "XOFFSET", textLeft);
    skin::ReadSkinOffset(skin, "XOFFSET2", iconLeft);
    skin::ReadSkinOffset(skin, "YOFFSET", textTop);
    skin::ReadSkinOffset(skin, "FROMRIGHT", buttonsRight);
    skin::ReadSkinOffset(skin, "FROMTOP", buttonsTop);
    skin::ReadSkinOffset(skin, "ICONSPACE", buttonGap);

    Color color = ForeColor();
    if (skin::ReadSkinColor(skin, "FORECOLOR", color)) SetForeColor(color);
    color = BackColor();
    if (skin::ReadSkinColor(skin, "BackColor", color)) SetBackColor(color);
    color = parent.BackColor();
    if (skin::ReadSkinColor(skin, "PARENTBACKCOLOR", color)) parent.SetBackColor(color);

    // May resize the bar, whose resize loads and draws again before this call goes on.
    SetHeight(parent.TwipsPerPixelY() * static_cast<float>(PicHeight(leftEnd_)));

    const gdi::HDC dc = hDC();
    const int sw = ScaleWidth();
    const double midWidth = PicWidth(middleTile_);
    for (int i = 0; i <= sw; ++i) Copy(dc, i * midWidth, 0, middleTile_);
    Copy(dc, 0, 0, leftEnd_);
    Copy(dc, sw - PicWidth(rightEnd_), 0, rightEnd_);

    // The icon drawn for its small size where there is one, the icon itself as its twin.
    if (ShowIcon_ == kTrue)
      iconPicture->SetPicture(parent.SmallIcon().Empty() ? parent.Icon() : parent.SmallIcon(),
                              parent.SmallIcon().Empty() ? Image{} : parent.Icon());
    // No bar to stand on (a skin without its left end): no icon either.
    iconPicture->SetVisible(ScaleHeight() > 0);
    if (ControlBox_ == kTrue) {
      Copy(dc, ButtonLeft(kCloseButton), buttonsTop, closeImage_);
      if (Style_ != 0) {
        Copy(dc, ButtonLeft(kMaxRestoreButton), buttonsTop, maxRestoreImage_);
        Copy(dc, ButtonLeft(kMinimizeButton), buttonsTop, minimizeImage_);
      }
    }
    if (SHOWONTOP_ == kTrue) Copy(dc, ButtonLeft(kOnTopButton), buttonsTop, onTopImage_);

    leftEnd_.reset();
    middleTile_.reset();
    rightEnd_.reset();
  }

  TakeSystemMaximise();
}

// Without a window manager that keeps it, a window maximised by the window system becomes the
// bar's own maximise. The state goes to normal first, so the load nested in that change still
// picks the maximise image.
bool CaptionBar::TakeSystemMaximise() {
  Form& parent = ParentForm();
  if (parent.GetWindowState() != toolkit::kMaximized || parent.WindowManagerMaximizes()) return false;
  parent.SetWindowState(toolkit::kNormal);
  shownState_ = kBarMaximized;
  CanResize.value = kFalse;
  Maximized = 1;
  const auto area = QueryWorkArea(false);
  if (!area) return true;
  SaveRestoreRectangle();
  ApplyWorkAreaPosition(*area);
  ApplyWorkAreaSize(*area);
  return true;
}

double CaptionBar::ButtonLeft(CaptionButton button) const {
  const double sw = ScaleWidth(), r = buttonsRight, g = buttonGap;
  const double wc = PicWidth(closeImage_), wm = PicWidth(maxRestoreImage_), wn = PicWidth(minimizeImage_), wt = PicWidth(onTopImage_);
  switch (button) {
    case kCloseButton: return sw - wc - r;
    case kMaxRestoreButton: return sw - wc - g - wm - r;
    case kMinimizeButton: return sw - wc - g - wm - g - wn - r;
    case kOnTopButton: return sw - wc - g - wm - g - wn - g - wt - r;
  }
  return 0;
}

void CaptionBar::OnPaint() {
  PaintCaption();
  const Form& parent = ParentForm();
  const float tx = parent.TwipsPerPixelX(), ty = parent.TwipsPerPixelY();
  captionLabel->Move((textLeft + 17) * tx, textTop * ty, captionLabel->Width(), captionLabel->Height());
  captionShadow->Move((textLeft + 16) * tx, (textTop - 1) * ty, captionShadow->Width(), captionShadow->Height());
  captionLabel->SetCaption(parent.Caption());
  captionShadow->SetCaption(parent.Caption());
  captionLabel->SetForeColor(ForeColor());
  captionShadow->SetForeColor(BackColor());
}

void CaptionBar::OnResize() {
  TakeManagedState();
  FollowCanResize();
  PaintCaption();
  if (!AmbientUserMode()) SetHeight(400);
  const Form& parent = ParentForm();
  iconPicture->Move(iconLeft * parent.TwipsPerPixelX(), (textTop + 2) * parent.TwipsPerPixelY(), iconPicture->Width(),
               iconPicture->Height());
}

// ---- buttons and mouse ----

const CaptionBar::Holder& CaptionBar::HolderOf(CaptionButton button) const {
  switch (button) {
    case kCloseButton: return closeImage_;
    case kMaxRestoreButton: return maxRestoreImage_;
    case kMinimizeButton: return minimizeImage_;
    case kOnTopButton: break;
  }
  return onTopImage_;
}

void CaptionBar::SwapImage(CaptionButton button, const char* key) {
  const Holder& holder = HolderOf(button);
  if (!holder) return;  // released when the control ended
  skin::ReadSkinPicture(*SkinBag_, key, *holder, Surface().Density());
  Copy(hDC(), ButtonLeft(button), buttonsTop, holder);
}

toolkit::MouseEvent CaptionBar::FromLabel(toolkit::MouseEvent e) {
  const Form& parent = ParentForm();
  e.x += static_cast<float>(text::RoundHalfEven(captionLabel->Left() / parent.TwipsPerPixelX()));
  e.y += static_cast<float>(text::RoundHalfEven(captionLabel->Top() / parent.TwipsPerPixelY()));
  return e;
}

bool CaptionBar::ButtonDrawn(CaptionButton button) const {
  if (button == kOnTopButton) return SHOWONTOP_ == kTrue;
  if (ControlBox_ == kFalse) return false;
  return button == kCloseButton || Style_ != 0;
}

bool CaptionBar::ButtonReacts(CaptionButton button) const {
  if (ControlBox_ == kFalse) return false;
  switch (button) {
    case kCloseButton: return Style_ != 4;
    case kMaxRestoreButton: return Style_ != 0 && Style_ != 3;
    case kMinimizeButton: return Style_ != 0;
    case kOnTopButton: break;
  }
  return SHOWONTOP_ == kTrue;
}

std::optional<CaptionButton> CaptionBar::ButtonAt(float X, float Y) const {
  if (ControlBox_ == kFalse) return std::nullopt;
  // The close image's height is the band of every button; edges lie outside.
  const float top = buttonsTop;
  if (!(top < Y && Y < static_cast<float>(top + PicHeight(closeImage_)))) return std::nullopt;
  for (CaptionButton b : {kCloseButton, kMaxRestoreButton, kMinimizeButton, kOnTopButton}) {
    const double left = ButtonLeft(b);
    if (!(static_cast<float>(left) < X && X < static_cast<float>(left + PicWidth(HolderOf(b))))) continue;
    // The first zone that holds the point decides; a button that does not react is none.
    if (!ButtonReacts(b)) return std::nullopt;
    return b;
  }
  return std::nullopt;
}

const char* CaptionBar::ImageKey(CaptionButton button, ButtonLook look) const {
  const int i = static_cast<int>(look);
  switch (button) {
    case kCloseButton: return std::array{"CLOSE", "CLOSE3", "CLOSE2"}[i];
    case kMaxRestoreButton:
      return Maximized == 1 ? std::array{"RES1", "RES2", "RES3"}[i] : std::array{"MAX", "MAX3", "MAX2"}[i];
    case kMinimizeButton: return std::array{"MIN", "MIN3", "MIN2"}[i];
    case kOnTopButton: break;
  }
  return ONTOP_ == kTrue ? "ONTOP3" : "ONTOP1";
}

void CaptionBar::ShowLook(CaptionButton button, ButtonLook look) {
  // The on-top button has one image for each state and no hover or pressed form.
  if (button == kOnTopButton || !ButtonDrawn(button)) return;
  const char* key = ImageKey(button, look);
  std::string_view& shown = shownKey_[button];
  if (shown == key) return;  // already on the surface: no picture to decode again
  shown = key;
  SwapImage(button, key);
}

void CaptionBar::ShowHover(std::optional<CaptionButton> hover) {
  for (CaptionButton b : {kCloseButton, kMaxRestoreButton, kMinimizeButton})
    ShowLook(b, hover == b ? ButtonLook::Hover : ButtonLook::Normal);
  if (hover) HotButton = *hover;
  OverButton = hover ? kTrue : kFalse;
}

void CaptionBar::OnMouseMove(const toolkit::MouseEvent& e) {
  // A held button shows pressed while the pointer is on it and normal off it; nothing else lights.
  if (pressed_) {
    ShowLook(*pressed_, ButtonAt(e.x, e.y) == pressed_ ? ButtonLook::Pressed : ButtonLook::Normal);
    return;
  }
  ShowHover(ButtonAt(e.x, e.y));
}

void CaptionBar::OnMouseLeave() {
  if (pressed_)
    ShowLook(*pressed_, ButtonLook::Normal);
  else
    ShowHover(std::nullopt);
}

void CaptionBar::OnMouseDown(const toolkit::MouseEvent& e) {
  if (e.button == toolkit::kRightButton) return ShowWindowMenu();
  if (e.button != toolkit::kLeftButton) return;
  if (const auto button = ButtonAt(e.x, e.y)) {
    PressButton(*button);
    return;
  }
  StartWindowDrag();
}

void CaptionBar::PressButton(CaptionButton button) {
  dragFrom_.reset();
  pressed_ = button;
  HotButton = button;
  OverButton = kTrue;
  ShowLook(button, ButtonLook::Pressed);
}

// A button's command runs when the press and the release both fall inside it; a release anywhere
// else lets the press go, as on any desktop button.
void CaptionBar::OnMouseUp(const toolkit::MouseEvent& e) {
  if (e.button != toolkit::kLeftButton || !pressed_) return;
  const CaptionButton button = *std::exchange(pressed_, std::nullopt);
  const std::optional<CaptionButton> under = ButtonAt(e.x, e.y);
  // The button under the pointer lights at once: no crossing comes to say the pointer is on it.
  ShowHover(under);
  if (under == button) RunButtonCommand(button);
}

void CaptionBar::StartWindowDrag() {
  const Form& parent = ParentForm();
  dragFrom_.emplace(parent.Left(), parent.Top());
  if (Movable_ == kFalse) return;
  // The window system's move loop takes the mouse from the bar itself; no capture to release here.
  if (Maximized == 1) return;
  ParentForm().BeginMoveDrag();
}

// ---- window commands ----

std::optional<PixelRect> CaptionBar::QueryWorkArea(bool printFailure) {
  Form& parent = ParentForm();
  auto area = parent.GetBackend().WorkArea(parent);
  if (!area && printFailure) Print(kWorkAreaFailure);
  return area;
}

void CaptionBar::SaveRestoreRectangle() {
  Form& parent = ParentForm();
  RestoreWidth = Round32(parent.Width());
  RestoreHeight = Round32(parent.Height());
  RestoreLeft = Round32(parent.Left());
  RestoreTop = Round32(parent.Top());
  restoreSaved_ = true;
}

bool CaptionBar::RestoreRectangle() {
  // Only a rectangle that a maximise saved: before that the window keeps its bounds.
  if (!restoreSaved_) return false;
  // Fitted into today's work area, so the caption bar is on the screen whatever changed since.
  Form& parent = ParentForm();
  const TwipsRect r = parent.OnScreen({static_cast<float>(RestoreLeft), static_cast<float>(RestoreTop),
                                       static_cast<float>(RestoreWidth), static_cast<float>(RestoreHeight)});
  parent.SetWidth(r.width);
  parent.SetHeight(r.height);
  parent.SetLeft(r.left);
  parent.SetTop(r.top);
  return true;
}

void CaptionBar::ApplyWorkAreaSize(const PixelRect& area) {
  Form& parent = ParentForm();
  parent.SetWidth(static_cast<float>(static_cast<double>(parent.TwipsPerPixelX()) * area.width));
  parent.SetHeight(static_cast<float>(static_cast<double>(parent.TwipsPerPixelY()) * area.height));
}

void CaptionBar::ApplyWorkAreaPosition(const PixelRect& area) {
  // The work area's top-left corner, wherever it is: also on a monitor right of or below the first.
  Form& parent = ParentForm();
  parent.SetLeft(static_cast<float>(static_cast<double>(parent.TwipsPerPixelX()) * area.left));
  parent.SetTop(static_cast<float>(static_cast<double>(parent.TwipsPerPixelY()) * area.top));
}

void CaptionBar::RunButtonCommand(CaptionButton button) {
  Form& parent = ParentForm();
  switch (button) {
    case kCloseButton:
      if (Style_ != 4) parent.Close();
      break;
    case kOnTopButton:
      if (ONTOP_ == kTrue) {
        OnTop().MakeNormal(parent);
        ONTOP_ = kFalse;
      } else {
        OnTop().MakeTopMost(parent);
        ONTOP_ = kTrue;
      }
      // Only a bar that shows the button draws it (the window menu runs this on any bar).
      if (SHOWONTOP_ == kTrue) SwapImage(kOnTopButton, ONTOP_ == kTrue ? "ONTOP3" : "ONTOP1");
      break;
    case kMaxRestoreButton:
      if (Style_ != 3) ToggleMaximized(false);
      break;
    case kMinimizeButton:
      parent.SetWindowState(toolkit::kMinimized);
      shownState_ = kBarMinimized;
      break;
    default:
      break;
  }
}

// Maximises to the work area or gives the window its rectangle back. Where the window manager
// keeps the maximised state it is asked, and the bar follows the state it reports; only without
// one does the bar size the window itself. The button sizes before it places, the double-click
// places first; the double-click's restore does not ask for the work area.
void CaptionBar::ToggleMaximized(bool byDoubleClick) {
  Form& parent = ParentForm();
  if (parent.WindowManagerMaximizes()) {
    parent.SetWindowState(Maximized == 1 ? toolkit::kNormal : toolkit::kMaximized);
    FollowWindowState();
    return;
  }
  const TwipsRect before{parent.Left(), parent.Top(), parent.Width(), parent.Height()};
  // A window whose normal bounds are the work area changes state without changing size: the
  // host and the bar still take the new state (strips, region, the button's image).
  if (SizeToggle(byDoubleClick) && TwipsRect{parent.Left(), parent.Top(), parent.Width(), parent.Height()} == before) {
    parent.Relayout();
    Refresh();
  }
}

bool CaptionBar::SizeToggle(bool byDoubleClick) {
  if (Maximized == 1) {
    Maximized = 0;
    return (byDoubleClick || QueryWorkArea(true)) && RestoreRectangle();
  }
  if (byDoubleClick) CanResize.value = kFalse;
  Maximized = 1;
  const auto area = QueryWorkArea(true);
  if (!area) return false;
  SaveRestoreRectangle();
  if (byDoubleClick) ApplyWorkAreaPosition(*area);
  ApplyWorkAreaSize(*area);
  if (!byDoubleClick) ApplyWorkAreaPosition(*area);
  return true;
}

bool CaptionBar::TakeManagedState() {
  const Form& parent = ParentForm();
  // A minimised window keeps the state it had before.
  if (!parent.WindowManagerMaximizes() || parent.GetWindowState() == toolkit::kMinimized) return false;
  const std::uint8_t maximized = parent.GetWindowState() == toolkit::kMaximized ? 1 : 0;
  if (maximized == Maximized) return false;
  Maximized = maximized;
  return true;
}

void CaptionBar::FollowCanResize() {
  if (Maximized == 1)
    CanResize.value = kFalse;
  else if (Style_ == 1)
    CanResize.value = kTrue;
}

void CaptionBar::FollowWindowState() {
  // A maximise that kept the size (the window already covered the work area) raised no paint.
  if (TakeSystemMaximise()) Refresh();
  if (TakeManagedState()) Refresh();  // the restore image in the maximise button's place, or back
  FollowCanResize();
  shownState_ = ParentForm().GetWindowState() == toolkit::kMinimized ? kBarMinimized : Maximized == 1 ? kBarMaximized : kBarNormal;
  AccessiblePartsMayHaveChanged();
}

// ---- what assistive technology is shown ----

std::string CaptionBar::AccessibleName() const {
  const auto* form = dyn_cast<toolkit::Form>(Parent());
  return form ? form->Caption() : std::string();
}

std::vector<toolkit::AccessiblePart> CaptionBar::AccessibleParts() {
  std::vector<toolkit::AccessiblePart> parts;
  // Left to right, as they stand on the bar.
  for (CaptionButton b : {kOnTopButton, kMinimizeButton, kMaxRestoreButton, kCloseButton}) {
    const Holder& holder = HolderOf(b);
    if (!ButtonDrawn(b) || PicWidth(holder) <= 0 || PicHeight(holder) <= 0) continue;
    const char* name = b == kCloseButton        ? "关闭"
                       : b == kMinimizeButton   ? "最小化"
                       : b == kMaxRestoreButton ? (Maximized == 1 ? "还原" : "最大化")
                                                : "总在最前";
    const PixelRect rect{static_cast<int>(text::RoundHalfEven(ButtonLeft(b))), buttonsTop, PicWidth(holder),
                         PicHeight(holder)};
    toolkit::AccessiblePart part{name, toolkit::AccessibleRole::PushButton, rect, {}, ButtonReacts(b)};
    part.activate = [this, b] { RunButtonCommand(b); };
    parts.push_back(std::move(part));
  }
  return parts;
}

void CaptionBar::OnDoubleClick(const toolkit::MouseEvent& e) {
  if (e.button != toolkit::kLeftButton) return;
  // The second press of a quick pair on a button is a press on it like the first.
  if (const auto button = ButtonAt(e.x, e.y)) {
    PressButton(*button);
    return;
  }
  const Form& parent = ParentForm();
  if (dragFrom_ && *dragFrom_ != std::pair(parent.Left(), parent.Top())) return StartWindowDrag();
  if (Style_ == 0 || Style_ == 3) return;
  ToggleMaximized(true);
}

}  // namespace tmall::controls
