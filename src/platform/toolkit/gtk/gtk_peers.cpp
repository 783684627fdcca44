#include "platform/toolkit/gtk/gtk_peers.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <memory>

#include "platform/toolkit/backend.h"
#include "platform/toolkit/browser.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/gtk/gtk_drawn_parts.h"
#include "platform/toolkit/gtk/gtk_drop_down.h"
#include "platform/toolkit/gtk/gtk_image.h"
#include "platform/toolkit/gtk/gtk_mouse.h"
#include "platform/toolkit/gtk/gtk_style.h"
#include "platform/toolkit/gtk/gtk_text.h"
#include "platform/toolkit/gtk/gtk_user_control_peer.h"
#include "platform/toolkit/gtk/webkit_engine.h"
#include "platform/toolkit/units.h"

namespace tmall::toolkit::gtk {

PixelRect ToPixels(float left, float top, float width, float height, Scale scale) {
  auto px = [](float twips, float perPixel) { return static_cast<int>(std::lround(twips / perPixel)); };
  return {px(left, scale.x), px(top, scale.y), px(width, scale.x), px(height, scale.y)};
}

PixelRect ToPixels(const Control& c, Scale scale) { return ToPixels(c.Left(), c.Top(), c.Width(), c.Height(), scale); }

// Keeps a container's painting inside its own allocation: GTK hands a nested GtkLayout a clip
// that reaches up to its parent's corner.
void ClipToWidget(cairo_t* cr, GtkWidget* widget) {
  cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  cairo_clip(cr);
}

GdkRectangle WorkAreaOf(GtkWidget* widget) {
  GdkDisplay* display = widget ? gtk_widget_get_display(widget) : gdk_display_get_default();
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  GdkMonitor* monitor = window ? gdk_display_get_monitor_at_window(display, window) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 0, 0};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

void PaintColor(cairo_t* cr, Color color) {
  if (color & 0x80000000u) return;  // a system colour: the theme's background stays
  cairo_set_source_rgb(cr, RedOf(color) / 255.0, GreenOf(color) / 255.0, BlueOf(color) / 255.0);
  cairo_paint(cr);
}

namespace {

// A label that never asks for more room than its control was given.
void Shrinkable(GtkWidget* label) {
  if (GTK_IS_LABEL(label)) gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
}

// Frames and picture boxes: a GtkLayout (which asks no size of its own and clips its children)
// painted in the back colour, children at pixel positions relative to the control's top-left.
class ContainerPeer : public WidgetPeer {
 public:
  ContainerPeer(Control& control, Scale scale) : WidgetPeer(control, NewDrawnLayout(), scale) {
    Connect(Widget(), "draw", G_CALLBACK(OnDraw));
  }
  GtkLayout* ChildLayout() const override { return GTK_LAYOUT(Widget()); }

 protected:
  void Sync(Aspect aspect) override {
    if (aspect == Aspect::Colors) gtk_widget_queue_draw(Widget());
  }
  virtual void Paint(cairo_t* cr) { PaintColor(cr, control_.BackColor()); }

 private:
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    cairo_save(cr);
    ClipToWidget(cr, widget);
    static_cast<ContainerPeer*>(self)->Paint(cr);
    cairo_restore(cr);
    return FALSE;  // the children draw on top
  }
};

// A frame's caption and border come from a GtkFrame filling the whole control, so its children
// stand relative to the frame's outer corner, caption included.
class FramePeer final : public ContainerPeer {
 public:
  FramePeer(Frame& frame, Scale scale) : ContainerPeer(frame, scale), frame_(frame) {
    border_ = Own(gtk_frame_new(nullptr));
    gtk_layout_put(ChildLayout(), border_.get(), 0, 0);
    gtk_widget_show(border_.get());
  }

 protected:
  void Sync(Aspect aspect) override {
    ContainerPeer::Sync(aspect);
    if (aspect == Aspect::Caption) {
      gtk_frame_set_label(GTK_FRAME(border_.get()), frame_.Caption().empty() ? nullptr : frame_.Caption().c_str());
      Shrinkable(gtk_frame_get_label_widget(GTK_FRAME(border_.get())));
    } else if (aspect == Aspect::Colors) {
      SetWidgetCss(border_.get(), css_, ColorRules("frame", 0x80000000u, frame_.ForeColor()));
    }
  }
  void Resized(int width, int height) override { gtk_widget_set_size_request(border_.get(), width, height); }

 public:
  GtkWidget* CaptionWidget() const override { return gtk_frame_get_label_widget(GTK_FRAME(border_.get())); }

