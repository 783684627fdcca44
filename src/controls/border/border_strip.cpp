#include "controls/border/border_strip.h"

#include <memory>
#include <string_view>

#include "platform/toolkit/form.h"
#include "skin/skin_bitmap.h"
#include "skin/skin_file.h"

namespace tmall::controls {
namespace {

// The design's background colour, showing wherever the skin draws nothing.
constexpr toolkit::Color kBorderBackColor = 0x00DC7E5A;
// At design time a strip stays this thick, in twips.
constexpr float kDesignThickness = 100;
// How deep the bottom corners reach into a strip, in its pixels.
constexpr float kCornerDepth = 10;

// The skin keys of a strip: A and B the two holders every strip loads, C the bottom strip's tile.
struct Pieces {
  std::string_view a, b, c;
};

[[nodiscard]] std::optional<Pieces> PiecesOf(std::int32_t borderType) {
  switch (borderType) {
    case kBorderLeft: return Pieces{"LEFTTOP", "LEFTMID", {}};
    case kBorderRight: return Pieces{"RIGHTTOP", "RIGHTMID", {}};
    case kBorderBottom: return Pieces{"LEFTBOT", "RIGHTBOT", "BOTTOM"};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<toolkit::ResizeEdge> SizingEdge(std::int32_t borderType, std::int16_t hitZone) {
  using toolkit::ResizeEdge;
  switch (borderType) {
    case kBorderLeft:
      if (hitZone == kZoneBottomLeft) return ResizeEdge::BottomLeft;
      if (hitZone == kZoneEdge) return ResizeEdge::Left;
      return std::nullopt;
    case kBorderRight:
      if (hitZone == kZoneEdge) return ResizeEdge::Right;
      if (hitZone == kZoneBottomRight) return ResizeEdge::BottomRight;
      return std::nullopt;
    case kBorderBottom:
      if (hitZone == kZoneBottomLeft) return ResizeEdge::BottomLeft;
      if (hitZone == kZoneEdge) return ResizeEdge::Bottom;
      if (hitZone == kZoneBottomRight) return ResizeEdge::BottomRight;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

BorderStrip::BorderStrip(std::string name, toolkit::Control* parent, skin::SkinCache& skins, CanResizeFlag& canResize)
    : UserControl(std::move(name), parent), skins_(skins), canResize_(canResize) {
  SetBackColor(kBorderBackColor);
}

void BorderStrip::SetBORDERTYPE(std::int32_t newBordertype) {
  borderType_ = newBordertype;
  int align = toolkit::kAlignNone;
  if (newBordertype == kBorderLeft) align = toolkit::kAlignLeft;
  if (newBordertype == kBorderRight) align = toolkit::kAlignRight;
  if (newBordertype == kBorderBottom) align = toolkit::kAlignBottom;
  if (align != toolkit::kAlignNone && Parent()) {
    // Docking belongs to the host: this instance as the parent's Controls collection knows it.
    if (toolkit::Control* self = Parent()->Find(AmbientDisplayName())) self->SetAlign(align);
  }
  PropertyChanged("BORDERTYPE");
}

void BorderStrip::SetPath(std::string newPath) {
  path_ = std::move(newPath);
  PropertyChanged("Path");
  PaintBorder();
  SurfaceDrawn();
}

void BorderStrip::REDRAW() { Refresh(); }

void BorderStrip::OnReadProperties(const bag::PropertyBag& bag) {
  // A saved value that does not convert (a picture is no number) ends the read there, as an error
  // would.
  const bag::PropertyValue type = bag.ReadProperty("BORDERTYPE", std::int32_t{0});
  const std::optional<std::int32_t> borderType = type.ToInt32();
  if (!borderType) return;
  borderType_ = *borderType;
  const bag::PropertyValue path = bag.ReadProperty("Path", std::string());
  if (const std::string* text = path.As<std::string>())
    path_ = *text;
  else if (path.IsEmpty())
    path_.clear();
}

void BorderStrip::OnWriteProperties(bag::PropertyBag& bag) {
  bag.WriteProperty("BORDERTYPE", borderType_, std::int32_t{0});
  bag.WriteProperty("Path", path_, std::string());
}

void BorderStrip::OnPaint() { PaintBorder(); }

void BorderStrip::OnResize() {
  if (AmbientUserMode()) return;
  if (borderType_ == kBorderLeft || borderType_ == kBorderRight) SetWidth(kDesignThickness);
  if (borderType_ == kBorderBottom) SetHeight(kDesignThickness);
}

void BorderStrip::PaintBorder() {
  if (!AmbientUserMode()) return;
  // Fresh holders and a fresh read of the skin on every paint; all of them go when it ends.
  skin::SkinBitmap a, b;
  std::optional<skin::SkinBitmap> c;
  if (borderType_ == kBorderBottom) c.emplace();
  const std::shared_ptr<const bag::PropertyBag> skin = skins_.Load(path_);
  const std::optional<Pieces> pieces = PiecesOf(borderType_);
  if (!pieces) return;
  skin::ReadSkinPicture(*skin, pieces->a, a, Surface().Density());
  skin::ReadSkinPicture(*skin, pieces->b, b, Surface().Density());
  if (c) skin::ReadSkinPicture(*skin, pieces->c, *c, Surface().Density());

  // The thickness comes from the skin; changing it repaints at once, and this paint then goes on.
  toolkit::Form* form = TopForm();
  if (c) {
    if (form) SetHeight(form->TwipsPerPixelY() * static_cast<float>(c->Height()));
    // Tiles by count, one more than the strip's pixels; the surface clips what lies beyond it.
    const int w = ScaleWidth();
    for (int k = 0; k <= w; ++k) c->Paint(hDC(), k * c->Width(), 0);
    a.Paint(hDC(), 0, 0);
    b.Paint(hDC(), w - b.Width(), 0);
  } else {
    if (form) SetWidth(form->TwipsPerPixelX() * static_cast<float>(a.Width()));
    const int h = ScaleHeight();
    for (int k = 0; k <= h; ++k) b.Paint(hDC(), 0, k * b.Height());
    a.Paint(hDC(), 0, 0);
  }
}

void BorderStrip::OnMouseMove(const toolkit::MouseEvent& e) {
  if (canResize_.value == kTrue) TakeZone(e.x, e.y);
}

void BorderStrip::TakeZone(float x, float y) {
  if (borderType_ == kBorderBottom) {
    const float w = static_cast<float>(ScaleWidth());
    if (x >= 0 && x <= kCornerDepth) {
      hitZone_ = kZoneBottomLeft;
      SetMousePointer(toolkit::kPointerSizeNESW);
    } else if (x >= w - kCornerDepth && x <= w) {
      hitZone_ = kZoneBottomRight;
      SetMousePointer(toolkit::kPointerSizeNWSE);
    } else {
      hitZone_ = kZoneEdge;
      SetMousePointer(toolkit::kPointerSizeNS);
    }
    return;
  }
  // Side strips (and strips of no edge): the edge, or the bottom corner in their lowest pixels.
  const float h = static_cast<float>(ScaleHeight());
  const bool low = y >= h - kCornerDepth && y <= h;
  int pointer = toolkit::kPointerSizeWE;
  hitZone_ = kZoneEdge;
  if (low && borderType_ == kBorderLeft) {
    pointer = toolkit::kPointerSizeNESW;
    hitZone_ = kZoneBottomLeft;
  } else if (low && borderType_ == kBorderRight) {
    pointer = toolkit::kPointerSizeNWSE;
    hitZone_ = kZoneBottomRight;
  }
  SetMousePointer(pointer);
}

void BorderStrip::OnMouseDown(const toolkit::MouseEvent& e) {
  // Any button; the window system's sizing loop then follows the pointer until the release. The
  // edge is the one under the press, whatever the last move saw.
  if (canResize_.value != kTrue) return;
  TakeZone(e.x, e.y);
  const std::optional<toolkit::ResizeEdge> edge = SizingEdge(borderType_, hitZone_);
  if (!edge) return;
  if (toolkit::Form* form = TopForm()) form->BeginResizeDrag(*edge);
}

}  // namespace tmall::controls
