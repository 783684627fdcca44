/*
 * Walks the menu once by position and swaps items in place; what a chosen item needs later travels
 * in a heap-held MenuAction tied to its action's "activate" signal.
 */
#include "platform/toolkit/gtk/webkit_context_menu.h"

#include <memory>

#include "platform/toolkit/gtk/gobject_ptr.h"

namespace tmall::toolkit::gtk {

namespace {

// Holds its own reference to the view, so the view is still there when the user chooses the item,
// after ReplaceMenuItems has returned.
struct MenuAction {
  GObjectPtr<WebKitWebView> view;
  std::string uri;
  void (*act)(WebKitWebView* view, const std::string& uri);
};

}  // namespace

void ReplaceMenuItems(WebKitWebView* view, WebKitContextMenu* menu, const char* actionName,
                      const std::function<std::optional<MenuReplacement>(WebKitContextMenuItem* item)>& replace,
                      void (*act)(WebKitWebView* view, const std::string& uri)) {
  guint i = 0;
  // The count is read afresh on each pass, since a removal shortens the menu.
  while (i < webkit_context_menu_get_n_items(menu)) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    const std::optional<MenuReplacement> replacement = replace(item);
    if (!replacement) {
      ++i;
      continue;
    }
    webkit_context_menu_remove(menu, item);
    // `i` stays put: with A, B, C and B dropped at 1, C slides to 1 and is looked at next.
    if (replacement->label.empty() || replacement->uri.empty()) continue;
    GObjectPtr<GSimpleAction> action(g_simple_action_new(actionName, nullptr));
    // Owned by the signal connection; its destroy notify frees it.
    g_signal_connect_data(
        action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
          const auto* chosen = static_cast<MenuAction*>(data);
          chosen->act(chosen->view.get(), chosen->uri);
        }),
        std::make_unique<MenuAction>(
            MenuAction{GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(view))), replacement->uri, act})
            .release(),
        +[](gpointer data, GClosure*) { std::unique_ptr<MenuAction>(static_cast<MenuAction*>(data)); },
        GConnectFlags(0));
    webkit_context_menu_insert(
        menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), replacement->label.c_str(), nullptr),
        static_cast<gint>(i));
    // Steps past the item just inserted, so `replace` is not asked about it.
    ++i;
  }
}

}  // namespace tmall::toolkit::gtk
