// What the GTK backend's browser lets tests see and answer, without WebKit's headers.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// The latest addresses the browser refused to show in its view or a new window, oldest first.
std::vector<std::string> RefusedAddresses(const BrowserHost& host);

}  // namespace tmall::toolkit::gtk
