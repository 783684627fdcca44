/*
 * Stands in for a window system and a browser by recording requests in public members instead of
 * carrying them out. The fake engine also keeps a real back and forward history, so navigation
 * succeeds or fails as its position dictates. Text measuring is plain arithmetic, which makes
 * layouts independent of installed fonts.
 */
#include "platform/toolkit/headless/headless_backend.h"

#include <cmath>
#include <utility>

namespace tmall::toolkit {

void FakeBrowserEngine::Navigate(const std::string& url) {
  calls.push_back("Navigate " + url);
  navigations.push_back(url);
  // Navigating after going back drops the forward entries: with A, B, C at position 1, going to D
  // leaves A, B, D at position 2.
  if (!history_.empty()) history_.resize(position_ + 1);
  history_.push_back(url);
  position_ = history_.size() - 1;
}

void FakeBrowserEngine::PreStart() {
  calls.push_back("PreStart");
  // Once there is a history, a pre-start is recorded but changes nothing.
  if (!history_.empty()) return;
  history_.push_back("about:blank");
  preStarted_ = true;
}

bool FakeBrowserEngine::GoBack() {
  // With a pre-started history of about:blank, A, B, back works from B to A and then fails at
  // position 1.
  if (history_.empty() || position_ == 0 || (position_ == 1 && preStarted_)) {
    calls.push_back("GoBack failed");
    return false;
  }
  --position_;
  calls.push_back("GoBack");
  return true;
}

bool FakeBrowserEngine::GoForward() {
  if (history_.empty() || position_ + 1 >= history_.size()) {
    calls.push_back("GoForward failed");
    return false;
  }
  ++position_;
  calls.push_back("GoForward");
  return true;
}

HeadlessBackend::HeadlessBackend() = default;

std::unique_ptr<BrowserEngine> HeadlessBackend::CreateBrowserEngine(BrowserHost& host) {
  auto engine = std::make_unique<FakeBrowserEngine>();
  // The caller owns the engine; this pointer is valid only while the caller keeps it.
  lastBrowser_ = engine.get();
  lastHost_ = &host;
  return engine;
}

void HeadlessBackend::MessageBox(const std::string& text, const std::string& title) {
  messages.push_back({text, title});
}

void HeadlessBackend::BeginMoveDrag(Form&) { ++moveDrags; }

void HeadlessBackend::BeginResizeDrag(Form&, ResizeEdge edge) { resizeDrags.push_back(edge); }

void HeadlessBackend::BeginKeyboardLoop(Form&, KeyboardLoop loop) {
  if (windowManager.moveResize) keyboardLoops.push_back(loop);
}

void HeadlessBackend::ShowWindowMenu(Form&, std::vector<MenuItem> items, PixelPoint anchor) {
  if (desktopWindowMenu) {
    ++desktopWindowMenus;
    return;
  }
  windowMenus.push_back({std::move(items), anchor});
}

PixelSize HeadlessBackend::MeasureText(const std::string& text, const Font& font) const {
  int codePoints = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++codePoints;
  const int em = static_cast<int>(std::lround(font.size * 96 / 72));
  return {codePoints * em, em};
}

int HeadlessBackend::DrawText(gdi::Surface&, int x, int y, const std::string& text, const Font& font, Color color) {
  printed.push_back({text, x, y, color, font});
  return MeasureText(text, font).height;
}

// Nothing arrives from outside: every event is delivered as it happens.
void HeadlessBackend::RunPending() {}

}  // namespace tmall::toolkit
