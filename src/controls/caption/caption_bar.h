// The caption bar that replaces the window system's title bar on a borderless window: drawn from
// the skin (ends, tiled middle, icon, the caption text twice with a one-pixel offset, and the close,
// maximise/restore, minimise and on-top buttons), with hover and pressed button images, dragging
// to move, and the window commands. "Maximised" here is the bar's own state: the window stays in
// the normal window state and covers the desktop work area, its earlier rectangle saved for the
// restore.
//
//   auto& bar = form.Add<CaptionBar>("captionBar", skins, canResize);
//   bar.Create(&savedSettings);          // Initialize + ReadProperties
//   bar.SetPath(folder + "/skin.jss");   // loads the skin and draws
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controls/can_resize.h"
#include "controls/caption/top_most.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/user_control.h"
#include "skin/skin_bitmap.h"
#include "skin/skin_cache.h"

namespace tmall::controls {

// The window state the bar shows; not saved (the host reads it on every resize).
enum BarState : std::int32_t { kBarMinimized = 0, kBarMaximized = 1, kBarNormal = 2 };

// Which button the pointer was last over.
enum CaptionButton : std::int32_t { kCloseButton = 0, kMinimizeButton = 1, kMaxRestoreButton = 2, kOnTopButton = 3 };

class CaptionBar final : public toolkit::UserControl {
 public:
  CaptionBar(std::string name, toolkit::Control* parent, skin::SkinCache& skins, CanResizeFlag& canResize);
  ~CaptionBar() override;

  // ---- properties; every write ends with the host's property-changed notification ----
  std::int16_t ControlBox() const { return ControlBox_; }
  void SetControlBox(std::int16_t newvalue);
  std::int16_t Movable() const { return Movable_; }
  void SetMovable(std::int16_t newvalue);
  // Also makes the parent topmost (True) or not (False) at once.
  std::int16_t ONTOP() const { return ONTOP_; }
  void SetONTOP(std::int16_t newvalue);
  // The skin file; writing it loads the skin and draws.
  const std::string& Path() const { return Path_; }
  void SetPath(std::string NewPath);
  std::int16_t ShowIcon() const { return ShowIcon_; }
  void SetShowIcon(std::int16_t newvalue);
  std::int16_t SHOWONTOP() const { return SHOWONTOP_; }
  void SetSHOWONTOP(std::int16_t newvalue);
  // 0 close only; 1 all buttons (the strips may resize); 2 all buttons, strips never resizable;
  // 3 as 2 with an inert maximise/restore; 4 as 2 with an inert close.
  std::int32_t Style() const { return Style_; }
  void SetStyle(std::int32_t newstyle);
  // The window state the bar shows: 1 maximised by the bar, 2 normal, 0 minimised. Not saved.
  BarState ShownState() const { return shownState_; }
  void SetShownState(BarState state);  // notifies "Style2"
  // Repaints now.
  void REDRAW() { Refresh(); }
  // What a click on `button` does: close, minimise, maximise or restore, on top or not. The
  // bar's Style decides whether it runs, as for a click.
  void RunButtonCommand(CaptionButton button);
  // Takes the window state from the parent (the window manager's, where it keeps one): the
  // maximise or restore image, the shown state, CanResize. The host calls it on every resize, since a
  // state change need not change the bar's size.
  void FollowWindowState();
  // The window menu (a right-click on the bar, Alt+Space): the desktop's where it offers one, else
  // WindowMenuItems under the bar's top-left corner or at the pointer.
  void ShowWindowMenu();
  // 还原, 移动, 大小, 最小化, 最大化, 总在最前, 关闭: each runs what the matching button or border
  // strip does, and is greyed where that would do nothing (see caption_menu.cpp).
  std::vector<toolkit::MenuItem> WindowMenuItems();
  // The surface's font (used by Print); writing it loads the skin and draws.
  void SetFont(Font New_Font);
  // The public BackColor and ForeColor properties act on the caption labels (captionShadow and captionLabel),
  // not on the surface; the next paint overwrites them with the surface's colours.
  Color CaptionBackColor() const { return captionShadow->ForeColor(); }
  void SetCaptionBackColor(Color New_BackColor);
  Color CaptionForeColor() const { return captionLabel->ForeColor(); }
  void SetCaptionForeColor(Color New_ForeColor);

  // ---- state, readable for the host and tests ----
  std::uint8_t Maximized = 0;
  std::int32_t RestoreWidth = 0, RestoreHeight = 0, RestoreLeft = 0, RestoreTop = 0;
  // The skin's offsets, in the bar's pixels: the icon's left ("XOFFSET2"), the caption text's left
  // and top ("XOFFSET", "YOFFSET"; the icon's top too), the buttons' top ("FROMTOP"), the close
  // button's distance from the right end ("FROMRIGHT") and the gap between buttons ("ICONSPACE").
  std::int16_t iconLeft = 0, textLeft = 0, textTop = 0, buttonsTop = 0, buttonsRight = 0, buttonGap = 0;
  std::int32_t HotButton = 0;
  std::int16_t OverButton = kFalse;
  const bag::PropertyBag& SkinBag() const { return *SkinBag_; }
  // The button holders (null never; the bar pieces are released after each load).
  const skin::SkinBitmap& CloseImage() const { return *closeImage_; }
  const skin::SkinBitmap& MaxRestoreImage() const { return *maxRestoreImage_; }
  const skin::SkinBitmap& MinimizeImage() const { return *minimizeImage_; }
  const skin::SkinBitmap& OnTopImage() const { return *onTopImage_; }

