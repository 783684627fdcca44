// The embedded web browser: a control that hosts a browser engine supplied by the backend.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/control.h"

namespace tmall::toolkit {

// The status text once a page has loaded and the engine has nothing more to say.
inline constexpr const char kPageLoadedText[] = "完成";

class BrowserHost;

// What the backend's engine (WebKit, or a fake in tests) does for the host.
class BrowserEngine {
 public:
  // For isa and dyn_cast (casting.h).
  enum class Kind { WebKit, Fake };

  explicit BrowserEngine(Kind kind) : kind_(kind) {}
  virtual ~BrowserEngine() = default;
  Kind GetKind() const { return kind_; }
  virtual void Navigate(const std::string& url) = 0;  // starts loading and returns at once
  // Starts the engine's processes before the first page is known, so that page does not wait for
  // them. Nothing of it shows: no status text, and back never returns to it.
  virtual void PreStart() {}
  [[nodiscard]] virtual bool GoBack() = 0;                         // false when there is no page to go back to
  [[nodiscard]] virtual bool GoForward() = 0;
  virtual void Stop() = 0;
  virtual void Refresh() = 0;
  // Asks the page whether it may go (a page may ask the user first, its beforeunload question);
  // `close` runs once it may, at once or later, and never when the user keeps the page.
  virtual void AskToClose(std::function<void()> close) { close(); }
  // The page's origin as people read it ("http://shop.example:8080"); "" when the page is no web page.
  virtual std::string Origin() const { return ""; }
  // The user clicked the status line: a download's text there opens the downloads list.
  virtual void StatusClicked() {}

 private:
  Kind kind_;
};

class BrowserHost final : public Control {
 public:
  BrowserHost(std::string name, Control* parent);
  static bool classof(const Control* c) { return c->GetKind() == Kind::Browser; }

  void Navigate(const std::string& url);
  void PreStart();
  [[nodiscard]] bool GoBack();
  [[nodiscard]] bool GoForward();
  void Stop();
  void Refresh();
  void AskToClose(std::function<void()> close);
  std::string Origin() const;
  void StatusClicked();

  // The engine's status texts: the hovered link, else the loading state.
  std::function<void(const std::string&)> StatusTextChange;
  void RaiseStatusTextChange(const std::string& text) {
    if (StatusTextChange) StatusTextChange(text);
  }

  // Asked from the browser (Alt+Home): the window opens its home page.
  std::function<void()> HomeRequest;
  void RaiseHomeRequest() {
    if (HomeRequest) HomeRequest();
  }

  BrowserEngine* Engine() const { return engine_.get(); }

 private:
  std::unique_ptr<BrowserEngine> engine_;
};

}  // namespace tmall::toolkit
