#include "platform/toolkit/gtk/gtk_drop_down.h"
#include "platform/toolkit/gtk/gtk_peers.h"

#include <algorithm>
#include <cmath>

namespace tmall::toolkit::gtk {

namespace {

// The outer box takes the combo box's style node name, so the style sheet's combo box rules
// (button padding, arrow) and the theme's apply, and its accessible role.
struct DropDownBox {
  GtkBox parent;
};
struct DropDownBoxClass {
  GtkBoxClass parent_class;
};
G_DEFINE_TYPE(DropDownBox, drop_down_box, GTK_TYPE_BOX)
void drop_down_box_class_init(DropDownBoxClass* type) {
  gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(type), "combobox");
  gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(type), ATK_ROLE_COMBO_BOX);
}
void drop_down_box_init(DropDownBox*) {}

// Room beside the names for the list's scroll bar.
constexpr int kScrollBar = 24;

ScreenRect RootRect(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  int x = 0, y = 0;
  if (GdkWindow* window = gtk_widget_get_window(widget)) gdk_window_get_origin(window, &x, &y);
  if (!gtk_widget_get_has_window(widget)) {
    x += a.x;
    y += a.y;
  }
  return {x, y, a.width, a.height};
}

ScreenRect WorkAreaNear(GtkWidget* widget) {
  const GdkRectangle r = WorkAreaOf(widget);
  return {r.x, r.y, r.width, r.height};
}

}  // namespace

DropDown::DropDown() : box_(Own(GTK_WIDGET(g_object_new(drop_down_box_get_type(), "orientation", GTK_ORIENTATION_HORIZONTAL, nullptr)))) {
  // As GTK's combo box with an entry: a linked entry and arrow button.
  GtkWidget* linked = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(linked), GTK_STYLE_CLASS_LINKED);
  gtk_box_pack_start(GTK_BOX(box_.get()), linked, TRUE, TRUE, 0);
  entry_ = GTK_ENTRY(gtk_entry_new());
  // Entries ask for one character's width, so the designed width is all they get.
  gtk_entry_set_width_chars(entry_, 1);
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(entry_)), "combo");
  gtk_box_pack_start(GTK_BOX(linked), GTK_WIDGET(entry_), TRUE, TRUE, 0);
  arrow_ = gtk_toggle_button_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(arrow_), "combo");
  // Tab stops at the field only; the list drops down from the keyboard with Alt+Down there.
  gtk_widget_set_can_focus(arrow_, FALSE);
  gtk_widget_set_focus_on_click(arrow_, FALSE);
  GtkWidget* face = gtk_drawing_area_new();
  gtk_widget_set_size_request(face, 12, -1);
  gtk_container_add(GTK_CONTAINER(arrow_), face);
  gtk_box_pack_start(GTK_BOX(linked), arrow_, FALSE, FALSE, 0);
  gtk_widget_show_all(linked);
  g_signal_connect(face, "draw", G_CALLBACK(OnArrowDraw), nullptr);
  signals_.Connect(arrow_, "button-press-event", G_CALLBACK(OnArrowPress));
  signals_.Connect(entry_, "key-press-event", G_CALLBACK(OnFieldKey));
  signals_.Connect(entry_, "changed", G_CALLBACK(OnFieldChanged));
}

DropDown::~DropDown() {
  Popdown();
  signals_.DisconnectAll();
  if (popup_) gtk_widget_destroy(popup_);
}