 private:
  Frame& frame_;
  GObjectPtr<GtkWidget> border_;
  GObjectPtr<GtkCssProvider> css_;
};

// Shows the picture at its own size from the top-left corner, clipped to the box, or scaled to
// the box.
class PicturePeer final : public ContainerPeer {
 public:
  PicturePeer(PictureBox& box, Scale scale) : ContainerPeer(box, scale), box_(box) {}

 protected:
  void Sync(Aspect aspect) override {
    ContainerPeer::Sync(aspect);
    if (aspect == Aspect::Picture) {
      surface_ = ToSurface(box_.Picture());
      const Image& twice = box_.PictureTwice();
      const bool fits = twice.width == 2 * box_.Picture().width && twice.height == 2 * box_.Picture().height;
      twice_ = fits ? ToSurface(twice) : nullptr;
      if (twice_) cairo_surface_set_device_scale(twice_.get(), 2, 2);
      gtk_widget_queue_draw(Widget());
    }
  }
  void Paint(cairo_t* cr) override {
    if (!box_.Transparent()) ContainerPeer::Paint(cr);
    if (!surface_) return;
    // Sizes in pixels of the picture; its twin covers the same at the desktop's density of 2.
    const int width = cairo_image_surface_get_width(surface_.get()), height = cairo_image_surface_get_height(surface_.get());
    cairo_surface_t* shown = twice_ && gtk_widget_get_scale_factor(Widget()) == 2 ? twice_.get() : surface_.get();
    cairo_save(cr);
    if (box_.Stretch())
      cairo_scale(cr, static_cast<double>(gtk_widget_get_allocated_width(Widget())) / width,
                  static_cast<double>(gtk_widget_get_allocated_height(Widget())) / height);
    cairo_set_source_surface(cr, shown, 0, 0);
    // Scaled, the edge pixels reach the box's edges instead of fading out.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  void Resized(int, int) override { gtk_widget_queue_draw(Widget()); }

 private:
  PictureBox& box_;
  SurfacePtr surface_, twice_;
};

// Entries ask for one character's width, so the designed width is all they get.
GtkWidget* NarrowEntry(GtkWidget* entry) {
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
  return entry;
}

class TextPeer final : public WidgetPeer {
 public:
  TextPeer(TextBox& box, Scale scale) : WidgetPeer(box, NarrowEntry(gtk_entry_new()), scale), box_(box) {
    Connect(Widget(), "changed", G_CALLBACK(OnChanged));
    Connect(Widget(), "button-release-event", G_CALLBACK(OnRelease));
    Connect(Widget(), "activate", G_CALLBACK(OnActivate));
  }

 protected:
  void Sync(Aspect aspect) override {
    GtkEntry* entry = GTK_ENTRY(Widget());
    if (aspect == Aspect::Text && box_.Text() != gtk_entry_get_text(entry)) {
      syncing_ = true;
      gtk_entry_set_text(entry, box_.Text().c_str());
      syncing_ = false;
    } else if (aspect == Aspect::Colors) {
      SetWidgetCss(Widget(), css_, ColorRules("entry", box_.BackColor(), box_.ForeColor()));
    } else if (aspect == Aspect::Role) {
      const bool status = box_.IsStatusLine();
      gtk_editable_set_editable(GTK_EDITABLE(entry), !status);
      gtk_widget_set_can_focus(Widget(), !status);
      if (status && gtk_widget_has_focus(Widget())) {
        if (GtkWidget* top = gtk_widget_get_toplevel(Widget()); GTK_IS_WINDOW(top))
          gtk_window_set_focus(GTK_WINDOW(top), nullptr);
      }
      atk_object_set_role(gtk_widget_get_accessible(Widget()), status ? ATK_ROLE_STATUSBAR : ATK_ROLE_TEXT);
    }
  }

 private:
  static void OnActivate(GtkEntry*, gpointer self) { static_cast<TextPeer*>(self)->box_.UserPressedEnter(); }
  static void OnChanged(GtkEditable* editable, gpointer self) {
    auto* peer = static_cast<TextPeer*>(self);
    if (!peer->syncing_) peer->box_.UserEdited(gtk_entry_get_text(GTK_ENTRY(editable)));
  }
  static gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
    if (event->button == 1) static_cast<TextPeer*>(self)->box_.UserClicked();
    return FALSE;
  }
  TextBox& box_;
  GObjectPtr<GtkCssProvider> css_;
};

// An editable combo box: our own drop-down, whose list opens fast for any number of items.
class ComboPeer final : public WidgetPeer {
 public:
  ComboPeer(ComboBox& box, Scale scale, std::unique_ptr<DropDown> field = std::make_unique<DropDown>())
      : WidgetPeer(box, field->Widget(), scale), box_(box), field_(std::move(field)) {
    field_->picked = [this](int index) {
      if (!syncing_) box_.UserSelected(index);
    };
    field_->typed = [this](const std::string& text) {
      if (!syncing_) box_.UserEdited(text);
    };
  }

