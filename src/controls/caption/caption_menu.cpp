// The caption bar's window menu: the window commands of the buttons and the border strips as menu
// lines, for a right-click on the bar and for Alt+Space.
//
// What is greyed, and why:
// - 还原 / 最大化 follow the max/restore button: only where the bar shows one that reacts
//   (ControlBox True, Style neither 0 nor 3), and only the one that applies to the bar's state.
// - 最小化 follows the minimise button (ControlBox True, Style not 0), and also needs a window
//   manager that hides windows: without one a minimise changes nothing on the screen.
// - 移动 follows the drag (Movable, not maximised), 大小 the border strips (CanResize, which the bar
//   sets only for Style 1 and a normal window); both need a window manager that runs keyboard loops.
// - 总在最前 is a property of the window, not of a button: always there, checked while on top.
// - 关闭 stays with ControlBox False (the menu is then the only way to close the window), but not
//   with Style 4, whose close is inert.
#include <utility>

#include "controls/caption/caption_bar.h"

namespace tmall::controls {

namespace {
// A labelled menu line that runs `action`.
toolkit::MenuItem Line(const char* label, bool enabled, std::function<void()> action) {
  return toolkit::MenuItem{label, enabled, std::nullopt, std::move(action)};
}
}  // namespace

std::vector<toolkit::MenuItem> CaptionBar::WindowMenuItems() {
  toolkit::Form& parent = ParentForm();
  const toolkit::WindowManagerAbilities wm = parent.WindowManager();
  const bool buttons = ControlBox_ == kTrue;
  const bool maxRestore = buttons && Style_ != 0 && Style_ != 3;
  const bool maximised = Maximized == 1 || parent.GetWindowState() != toolkit::kNormal;
  const bool loops = wm.moveResize && !maximised;

  std::vector<toolkit::MenuItem> items;
  items.push_back(Line("还原", maxRestore && Maximized == 1, [this] { RunButtonCommand(kMaxRestoreButton); }));
  items.push_back(Line("移动", loops && Movable_ == kTrue,
                       [this] { ParentForm().BeginKeyboardLoop(toolkit::KeyboardLoop::Move); }));
  items.push_back(Line("大小", loops && CanResize.value == kTrue,
                       [this] { ParentForm().BeginKeyboardLoop(toolkit::KeyboardLoop::Resize); }));
  items.push_back(Line("最小化", buttons && Style_ != 0 && wm.minimize, [this] { RunButtonCommand(kMinimizeButton); }));
  items.push_back(Line("最大化", maxRestore && !maximised, [this] { RunButtonCommand(kMaxRestoreButton); }));
  toolkit::MenuItem onTop = Line("总在最前", true, [this] { RunButtonCommand(kOnTopButton); });
  onTop.checked = ONTOP_ == kTrue;
  items.push_back(std::move(onTop));
  items.push_back(Line("关闭", Style_ != 4, [this] { RunButtonCommand(kCloseButton); }));
  return items;
}

void CaptionBar::ShowWindowMenu() {
  toolkit::Form& parent = ParentForm();
  // Under the bar's left end, where the window's icon is.
  const PixelPoint anchor{static_cast<int>(Left() / parent.TwipsPerPixelX()),
                          static_cast<int>((Top() + Height()) / parent.TwipsPerPixelY())};
  parent.ShowWindowMenu(WindowMenuItems(), anchor);
}

}  // namespace tmall::controls
