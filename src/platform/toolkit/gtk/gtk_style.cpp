#include "platform/toolkit/gtk/gtk_style.h"

#include <cstdio>

namespace tmall::toolkit::gtk {

namespace {

// GTK's default theme pads entries, combo boxes and buttons well beyond the designed heights
// (a 20 px combo box, a 25 px button, an 18 px status field); these rules take that back inside
// the program's forms (message boxes keep the theme's look).
// (The text fonts are put in front: `* { font-family: ...; font-size: 9pt; }`.)
// The theme's transitions are off in the forms: each change of the window's focus (the first one
// at start-up too) faded every button and field for 200 ms, a dozen repaints of the window while
// its page was loading.
constexpr const char* kApplicationCss = R"css(
.tmall-form, .tmall-form * {
  transition: none;
}
.tmall-form entry {
  min-height: 0;
  min-width: 0;
  padding: 0 2px;
  border-width: 1px;
  border-radius: 0;
  box-shadow: none;
}
.tmall-form button {
  min-height: 0;
  min-width: 0;
  padding: 0 2px;
  border-width: 1px;
  border-radius: 2px;
}
.tmall-form combobox button {
  padding: 0 1px;
}
/* A click area over a picture draws nothing but its focus ring. */
.tmall-form button.tmall-face,
.tmall-form button.tmall-face:hover,
.tmall-form button.tmall-face:active {
  background: none;
  border-color: transparent;
  border-width: 0;
  box-shadow: none;
  padding: 0;
  min-width: 0;
  min-height: 0;
}
.tmall-form button.tmall-face:focus {
  outline: 1px dashed #000000;
  outline-offset: -2px;
}
.tmall-form frame > label {
  margin: 0 2px 0 6px;
}
.tmall-form frame > border {
  border-radius: 0;
}
)css";

}  // namespace

void InstallApplicationStyle() {
  static bool installed = false;
  GdkScreen* screen = gdk_screen_get_default();
  if (installed || !screen) return;
  installed = true;
  std::string families;
  for (const char* family : kTextFamilies) families += std::string(families.empty() ? "" : ", ") + '"' + family + '"';
  const std::string css = "* {\n  font-family: " + families + ";\n  font-size: 9pt;\n}" + kApplicationCss;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);  // the screen keeps its own reference
}

std::optional<std::string> CssColor(Color color) {
  if (color & 0x80000000u) return std::nullopt;
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", RedOf(color), GreenOf(color), BlueOf(color));
  return std::string(buf);
}

void SetWidgetCss(GtkWidget* widget, GObjectPtr<GtkCssProvider>& provider, const std::string& css) {
  if (!provider) {
    provider.reset(gtk_css_provider_new());
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
}

std::string ColorRules(const char* node, Color back, Color fore) {
  std::string rules;
  if (auto bg = CssColor(back)) rules += "background-color: " + *bg + "; background-image: none;";
  if (auto fg = CssColor(fore)) rules += "color: " + *fg + ";";
  return std::string(node) + " {" + rules + "}";
}

}  // namespace tmall::toolkit::gtk
