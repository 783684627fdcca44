// One border strip of the borderless main window: it docks to its edge, takes its thickness from the
// skin and draws a tile along its length with end pieces over it, and a press on it hands the window
// to the window system's sizing loop from that edge or bottom corner. Inside, everything is pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "controls/can_resize.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/user_control.h"
#include "skin/skin_cache.h"

namespace tmall::controls {

// Which edge a strip forms (BORDERTYPE); any other value draws nothing and sizes nothing.
enum BorderType : std::int32_t { kBorderLeft = 1, kBorderRight = 2, kBorderBottom = 3 };

// The part of a strip under the pointer (HitZone).
enum HitZoneValue : std::int16_t { kZoneBottomLeft = 0, kZoneEdge = 1, kZoneBottomRight = 2 };

// The sizing loop a press starts on a strip of `borderType` in `hitZone`; nullopt where none does.
[[nodiscard]] std::optional<toolkit::ResizeEdge> SizingEdge(std::int32_t borderType, std::int16_t hitZone);

class BorderStrip final : public toolkit::UserControl {
 public:
  // `skins` is the cache the window's chrome shares; `canResize` is the flag the caption bar keeps,
  // which must outlive the strip.
  BorderStrip(std::string name, toolkit::Control* parent, skin::SkinCache& skins, CanResizeFlag& canResize);

  std::int32_t BORDERTYPE() const { return borderType_; }
  // Stores the value and, for 1, 2 and 3, docks the strip left, right or bottom; does not repaint.
  void SetBORDERTYPE(std::int32_t newBordertype);
  const std::string& Path() const { return path_; }
  // Stores the skin file's path and paints from it.
  void SetPath(std::string newPath);
  // Paints the strip at once.
  void REDRAW();

 protected:
  void OnReadProperties(const bag::PropertyBag& bag) override;
  void OnWriteProperties(bag::PropertyBag& bag) override;
  void OnPaint() override;
  void OnResize() override;
  void OnMouseDown(const toolkit::MouseEvent& e) override;
  void OnMouseMove(const toolkit::MouseEvent& e) override;

 private:
  void PaintBorder();

  skin::SkinCache& skins_;
  CanResizeFlag& canResize_;
  std::int32_t borderType_ = 0;
  std::string path_;
  // The part of the strip at (x, y) of it, and the sizing pointer that goes with it.
  void TakeZone(float x, float y);
  std::int16_t hitZone_ = kZoneBottomLeft;
};

}  // namespace tmall::controls
