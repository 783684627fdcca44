// The native backend: GTK 3 on X11, with WebKitGTK as the browser engine.
//
//   std::string why;
//   auto backend = tmall::toolkit::GtkBackend::Create(&why);
//   if (!backend) { std::fprintf(stderr, "%s\n", why.c_str()); return 1; }
//   tmall::toolkit::Form form("Main", *backend);  ...  form.Show();  backend->Run();
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/backend.h"

namespace tmall::toolkit {

class Control;

class GtkBackend final : public Backend {
 public:
  // Opens the display (X11 only); nullptr and a reason ("无法打开 X11 显示 :N：本程序需要 X11…", naming the display tried) when
  // there is none. With an `applicationId`, the windows get it as their class and the program
  // becomes that GtkApplication (see HandOverToRunningCopy).
  static std::unique_ptr<GtkBackend> Create(std::string* whyNot = nullptr, const std::string& applicationId = {});
  ~GtkBackend() override;

  float TwipsPerPixelX() const override { return twipsPerPixel_; }
  float TwipsPerPixelY() const override { return twipsPerPixel_; }
  PixelRect ScreenBounds() const override;
  int PixelDensity() const override;
  PixelSize LargestMonitor() const override;
  [[nodiscard]] std::optional<PixelRect> WorkArea(const Form& form) const override;
  bool WindowManagerMaximizes(const Form& form) const override;
  std::unique_ptr<BrowserEngine> CreateBrowserEngine(BrowserHost& host) override;
  void MessageBox(const std::string& text, const std::string& title) override;
  void BeginMoveDrag(Form& form) override;
  void BeginResizeDrag(Form& form, ResizeEdge edge) override;
  void BeginKeyboardLoop(Form& form, KeyboardLoop loop) override;
  WindowManagerAbilities WindowManager(const Form& form) const override;
  void ShowWindowMenu(Form& form, std::vector<MenuItem> items, PixelPoint anchor) override;
  PixelSize MeasureText(const std::string& text, const Font& font) const override;
  int DrawText(gdi::Surface& surface, int x, int y, const std::string& text, const Font& font, Color color) override;
  void Show(Form& form) override;
  void Run() override;
  // Ends Run: the forms' windows go and report nothing more to the model. Called before Run, it
  // makes Run return at once.
  void Quit() override;
  void RunPending() override;
  bool Ending() const override { return quitRequested_; }

  // Claims the application id on the session bus. True when a copy of the program already runs
  // there: it has been asked to bring its window to the front, and this one should end. False
  // without an application id or a session bus, or when this copy is the first.
  [[nodiscard]] bool HandOverToRunningCopy();
  // For a copy that another one runs ahead of (it holds the one-copy lock): once that copy holds
  // the id on the session bus, asks it to bring its window to the front; true then, and this one
  // should end. False without an application id or a session bus, or when no copy took the id in
  // time. This copy never takes the id, so the first one never hands over to it.
  [[nodiscard]] bool HandOverOnceRunning();
  // Makes the web session the browsers share now; why it keeps nothing on disk (its data folder
  // cannot be used), or empty when it keeps cookies and site data as it should.
  [[nodiscard]] std::string PrepareWebSession();
  // The desktop's id of this launch (DESKTOP_STARTUP_ID, taken out of the environment before
  // GTK started): the first form shown carries it, so its showing ends the desktop's launch
  // feedback; a start that hands over to a running copy ends it there.
  void SetStartupId(std::string id);

  // What the window system shows, for tests: a control's widget relative to its window's
  // top-left corner, or a form's window on the screen; nullopt when not shown.
  [[nodiscard]] std::optional<PixelRect> NativeBounds(const Control& control) const;
  // The colour the screen shows at (x, y) of the form's window; nullopt when not shown.
  [[nodiscard]] std::optional<Color> WindowPixel(const Form& form, int x, int y) const;
  // The colour the screen shows at (x, y) of the screen, whichever window is there.
  [[nodiscard]] std::optional<Color> ScreenPixel(int x, int y) const;
  // For tests, in place of a chrome control's mouse handlers: runs `handler` inside every press
  // of a mouse button on the control's widget (with 1, or 2 for the second press of a
  // double-click) and every release (with 0), and lets motion and release go on to the window
  // as a chrome control does. False when the control is not shown.
  [[nodiscard]] bool OnMouseButton(const Control& control, std::function<void(int clicks)> handler);
  // Runs `callback` once, right after the form's window has drawn for the first time (start-up
  // measurements); asked before the form shows, it waits for the window.
  void OnFirstPaint(const Form& form, std::function<void()> callback);
  // Whether our own window menu (not the desktop's) is on the screen over the form.
  bool OwnWindowMenuShown(const Form& form) const;
  // The X window of a shown form; 0 when not shown.
  unsigned long NativeWindowId(const Form& form) const;
  // Hands the X server what the program asked for so far, without running any event or frame:
  // what the window already carries, seen from outside.
  void FlushRequests() const;
  // The address and the title of the page the browser's web view shows.
  std::string BrowserUri(const BrowserHost& host) const;
  std::string BrowserTitle(const BrowserHost& host) const;

 private:
  GtkBackend();
  struct Context;
  std::unique_ptr<Context> context_;
  float twipsPerPixel_ = 15;
  bool quitRequested_ = false;
};

}  // namespace tmall::toolkit
