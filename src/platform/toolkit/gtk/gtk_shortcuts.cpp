#include "platform/toolkit/gtk/gtk_shortcuts.h"

#include <cmath>
#include <cstddef>

namespace tmall::toolkit::gtk {

namespace {

constexpr unsigned kCtrl = GDK_CONTROL_MASK, kShift = GDK_SHIFT_MASK, kAlt = GDK_MOD1_MASK;
constexpr unsigned kAnyShift = 1u << 31;  // Shift may be held or not (Ctrl++ needs it on most layouts)

template <class Action>
struct Key {
  guint keyval;
  unsigned modifiers;
  Action action;
};

// Letters are matched in lower case, with Shift as a modifier of its own.
constexpr Key<Shortcut> kKeys[] = {
    {GDK_KEY_Left, kAlt, Shortcut::Back},
    {GDK_KEY_KP_Left, kAlt, Shortcut::Back},
    {GDK_KEY_Right, kAlt, Shortcut::Forward},
    {GDK_KEY_KP_Right, kAlt, Shortcut::Forward},
    {GDK_KEY_F5, 0, Shortcut::Reload},
    {GDK_KEY_r, kCtrl, Shortcut::Reload},
    {GDK_KEY_F5, kCtrl, Shortcut::ReloadBypassingCache},
    {GDK_KEY_r, kCtrl | kShift, Shortcut::ReloadBypassingCache},
    {GDK_KEY_Escape, 0, Shortcut::Stop},
    {GDK_KEY_Home, kAlt, Shortcut::Home},
    {GDK_KEY_KP_Home, kAlt, Shortcut::Home},
    {GDK_KEY_p, kCtrl, Shortcut::Print},
    {GDK_KEY_f, kCtrl, Shortcut::Find},
    {GDK_KEY_F3, 0, Shortcut::FindNext},
    {GDK_KEY_F3, kShift, Shortcut::FindPrevious},
    {GDK_KEY_equal, kCtrl, Shortcut::ZoomIn},
    {GDK_KEY_plus, kCtrl | kAnyShift, Shortcut::ZoomIn},
    {GDK_KEY_KP_Add, kCtrl | kAnyShift, Shortcut::ZoomIn},
    {GDK_KEY_minus, kCtrl, Shortcut::ZoomOut},
    {GDK_KEY_KP_Subtract, kCtrl, Shortcut::ZoomOut},
    {GDK_KEY_0, kCtrl, Shortcut::ZoomReset},
    {GDK_KEY_KP_0, kCtrl, Shortcut::ZoomReset},
    {GDK_KEY_w, kCtrl, Shortcut::CloseWindow},
    {GDK_KEY_y, kCtrl | kShift, Shortcut::Downloads},
};

constexpr Key<WindowKey> kWindowKeys[] = {
    {GDK_KEY_F4, kAlt, WindowKey::Close},
    {GDK_KEY_space, kAlt, WindowKey::Menu},
    {GDK_KEY_KP_Space, kAlt, WindowKey::Menu},
    {GDK_KEY_l, kCtrl, WindowKey::Entry},
    {GDK_KEY_F6, 0, WindowKey::Entry},
};

// What the key with these modifiers stands for in `keys`, if anything.
template <class Action, std::size_t N>
[[nodiscard]] std::optional<Action> Lookup(const Key<Action> (&keys)[N], guint keyval, GdkModifierType state) {
  const unsigned held = state & (kCtrl | kShift | kAlt);
  const guint key = gdk_keyval_to_lower(keyval);
  for (const Key<Action>& k : keys) {
    if (k.keyval != key) continue;
    const unsigned wanted = k.modifiers & ~kAnyShift;
    if (held == wanted || ((k.modifiers & kAnyShift) && (held & ~kShift) == wanted)) return k.action;
  }
  return std::nullopt;
}

// The pointer's back and forward buttons.
constexpr guint kBackButton = 8, kForwardButton = 9;

}  // namespace

std::optional<Shortcut> ShortcutFor(guint keyval, GdkModifierType state) { return Lookup(kKeys, keyval, state); }

std::optional<WindowKey> WindowKeyFor(guint keyval, GdkModifierType state) { return Lookup(kWindowKeys, keyval, state); }

WindowShortcuts::WindowShortcuts(GtkWidget* anchor, GtkWidget* pointerWidget, std::function<bool(Shortcut)> run)
    : anchor_(anchor), pointerWidget_(pointerWidget), run_(std::move(run)) {
  g_signal_connect(anchor_, "hierarchy-changed", G_CALLBACK(OnHierarchyChanged), this);
  gtk_widget_add_events(pointerWidget_, GDK_BUTTON_PRESS_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  g_signal_connect(pointerWidget_, "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect(pointerWidget_, "scroll-event", G_CALLBACK(OnScroll), this);
  g_signal_connect(pointerWidget_, "key-press-event", G_CALLBACK(OnPageKey), this);
  Follow();
}

WindowShortcuts::~WindowShortcuts() {
  Leave();
  g_signal_handlers_disconnect_by_data(anchor_, this);
  g_signal_handlers_disconnect_by_data(pointerWidget_, this);
}

void WindowShortcuts::OnHierarchyChanged(GtkWidget*, GtkWidget*, gpointer self) {
  static_cast<WindowShortcuts*>(self)->Follow();
}

void WindowShortcuts::Follow() {
  GtkWidget* top = gtk_widget_get_toplevel(anchor_);
  if (!gtk_widget_is_toplevel(top) || !GTK_IS_WINDOW(top)) top = nullptr;
  if (top == window_) return;
  Leave();
  if (!top) return;
  window_ = top;
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(window_, "button-press-event", G_CALLBACK(OnButtonPress), this);
}

void WindowShortcuts::Leave() {
  if (!window_) return;
  g_signal_handlers_disconnect_by_data(window_, this);
  g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  window_ = nullptr;
}

// Runs before the window hands the key to the focused widget, so a page that does not answer
// cannot keep it.
gboolean WindowShortcuts::OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer self) {
  auto* shortcuts = static_cast<WindowShortcuts*>(self);
  // WebKit hands the window each key the page did not use, marking its view to let the next key
  // through. A Tab that took the focus out of the page comes back so too, after the focus already
  // moved on: the window would move it once more. The view gets it instead, which clears its mark
  // (else the page would miss its next key), and the window does nothing with it.
  if (shortcuts->IsPageKey(*event) && !gtk_widget_is_focus(shortcuts->pointerWidget_)) {
    gtk_widget_event(shortcuts->pointerWidget_, reinterpret_cast<GdkEvent*>(event));
    shortcuts->pageKey_.reset();
    return TRUE;
  }
  const auto shortcut = ShortcutFor(event->keyval, static_cast<GdkModifierType>(event->state));
  if (!shortcut) return FALSE;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
  if (focus && GTK_IS_EDITABLE(focus) && gtk_window_propagate_key_event(GTK_WINDOW(window), event)) return TRUE;
  return shortcuts->run_(*shortcut);
}

gboolean WindowShortcuts::OnPageKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* shortcuts = static_cast<WindowShortcuts*>(self);
  // A key without a time cannot be told from the next one.
  if (event->time == GDK_CURRENT_TIME)
    shortcuts->pageKey_.reset();
  else
    shortcuts->pageKey_ = PageKey{event->time, event->keyval, event->hardware_keycode, event->state};
  return FALSE;
}

bool WindowShortcuts::IsPageKey(const GdkEventKey& event) const {
  return pageKey_ && pageKey_->time == event.time && pageKey_->keyval == event.keyval &&
         pageKey_->keycode == event.hardware_keycode && pageKey_->state == event.state;
}

gboolean WindowShortcuts::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  auto* shortcuts = static_cast<WindowShortcuts*>(self);
  if (event->button == kBackButton) return shortcuts->run_(Shortcut::Back);
  if (event->button == kForwardButton) return shortcuts->run_(Shortcut::Forward);
  return FALSE;
}

gboolean WindowShortcuts::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
  if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
  auto* shortcuts = static_cast<WindowShortcuts*>(self);
  switch (event->direction) {
    case GDK_SCROLL_UP:
      shortcuts->run_(Shortcut::ZoomIn);
      break;
    case GDK_SCROLL_DOWN:
      shortcuts->run_(Shortcut::ZoomOut);
      break;
    case GDK_SCROLL_SMOOTH:
      // A touchpad sends small steps: a whole wheel step's worth makes one zoom step.
      shortcuts->wheel_ += event->delta_y;
      while (std::abs(shortcuts->wheel_) >= 1) {
        shortcuts->run_(shortcuts->wheel_ < 0 ? Shortcut::ZoomIn : Shortcut::ZoomOut);
        shortcuts->wheel_ -= shortcuts->wheel_ < 0 ? -1 : 1;
      }
      break;
    default:
      break;
  }
  return TRUE;
}

}  // namespace tmall::toolkit::gtk
