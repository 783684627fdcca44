/*
 * Builds the accessible objects for buttons that a control paints itself, as GObject types
 * registered at run time. ShowDrawnParts copies the control's reported parts into DrawnPart
 * objects held by the layout's accessible, and can be called again after changes to bring them up
 * to date and signal the differences. ATK then queries those copies, while a click is queued and
 * checked against the control's fresh list before it runs. The parts hold a plain pointer to the
 * control, so ForgetDrawnParts must run before the control is destroyed.
 */
#include "platform/toolkit/gtk/gtk_drawn_parts.h"

#include <gtk/gtk-a11y.h>

#include <string>
#include <vector>

namespace tmall::toolkit::gtk {

namespace {

// ---- one drawn part: an AtkObject with AtkComponent and AtkAction ----

struct DrawnPart {
  // The parent instance has to be the first member, since GObject casts between the two struct
  // types by address.
  AtkObject parent;
  // Not owned, and read again when a queued click runs.
  UserControl* control;  // null once the control is gone
  int index;             // among the control's parts
  PixelRect rect;        // in the control's pixels
  gboolean enabled;
};
struct DrawnPartClass {
  AtkObjectClass parent_class;
};

// Declared early because the type macro below names both functions.
void DrawnPartComponentInit(AtkComponentIface* iface);
void DrawnPartActionInit(AtkActionIface* iface);

G_DEFINE_TYPE_WITH_CODE(DrawnPart, tm_drawn_part, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, DrawnPartComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, DrawnPartActionInit))

DrawnPart* AsPart(gpointer object) { return G_TYPE_CHECK_INSTANCE_CAST(object, tm_drawn_part_get_type(), DrawnPart); }

// Parts start enabled, so the first Place signals a state change only for a part that is disabled.
void tm_drawn_part_init(DrawnPart* part) {
  part->control = nullptr;
  part->index = 0;
  part->rect = {};
  part->enabled = TRUE;
}

// Defined further down, as it needs the DrawnAccessible type.
int PartIndexInParent(AtkObject* object);

// The parent class supplies the set, and its reference passes on to the caller. A part without a
// control is reported defunct and neither enabled nor sensitive.
AtkStateSet* PartStateSet(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(tm_drawn_part_parent_class)->ref_state_set(object);
  const DrawnPart* part = AsPart(object);
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  atk_state_set_add_state(states, ATK_STATE_SHOWING);
  if (part->enabled && part->control) {
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  }
  if (!part->control) atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
  return states;
}

void tm_drawn_part_class_init(DrawnPartClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->ref_state_set = PartStateSet;
  atk->get_index_in_parent = PartIndexInParent;
}

// The zone on the screen (or in the window): the layout's own extents moved by the part's place.
void PartExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  const DrawnPart* part = AsPart(component);
  gint px = 0, py = 0, pw = 0, ph = 0;
  AtkObject* parent = atk_object_get_parent(ATK_OBJECT(component));
  // With ATK_XY_PARENT the offset stays 0. For a layout at (100, 50) on the screen, a part at (10,
  // 4) is reported at (110, 54) in screen coordinates and at (10, 4) relative to its parent.
  if (coords != ATK_XY_PARENT && parent && ATK_IS_COMPONENT(parent))
    atk_component_get_extents(ATK_COMPONENT(parent), &px, &py, &pw, &ph, coords);
  *x = px + part->rect.left;
  *y = py + part->rect.top;
  *width = part->rect.width;
  *height = part->rect.height;
}

void DrawnPartComponentInit(AtkComponentIface* iface) { iface->get_extents = PartExtents; }

// The command runs from the main loop, after the caller had its answer: closing the window ends
// the program.
gboolean RunPart(gpointer data) {
  DrawnPart* part = AsPart(data);
  if (part->control) {
    const std::string name = atk_object_get_name(ATK_OBJECT(part)) ? atk_object_get_name(ATK_OBJECT(part)) : "";
    // Asked anew, because the control may have changed its parts since the click was queued. The
    // local vector also keeps the command alive while it runs, even if that leads to another
    // ShowDrawnParts.
    std::vector<AccessiblePart> parts = part->control->AccessibleParts();
    const auto i = static_cast<std::size_t>(part->index);
    // Only the part still there under its name: a stale object runs nothing.
    if (i < parts.size() && parts[i].name == name && parts[i].enabled && parts[i].activate) parts[i].activate();
  }
  // One run per click; removing the source also drops the reference PartDoAction took.
  return G_SOURCE_REMOVE;
}

// TRUE means the click was queued, not that the command ran: RunPart may still turn it down.
gboolean PartDoAction(AtkAction* action, gint i) {
  DrawnPart* part = AsPart(action);
  if (i != 0 || !part->control || !part->enabled) return FALSE;
  // The reference keeps the part alive until the idle call is over, even if ShowDrawnParts drops
  // it meanwhile.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, RunPart, g_object_ref(part), g_object_unref);
  return TRUE;
}
gint PartActionCount(AtkAction*) { return 1; }
const gchar* PartActionName(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }

void DrawnPartActionInit(AtkActionIface* iface) {
  iface->do_action = PartDoAction;
  iface->get_n_actions = PartActionCount;
  iface->get_name = PartActionName;
}

// ---- the layout's accessible: its widgets' accessibles, then the parts ----

struct DrawnAccessible {
  GtkContainerAccessible parent;
  GPtrArray* parts;  // DrawnPart, owned
};
struct DrawnAccessibleClass {
  GtkContainerAccessibleClass parent_class;
};

G_DEFINE_TYPE(DrawnAccessible, tm_drawn_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE)

DrawnAccessible* AsDrawn(gpointer object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, tm_drawn_accessible_get_type(), DrawnAccessible);
}

// The array owns one reference to each part, so removing an entry releases it.
void tm_drawn_accessible_init(DrawnAccessible* self) { self->parts = g_ptr_array_new_with_free_func(g_object_unref); }

void DrawnFinalize(GObject* object) {
  g_ptr_array_unref(AsDrawn(object)->parts);
  G_OBJECT_CLASS(tm_drawn_accessible_parent_class)->finalize(object);
}

// Key of the mark on a widget; only whether its value is null counts.
constexpr const char* kDecorativeKey = "tmall-decorative";

// The layout's shown child widgets: a hidden or decorative control is not there for assistive
// technology.
std::vector<GtkWidget*> ShownWidgets(AtkObject* object) {
  std::vector<GtkWidget*> shown;
  GtkWidget* layout = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  // The accessible can outlive its widget, and then has no widget children.
  if (!layout) return shown;
  GList* children = gtk_container_get_children(GTK_CONTAINER(layout));
  for (GList* c = children; c; c = c->next)
    if (gtk_widget_get_visible(GTK_WIDGET(c->data)) && !g_object_get_data(G_OBJECT(c->data), kDecorativeKey))
      shown.push_back(GTK_WIDGET(c->data));
  // Frees the list alone; the returned widget pointers are borrowed and should not be kept.
  g_list_free(children);
  return shown;
}

gint WidgetChildren(AtkObject* object) { return static_cast<gint>(ShownWidgets(object).size()); }

gint DrawnChildCount(AtkObject* object) {
  return WidgetChildren(object) + static_cast<gint>(AsDrawn(object)->parts->len);
}

// Returns a new reference that the caller releases. With 3 shown widgets and 2 parts, 0 to 2 give
// widgets, 3 and 4 give parts, and 5 gives null.
AtkObject* DrawnRefChild(AtkObject* object, gint i) {
  const std::vector<GtkWidget*> shown = ShownWidgets(object);
  const auto widgets = static_cast<gint>(shown.size());
  if (i < 0) return nullptr;
  if (i < widgets) {
    AtkObject* child = gtk_widget_get_accessible(shown[static_cast<std::size_t>(i)]);
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
  }
  GPtrArray* parts = AsDrawn(object)->parts;
  if (i - widgets >= static_cast<gint>(parts->len)) return nullptr;
  return ATK_OBJECT(g_object_ref(g_ptr_array_index(parts, i - widgets)));
}

void tm_drawn_accessible_class_init(DrawnAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = DrawnFinalize;
  ATK_OBJECT_CLASS(klass)->get_n_children = DrawnChildCount;
  ATK_OBJECT_CLASS(klass)->ref_child = DrawnRefChild;
}

// The inverse of DrawnRefChild for parts: the second part after 3 shown widgets is child 4. It is
// computed on each call, since showing or hiding a widget shifts the parts. A part already taken
// out of the array gets -1.
int PartIndexInParent(AtkObject* object) {
  AtkObject* parent = atk_object_get_parent(object);
  if (!parent || !G_TYPE_CHECK_INSTANCE_TYPE(parent, tm_drawn_accessible_get_type())) return -1;
  guint at = 0;
  if (!g_ptr_array_find(AsDrawn(parent)->parts, object, &at)) return -1;
  return WidgetChildren(parent) + static_cast<int>(at);
}

// ---- the layout ----

struct DrawnLayout {
  GtkLayout parent;
};
struct DrawnLayoutClass {
  GtkLayoutClass parent_class;
};

G_DEFINE_TYPE(DrawnLayout, tm_drawn_layout, GTK_TYPE_LAYOUT)

void tm_drawn_layout_init(DrawnLayout*) {}
void tm_drawn_layout_class_init(DrawnLayoutClass* klass) {
  // GTK requires this type to derive from the accessible type of the parent widget class, hence
  // the GtkContainerAccessible base.
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), tm_drawn_accessible_get_type());
}

