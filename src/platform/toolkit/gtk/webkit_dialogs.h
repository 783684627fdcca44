// The browser's dialogs in Chinese: questions to the user, messages, and the page's own alerts,
// confirms and prompts.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/gtk/browser_hooks.h"
#include "platform/toolkit/gtk/quick_succession.h"

namespace tmall::toolkit::gtk {

// The window `widget` is in; null when it is in none.
GtkWindow* WindowOf(GtkWidget* widget);

// A message dialog of ours over the window `over` is in, titled as that window, with no buttons yet.
// Its heading `text` and the `detail` under it ("" for none) fit the screen: a heading too long is
// shortened in the middle (the whole in its tooltip), a detail too long scrolls; so the buttons are
// always on the screen.
GtkWidget* NewMessageDialog(GtkWidget* over, GtkDialogFlags flags, GtkMessageType type, const std::string& text,
                            const std::string& detail = "");

struct Question {
  std::string text;     // the question
  std::string detail;   // shown under it ("" for none)
  std::string yes, no;  // the buttons
  bool yesByDefault = false;
};

// A modal question over the window `over` is in; `answer(true)` for `yes`. The answer comes from
// the dialog's response, or as `no` when the dialog goes away unanswered. Returns the dialog.
GtkWidget* AskInDialog(GtkWidget* over, const Question& question, std::function<void(bool yes)> answer);

// A message with 确定 over the window `over` is in; returns at once.
void TellInDialog(GtkWidget* over, const std::string& text);

// The page's own dialogs. They keep the rest of the window usable (a page showing alert after
// alert cannot hold the toolbar), and from the second one a page opens in quick succession on,
// they offer to stop the page's dialogs; a page so stopped shows none until another page loads.
class ScriptDialogs {
 public:
  // `stayed` runs when the user chose to stay on a page that asked before it is left.
  ScriptDialogs(WebKitWebView* view, const ScriptDialogQuestion& question, std::function<void()> stayed);
  ~ScriptDialogs();
  ScriptDialogs(const ScriptDialogs&) = delete;
  ScriptDialogs& operator=(const ScriptDialogs&) = delete;

  // A new document: its dialogs show again, and count from the start.
  void NewPage();
  // The page went away: a dialog still open closes with its cancel answer.
  void CloseOpen();
  bool IsOpen() const { return open_ != nullptr; }
  // Whether the dialog open asks whether to leave the page.
  bool AskingToLeave() const;
  // The window is closing: a dialog the page opens from now on is answered at once, unseen.
  void IgnoreFromNow() { blocked_ = true; }

 private:
  struct Open;
  static gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  // `answered`: by the user (else closed because the page went away).
  void Finish(Open& open, bool ok, bool blockMore, const char* text, bool answered = true);

  WebKitWebView* view_;
  const ScriptDialogQuestion& question_;
  std::function<void()> stayed_;
  bool blocked_ = false;
  bool inSignal_ = false;   // a question is being answered while WebKit's signal runs
  QuickSuccession quick_;   // marked when a dialog closes
  std::shared_ptr<Open> open_;
};

}  // namespace tmall::toolkit::gtk
