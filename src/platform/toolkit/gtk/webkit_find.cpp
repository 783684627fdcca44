/*
 * Runs a search bar laid over a web view, using the view's WebKit find controller. Typing,
 * reopening or a page load starts a new search; Enter and the buttons step through its matches.
 * WebKit answers later through signals, and those answers and the steps both update one position
 * object, from which the label and the field's colour are redrawn. The widgets and signal
 * connections exist only after the first opening, so anything reachable earlier checks for null or
 * for an open bar first.
 */
#include "platform/toolkit/gtk/webkit_find.h"

#include "platform/toolkit/gtk/gtk_style.h"

namespace tmall::toolkit::gtk {

namespace {

// Shared by the search and the count, so the total covers the same matches that stepping visits.
// Wrapping takes a step past the last match back to the first.
constexpr guint kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

}  // namespace

FindBar::FindBar(WebKitWebView* view) : view_(view), finder_(webkit_web_view_get_find_controller(view)) {
  overlay_ = Own(gtk_overlay_new());
  gtk_container_add(GTK_CONTAINER(overlay_.get()), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
}

// The field and its buttons, made at the first opening: at start-up they would cost the window's
// first frame their text measuring and the icon theme's loading.
void FindBar::Build() {
  // A non-null box_ marks the bar as built, so a later opening reuses the widgets and connects no
  // handler twice.
  if (box_) return;
  box_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_name(box_, "tmall-find");
  gtk_widget_set_halign(box_, GTK_ALIGN_END);
  gtk_widget_set_valign(box_, GTK_ALIGN_START);
  gtk_widget_set_margin_end(box_, 16);
  gtk_widget_set_margin_top(box_, 4);
  SetWidgetCss(box_, css_, "#tmall-find { background-color: #f4f4f4; border: 1px solid #a0a0a0; padding: 3px 6px; }");
  entry_ = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 18);
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), "在网页中查找");
  label_ = gtk_label_new("");
  gtk_label_set_width_chars(GTK_LABEL(label_), 8);
  SetWidgetCss(entry_, entryCss_, "entry.not-found { background-color: #f8c8c8; background-image: none; }");
  gtk_box_pack_start(GTK_BOX(box_), entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box_), label_, FALSE, FALSE, 0);
  gtk_widget_show(entry_);
  gtk_widget_show(label_);
  // The unary plus turns the captureless lambda into a plain function pointer, which G_CALLBACK
  // can cast; the object arrives as the user data.
  previous_ = AddButton("go-up-symbolic", "上一个", G_CALLBACK(+[](GtkButton*, gpointer self) {
                          static_cast<FindBar*>(self)->Previous();
                        }));
  next_ = AddButton("go-down-symbolic", "下一个", G_CALLBACK(+[](GtkButton*, gpointer self) {
                      static_cast<FindBar*>(self)->Next();
                    }));
  close_ = AddButton("window-close-symbolic", "关闭查找", G_CALLBACK(+[](GtkButton*, gpointer self) {
                       static_cast<FindBar*>(self)->Close();
                     }));
  gtk_widget_set_no_show_all(box_, TRUE);  // shown only by Open
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_.get()), box_);
  boxHeld_ = Own(box_);
  entryHeld_ = Own(entry_);
  labelHeld_ = Own(label_);
  previousHeld_ = Own(previous_);
  nextHeld_ = Own(next_);
  closeHeld_ = Own(close_);
  g_signal_connect(entry_, "changed", G_CALLBACK(OnChanged), this);
  g_signal_connect(entry_, "activate", G_CALLBACK(OnActivate), this);
  // After the field's own handling, so an input method keeps Enter and Esc while composing.
  g_signal_connect_after(entry_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(finder_, "counted-matches", G_CALLBACK(OnCounted), this);
  g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(OnFailed), this);
}

// A flat button with an icon that leaves the focus in the field.
GtkWidget* FindBar::AddButton(const char* icon, const char* tooltip, GCallback clicked) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_focus_on_click(button, FALSE);
  gtk_widget_set_tooltip_text(button, tooltip);
  // Named for assistive technology as its tooltip says (an icon alone names it "Up" or "关闭").
  atk_object_set_name(gtk_widget_get_accessible(button), tooltip);
  // Packing order is screen order: field, label, then the buttons in the order Build adds them.
  gtk_box_pack_start(GTK_BOX(box_), button, FALSE, FALSE, 0);
  gtk_widget_show(button);
  g_signal_connect(button, "clicked", clicked, this);
  return button;
}

FindBar::~FindBar() {
  // Handlers are connected only in Build, so without a box there is nothing to disconnect.
  // Otherwise each must go, as they carry a bare pointer to this object.
  if (!box_) return;
  for (GtkWidget* button : {previous_, next_, close_}) g_signal_handlers_disconnect_by_data(button, this);
  g_signal_handlers_disconnect_by_data(entry_, this);
  g_signal_handlers_disconnect_by_data(finder_, this);
}

bool FindBar::IsOpen() const { return box_ && gtk_widget_get_visible(box_); }

std::string FindBar::CountText() const { return label_ ? gtk_label_get_text(GTK_LABEL(label_)) : ""; }