// The list: a pop-up window framed as GTK's combo box frames its list, made when it is first
// wanted, so the window's first frame does not wait for it.
void DropDown::MakeList() {
  if (popup_) return;
  popup_ = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_set_type_hint(GTK_WINDOW(popup_), GDK_WINDOW_TYPE_HINT_COMBO);
  gtk_widget_add_events(popup_, GDK_BUTTON_PRESS_MASK);
  frame_ = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(frame_), GTK_SHADOW_ETCHED_IN);
  gtk_container_add(GTK_CONTAINER(popup_), frame_);
  scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(frame_), scroller_);
  list_ = GTK_TREE_VIEW(gtk_tree_view_new());
  gtk_tree_view_set_headers_visible(list_, FALSE);
  gtk_tree_view_set_enable_search(list_, FALSE);  // typing goes to TypeAhead
  gtk_tree_view_set_hover_selection(list_, TRUE);
  names_ = gtk_cell_renderer_text_new();
  g_object_set(names_, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  column_ = gtk_tree_view_column_new_with_attributes("", names_, "text", 0, nullptr);
  // Fixed-height mode lays out only the rows that show, whatever the list's length.
  gtk_tree_view_column_set_sizing(column_, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_expand(column_, TRUE);
  gtk_tree_view_append_column(list_, column_);
  gtk_tree_view_set_fixed_height_mode(list_, TRUE);
  gtk_container_add(GTK_CONTAINER(scroller_), GTK_WIDGET(list_));
  gtk_widget_show_all(frame_);
  gtk_widget_set_can_focus(GTK_WIDGET(list_), TRUE);
  signals_.Connect(popup_, "button-press-event", G_CALLBACK(OnPopupPress));
  signals_.Connect(popup_, "key-press-event", G_CALLBACK(OnListKey));
  signals_.Connect(popup_, "grab-broken-event", G_CALLBACK(OnGrabBroken));
  signals_.Connect(list_, "button-release-event", G_CALLBACK(OnListRelease));
  signals_.Connect(list_, "row-activated", G_CALLBACK(OnRowActivated));
}

GtkWidget* DropDown::PopupWindow() {
  MakeList();
  return popup_;
}

void DropDown::SetItems(const std::vector<std::string>& items) {
  Popdown();
  items_ = items;
  active_ = -1;
  widest_ = -1;
  // The rows are made when the list first opens: a long list costs the start-up nothing.
  if (list_) gtk_tree_view_set_model(list_, nullptr);
}

// A whole new model, filled while nothing shows it and handed over at once.
void DropDown::MakeModel() {
  if (gtk_tree_view_get_model(list_)) return;  // none since the items changed
  const GObjectPtr<GtkListStore> model(gtk_list_store_new(1, G_TYPE_STRING));
  for (const std::string& item : items_) gtk_list_store_insert_with_values(model.get(), nullptr, -1, 0, item.c_str(), -1);
  gtk_tree_view_set_model(list_, GTK_TREE_MODEL(model.get()));
}

bool DropDown::IsShown() const { return popup_ && gtk_widget_get_visible(popup_); }

// The rows' height, the frame's and the widest name's width (measured once per list).
ListSize DropDown::MeasureList() {
  gtk_window_set_screen(GTK_WINDOW(popup_), gtk_widget_get_screen(Widget()));
  ListSize size;
  size.rows = static_cast<int>(items_.size());
  int xpad = 0, ypad = 0;
  gtk_cell_renderer_get_padding(names_, &xpad, &ypad);
  const GObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(GTK_WIDGET(list_), "Ag国"));
  int textHeight = 0;
  pango_layout_get_pixel_size(layout.get(), nullptr, &textHeight);
  gint separator = 0;
  gtk_widget_style_get(GTK_WIDGET(list_), "vertical-separator", &separator, nullptr);
  // The fixed height the tree view gives every row, so the list's height is whole rows.
  gtk_cell_renderer_set_fixed_size(names_, -1, textHeight + 2 * ypad);
  size.rowHeight = textHeight + 2 * ypad + separator;
  // The frame's own height: what it asks beyond a list that asks for a known height (with no
  // size of the last opening left on it).
  gtk_widget_set_size_request(frame_, -1, -1);
  constexpr int kProbe = 100;
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller_), kProbe);
  int frameMin = 0, innerMin = 0;
  gtk_widget_get_preferred_height(frame_, &frameMin, nullptr);
  gtk_widget_get_preferred_height(scroller_, &innerMin, nullptr);
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller_), -1);
  size.frame = std::max(0, frameMin - innerMin);
  if (widest_ < 0) {
    widest_ = 0;
    for (const std::size_t i : WidestCandidates(items_)) {
      pango_layout_set_text(layout.get(), items_[i].c_str(), static_cast<int>(items_[i].size()));
      int width = 0;
      pango_layout_get_pixel_size(layout.get(), &width, nullptr);
      widest_ = std::max(widest_, width);
    }
  }
  size.wantedWidth = widest_ + 2 * xpad + kScrollBar + size.frame;
  return size;
}

