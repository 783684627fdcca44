// What the GTK backend's browser lets tests see and answer, without WebKit's headers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/types.h"

namespace tmall::toolkit {
class BrowserHost;
}

namespace tmall::toolkit::gtk {

// Asks whether to save a download that no click or key of the user started; `answer(true)`
// saves, `answer(false)` cancels. The answer may come later, after the call returns.
using DownloadQuestion = std::function<void(const std::string& fileName, std::function<void(bool save)> answer)>;

// Puts `question` in place of the dialog (tests answer it themselves); an empty function brings
// the dialog back.
void SetDownloadQuestion(BrowserHost& host, DownloadQuestion question);

// Whether the empty page the browser's engine was started on (PreStart) has loaded.
bool PreStartLoaded(const BrowserHost& host);

// Loads `uri` in the view itself, past the program's commands, as WebKit does when it puts a page
// of its own in place of one asked for.
void LoadPastTheProgram(BrowserHost& host, const std::string& uri);

// The latest addresses the browser refused to show in its view or a new window, oldest first.
std::vector<std::string> RefusedAddresses(const BrowserHost& host);

// A page's alert, confirm, prompt or question before leaving it.
struct ScriptDialogInfo {
  std::string kind;  // "alert", "confirm", "prompt" or "leave"
  std::string message;
  bool offersBlock = false;  // offers 阻止此网页再显示对话框 (the page opened dialogs in quick succession)
};
// `answer(ok, blockMore)`: 确定 (or 离开) when ok; blockMore when 阻止此网页再显示对话框 was ticked.
using ScriptDialogQuestion =
    std::function<void(const ScriptDialogInfo& dialog, std::function<void(bool ok, bool blockMore)> answer)>;
void SetScriptDialogQuestion(BrowserHost& host, ScriptDialogQuestion question);

// Asks whether to hand a link to another program to the desktop; `answer(true)` is 打开.
using ExternalLinkQuestion = std::function<void(const std::string& uri, std::function<void(bool open)> answer)>;
void SetExternalLinkQuestion(BrowserHost& host, ExternalLinkQuestion question);

// Gets what the browser would tell the user in a message box (no program for a link ...).
using BrowserNotice = std::function<void(const std::string& text)>;
void SetBrowserNotice(BrowserHost& host, BrowserNotice notice);

// A pop-up window the pages opened, as the window system shows it.
struct PopupState {
  std::string title, uri;
  bool shown = false;
  PixelRect bounds;  // the window on the screen, when shown
  std::string origin, security;  // what the strip above the page shows
  PixelRect strip, page;         // the strip and the page in the window, when shown
};
std::vector<PopupState> Popups(const BrowserHost& host);

// The find bar's position text ("3/10", "找不到", "" while nothing is searched); nullopt while
// the bar is closed.
[[nodiscard]] std::optional<std::string> FindStatus(const BrowserHost& host);
// A find bar button's place on the screen, in pixels; nullopt while the bar is closed.
enum class FindButton { Previous, Next, Close };
[[nodiscard]] std::optional<PixelRect> FindButtonOnScreen(const BrowserHost& host, FindButton button);
// The find field's background as drawn (0xRRGGBB); nullopt while the bar is closed.
[[nodiscard]] std::optional<std::uint32_t> FindFieldColour(const BrowserHost& host);

// Whether the page (the web view) has the keyboard focus of its window.
bool PageHasFocus(const BrowserHost& host);

// Runs `script` in the page and gives its value as text ("" when it fails), for tests that read
// what the page shows.
void EvaluateScript(const BrowserHost& host, const std::string& script, std::function<void(const std::string&)> done);

}  // namespace tmall::toolkit::gtk
