// A page's requests to print. The page's print() returns at once; the request is kept and the
// user asked, in a question that leaves the rest of the window usable, whether to print; from the
// second request in quick succession on, the question also offers to stop the page's requests.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/toolkit/gtk/quick_succession.h"

namespace tmall::toolkit::gtk {

// Prints the page of `view` through the print dialog, which returns once the user has answered.
void PrintWithDialog(WebKitWebView* view);

class PrintRequests {
 public:
  explicit PrintRequests(WebKitWebView* view);
  ~PrintRequests();
  PrintRequests(const PrintRequests&) = delete;
  PrintRequests& operator=(const PrintRequests&) = delete;

  // The page is being left: a kept request goes with its question (it would print another page).
  void PageLeft();
  // A new document: it may print again, and its requests count from the start.
  void NewPage();
  bool IsAsking() const { return question_ != nullptr; }

 private:
  static gboolean OnPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  void Ask();
  void OfferBlock();
  void Answer(bool print, bool blockMore);
  void CloseQuestion();

  WebKitWebView* view_;
  bool blocked_ = false;     // the user stopped this page's requests
  bool printing_ = false;    // the print dialog is open
  QuickSuccession quick_;    // marked when the page asks
  GtkWidget* question_ = nullptr;  // the question on the screen (cleared when it goes)
  GtkWidget* block_ = nullptr;     // its check button, when offered
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the print dialog's nested loop
};

}  // namespace tmall::toolkit::gtk
