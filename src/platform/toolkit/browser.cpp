/*
 * Passes the control's calls on to an engine made by the top form's backend; with no engine,
 * commands do nothing, going back or forward gives false and the origin is empty.
 */
#include "platform/toolkit/browser.h"

#include "platform/toolkit/backend.h"
#include "platform/toolkit/form.h"

#include <utility>

namespace tmall::toolkit {

BrowserHost::BrowserHost(std::string name, Control* parent) : Control(Kind::Browser, std::move(name), parent) {
  if (Form* form = TopForm()) engine_ = form->GetBackend().CreateBrowserEngine(*this);
}

void BrowserHost::Navigate(const std::string& url) {
  if (engine_) engine_->Navigate(url);
}
void BrowserHost::PreStart() {
  if (engine_) engine_->PreStart();
}
bool BrowserHost::GoBack() { return engine_ && engine_->GoBack(); }
bool BrowserHost::GoForward() { return engine_ && engine_->GoForward(); }
void BrowserHost::Stop() {
  if (engine_) engine_->Stop();
}
void BrowserHost::Refresh() {
  if (engine_) engine_->Refresh();
}

std::string BrowserHost::Origin() const { return engine_ ? engine_->Origin() : ""; }

// With no engine there is no page to ask, so `close` runs at once; otherwise a form waiting for it
// would never close.
void BrowserHost::AskToClose(std::function<void()> close) {
  if (engine_)
    engine_->AskToClose(std::move(close));
  else
    close();
}

void BrowserHost::StatusClicked() {
  if (engine_) engine_->StatusClicked();
}

}  // namespace tmall::toolkit
