// Find in page: a small bar over the top right corner of the page that searches as you type and
// shows which match is selected of how many ("3/10"), with previous, next and close buttons; the
// field turns red when nothing is found.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/toolkit/gtk/find_position.h"
#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/types.h"

namespace tmall::toolkit::gtk {

class FindBar {
 public:
  // Puts `view` into an overlay that holds the field once it is first opened.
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
  // "3/10", "找不到", or "" while nothing is searched or counted.
  std::string CountText() const;
  bool NothingFound() const { return position_.NothingFound(); }
  enum class Button { Previous, Next, Close };
  // A button's place in its window, in pixels; nullopt while the bar is not shown.
  std::optional<PixelRect> ButtonBounds(Button button) const;
  // The field's background as drawn (0xRRGGBB), near its bottom left corner.
  std::uint32_t FieldColour() const;
  // A new page finished loading: the open field searches it.
  void PageLoaded();

 private:
  static void OnChanged(GtkEditable* editable, gpointer self);
  static void OnActivate(GtkEntry* entry, gpointer self);
  static gboolean OnKey(GtkWidget* entry, GdkEventKey* event, gpointer self);
  static void OnCounted(WebKitFindController* finder, guint count, gpointer self);
  static void OnFailed(WebKitFindController* finder, gpointer self);
  void Build();
  void Search();
  void ShowPosition();
  GtkWidget* AddButton(const char* icon, const char* tooltip, GCallback clicked);

  WebKitWebView* view_;
  WebKitFindController* finder_;
  GObjectPtr<GtkWidget> overlay_;
  // Held, so they outlive a window destroyed around them.
  GObjectPtr<GtkWidget> boxHeld_, entryHeld_, labelHeld_, previousHeld_, nextHeld_, closeHeld_;
  GtkWidget* box_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* label_ = nullptr;
  GtkWidget *previous_ = nullptr, *next_ = nullptr, *close_ = nullptr;
  GObjectPtr<GtkCssProvider> css_, entryCss_;
  FindPosition position_;
};

}  // namespace tmall::toolkit::gtk
