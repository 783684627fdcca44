// A top-level window: caption, icon, window state, and the native backend that shows it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/backend.h"
#include "platform/toolkit/control.h"

namespace tmall::toolkit {

class Backend;

class Form final : public Control {
 public:
  Form(std::string name, Backend& backend);
  static bool classof(const Control* c) { return c->GetKind() == Kind::Form; }
  ~Form() override;

  Backend& GetBackend() const { return backend_; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  const Image& Icon() const { return icon_; }
  void SetIcon(Image icon);
  // The icon drawn for half its size, where the window shows it small (the caption bar): that
  // picture at one device pixel per pixel, the icon itself on a desktop of twice the density.
  // Empty: the icon is scaled down.
  const Image& SmallIcon() const { return smallIcon_; }
  void SetSmallIcon(Image icon) { smallIcon_ = std::move(icon); }
  // Whether the window system draws a frame and title (false: borderless).
  bool Decorated() const { return decorated_; }
  void SetDecorated(bool decorated) { decorated_ = decorated; }

  // Whether the window stays above other windows.
  bool KeepAbove() const { return keepAbove_; }
  void SetKeepAbove(bool above);
  // The window's shape: a polygon in pixels relative to its top-left corner (filled by the
  // winding rule), or nullopt for the plain rectangle.
  const std::optional<std::vector<PixelPoint>>& Region() const { return region_; }
  void SetRegion(std::optional<std::vector<PixelPoint>> polygon);
  // The smallest size the window system's sizing loop may give the window, in pixels (0 x 0: none).
  PixelSize MinimumSize() const { return minimumSize_; }
  void SetMinimumSize(PixelSize size);
  // The window system's move and sizing loops, from the mouse press going on now.
  void BeginMoveDrag();
  void BeginResizeDrag(ResizeEdge edge);
  // The loops from the keyboard (the window menu's 移动 and 大小).
  void BeginKeyboardLoop(KeyboardLoop loop) { backend_.BeginKeyboardLoop(*this, loop); }
  WindowManagerAbilities WindowManager() const { return backend_.WindowManager(*this); }
  // Shows the window menu (see Backend::ShowWindowMenu).
  void ShowWindowMenu(std::vector<MenuItem> items, PixelPoint anchor) {
    backend_.ShowWindowMenu(*this, std::move(items), anchor);
  }
  // The keyboard asked for the window menu (Alt+Space); the owner of the chrome shows it.
  std::function<void()> WindowMenuRequest;
  void RequestWindowMenu() {
    if (WindowMenuRequest) WindowMenuRequest();
  }
  // The keyboard asked for the way in (Ctrl+L, F6, as a browser's address bar); the owner puts
  // the focus there.
  std::function<void()> EntryFocusRequest;
  void RequestEntryFocus() {
    if (EntryFocusRequest) EntryFocusRequest();
  }

  int GetWindowState() const { return windowState_; }
  // Maximising sizes the window to the work area at once (so a layout right after sees the
  // maximised size); every return to the normal state gives back the bounds it had when it left
  // it, whoever changed the state (the program here, the window manager through NativeStateChanged).
  void SetWindowState(int state);
  // The normal-state bounds a return to normal goes back to; nullopt before the form first left
  // the normal state.
  [[nodiscard]] std::optional<TwipsRect> RestoreBounds() const { return restore_; }

  // Full screen: a state of its own over the window state, which stays as it was, as do the
  // normal bounds; leaving it gives back the bounds the window had. Asked by the program (a page's
  // full screen) or reported by the window system.
  bool FullScreen() const { return fullScreen_; }
  void SetFullScreen(bool on);
  void NativeFullScreenChanged(bool on);

  // Runs Load once; Show asks the backend for the native window.
  std::function<void()> Load;
  std::function<void()> Unload;
  void LoadForm();
  void Show();
  bool Loaded() const { return loaded_; }
  bool Shown() const { return shown_; }
  // Closing the only window ends the program: Unload runs, then the user controls terminate. The
  // form's browser is asked first (its page may ask the user to stay); the form closes once the
  // page lets it, maybe later, and stays when the user keeps the page.
  void Close();

  // What the window system did on its own (the user's move, sizing loop, restore from the task bar).
  void NativeBoundsChanged(float left, float top, float width, float height);
  void NativeStateChanged(int state);

  float TwipsPerPixelX() const;
  float TwipsPerPixelY() const;
  // `bounds` (twips) fitted inside the work area of the form's monitor, no smaller than the
  // minimum size; unchanged when the window system cannot tell the work area.
  TwipsRect OnScreen(const TwipsRect& bounds) const;
  // Whether the window manager keeps the maximised state (and the normal bounds) itself.
  bool WindowManagerMaximizes() const;

  // Runs the resize handling as a size change does: for a change of state that kept the numbers.
  void Relayout() { SizeChanged(); }

  // Places the docked controls (top and bottom span the width, left and right run between them).
  void ArrangeDocked();

 protected:
  void SizeChanged() override;
  // No larger than the largest monitor: a window far beyond the screen costs memory and shows
  // nothing more. A window so cut down is moved onto the screen.
  void LimitBounds(TwipsRect& bounds) const override;

 private:
  // Window-system pixels in the form's twips.
  TwipsRect ToTwips(const PixelRect& r) const;
  void EnterState(int state);
  void ChangeFullScreen(bool on, bool tellPeer);
  void CloseNow();
  static void TerminateUserControls(Control& control);

  Backend& backend_;
  std::string caption_;
  Image icon_, smallIcon_;
  bool decorated_ = false;
  int windowState_ = kNormal;
  std::optional<TwipsRect> restore_;  // the normal-state bounds, in twips
  bool fullScreen_ = false;
  TwipsRect beforeFullScreen_;  // the bounds when full screen began
  bool keepAbove_ = false;
  std::optional<std::vector<PixelPoint>> region_;
  PixelSize minimumSize_;
  bool loaded_ = false, shown_ = false, closed_ = false;
};

}  // namespace tmall::toolkit
