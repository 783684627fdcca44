/*
 * Draws a skinned title bar and turns mouse actions on it into window commands. PaintCaption reads
 * pictures and offsets from the skin bag, draws them and leaves the button pictures loaded; path
 * and font writes, paints and resizes all go through it. ButtonLeft derives each button's place
 * from those picture widths, for drawing and hit testing alike. A mouse move records the button
 * under the pointer in HotButton and OverButton, and press, release and click act on that record,
 * not on their own coordinates. Maximized picks images and blocks dragging, so commands change it
 * before they size the window.
 */
#include "controls/caption/js_caption.h"

#include <bit>
#include <cmath>

#include "platform/text/convert.h"
#include "platform/toolkit/backend.h"
#include "skin/skin_file.h"

namespace tmall::controls {

using skin::clsBitmap;
using toolkit::Form;

namespace {

constexpr Color kDesignBackColor = 0x00DC7E5A;
constexpr Color kWhite = 0x00FFFFFF;
constexpr const char* kDesignText = "酷毙了的 XP 窗体控件 (支持换皮肤)";
constexpr const char* kWorkAreaFailure = "调用 SystemParametersInfo 失败";
const Font kLabelFont{"Trebuchet MS", 11.25, 700, 0, 0};

// A null holder measures 0, so the layout and copy code needs no null checks of its own.
std::int32_t PicWidth(const std::unique_ptr<clsBitmap>& h) { return h ? h->Width() : 0; }
std::int32_t PicHeight(const std::unique_ptr<clsBitmap>& h) { return h ? h->Height() : 0; }
gdi::HDC Dc(const std::unique_ptr<clsBitmap>& h) { return h ? h->hdc() : 0; }

// A whole bitmap copied to (x, y) of `dest`; an empty or released holder copies nothing.
void Copy(gdi::HDC dest, double x, double y, const std::unique_ptr<clsBitmap>& h) {
  // Positions stay in floating point up to here and are rounded once, so the sums in ButtonLeft
  // gather no rounding error.
  gdi::BitBlt(dest, static_cast<int>(text::RoundHalfEven(x)), static_cast<int>(text::RoundHalfEven(y)), PicWidth(h),
              PicHeight(h), Dc(h), 0, 0, gdi::SRCCOPY);
}

// A value that does not convert becomes 0.
std::int32_t Round32(float v) { return text::ToInt32(v).value_or(0); }

bag::PropertyValue Bool(std::int16_t v) { return bag::PropertyValue(Bool16{v}); }
bag::PropertyValue Int32(std::int32_t v) { return bag::PropertyValue(v); }
// Keeps all 32 bits: a colour with the top bit set, such as 0x80000012, is stored as the negative
// number -2147483630 instead of overflowing.
bag::PropertyValue ColorValue(Color c) { return bag::PropertyValue(std::bit_cast<std::int32_t>(c)); }

// The fallback serves twice: as the default for a missing key, and for a stored value that does
// not convert.
std::int16_t ReadBool(const bag::PropertyBag& bag, const char* key, std::int16_t fallback) {
  return bag.ReadProperty(key, Bool(fallback)).ToBool16().value_or(fallback);
}

}  // namespace

// SkinBag_ starts as an empty bag, not null, because SkinBag() and SwapImage dereference it even
// before a skin has been loaded.
JSCAPTION::JSCAPTION(std::string name, toolkit::Control* parent, skin::SkinCache& skins, CanResizeFlag& canResize)
    : UserControl(std::move(name), parent),
      skins_(skins),
      CanResize(canResize),
      SkinBag_(std::make_shared<bag::PropertyBag>()) {
  SetBackColor(kDesignBackColor);
  SetForeColor(kWhite);
  // The base class setter is named on purpose: JSCAPTION::SetFont would also notify the host and
  // load the skin.
  UserControl::SetFont(Font{"宋体", 8.25, 400, 0, 134});
  // Every holder gets an empty bitmap, so the image accessors have something to refer to before
  // the first load.
  for (Holder* h : {&BmpTopLeft_, &BmpTopMid_, &BmpTopRight_, &BmpClose_, &BmpMaxRestore_, &BmpMin_, &BmpOnTop_})
    *h = std::make_unique<clsBitmap>();
  // Label2 first, so the caption text (Label1, the one that takes the mouse) lies on top.
  Label2 = &Add<toolkit::Label>("Label2");
  Label2->Move(1350, 90, 3990, 300);
  Label1 = &Add<toolkit::Label>("Label1");
  Label1->Move(1800, 75, 3990, 300);
  for (toolkit::Label* label : {Label1, Label2}) {
    label->SetFont(kLabelFont);
    label->SetAutoSize(true);
    label->SetCaption(kDesignText);
  }
  Label1->SetForeColor(kWhite);
  Label2->SetForeColor(kButtonTextColor);
  // The caption text passes its mouse to the bar, always as the point (1, 1) with button 1; a
  // right press opens the window menu.
  Label1->MouseDown = [this](std::int16_t Button, std::int16_t, float, float) {
    Button == toolkit::kRightButton ? ShowWindowMenu() : UserMouseDown(1, 1, 1, 1);
  };
  Label1->MouseMove = [this](std::int16_t, std::int16_t, float, float) { UserMouseMove(1, 1, 1, 1); };
  Label1->MouseUp = [this](std::int16_t, std::int16_t, float, float) { UserMouseUp(1, 1, 1, 1); };
  // A double-click on the text thus maximises or restores just as one on the bare bar does.
  Label1->DblClick = [this] { UserDblClick(); };
  Image1 = &Add<toolkit::PictureBox>("Image1");
  Image1->Move(120, 105, 240, 240);
  Image1->SetStretch(true);
  SetBoundsQuietly(0, 0, 3300, 465);  // the design size; the host's first resize paints
}

JSCAPTION::~JSCAPTION() = default;

// Dereferences TopForm(), so every caller needs the bar to be on a form.
Form& JSCAPTION::ParentForm() { return *TopForm(); }

clsOnTop& JSCAPTION::OnTop() {
  // Made on demand, so a caller gets a helper even if UserControl_Initialize has not run yet.
  if (!OnTopObject) OnTopObject = std::make_unique<clsOnTop>();
  return *OnTopObject;
}

// ---- properties ----

void JSCAPTION::SetControlBox(std::int16_t newvalue) {
  // Nothing is drawn here: the mouse handlers obey the new value at once, the picture follows at
  // the next PaintCaption.
  ControlBox_ = newvalue;
  PropertyChanged("ControlBox");
}

void JSCAPTION::SetMovable(std::int16_t newvalue) {
  Movable_ = newvalue;
  PropertyChanged("Movable");
}

void JSCAPTION::SetONTOP(std::int16_t newvalue) {
  ONTOP_ = newvalue;
  // Two separate tests: a value that is neither kTrue nor kFalse is stored and notified but leaves
  // the window's order alone.
  if (newvalue == kTrue) OnTop().MakeTopMost(ParentForm());
  if (newvalue == kFalse) OnTop().MakeNormal(ParentForm());
  PropertyChanged("ONTOP");
}

void JSCAPTION::SetPath(std::string NewPath) {
  // Has to be stored before PaintCaption, which loads whatever Path_ names.
  Path_ = std::move(NewPath);
  PropertyChanged("Path");
  PaintCaption();
  SurfaceDrawn();
}

void JSCAPTION::SetShowIcon(std::int16_t newvalue) {
  ShowIcon_ = newvalue;
  PropertyChanged("ShowIcon");
}

void JSCAPTION::SetSHOWONTOP(std::int16_t newvalue) {
  SHOWONTOP_ = newvalue;
  PropertyChanged("SHOWONTOP");
}

void JSCAPTION::SetStyle(std::int32_t newstyle) {
  Style_ = newstyle;
  PropertyChanged("Style");
}

void JSCAPTION::SetStyle2(std::int32_t newstyle2) {
  // Lasts until the next PaintCaption in user mode, which sets Style2_ again from Maximized and
  // the parent's state.
  Style2_ = newstyle2;
  PropertyChanged("Style2");
}

void JSCAPTION::SetFont(Font New_Font) {
  UserControl::SetFont(std::move(New_Font));
  PropertyChanged("Font");
  PaintCaption();
  SurfaceDrawn();
}

void JSCAPTION::SetCaptionBackColor(Color New_BackColor) {
  Label2->SetForeColor(New_BackColor);
  PropertyChanged("BackColor");
}

void JSCAPTION::SetCaptionForeColor(Color New_ForeColor) {
  Label1->SetForeColor(New_ForeColor);
  PropertyChanged("ForeColor");
}

// ---- life cycle and saved settings ----

void JSCAPTION::UserControl_Initialize() { OnTopObject = std::make_unique<clsOnTop>(); }

void JSCAPTION::UserControl_InitProperties() {
  UserControl::SetFont(GetAmbient().font);
  // The bar looks itself up by its ambient name among the parent's controls; with no parent or no
  // match the alignment stays as it was.
  if (toolkit::Control* self = Parent() ? Parent()->Find(AmbientDisplayName()) : nullptr) self->SetAlign(toolkit::kAlignTop);
}

// Writes the fields directly instead of calling the setters, so reading saved settings sends no
// change notifications and does not load the skin yet.
void JSCAPTION::UserControl_ReadProperties(const bag::PropertyBag& bag) {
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
  // Resizing stays off until UserControl_Resize turns it on, which it does for Style 1 while the
  // bar is not maximised.
  CanResize.value = kFalse;
  SetMousePointer(Movable_ == kTrue ? toolkit::kPointerCustom : toolkit::kPointerDefault);
  if (ONTOP_ == kTrue) OnTop().MakeTopMost(ParentForm());
  if (ONTOP_ == kFalse) OnTop().MakeNormal(ParentForm());
  Label2->SetForeColor(bag.ReadProperty("BackColor", ColorValue(kButtonTextColor)).ToColor().value_or(kButtonTextColor));
  Label1->SetForeColor(bag.ReadProperty("ForeColor", ColorValue(kWhite)).ToColor().value_or(kWhite));
}

void JSCAPTION::UserControl_WriteProperties(bag::PropertyBag& bag) {
  // Each default here must equal the fallback in UserControl_ReadProperties; otherwise a value
  // left out as default would read back as something else.
  bag.WriteProperty("Path", bag::PropertyValue(Path_), bag::PropertyValue(std::string()));
  bag.WriteProperty("Movable", Bool(Movable_), Bool(kTrue));
  bag.WriteProperty("ShowIcon", Bool(ShowIcon_), Bool(kTrue));
  bag.WriteProperty("ControlBox", Bool(ControlBox_), Bool(kTrue));
  bag.WriteProperty("ONTOP", Bool(ONTOP_), Bool(kFalse));
  bag.WriteProperty("SHOWONTOP", Bool(SHOWONTOP_), Bool(kFalse));
  bag.WriteProperty("Style", Int32(Style_), Int32(1));
  bag.WriteProperty("Font", bag::PropertyValue(GetFont()), bag::PropertyValue(GetAmbient().font));
  // Both colours come from the labels, so after a paint they are the surface's colours, which the
  // skin may have set.
  bag.WriteProperty("BackColor", ColorValue(Label2->ForeColor()), ColorValue(kButtonTextColor));
  bag.WriteProperty("ForeColor", ColorValue(Label1->ForeColor()), ColorValue(kWhite));
}

void JSCAPTION::UserControl_Terminate() {
  // Null holders are legal from here on: the measuring helpers give 0 for them and SwapImage makes
  // a new bitmap when it needs one.
  for (Holder* h : {&BmpTopLeft_, &BmpTopMid_, &BmpTopRight_, &BmpClose_, &BmpMaxRestore_, &BmpMin_}) h->reset();
}

// ---- drawing ----

void JSCAPTION::PaintCaption() {
  Form& parent = ParentForm();
  // In design mode nothing is loaded or drawn; only the maximise check at the end runs.
  if (AmbientUserMode()) {
    // Each unit below that fails is passed over and the next runs.
    for (Holder* h : {&BmpTopLeft_, &BmpTopMid_, &BmpTopRight_, &BmpClose_, &BmpMaxRestore_, &BmpMin_, &BmpOnTop_})
      *h = std::make_unique<clsBitmap>();
    SkinBag_ = skins_.Load(Path_);  // a new bag whenever the file changed
    // Use this reference only above SetHeight: a load nested in the resize replaces SkinBag_ and
    // may free the bag it refers to.
    const bag::PropertyBag& skin = *SkinBag_;

    skin::ReadSkinPicture(skin, "TOPLEFT", *BmpTopLeft_);
    skin::ReadSkinPicture(skin, "TOPMID", *BmpTopMid_);
    skin::ReadSkinPicture(skin, "TOPRIGHT", *BmpTopRight_);
    skin::ReadSkinPicture(skin, "CLOSE", *BmpClose_);
    // The bar's own flag is tested before the window state, because a window the bar maximised
    // still reports normal. A minimised window reads no maximise or restore picture.
    if (Maximized == 1) {
      skin::ReadSkinPicture(skin, "RES1", *BmpMaxRestore_);
      Style2_ = 1;
    } else if (parent.GetWindowState() == toolkit::kMinimized) {
      Style2_ = 0;
    } else {
      skin::ReadSkinPicture(skin, "MAX", *BmpMaxRestore_);
      Style2_ = 2;
    }
    skin::ReadSkinPicture(skin, "MIN", *BmpMin_);
    // The same two keys as in RunButtonCommand, so a reload and a toggle show the same picture for
    // the same state.
    skin::ReadSkinPicture(skin, ONTOP_ == kTrue ? "ONTOP3" : "ONTOP1", *BmpOnTop_);

    skin::ReadSkinOffset(skin, "XOFFSET", XOFFSET);
    skin::ReadSkinOffset(skin, "XOFFSET2", XOFFSET2);
    skin::ReadSkinOffset(skin, "YOFFSET", YOFFSET);
    skin::ReadSkinOffset(skin, "FROMRIGHT", FROMRIGHT);
    skin::ReadSkinOffset(skin, "FROMTOP", FROMTOP);
    skin::ReadSkinOffset(skin, "ICONSPACE", ICONSPACE);

    // Each colour is applied only when the skin supplies it; otherwise the surface or the form
    // keeps its own. UserControl_Paint later hands the surface colours to the labels.
    Color color = ForeColor();
    if (skin::ReadSkinColor(skin, "FORECOLOR", color)) SetForeColor(color);
    color = BackColor();
    if (skin::ReadSkinColor(skin, "BackColor", color)) SetBackColor(color);
    color = parent.BackColor();
    if (skin::ReadSkinColor(skin, "PARENTBACKCOLOR", color)) parent.SetBackColor(color);

    // May resize the bar, whose resize loads and draws again before this call goes on.
    SetHeight(parent.TwipsPerPixelY() * static_cast<float>(PicHeight(BmpTopLeft_)));

    // Taken after SetHeight, so that any nested resize is already finished.
    const gdi::HDC dc = hDC();
    const int sw = ScaleWidth();
    // If a nested resize has drawn, it has also released the three bar pieces. The width is then
    // 0, the copies below do nothing, and the nested drawing stands; only the buttons are drawn
    // again.
    const double midWidth = PicWidth(BmpTopMid_);
    // The bound counts pixels, not tiles, which is enough for any tile at least one pixel wide.
    // With an 8-pixel tile and a 400-pixel bar, i = 0 to 49 fill it and later copies land past the
    // right edge.
    for (int i = 0; i <= sw; ++i) Copy(dc, i * midWidth, 0, BmpTopMid_);
    // The ends go on after the tiles, which run over the full width and would cover them.
    Copy(dc, 0, 0, BmpTopLeft_);
    Copy(dc, sw - PicWidth(BmpTopRight_), 0, BmpTopRight_);

    if (ShowIcon_ == kTrue) Image1->SetPicture(parent.Icon());
    if (ControlBox_ == kTrue) {
      Copy(dc, ButtonLeft(kCloseButton), FROMTOP, BmpClose_);
      if (Style_ != 0) {
        Copy(dc, ButtonLeft(kMaxRestoreButton), FROMTOP, BmpMaxRestore_);
        Copy(dc, ButtonLeft(kMinimizeButton), FROMTOP, BmpMin_);
      }
    }
    // Depends on neither ControlBox nor Style. Its place still allows for the other three
    // pictures, even when they are not drawn.
    if (SHOWONTOP_ == kTrue) Copy(dc, ButtonLeft(kOnTopButton), FROMTOP, BmpOnTop_);

    // Only the drawing above needs these three; the button pictures stay because hit testing
    // measures them.
    BmpTopLeft_.reset();
    BmpTopMid_.reset();
    BmpTopRight_.reset();
  }

  // A window maximised by the window system becomes the bar's own maximise. The state goes to
  // normal first, so the load nested in that change still picks the maximise image.
  if (parent.GetWindowState() == toolkit::kMaximized) {
    parent.SetWindowState(toolkit::kNormal);
    Style2_ = 1;
    CanResize.value = kFalse;
    Maximized = 1;
    const auto area = QueryWorkArea(false);
    if (!area) return;
    // Must come before the two calls below, which overwrite the bounds it reads.
    SaveRestoreRectangle();
    ApplyWorkAreaPosition(*area);
    ApplyWorkAreaSize(*area);
  }
}

// Counts from the right end: close, maximise/restore, minimise, on top. With a width of 400,
// FROMRIGHT 5, ICONSPACE 2 and 20-pixel pictures the left edges are 375, 353, 331 and 309. The
// widths are those of the pictures loaded now, so a wider hover image moves the buttons to its
// left.
double JSCAPTION::ButtonLeft(CaptionButton button) const {
  const double sw = ScaleWidth(), r = FROMRIGHT, g = ICONSPACE;
  const double wc = PicWidth(BmpClose_), wm = PicWidth(BmpMaxRestore_), wn = PicWidth(BmpMin_), wt = PicWidth(BmpOnTop_);
  switch (button) {
    case kCloseButton: return sw - wc - r;
    case kMaxRestoreButton: return sw - wc - g - wm - r;
    case kMinimizeButton: return sw - wc - g - wm - g - wn - r;
    case kOnTopButton: return sw - wc - g - wm - g - wn - g - wt - r;
  }
  return 0;
}

void JSCAPTION::UserControl_Paint() {
  // Runs first because it reads the offsets and surface colours used below.
  PaintCaption();
  const Form& parent = ParentForm();
  const float tx = parent.TwipsPerPixelX(), ty = parent.TwipsPerPixelY();
  // With XOFFSET 10, YOFFSET 5 and 15 twips per pixel the text goes to (405, 75) and its shadow to
  // (390, 60), one pixel up and left.
  Label1->Move((XOFFSET + 17) * tx, YOFFSET * ty, Label1->Width(), Label1->Height());
  Label2->Move((XOFFSET + 16) * tx, (YOFFSET - 1) * ty, Label2->Width(), Label2->Height());
  Label1->SetCaption(parent.Caption());
  Label2->SetCaption(parent.Caption());
  Label1->SetForeColor(ForeColor());
  Label2->SetForeColor(BackColor());
}

void JSCAPTION::UserControl_Resize() {
  if (Maximized == 1)
    CanResize.value = kFalse;
  else if (Style_ == 1)
    CanResize.value = kTrue;
  // Loads the offsets that place the icon below, so it has to come first.
  PaintCaption();
  if (!AmbientUserMode()) SetHeight(400);
  const Form& parent = ParentForm();
  Image1->Move(XOFFSET2 * parent.TwipsPerPixelX(), (YOFFSET + 2) * parent.TwipsPerPixelY(), Image1->Width(),
               Image1->Height());
}

// ---- buttons and mouse ----

JSCAPTION::Holder& JSCAPTION::HolderOf(CaptionButton button) {
  switch (button) {
    case kCloseButton: return BmpClose_;
    case kMaxRestoreButton: return BmpMaxRestore_;
    case kMinimizeButton: return BmpMin_;
    // On-top leaves the switch and shares the final return with any value outside the enum, so a
    // reference always comes back.
    case kOnTopButton: break;
  }
  return BmpOnTop_;
}

void JSCAPTION::SwapImage(CaptionButton button, const char* key) {
  Holder& holder = HolderOf(button);
  if (!holder) holder = std::make_unique<clsBitmap>();
  skin::ReadSkinPicture(*SkinBag_, key, *holder);
  // The place is worked out after the new picture is read. A picture of another width therefore
  // keeps its right edge, which depends only on the buttons to its right.
  Copy(hDC(), ButtonLeft(button), FROMTOP, holder);
}

void JSCAPTION::UserControl_MouseMove(std::int16_t, std::int16_t, float X, float Y) {
  if (ControlBox_ == kFalse) return;
  const float top = FROMTOP;
  // All buttons share the close picture's height as their zone. Both ends are exclusive: with
  // FROMTOP 4 and a height of 20, whole-pixel Y values 5 to 23 pass.
  if (!(top < Y && Y < static_cast<float>(top + PicHeight(BmpClose_)))) return;
  const auto inZone = [&](CaptionButton b) {
    const float left = static_cast<float>(ButtonLeft(b));
    return left < X && X < static_cast<float>(ButtonLeft(b) + PicWidth(HolderOf(b)));
  };
  if (inZone(kCloseButton)) {
    if (Style_ == 4) return;
    SwapImage(kCloseButton, "CLOSE3");
    HotButton = kCloseButton;
    OverButton = kTrue;
  } else if (inZone(kMaxRestoreButton)) {
    if (Style_ == 0 || Style_ == 3) return;
    // The key numbers are not parallel: hover is RES2 but MAX3, pressed is RES3 but MAX2.
    SwapImage(kMaxRestoreButton, Maximized == 1 ? "RES2" : "MAX3");
    HotButton = kMaxRestoreButton;
    OverButton = kTrue;
  } else if (inZone(kMinimizeButton)) {
    if (Style_ == 0) return;
    SwapImage(kMinimizeButton, "MIN3");
    HotButton = kMinimizeButton;
    OverButton = kTrue;
  } else if (inZone(kOnTopButton)) {
    // This button has no hover picture; only the record for the click is made.
    if (SHOWONTOP_ == kFalse) return;
    HotButton = kOnTopButton;
    OverButton = kTrue;
  } else {
    SwapImage(kCloseButton, "CLOSE");
    // Style 0 draws only the close button, so swapping the other two in here would make them
    // appear.
    if (Style_ != 0) {
      SwapImage(kMaxRestoreButton, Maximized == 1 ? "RES1" : "MAX");
      SwapImage(kMinimizeButton, "MIN");
    }
    // HotButton keeps the last button, and its initial 0 equals kCloseButton, so it means
    // something only while OverButton is kTrue. The handlers below test that first.
    OverButton = kFalse;
  }
}

void JSCAPTION::UserControl_MouseDown(std::int16_t Button, std::int16_t, float, float) {
  if (Button == toolkit::kRightButton) return ShowWindowMenu();
  // A press away from the buttons moves the window; a press on one only shows its pressed picture,
  // and the command waits for the click.
  if (OverButton == kFalse) {
    StartWindowDrag();
    return;
  }
  if (ControlBox_ == kFalse) return;
  switch (HotButton) {
    case kCloseButton: SwapImage(kCloseButton, "CLOSE2"); break;
    case kMaxRestoreButton: SwapImage(kMaxRestoreButton, Maximized == 1 ? "RES3" : "MAX2"); break;
    case kMinimizeButton: SwapImage(kMinimizeButton, "MIN2"); break;
    default: break;
  }
}

void JSCAPTION::UserControl_MouseUp(std::int16_t, std::int16_t, float, float) {
  // Only the picture goes back to normal here; UserControl_Click runs the command.
  if (ControlBox_ == kFalse || OverButton == kFalse) return;
  switch (HotButton) {
    case kCloseButton: SwapImage(kCloseButton, "CLOSE"); break;
    case kMaxRestoreButton: SwapImage(kMaxRestoreButton, Maximized == 1 ? "RES1" : "MAX"); break;
    case kMinimizeButton: SwapImage(kMinimizeButton, "MIN"); break;
    default: break;
  }
}

void JSCAPTION::StartWindowDrag() {
  if (Movable_ == kFalse) return;
  // The window system's move loop takes the mouse from the bar itself; no capture to release here.
  if (Maximized == 1) return;
  ParentForm().BeginMoveDrag();
}

// ---- window commands ----

std::optional<PixelRect> JSCAPTION::QueryWorkArea(bool printFailure) {
  Form& parent = ParentForm();
  auto area = parent.GetBackend().WorkArea(parent);
  // Commands ask for the message; the takeover in PaintCaption passes false, so no text lands on
  // the bar it has just drawn.
  if (!area && printFailure) Print(kWorkAreaFailure);
  return area;
}

void JSCAPTION::SaveRestoreRectangle() {
  Form& parent = ParentForm();
  RestoreWidth = Round32(parent.Width());
  RestoreHeight = Round32(parent.Height());
  RestoreLeft = Round32(parent.Left());
  RestoreTop = Round32(parent.Top());
  // From now on RestoreRectangle may use the four fields; before that they are just zeros.
  restoreSaved_ = true;
}

void JSCAPTION::RestoreRectangle() {
  // Only a rectangle that a maximise saved: before that the window keeps its bounds.
  if (!restoreSaved_) return;
  Form& parent = ParentForm();
  parent.SetWidth(static_cast<float>(RestoreWidth));
  parent.SetHeight(static_cast<float>(RestoreHeight));
  parent.SetLeft(static_cast<float>(RestoreLeft));
  parent.SetTop(static_cast<float>(RestoreTop));
}

void JSCAPTION::ApplyWorkAreaSize(const PixelRect& area) {
  Form& parent = ParentForm();
  // Pixels to twips, multiplied in double before narrowing: 1920 pixels at 15 twips each give
  // 28800.
  parent.SetWidth(static_cast<float>(static_cast<double>(parent.TwipsPerPixelX()) * area.width));
  parent.SetHeight(static_cast<float>(static_cast<double>(parent.TwipsPerPixelY()) * area.height));
}

void JSCAPTION::ApplyWorkAreaPosition(const PixelRect& area) {
  // The work area's top-left corner, wherever it is: also on a monitor right of or below the first.
  Form& parent = ParentForm();
  parent.SetLeft(static_cast<float>(static_cast<double>(parent.TwipsPerPixelX()) * area.left));
  // A work area that starts 40 pixels down, at 15 twips per pixel, puts the window's top at 600.
  parent.SetTop(static_cast<float>(static_cast<double>(parent.TwipsPerPixelY()) * area.top));
}

void JSCAPTION::UserControl_Click() {
  if (ControlBox_ == kFalse || OverButton == kFalse) return;
  // UserControl_MouseMove stores only CaptionButton values in HotButton, which keeps this cast
  // valid.
  RunButtonCommand(static_cast<CaptionButton>(HotButton));
}

// Shared by clicks and the window menu. ControlBox is not tested here: UserControl_Click does
// that, and the menu greys its own lines.
void JSCAPTION::RunButtonCommand(CaptionButton button) {
  Form& parent = ParentForm();
  switch (button) {
    case kCloseButton:
      if (Style_ != 4) parent.Close();
      break;
    case kOnTopButton:
      if (ONTOP_ == kTrue) {
        // The field is set directly instead of through SetONTOP, so the host gets no property
        // notification for a toggle.
        OnTop().MakeNormal(parent);
        ONTOP_ = kFalse;
      } else {
        OnTop().MakeTopMost(parent);
        ONTOP_ = kTrue;
      }
      // Only a bar that shows the button draws it (the window menu runs this on any bar).
      if (SHOWONTOP_ == kTrue) SwapImage(kOnTopButton, ONTOP_ == kTrue ? "ONTOP3" : "ONTOP1");
      break;
    case kMaxRestoreButton: {
      if (Style_ == 3) break;
      if (Maximized == 1) {
        // Cleared before sizing, because a resize of the bar on the way picks its image and
        // CanResize by this flag.
        Maximized = 0;
        // The area itself is not used; the query only decides whether to restore or to print the
        // failure text.
        if (QueryWorkArea(true)) RestoreRectangle();
      } else {
        Maximized = 1;
        const auto area = QueryWorkArea(true);
        if (!area) break;
        // Saved before sizing, or the restore would bring back the work area instead of the
        // earlier bounds.
        SaveRestoreRectangle();
        ApplyWorkAreaSize(*area);
        ApplyWorkAreaPosition(*area);
      }
      break;
    }
    case kMinimizeButton:
      parent.SetWindowState(toolkit::kMinimized);
      Style2_ = 0;
      break;
    default:
      break;
  }
}

void JSCAPTION::UserControl_DblClick() {
  // A double-click on a button belongs to that button. Style 0 shows no maximise button and Style
  // 3 has an inert one, so neither toggles here.
  if (OverButton == kTrue || Style_ == 0 || Style_ == 3) return;
  if (Maximized == 1) {
    Maximized = 0;
    // Unlike the button, this way back asks for no work area.
    RestoreRectangle();
    return;
  }
  // Turned off at once, without waiting for a resize of the bar to do it.
  CanResize.value = kFalse;
  Maximized = 1;
  const auto area = QueryWorkArea(true);
  if (!area) return;
  SaveRestoreRectangle();
  ApplyWorkAreaPosition(*area);
  ApplyWorkAreaSize(*area);
}

}  // namespace tmall::controls