 protected:
  void Sync(Aspect aspect) override {
    syncing_ = true;
    if (aspect == Aspect::Items) field_->SetItems(box_.Items());
    if (aspect == Aspect::Items || aspect == Aspect::Text || aspect == Aspect::Selection) {
      field_->SetActive(box_.ListIndex());
      if (box_.Text() != gtk_entry_get_text(field_->Entry())) gtk_entry_set_text(field_->Entry(), box_.Text().c_str());
    }
    if (aspect == Aspect::Colors)
      SetWidgetCss(GTK_WIDGET(field_->Entry()), css_, ColorRules("entry", box_.BackColor(), box_.ForeColor()));
    // The field, where the focus goes, carries the name too: a box lies between it and the combo box.
    if (aspect == Aspect::Accessible && !box_.AccessibleName().empty())
      atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(field_->Entry())), box_.AccessibleName().c_str());
    syncing_ = false;
  }

 private:
  ComboBox& box_;
  std::unique_ptr<DropDown> field_;
  GObjectPtr<GtkCssProvider> css_;
};

class ButtonPeer final : public WidgetPeer {
 public:
  ButtonPeer(CommandButton& button, Scale scale)
      : WidgetPeer(button, gtk_button_new_with_label(""), scale), button_(button) {
    Connect(Widget(), "clicked", G_CALLBACK(OnClicked));
  }

 protected:
  void Sync(Aspect aspect) override {
    if (aspect == Aspect::Caption) {
      gtk_button_set_label(GTK_BUTTON(Widget()), button_.Caption().c_str());
      Shrinkable(gtk_bin_get_child(GTK_BIN(Widget())));
    } else if (aspect == Aspect::Colors) {
      SetWidgetCss(Widget(), css_, ColorRules("button", button_.BackColor(), button_.ForeColor()));
    }
  }

 private:
  static void OnClicked(GtkButton*, gpointer self) { static_cast<ButtonPeer*>(self)->button_.UserClicked(); }
  CommandButton& button_;
  GObjectPtr<GtkCssProvider> css_;
};

// A label draws its text only, in its font and fore colour, over whatever lies under it. Only a
// label that takes the mouse gets an input window (an event box that draws nothing); the mouse
// goes through any other label to what lies under it.
class LabelPeer final : public WidgetPeer {
 public:
  LabelPeer(Label& label, Scale scale) : WidgetPeer(label, LabelWidget(label.TakesMouse()), scale), label_(label) {
    text_ = GTK_LABEL(GTK_IS_EVENT_BOX(Widget()) ? gtk_bin_get_child(GTK_BIN(Widget())) : Widget());
    gtk_label_set_xalign(text_, 0);
    gtk_label_set_yalign(text_, 0);
    if (!GTK_IS_EVENT_BOX(Widget())) return;
    gtk_widget_add_events(Widget(), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    Connect(Widget(), "button-press-event", G_CALLBACK(OnPress));
    Connect(Widget(), "button-release-event", G_CALLBACK(OnRelease));
    Connect(Widget(), "motion-notify-event", G_CALLBACK(OnMotion));
  }

 protected:
  void Sync(Aspect aspect) override {
    if (aspect == Aspect::Caption)
      gtk_label_set_text(text_, label_.Caption().c_str());
    else if (aspect == Aspect::Colors || aspect == Aspect::Font)
      ApplyTextStyle();
  }
  // A label sized to its text shows all of it; any other cuts its text short to fit.
  void Resized(int, int) override {
    gtk_label_set_ellipsize(text_, label_.AutoSize() ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END);
  }

 private:
  static GtkWidget* LabelWidget(bool takesMouse) {
    GtkWidget* text = gtk_label_new("");
    if (!takesMouse) return text;
    GtkWidget* box = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    gtk_container_add(GTK_CONTAINER(box), text);
    gtk_widget_show(text);
    return box;
  }

  // The font MeasureText measures with, so AutoSize fits; the fore colour as DrawText draws it.
  void ApplyTextStyle() {
    AttrListPtr attributes = TextAttributes(label_.GetFont());
    const std::uint32_t pixel = ToPixel(label_.ForeColor());
    auto channel = [pixel](int shift) { return static_cast<guint16>(((pixel >> shift) & 0xFF) * 257); };
    pango_attr_list_insert(attributes.get(), pango_attr_foreground_new(channel(16), channel(8), channel(0)));
    gtk_label_set_attributes(text_, attributes.get());
  }

  // The label's mouse events in its own pixels; a double-click as the design's toolkit raises it.
  static gboolean OnPress(GtkWidget*, GdkEventButton* e, gpointer self) {
    auto* peer = static_cast<LabelPeer*>(self);
    if (ButtonOf(e->button)) RaisePress(peer->presses_, *e, peer->label_);
    return TRUE;
  }
  // Motion and release go on to the window, whose move loop follows them.
  static gboolean OnRelease(GtkWidget*, GdkEventButton* e, gpointer self) {
    auto* peer = static_cast<LabelPeer*>(self);
    if (!ButtonOf(e->button)) return FALSE;
    peer->presses_.OnRelease(*e);  // a label raises no Click
    peer->label_.UserMouseUp(ButtonEvent(*e));
    return FALSE;
  }
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer self) {
    static_cast<LabelPeer*>(self)->label_.UserMouseMove(MotionEvent(*e));
    return FALSE;
  }

