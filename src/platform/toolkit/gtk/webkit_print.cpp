#include "platform/toolkit/gtk/webkit_print.h"

#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/gtk/webkit_dialogs.h"

namespace tmall::toolkit::gtk {

namespace {

}  // namespace

void PrintWithDialog(WebKitWebView* view) {
  // The dialog runs a loop of its own, in which the view's window may go.
  GObjectPtr<WebKitWebView> keep(WEBKIT_WEB_VIEW(g_object_ref(view)));
  GObjectPtr<WebKitPrintOperation> print(webkit_print_operation_new(view));
  // Returns when the dialog closes; the printing that follows keeps the operation until it ends.
  if (webkit_print_operation_run_dialog(print.get(), WindowOf(GTK_WIDGET(view))) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT)
    g_signal_connect(print.release(), "finished",
                     G_CALLBACK(+[](WebKitPrintOperation* operation, gpointer) { g_object_unref(operation); }), nullptr);
}

PrintRequests::PrintRequests(WebKitWebView* view) : view_(view) {
  g_signal_connect(view_, "print", G_CALLBACK(OnPrint), this);
}

PrintRequests::~PrintRequests() {
  *alive_ = false;
  g_signal_handlers_disconnect_by_data(view_, this);
  CloseQuestion();
}

void PrintRequests::PageLeft() { CloseQuestion(); }

void PrintRequests::NewPage() {
  CloseQuestion();
  blocked_ = false;
  quick_.Reset();
}

// TRUE: WebKit shows no dialog of its own, and the page's print() returns at once.
gboolean PrintRequests::OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer self) {
  auto* requests = static_cast<PrintRequests*>(self);
  const gint64 now = g_get_monotonic_time();
  const int inARow = requests->quick_.Count(now);
  requests->quick_.Mark(now);
  // Stopped, or the user is printing this page already: dropped. One request is kept at most.
  if (requests->blocked_ || requests->printing_) return TRUE;
  if (!requests->question_) requests->Ask();
  if (inARow >= 2) requests->OfferBlock();
  return TRUE;
}

void PrintRequests::Ask() {
  block_ = nullptr;  // went with the last question, also when its window took it along
  GtkWidget* question =
      NewMessageDialog(GTK_WIDGET(view_), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION, "网页要打印，是否打印？");
  gtk_dialog_add_buttons(GTK_DIALOG(question), "打印", GTK_RESPONSE_ACCEPT, "取消", GTK_RESPONSE_CANCEL, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT);
  // The keyboard starts on 打印 whether or not the offer to stop comes later.
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT));
  question_ = question;
  g_object_add_weak_pointer(G_OBJECT(question_), reinterpret_cast<gpointer*>(&question_));
  g_signal_connect(question_, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer self) {
                     auto* requests = static_cast<PrintRequests*>(self);
                     const bool block = requests->block_ &&
                                        gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(requests->block_));
                     requests->Answer(response == GTK_RESPONSE_ACCEPT, block);
                   }),
                   this);
  gtk_widget_show(question_);
}

void PrintRequests::OfferBlock() {
  if (!question_ || block_) return;
  block_ = gtk_check_button_new_with_label("阻止此网页再打印");
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(question_));
  gtk_box_pack_start(GTK_BOX(area), block_, FALSE, FALSE, 0);
  gtk_widget_show(block_);
}

void PrintRequests::Answer(bool print, bool blockMore) {
  if (blockMore) blocked_ = true;
  CloseQuestion();
  if (!print) return;
  printing_ = true;
  const std::shared_ptr<bool> alive = alive_;
  PrintWithDialog(view_);
  if (*alive) printing_ = false;
}

void PrintRequests::CloseQuestion() {
  block_ = nullptr;
  GtkWidget* question = question_;
  if (!question) return;
  g_object_remove_weak_pointer(G_OBJECT(question), reinterpret_cast<gpointer*>(&question_));
  question_ = nullptr;
  g_signal_handlers_disconnect_by_data(question, this);
  gtk_widget_destroy(question);
}

}  // namespace tmall::toolkit::gtk