void DropDown::Popup() {
  if (IsShown() || !gtk_widget_get_mapped(Widget())) return;
  MakeList();
  GtkWidget* top = gtk_widget_get_toplevel(Widget());
  if (GTK_IS_WINDOW(top)) {
    gtk_window_set_transient_for(GTK_WINDOW(popup_), GTK_WINDOW(top));
    gtk_window_group_add_window(gtk_window_get_group(GTK_WINDOW(top)), GTK_WINDOW(popup_));
  }
  gtk_window_set_attached_to(GTK_WINDOW(popup_), Widget());
  MakeModel();
  const ListSize size = MeasureList();
  const ScreenRect place = PlaceList(RootRect(Widget()), WorkAreaNear(Widget()), size);
  // A scroll bar only when the rows do not all fit: a scrolled window asks at least its scroll
  // bar's height, taller than a list of two rows.
  const bool scrolls = place.height < size.rows * size.rowHeight + size.frame;
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER, scrolls ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
  gtk_tree_view_column_set_fixed_width(column_, std::max(1, place.width - size.frame - kScrollBar));
  gtk_widget_set_size_request(frame_, place.width, place.height);
  gtk_window_resize(GTK_WINDOW(popup_), place.width, place.height);
  gtk_window_move(GTK_WINDOW(popup_), place.x, place.y);
  typeAhead_.Reset();
  if (active_ >= 0 && active_ < static_cast<int>(items_.size())) {
    MoveTo(active_);
  } else {
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(list_));
    if (!items_.empty()) {
      GtkTreePath* first = gtk_tree_path_new_first();
      gtk_tree_view_scroll_to_cell(list_, first, nullptr, FALSE, 0, 0);
      gtk_tree_path_free(first);
    }
  }
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(arrow_), TRUE);
  gtk_widget_show(popup_);
  gtk_widget_grab_focus(GTK_WIDGET(list_));
  // Clicks anywhere and every key come to the list while it is open, as to a combo box's.
  gtk_grab_add(popup_);
  TakeGrab();
}

bool DropDown::TakeGrab() {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(popup_));
  const bool taken = gdk_seat_grab(seat, gtk_widget_get_window(popup_), GDK_SEAT_CAPABILITY_ALL, TRUE, nullptr, nullptr,
                                   nullptr, nullptr) == GDK_GRAB_SUCCESS;
  grabbed_ = taken ? seat : nullptr;
  return taken;
}

void DropDown::Popdown() {
  if (!IsShown()) return;
  if (grabbed_) gdk_seat_ungrab(grabbed_);
  grabbed_ = nullptr;
  gtk_grab_remove(popup_);
  gtk_widget_hide(popup_);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(arrow_), FALSE);
  gtk_widget_grab_focus(GTK_WIDGET(entry_));
}

// Puts the list's cursor (and selection) on `index` and shows it.
void DropDown::MoveTo(int index) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
  gtk_tree_view_set_cursor(list_, path, nullptr, FALSE);
  gtk_tree_view_scroll_to_cell(list_, path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
}

int DropDown::CursorRow() const {
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(list_, &path, nullptr);
  if (!path) return -1;
  const int row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return row;
}

void DropDown::Pick(int index) {
  Popdown();
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  active_ = index;
  syncing_ = true;
  gtk_entry_set_text(entry_, items_[static_cast<std::size_t>(index)].c_str());
  syncing_ = false;
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
  if (picked) picked(index);
}

gboolean DropDown::OnArrowPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* d = static_cast<DropDown*>(self);
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return TRUE;
  d->IsShown() ? d->Popdown() : d->Popup();
  return TRUE;
}

// Alt+Down (and F4) in the field opens the list, as in a combo box.
gboolean DropDown::OnFieldKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  const bool alt = (event->state & GDK_MOD1_MASK) != 0;
  if ((alt && (event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down)) || event->keyval == GDK_KEY_F4) {
    static_cast<DropDown*>(self)->Popup();
    return TRUE;
  }
  return FALSE;
}