  Label& label_;
  GtkLabel* text_ = nullptr;
  PressSequence presses_;
};

// A click area over a picture: a button that draws nothing but its focus ring (the picture under
// it shows), so it takes Tab, Space and Enter and is a push button for assistive technology.
// A click is a press and a release of the left button over the area.
class ClickAreaPeer final : public WidgetPeer {
 public:
  ClickAreaPeer(ImageArea& area, Scale scale) : WidgetPeer(area, gtk_button_new(), scale), area_(area) {
    gtk_style_context_add_class(gtk_widget_get_style_context(Widget()), "tmall-face");
    gtk_widget_set_focus_on_click(Widget(), FALSE);  // a click leaves the focus where it was
    Connect(Widget(), "clicked", G_CALLBACK(OnClicked));
  }

 private:
  static void OnClicked(GtkButton*, gpointer self) { static_cast<ClickAreaPeer*>(self)->area_.UserClicked(); }
  ImageArea& area_;
};

std::unique_ptr<WidgetPeer> MakePeer(Control& control, Scale scale) {
  switch (control.GetKind()) {
    case Control::Kind::Frame:
      return std::make_unique<FramePeer>(cast<Frame>(control), scale);
    case Control::Kind::PictureBox:
      return std::make_unique<PicturePeer>(cast<PictureBox>(control), scale);
    case Control::Kind::TextBox:
      return std::make_unique<TextPeer>(cast<TextBox>(control), scale);
    case Control::Kind::ComboBox:
      return std::make_unique<ComboPeer>(cast<ComboBox>(control), scale);
    case Control::Kind::Button:
      return std::make_unique<ButtonPeer>(cast<CommandButton>(control), scale);
    case Control::Kind::Label:
      return std::make_unique<LabelPeer>(cast<Label>(control), scale);
    case Control::Kind::ImageArea:
      return std::make_unique<ClickAreaPeer>(cast<ImageArea>(control), scale);
    case Control::Kind::Browser:
      if (auto* engine = dyn_cast<WebKitEngine>(cast<BrowserHost>(control).Engine()))
        return std::make_unique<WidgetPeer>(control, engine->Widget(), scale);
      return nullptr;
    case Control::Kind::UserControl:
      return MakeUserControlPeer(cast<UserControl>(control), scale);
    case Control::Kind::Form:
      break;
  }
  return nullptr;
}

}  // namespace

