// Find in page: a small field over the top right corner of the page that searches as you type
// and shows how many matches there are.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/toolkit/gtk/gobject_ptr.h"

namespace tmall::toolkit::gtk {

class FindBar {
 public:
  // Puts `view` into an overlay that also holds the (hidden) field.
  explicit FindBar(WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // The overlay: the page with the field over it.
  GtkWidget* Widget() const { return overlay_.get(); }
  // Shows the field with the focus in it, its text selected.
  void Open();
  // Hides the field, ends the search and gives the focus back to the page.
  void Close();
  void Next();
  void Previous();
  bool IsOpen() const;
  // "共 M 项", "找不到", or "" while nothing is searched.
  std::string CountText() const;
  // A new page finished loading: the open field searches it.
  void PageLoaded();

 private:
  static void OnChanged(GtkEditable* editable, gpointer self);
  static void OnActivate(GtkEntry* entry, gpointer self);
  static gboolean OnKey(GtkWidget* entry, GdkEventKey* event, gpointer self);
  static void OnCounted(WebKitFindController* finder, guint count, gpointer self);
  static void OnFailed(WebKitFindController* finder, gpointer self);
  void Search();
  void SetStatus(const std::string& text);

  WebKitWebView* view_;
  WebKitFindController* finder_;
  GObjectPtr<GtkWidget> overlay_;
  // Held, so they outlive a window destroyed around them.
  GObjectPtr<GtkWidget> boxHeld_, entryHeld_, labelHeld_;
  GtkWidget* box_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* label_ = nullptr;
  GObjectPtr<GtkCssProvider> css_;
};

}  // namespace tmall::toolkit::gtk
