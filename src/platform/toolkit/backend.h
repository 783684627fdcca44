// What the model needs from a window system: the screen, a browser engine, a message box, and
// the native window itself. The headless backend serves tests; the GTK backend serves users.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/event_pump.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/types.h"

namespace tmall::gdi {
class Surface;
}

namespace tmall::toolkit {

// The edge or corner a sizing loop moves.
enum class ResizeEdge { Left, Right, Bottom, BottomLeft, BottomRight };

// The window system's loops the keyboard drives (arrow keys, Enter, Escape), with no mouse press.
enum class KeyboardLoop { Move, Resize };

// What the window manager running now does for a window on request; all false without one.
struct WindowManagerAbilities {
  bool moveResize = false;  // runs move and sizing loops, also from the keyboard
  bool minimize = false;    // hides (iconifies) a window
};

class BrowserEngine;
class BrowserHost;
class Form;

class Backend : public runtime::EventPump {
 public:
  ~Backend() override = default;

  virtual float TwipsPerPixelX() const = 0;
  virtual float TwipsPerPixelY() const = 0;
  // The screen's size in pixels.
  virtual PixelRect ScreenBounds() const = 0;
  // Device pixels per pixel on the screen (2 on a high-density desktop); the user controls'
  // surfaces keep pictures at that density too.
  virtual int PixelDensity() const { return 1; }
  // The width of the widest monitor and the height of the tallest, in pixels: no window is made
  // larger (0: no limit that way).
  virtual PixelSize LargestMonitor() const = 0;
  // The desktop work area of the monitor that holds the form, in pixels; nullopt when the
  // window system cannot tell.
  [[nodiscard]] virtual std::optional<PixelRect> WorkArea(const Form& form) const = 0;
  // Whether a window manager runs that maximises windows itself (and remembers their normal bounds).
  virtual bool WindowManagerMaximizes(const Form& form) const = 0;

  virtual std::unique_ptr<BrowserEngine> CreateBrowserEngine(BrowserHost& host) = 0;

  // The window system's move loop for the form, following the mouse press that is going on, until
  // the button is released. (GTK arms it and starts on the first motion past the double-click
  // distance, so a double-click still arrives.)
  virtual void BeginMoveDrag(Form& form) = 0;
  // The window system's sizing loop from `edge`, following the press that is going on.
  virtual void BeginResizeDrag(Form& form, ResizeEdge edge) = 0;

  // The move or sizing loop of the form, driven by the keyboard; nothing unless the window manager
  // has moveResize.
  virtual void BeginKeyboardLoop(Form& form, KeyboardLoop loop) = 0;
  virtual WindowManagerAbilities WindowManager(const Form& form) const = 0;
  // The form's window menu: the desktop's own when a right-button press going on now opened it
  // and the window manager offers one; else `items` as a pop-up menu at the pointer for a press,
  // or with its top-left corner at `anchor` (pixels of the form) for the keyboard.
  virtual void ShowWindowMenu(Form& form, std::vector<MenuItem> items, PixelPoint anchor) = 0;

  // The size of one line of text in pixels.
  virtual PixelSize MeasureText(const std::string& text, const Font& font) const = 0;
  // Draws one line of text with its top-left corner at (x, y) of the surface; gives its height.
  virtual int DrawText(gdi::Surface& surface, int x, int y, const std::string& text, const Font& font,
                       Color color) = 0;

  // A modal message with an OK button, titled `title`.
  virtual void MessageBox(const std::string& text, const std::string& title) = 0;

  // Builds the native window for the form and its controls, attaching a peer to each.
  virtual void Show(Form& form) = 0;
  // Runs the event loop until Quit.
  virtual void Run() = 0;
  virtual void Quit() = 0;
};

}  // namespace tmall::toolkit