namespace {

constexpr const char* kTabOrderKey = "tmall-tab-order";

// Tab and Shift+Tab go through the layout's children in the model's tab order (each child's own
// children first), and on to the next layout when they run out.
gboolean FocusInTabOrder(GtkWidget* layout, GtkDirectionType direction, gpointer) {
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  auto* order = static_cast<GPtrArray*>(g_object_get_data(G_OBJECT(layout), kTabOrderKey));
  if (!order) return FALSE;
  const bool forward = direction == GTK_DIR_TAB_FORWARD;
  const int n = static_cast<int>(order->len);
  int next = forward ? 0 : n - 1;
  if (GtkWidget* current = gtk_container_get_focus_child(GTK_CONTAINER(layout))) {
    guint at = 0;
    if (g_ptr_array_find(order, current, &at)) {
      if (gtk_widget_child_focus(current, direction)) return TRUE;
      next = static_cast<int>(at) + (forward ? 1 : -1);
    }
  }
  for (int i = next; 0 <= i && i < n; i += forward ? 1 : -1)
    if (gtk_widget_child_focus(GTK_WIDGET(g_ptr_array_index(order, static_cast<guint>(i))), direction)) return TRUE;
  g_signal_stop_emission_by_name(layout, "focus");  // not GTK's own order after ours
  return FALSE;
}

// The named fields of a captioned container are labelled by its caption, and it labels them.
void LabelFieldsByCaption(const Control& container, GtkWidget* caption) {
  if (!caption) return;
  AtkObject* label = gtk_widget_get_accessible(caption);
  for (const auto& child : container.Children()) {
    auto* peer = dyn_cast<WidgetPeer>(child->GetPeer());
    if (!peer || child->AccessibleName().empty() || !(isa<TextBox>(*child) || isa<ComboBox>(*child))) continue;
    AtkObject* field = gtk_widget_get_accessible(peer->Widget());
    atk_object_add_relationship(field, ATK_RELATION_LABELLED_BY, label);
    atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, field);
  }
}

}  // namespace

void BuildChildren(Control& parent, GtkLayout* layout, Scale scale) {
  std::vector<std::pair<int, GtkWidget*>> order;  // (tab index, widget), in creation order
  for (const auto& child : parent.Children()) {
    std::unique_ptr<WidgetPeer> peer = MakePeer(*child, scale);
    if (!peer) continue;
    peer->PlaceIn(layout);
    if (GtkLayout* inner = peer->ChildLayout()) BuildChildren(*child, inner, scale);
    LabelFieldsByCaption(*child, peer->CaptionWidget());
    order.emplace_back(child->TabIndex(), peer->Widget());
    child->AttachPeer(std::move(peer));
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  GPtrArray* widgets = g_ptr_array_new_with_free_func(g_object_unref);
  for (const auto& [index, widget] : order) g_ptr_array_add(widgets, g_object_ref(widget));
  g_object_set_data_full(G_OBJECT(layout), kTabOrderKey, widgets, reinterpret_cast<GDestroyNotify>(g_ptr_array_unref));
  g_signal_connect(layout, "focus", G_CALLBACK(FocusInTabOrder), nullptr);
}

WidgetPeer::WidgetPeer(Control& control, GtkWidget* widget, Scale scale)
    : Peer(Kind::Widget), control_(control), scale_(scale), widget_(Own(widget)) {}

WidgetPeer::~WidgetPeer() { Disconnect(); }

void WidgetPeer::PlaceIn(GtkLayout* parent) {
  parent_ = parent;
  const PixelRect r = ToPixels(control_, scale_);
  gtk_layout_put(parent, Widget(), r.left, r.top);
  ApplyGeometry();
  for (Aspect a : {Aspect::Caption, Aspect::Colors, Aspect::Font, Aspect::Picture, Aspect::Items, Aspect::Text,
                   Aspect::Selection, Aspect::Cursor, Aspect::Role, Aspect::Accessible})
    Sync(a);
  ApplyAccessible();
  gtk_widget_set_visible(Widget(), control_.Visible());
}

void WidgetPeer::Update(Aspect aspect) {
  if (aspect == Aspect::Geometry) {
    ApplyGeometry();
  } else if (aspect == Aspect::Visible) {
    gtk_widget_set_visible(Widget(), control_.Visible());
  } else if (aspect == Aspect::Focus) {
    gtk_widget_grab_focus(Widget());
    if (GTK_IS_EDITABLE(Widget())) gtk_editable_select_region(GTK_EDITABLE(Widget()), 0, -1);
  } else {
    if (aspect == Aspect::Accessible) ApplyAccessible();
    Sync(aspect);
  }
}

void WidgetPeer::ApplyAccessible() {
  const std::string name = control_.AccessibleName();
  if (!name.empty()) atk_object_set_name(gtk_widget_get_accessible(Widget()), name.c_str());
  const std::string& tip = control_.ToolTipText();
  gtk_widget_set_tooltip_text(Widget(), tip.empty() ? nullptr : tip.c_str());
  SetDecorative(Widget(), control_.Decorative());
}

void WidgetPeer::ApplyGeometry() {
  const PixelRect r = ToPixels(control_, scale_);
  if (parent_) gtk_layout_move(parent_, Widget(), r.left, r.top);
  gtk_widget_set_size_request(Widget(), r.width, r.height);
  Resized(r.width, r.height);
}
}  // namespace tmall::toolkit::gtk