void FindBar::Open() {
  Build();
  gtk_widget_show(box_);
  gtk_widget_grab_focus(entry_);  // selects the text, so typing replaces it
  // The field keeps its text across Close, which ended the search, so reopening has to search
  // again. On the first opening the text is empty and this only clears the position.
  Search();
}

void FindBar::Close() {
  if (!IsOpen()) return;
  webkit_find_controller_search_finish(finder_);
  gtk_widget_hide(box_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::Next() {
  // Opening already starts a search, which selects a match itself; stepping as well would pass
  // over that one.
  if (!IsOpen()) {
    Open();
    return;
  }
  if (!*gtk_entry_get_text(GTK_ENTRY(entry_))) return;
  webkit_find_controller_search_next(finder_);
  // WebKit reports how many matches there are but not which one is selected, so the index is
  // tracked here, in step with each call to the finder.
  position_.Next();
  ShowPosition();
}

void FindBar::Previous() {
  if (!IsOpen()) {
    Open();
    return;
  }
  if (!*gtk_entry_get_text(GTK_ENTRY(entry_))) return;
  webkit_find_controller_search_previous(finder_);
  position_.Previous();
  ShowPosition();
}

void FindBar::PageLoaded() {
  // The open check also keeps Search from running before Build, while entry_ is still null.
  if (IsOpen()) Search();
}

void FindBar::Search() {
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  // An empty text ends the search, which removes the highlights left by the previous one, and
  // blanks the count.
  if (!*text) {
    webkit_find_controller_search_finish(finder_);
    position_.Clear();
    ShowPosition();
    return;
  }
  // The old position is reset and shown before the new request, so the previous text's count does
  // not stay up while WebKit works. The total arrives in OnCounted, or a failure in OnFailed.
  position_.NewSearch();
  ShowPosition();
  webkit_find_controller_search(finder_, text, kFindOptions, G_MAXUINT);
  webkit_find_controller_count_matches(finder_, text, kFindOptions, G_MAXUINT);
}

// Called after every change to position_. Adding a class already present, or removing one that is
// absent, does nothing, so repeated calls are harmless.
void FindBar::ShowPosition() {
  gtk_label_set_text(GTK_LABEL(label_), position_.Text().c_str());
  GtkStyleContext* style = gtk_widget_get_style_context(entry_);
  if (position_.NothingFound())
    gtk_style_context_add_class(style, "not-found");
  else
    gtk_style_context_remove_class(style, "not-found");
}

std::uint32_t FindBar::FieldColour() const {
  if (!entry_) return 0;
  const int width = gtk_widget_get_allocated_width(entry_), height = gtk_widget_get_allocated_height(entry_);
  // Keeps the sample point below, 3 pixels in and 4 rows up, inside the image. Zero therefore also
  // means "not built or not laid out yet".
  if (width < 8 || height < 8) return 0;
  const SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  {
    const UniquePtr<cairo_t, cairo_destroy> cr(cairo_create(surface.get()));
    gtk_widget_draw(entry_, cr.get());
  }
  // Cairo requires a flush before the pixels are read directly.
  cairo_surface_flush(surface.get());
  // Rows are stride bytes apart. For a field 30 pixels high this is row 26, and the pixel read
  // starts at byte 12 of it, at 4 bytes a pixel.
  const unsigned char* row = cairo_image_surface_get_data(surface.get()) + (height - 4) * cairo_image_surface_get_stride(surface.get());
  // The top byte of an RGB24 pixel is unused and undefined, so it is masked off.
  return *reinterpret_cast<const std::uint32_t*>(row + 3 * 4) & 0xFFFFFF;
}

std::optional<PixelRect> FindBar::ButtonBounds(Button which) const {
  GtkWidget* button = which == Button::Previous ? previous_ : which == Button::Next ? next_ : close_;
  // The pointers are null before the first opening, and a hidden bar's buttons are unmapped.
  if (!button || !gtk_widget_get_mapped(button)) return std::nullopt;
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(button, gtk_widget_get_toplevel(button), 0, 0, &x, &y)) return std::nullopt;
  return PixelRect{x, y, gtk_widget_get_allocated_width(button), gtk_widget_get_allocated_height(button)};
}

void FindBar::OnChanged(GtkEditable*, gpointer self) { static_cast<FindBar*>(self)->Search(); }

void FindBar::OnActivate(GtkEntry*, gpointer self) { static_cast<FindBar*>(self)->Next(); }

// Enter is the field's activation; Shift+Enter and Esc come here.
gboolean FindBar::OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      if (event->state & GDK_SHIFT_MASK)
        bar->Previous();
      else
        bar->Next();
      return TRUE;
    case GDK_KEY_Escape:
      bar->Close();
      return TRUE;
    default:
      // Other keys go on to the handlers after this one.
      return FALSE;
  }
}

void FindBar::OnCounted(WebKitFindController*, guint count, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  if (!*gtk_entry_get_text(GTK_ENTRY(bar->entry_))) return;  // an answer for a text since cleared
  bar->position_.Counted(count);
  bar->ShowPosition();
}

void FindBar::OnFailed(WebKitFindController*, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  // As in OnCounted, a late answer must not mark an emptied field as not found.
  if (!*gtk_entry_get_text(GTK_ENTRY(bar->entry_))) return;
  bar->position_.Counted(0);
  bar->ShowPosition();
}

}  // namespace tmall::toolkit::gtk