  // ---- assistive technology ----
  // The window title; the drawn buttons left to right, each named by what it does now (最小化,
  // 最大化 or 还原, 关闭, 总在最前) at its drawn zone, running what a click on it runs.
  std::string AccessibleName() const override;
  std::vector<toolkit::AccessiblePart> AccessibleParts() override;

  toolkit::Label* captionLabel = nullptr;
  toolkit::Label* captionShadow = nullptr;
  toolkit::PictureBox* iconPicture = nullptr;

 protected:
  void OnInitialize() override;
  void OnInitProperties() override;
  void OnReadProperties(const bag::PropertyBag& bag) override;
  void OnWriteProperties(bag::PropertyBag& bag) override;
  void OnResize() override;
  void OnPaint() override;
  // Only the left button presses buttons, drags and maximises. A button's command runs when the
  // press and the release both fall inside that button; where the pointer was before counts for
  // nothing but the hover image.
  void OnMouseDown(const toolkit::MouseEvent& e) override;
  void OnMouseMove(const toolkit::MouseEvent& e) override;
  void OnMouseUp(const toolkit::MouseEvent& e) override;
  void OnMouseLeave() override;
  void OnDoubleClick(const toolkit::MouseEvent& e) override;
  void OnTerminate() override;

 private:
  using Holder = std::unique_ptr<skin::SkinBitmap>;
  enum class ButtonLook { Normal = 0, Hover = 1, Pressed = 2 };

  // Loads the skin and draws the bar; at its end turns a window-system maximise of the parent
  // into the bar's own.
  void PaintCaption();
  void StartWindowDrag();
  // One button image from the skin, drawn at the button's place.
  void SwapImage(CaptionButton button, const char* key);
  // Left edges of the buttons from the current widths, in floating point.
  double ButtonLeft(CaptionButton button) const;
  const Holder& HolderOf(CaptionButton button) const;
  // The button that reacts at (X, Y) of the bar, if any.
  [[nodiscard]] std::optional<CaptionButton> ButtonAt(float X, float Y) const;
  bool ButtonDrawn(CaptionButton button) const;
  // Whether a click on the button does anything (Style and ControlBox decide).
  bool ButtonReacts(CaptionButton button) const;
  const char* ImageKey(CaptionButton button, ButtonLook look) const;
  // Puts the button's image for `look` on the surface, unless it shows already.
  void ShowLook(CaptionButton button, ButtonLook look);
  // `hover` lit, the other buttons normal.
  void ShowHover(std::optional<CaptionButton> hover);
  void PressButton(CaptionButton button);
  void ToggleMaximized(bool byDoubleClick);
  // The bar's own maximise to the work area, or its restore (no window manager keeps the state);
  // true when the window was sized.
  bool SizeToggle(bool byDoubleClick);
  // Maximized as the window manager reports it, where it keeps the state; true when it changed.
  bool TakeManagedState();
  // A window-system maximise turned into the bar's own, where no window manager keeps the state;
  // true when there was one to take.
  bool TakeSystemMaximise();
  // The strips may resize unless the bar holds the window maximised (Style 1 only).
  void FollowCanResize();
  toolkit::MouseEvent FromLabel(toolkit::MouseEvent e);
  // The desktop work area of the parent's monitor; prints the failure line when it cannot be had.
  [[nodiscard]] std::optional<PixelRect> QueryWorkArea(bool printFailure);
  void SaveRestoreRectangle();
  bool RestoreRectangle();
  void ApplyWorkAreaSize(const PixelRect& area);
  void ApplyWorkAreaPosition(const PixelRect& area);
  toolkit::Form& ParentForm();
  TopMost& OnTop();

  skin::SkinCache& skins_;
  CanResizeFlag& CanResize;
  std::shared_ptr<const bag::PropertyBag> SkinBag_;
  std::string Path_;
  std::unique_ptr<TopMost> topMost_;
  Holder leftEnd_, middleTile_, rightEnd_, closeImage_, maxRestoreImage_, minimizeImage_, onTopImage_;
  std::int16_t Movable_ = kFalse, ONTOP_ = kFalse, SHOWONTOP_ = kFalse, ShowIcon_ = kFalse, ControlBox_ = kFalse;
  BarState shownState_ = kBarMinimized;
  std::int32_t Style_ = 0;
  bool restoreSaved_ = false;  // a maximise has saved the restore rectangle
  std::optional<CaptionButton> pressed_;  // the button a left press went down on, until its release
  // Where the window stood when a press on the bar began a move: if it stands elsewhere at the
  // next press, that press begins anew (the pair was a drag and a press, never a double-click).
  std::optional<std::pair<float, float>> dragFrom_;
  std::array<std::string_view, 3> shownKey_{};  // the image each of close, minimise and max/restore shows
};

}  // namespace tmall::controls
