// In-memory backend: a fixed screen, no native window, and a record of what the window system
// was asked to do, for tests and benchmarks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/backend.h"
#include "platform/toolkit/browser.h"

namespace tmall::toolkit {

// A browser engine that keeps a history and records every call as text.
class FakeBrowserEngine final : public BrowserEngine {
 public:
  FakeBrowserEngine() : BrowserEngine(Kind::Fake) {}
  static bool classof(const BrowserEngine* e) { return e->GetKind() == Kind::Fake; }
  void Navigate(const std::string& url) override;
  // Like the real engine: an empty page before the first one, which back never returns to.
  void PreStart() override;
  [[nodiscard]] bool GoBack() override;
  [[nodiscard]] bool GoForward() override;
  void Stop() override { calls.push_back("Stop"); }
  void Refresh() override { calls.push_back("Refresh"); }
  std::string Origin() const override { return origin; }
  void StatusClicked() override { calls.push_back("StatusClicked"); }

  std::vector<std::string> calls;  // "Navigate <url>", "GoBack", "GoBack failed", ...
  std::vector<std::string> navigations;
  std::string origin;  // what Origin() gives

 private:
  std::vector<std::string> history_;
  std::size_t position_ = 0;  // index of the current page in history_, valid when non-empty
  bool preStarted_ = false;   // history_[0] is the pre-start's empty page
};

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend();

  float TwipsPerPixelX() const override { return twipsPerPixel; }
  float TwipsPerPixelY() const override { return twipsPerPixel; }
  PixelRect ScreenBounds() const override { return screen; }
  int PixelDensity() const override { return pixelDensity; }
  PixelSize LargestMonitor() const override { return largestMonitor; }
  [[nodiscard]] std::optional<PixelRect> WorkArea(const Form&) const override { return workArea; }
  bool WindowManagerMaximizes(const Form&) const override { return windowManagerMaximizes; }
  std::unique_ptr<BrowserEngine> CreateBrowserEngine(BrowserHost& host) override;
  void MessageBox(const std::string& text, const std::string& title) override;
  void BeginMoveDrag(Form& form) override;
  void BeginResizeDrag(Form& form, ResizeEdge edge) override;
  void BeginKeyboardLoop(Form& form, KeyboardLoop loop) override;
  WindowManagerAbilities WindowManager(const Form&) const override { return windowManager; }
  // Records the menu, or only counts it when told the desktop shows its own.
  void ShowWindowMenu(Form& form, std::vector<MenuItem> items, PixelPoint anchor) override;
  // Every code point is one em wide (the font size in pixels at 96 DPI, rounded), a line one em high.
  PixelSize MeasureText(const std::string& text, const Font& font) const override;
  // Records the line; draws nothing.
  int DrawText(gdi::Surface& surface, int x, int y, const std::string& text, const Font& font, Color color) override;
  void Show(Form& form) override { shownForms.push_back(&form); }
  void Run() override {}
  void Quit() override { ++quitCount; }
  void RunPending() override;
  bool Ending() const override { return quitCount > 0; }

  // The engine made for the most recent browser host.
  FakeBrowserEngine* LastBrowser() const { return lastBrowser_; }
  BrowserHost* LastBrowserHost() const { return lastHost_; }

  float twipsPerPixel = 15;
  PixelRect screen{0, 0, 1280, 800};
  int pixelDensity = 1;  // 2: a high-density desktop
  PixelSize largestMonitor{0, 0};  // no limit
  std::optional<PixelRect> workArea = PixelRect{0, 0, 1280, 770};  // nullopt: the query fails
  bool windowManagerMaximizes = false;  // true: as under a window manager that maximises
  struct Message {
    std::string text, title;
  };
  std::vector<Message> messages;
  std::vector<Form*> shownForms;
  int quitCount = 0;
  // The window system's loops: how often each was asked for.
  int moveDrags = 0;
  std::vector<ResizeEdge> resizeDrags;
  std::vector<KeyboardLoop> keyboardLoops;  // only those the window manager runs
  WindowManagerAbilities windowManager{true, true};
  // The window menus asked for: ours as shown (the last one's actions can be run), or, when
  // `desktopWindowMenu` is set, the desktop's in their place.
  struct ShownMenu {
    std::vector<MenuItem> items;
    PixelPoint anchor;
  };
  std::vector<ShownMenu> windowMenus;
  bool desktopWindowMenu = false;
  int desktopWindowMenus = 0;
  struct PrintedLine {
    std::string text;
    int x = 0, y = 0;
    Color color = 0;
    Font font;
  };
  std::vector<PrintedLine> printed;

 private:
  FakeBrowserEngine* lastBrowser_ = nullptr;
  BrowserHost* lastHost_ = nullptr;
};

}  // namespace tmall::toolkit
