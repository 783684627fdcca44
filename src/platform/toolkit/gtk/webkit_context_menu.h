// Puts items of our own in place of some of the items WebKit offers in a page's context menu.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

namespace tmall::toolkit::gtk {

// The item of ours that takes the place of one of WebKit's: its label and the address it acts on.
// An empty label or address removes WebKit's item and puts nothing in its place.
struct MenuReplacement {
  std::string label;
  std::string uri;
};

// For each of WebKit's items, `replace` gives its replacement, or nullopt to keep it. A chosen
// replacement runs `act` with the menu's view and the replacement's address. The menu knows its
// actions by name: each caller gives its own `actionName`, or the later one's would take the place
// of the earlier one's.
void ReplaceMenuItems(WebKitWebView* view, WebKitContextMenu* menu, const char* actionName,
                      const std::function<std::optional<MenuReplacement>(WebKitContextMenuItem* item)>& replace,
                      void (*act)(WebKitWebView* view, const std::string& uri));

}  // namespace tmall::toolkit::gtk