void DropDown::OnFieldChanged(GtkEditable*, gpointer self) {
  auto* d = static_cast<DropDown*>(self);
  if (d->syncing_) return;
  d->active_ = -1;
  if (d->typed) d->typed(gtk_entry_get_text(d->entry_));
}

// Enter picks, Esc and Alt+Up close, a character jumps to the next name it starts; the arrows,
// Home, End, Page Up and Page Down are the tree view's own.
gboolean DropDown::OnListKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* d = static_cast<DropDown*>(self);
  const bool alt = (event->state & GDK_MOD1_MASK) != 0;
  switch (event->keyval) {
    case GDK_KEY_Escape:
    case GDK_KEY_F4:
      d->Popdown();
      return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      d->Pick(d->CursorRow());
      return TRUE;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      if (alt) {
        d->Popdown();
        return TRUE;
      }
      break;
    default:
      break;
  }
  const gunichar c = gdk_keyval_to_unicode(event->keyval);
  if (c >= 0x20 && c != 0x7F && !(event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
    char utf8[8] = {};
    g_unichar_to_utf8(c, utf8);
    const int row = d->typeAhead_.Typed(d->items_, d->CursorRow(), utf8, event->time);
    if (row >= 0) d->MoveTo(row);
    return TRUE;
  }
  return FALSE;
}

// A press outside the list closes it (and goes no further, as with a combo box).
gboolean DropDown::OnPopupPress(GtkWidget* popup, GdkEventButton* event, gpointer self) {
  // The double press GTK adds after a quick second click (the one that opened the list) is no
  // press of its own.
  if (event->type != GDK_BUTTON_PRESS) return TRUE;
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(popup), &x, &y);
  const int width = gtk_widget_get_allocated_width(popup), height = gtk_widget_get_allocated_height(popup);
  const bool inside = event->x_root >= x && event->y_root >= y && event->x_root < x + width && event->y_root < y + height;
  if (inside) return FALSE;
  static_cast<DropDown*>(self)->Popdown();
  return TRUE;
}

// A click on a row picks it.
gboolean DropDown::OnListRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* d = static_cast<DropDown*>(self);
  if (event->button != 1 || event->window != gtk_tree_view_get_bin_window(d->list_)) return FALSE;
  GtkTreePath* path = nullptr;
  if (!gtk_tree_view_get_path_at_pos(d->list_, static_cast<int>(event->x), static_cast<int>(event->y), &path, nullptr,
                                     nullptr, nullptr))
    return FALSE;
  const int row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  d->Pick(row);
  return TRUE;
}

void DropDown::OnRowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer self) {
  static_cast<DropDown*>(self)->Pick(gtk_tree_path_get_indices(path)[0]);
}

// The grab lost while the list shows: another client's grab closes the list. A notice that
// comes late for the grab of the last opening (closed and opened again in one turn of the loop)
// names no window either; the grab is then taken again.
gboolean DropDown::OnGrabBroken(GtkWidget*, GdkEvent* event, gpointer self) {
  auto* d = static_cast<DropDown*>(self);
  if (!d->IsShown()) return TRUE;
  if (!event->grab_broken.grab_window && d->TakeGrab()) return TRUE;
  d->grabbed_ = nullptr;
  d->Popdown();
  return TRUE;
}

// The arrow: a triangle 8 px wide and 5 high pointing down, in the button's text colour (the
// theme's arrow is a picture that would load an SVG library of some 6 MB).
gboolean DropDown::OnArrowDraw(GtkWidget* face, cairo_t* cr, gpointer) {
  GtkStyleContext* style = gtk_widget_get_style_context(face);
  GdkRGBA colour;
  gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
  const double width = gtk_widget_get_allocated_width(face), height = gtk_widget_get_allocated_height(face);
  const double left = std::floor((width - 8) / 2), top = std::floor((height - 5) / 2) - 1;
  gdk_cairo_set_source_rgba(cr, &colour);
  cairo_move_to(cr, left, top);
  cairo_line_to(cr, left + 8, top);
  cairo_line_to(cr, left + 4, top + 5);
  cairo_close_path(cr);
  cairo_fill(cr);
  return FALSE;
}

}  // namespace tmall::toolkit::gtk
