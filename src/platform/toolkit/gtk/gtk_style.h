// The program's own style sheet and per-widget colours, so every control keeps its designed size.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/types.h"

namespace tmall::toolkit::gtk {

// The style class that marks the program's form windows, which the style sheet applies to.
constexpr const char* kFormStyleClass = "tmall-form";

// The program's text fonts in order of preference (CJK first: every visible text is Chinese).
constexpr const char* kTextFamilies[] = {"WenQuanYi Zen Hei", "Noto Sans CJK SC", "sans-serif"};

// Loads the application style sheet for the default screen (once).
void InstallApplicationStyle();

// "#rrggbb" for an RGB colour; nullopt for a system colour (the theme's colour stays).
[[nodiscard]] std::optional<std::string> CssColor(Color color);

// Replaces the widget's own style rules (colours) with `css`; `provider` keeps them per widget.
void SetWidgetCss(GtkWidget* widget, GObjectPtr<GtkCssProvider>& provider, const std::string& css);

// Style rules giving `node` the control's back and fore colours (system colours are left out).
std::string ColorRules(const char* node, Color back, Color fore);

}  // namespace tmall::toolkit::gtk