// Null for a layout not made by NewDrawnLayout; the callers then do nothing.
DrawnAccessible* AccessibleOf(GtkWidget* layout) {
  AtkObject* accessible = gtk_widget_get_accessible(layout);
  if (!accessible || !G_TYPE_CHECK_INSTANCE_TYPE(accessible, tm_drawn_accessible_get_type())) return nullptr;
  return AsDrawn(accessible);
}

// Signals only what differs, so repeating it with unchanged data stays silent. The new rectangle
// is stored before any signal, so a listener that asks for the extents gets the current ones.
void Place(DrawnPart* part, const AccessiblePart& from, UserControl* control, int index) {
  part->control = control;
  part->index = index;
  const bool moved = part->rect != from.rect;
  part->rect = from.rect;
  if (part->enabled != static_cast<gboolean>(from.enabled)) {
    part->enabled = from.enabled;
    atk_object_notify_state_change(ATK_OBJECT(part), ATK_STATE_ENABLED, from.enabled);
    atk_object_notify_state_change(ATK_OBJECT(part), ATK_STATE_SENSITIVE, from.enabled);
  }
  // A new part has no name yet, and comparing a std::string with null is undefined.
  const char* name = atk_object_get_name(ATK_OBJECT(part));
  if (!name || from.name != name) atk_object_set_name(ATK_OBJECT(part), from.name.c_str());
  if (moved) {
    AtkRectangle r{part->rect.left, part->rect.top, part->rect.width, part->rect.height};
    g_signal_emit_by_name(part, "bounds-changed", &r);
  }
}

// There is no default case, so a compiler that checks enum switches points out a role added later.
AtkRole RoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::PushButton: break;
  }
  return ATK_ROLE_PUSH_BUTTON;
}

}  // namespace

GtkWidget* NewDrawnLayout() { return GTK_WIDGET(g_object_new(tm_drawn_layout_get_type(), nullptr)); }

// ShownWidgets reads the mark on every query, so a change counts from the next one.
void SetDecorative(GtkWidget* widget, bool decorative) {
  g_object_set_data(G_OBJECT(widget), kDecorativeKey, decorative ? GINT_TO_POINTER(1) : nullptr);
}

void ShowDrawnParts(GtkWidget* layout, UserControl& control) {
  DrawnAccessible* accessible = AccessibleOf(layout);
  if (!accessible) return;
  AtkObject* self = ATK_OBJECT(accessible);
  const std::string name = control.AccessibleName();
  const char* shown = atk_object_get_name(self);
  // An empty name from the control leaves the earlier one standing.
  if (!name.empty() && (!shown || name != shown)) atk_object_set_name(self, name.c_str());

  const std::vector<AccessiblePart> parts = control.AccessibleParts();
  GPtrArray* objects = accessible->parts;
  // Parts come after the widgets, so this is the offset of the child indexes in the signals below.
  const gint widgets = WidgetChildren(self);
  // A part at the same place in the list is updated in place (a renamed 最大化 stays one object).
  while (objects->len > parts.size()) {
    // Taking parts from the end keeps the remaining indexes valid. Going from 3 parts to 1 with 2
    // shown widgets signals the removal of child 4, then of child 3.
    const guint last = objects->len - 1;
    // Removal from the array drops its reference, so this one keeps the object alive for the
    // signal.
    AtkObject* gone = ATK_OBJECT(g_object_ref(g_ptr_array_index(objects, last)));
    // A click still queued for this part now does nothing.
    AsPart(gone)->control = nullptr;
    g_ptr_array_remove_index(objects, last);
    g_signal_emit_by_name(self, "children-changed::remove", widgets + static_cast<gint>(last), gone);
    g_object_unref(gone);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const int index = static_cast<int>(i);
    // New parts are appended in order, so i equals the array's length whenever one is made.
    if (i < objects->len) {
      Place(AsPart(g_ptr_array_index(objects, i)), parts[i], &control, index);
      continue;
    }
    auto* part = AsPart(g_object_new(tm_drawn_part_get_type(), nullptr));
    atk_object_set_role(ATK_OBJECT(part), RoleOf(parts[i].role));
    Place(part, parts[i], &control, index);
    // Parent and array entry are set before the signal, so a listener can already look up the
    // part's index.
    atk_object_set_parent(ATK_OBJECT(part), self);
    // The array takes over the reference from g_object_new.
    g_ptr_array_add(objects, part);
    g_signal_emit_by_name(self, "children-changed::add", widgets + index, part);
  }
}

// The parts stay listed but report themselves defunct, and a later ShowDrawnParts can bind them to
// a control again.
void ForgetDrawnParts(GtkWidget* layout) {
  DrawnAccessible* accessible = AccessibleOf(layout);
  if (!accessible) return;
  for (guint i = 0; i < accessible->parts->len; ++i) AsPart(g_ptr_array_index(accessible->parts, i))->control = nullptr;
}

}  // namespace tmall::toolkit::gtk
