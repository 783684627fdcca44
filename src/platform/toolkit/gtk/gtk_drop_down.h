// The editable combo box's native widget: a field with an arrow that drops down a scrolled list.
// GTK's own combo box makes its list as tall as all of its rows, which past about 1,400 rows is
// taller than X allows (the program ended), and its menu takes seconds for a few thousand; this
// list is a tree view in fixed-height mode in a pop-up window no taller than the work area, so
// opening it costs what its visible rows cost.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/gtk/drop_down_rules.h"
#include "platform/toolkit/gtk/gobject_ptr.h"

namespace tmall::toolkit::gtk {

class DropDown {
 public:
  DropDown();
  ~DropDown();
  DropDown(const DropDown&) = delete;
  DropDown& operator=(const DropDown&) = delete;

  // The field and arrow, a combo box for assistive technology.
  GtkWidget* Widget() const { return box_.get(); }
  GtkEntry* Entry() const { return entry_; }

  // A new list; any open list closes first.
  void SetItems(const std::vector<std::string>& items);
  const std::vector<std::string>& Items() const { return items_; }
  // The picked item, −1 for none; setting it neither raises `picked` nor touches the field.
  int Active() const { return active_; }
  void SetActive(int index) { active_ = index; }

  // Opens the list under (or over) the field, on the picked item; closes it.
  void Popup();
  void Popdown();
  bool IsShown() const;
  // The pop-up window, also while it is closed (made by the first call, or the first opening).
  GtkWidget* PopupWindow();

  // An item picked from the list (the field already shows it).
  std::function<void(int)> picked;
  // The field's text changed by typing (the pick is dropped by then).
  std::function<void(const std::string&)> typed;

 private:
  void MakeList();
  void MakeModel();
  bool TakeGrab();
  void Pick(int index);
  void MoveTo(int index);
  int CursorRow() const;
  ListSize MeasureList();
  static gboolean OnArrowPress(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean OnFieldKey(GtkWidget*, GdkEventKey*, gpointer self);
  static void OnFieldChanged(GtkEditable*, gpointer self);
  static gboolean OnListKey(GtkWidget*, GdkEventKey*, gpointer self);
  static gboolean OnPopupPress(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean OnListRelease(GtkWidget*, GdkEventButton*, gpointer self);
  static void OnRowActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer self);
  static gboolean OnGrabBroken(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnArrowDraw(GtkWidget*, cairo_t*, gpointer);

  GObjectPtr<GtkWidget> box_;
  GtkEntry* entry_ = nullptr;
  GtkWidget* arrow_ = nullptr;  // a toggle button, down while the list is open
  GtkWidget* popup_ = nullptr;  // ours until destroyed; null until the list is first wanted
  GtkWidget* frame_ = nullptr;
  GtkWidget* scroller_ = nullptr;
  GtkTreeView* list_ = nullptr;
  GtkTreeViewColumn* column_ = nullptr;
  GtkCellRenderer* names_ = nullptr;
  std::vector<std::string> items_;
  int active_ = -1;
  int widest_ = -1;  // of the items, measured at the first open after they changed
  bool syncing_ = false;
  GdkSeat* grabbed_ = nullptr;
  TypeAhead typeAhead_;
  SignalConnections signals_{this};
};

}  // namespace tmall::toolkit::gtk
