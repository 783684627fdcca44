#include "platform/toolkit/gtk/webkit_dialogs.h"

#include <algorithm>
#include <utility>

#include "platform/text/strings.h"
#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/gtk/gtk_peers.h"

namespace tmall::toolkit::gtk {

namespace {

// A dialog's texts take at most this width, and less on a narrow screen.
constexpr int kTextWidth = 460;
// What a message dialog adds around its texts (icon, margins, frame), about.
constexpr int kAroundText = 140;
// The heading shows in at most so many lines, the text under it in at most so many before it
// scrolls; the scrolled text takes at most this share of the screen's height.
constexpr int kHeadingLines = 3, kTextLines = 8, kScrolledShare = 3;


// Wraps `label` anywhere a line must break (a name without spaces too), at `width` pixels at most;
// the width it wraps at. (GTK counts a wrapping label's width in characters of the wider of the
// font's average character and digit.)
int WrapAt(GtkWidget* label, int width) {
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  PangoFontMetrics* metrics = pango_context_get_metrics(gtk_widget_get_pango_context(label), nullptr, nullptr);
  const int charUnits = std::max({1, pango_font_metrics_get_approximate_char_width(metrics),
                                  pango_font_metrics_get_approximate_digit_width(metrics)});
  pango_font_metrics_unref(metrics);
  const int chars = std::max(10, width * PANGO_SCALE / charUnits);
  gtk_label_set_max_width_chars(GTK_LABEL(label), chars);
  return chars * charUnits / PANGO_SCALE;
}

// The lines `text` takes in `label`'s font, wrapped at `width` pixels.
int LinesOf(GtkWidget* label, const std::string& text, int width) {
  GObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(label, text.c_str()));
  pango_layout_set_width(layout.get(), width * PANGO_SCALE);
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  return pango_layout_get_line_count(layout.get());
}

// `text` shortened in the middle to the most characters that take at most `lines` lines.
std::string ShortenedToLines(GtkWidget* label, const std::string& text, int width, int lines) {
  if (LinesOf(label, text, width) <= lines) return text;
  std::size_t fits = 1, tooMany = text::Utf8Length(text);
  while (tooMany - fits > 1) {
    const std::size_t middle = fits + (tooMany - fits) / 2;
    (LinesOf(label, text::ShortenMiddle(text, middle), width) <= lines ? fits : tooMany) = middle;
  }
  return text::ShortenMiddle(text, fits);
}

// The whole of a shortened text as the label's tooltip, wrapped to fit the screen.
void WholeTextAsTooltip(GtkWidget* label, const std::string& text, int width) {
  GtkWidget* whole = gtk_label_new(text.c_str());
  WrapAt(whole, width);
  gtk_widget_show(whole);
  // Kept with the label, handed to each tooltip that shows.
  g_object_set_data_full(G_OBJECT(label), "tmall-whole-text", g_object_ref_sink(whole), g_object_unref);
  gtk_widget_set_has_tooltip(label, TRUE);
  g_signal_connect(label, "query-tooltip",
                   G_CALLBACK(+[](GtkWidget* l, gint, gint, gboolean, GtkTooltip* tooltip, gpointer) -> gboolean {
                     gtk_tooltip_set_custom(tooltip, GTK_WIDGET(g_object_get_data(G_OBJECT(l), "tmall-whole-text")));
                     return TRUE;
                   }),
                   nullptr);
}


// Keeps a one-shot answer with the dialog: given at its response, or as "no" when it goes.
struct Pending {
  std::function<void(bool)> answer;
  void Give(bool yes) {
    if (auto a = std::exchange(answer, nullptr)) a(yes);
  }
};

}  // namespace

GtkWindow* WindowOf(GtkWidget* widget) {
  GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  return top && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

GtkWidget* NewMessageDialog(GtkWidget* over, GtkDialogFlags flags, GtkMessageType type, const std::string& text,
                            const std::string& detail) {
  GtkWindow* parent = WindowOf(over);
  GtkWidget* dialog = gtk_message_dialog_new(parent, flags, type, GTK_BUTTONS_NONE, nullptr);
  if (const gchar* title = parent ? gtk_window_get_title(parent) : nullptr)
    gtk_window_set_title(GTK_WINDOW(dialog), title);
  GdkRectangle area = WorkAreaOf(over);
  if (area.width <= 0 || area.height <= 0) area = {0, 0, 1024, 768};
  const int width = std::max(80, std::min(kTextWidth, area.width - kAroundText));
  GtkWidget* box = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  GList* labels = gtk_container_get_children(GTK_CONTAINER(box));
  GtkWidget* heading = labels ? GTK_WIDGET(labels->data) : nullptr;
  GtkWidget* under = labels && labels->next ? GTK_WIDGET(labels->next->data) : nullptr;
  g_list_free(labels);
  if (!heading || !under || !GTK_IS_LABEL(heading) || !GTK_IS_LABEL(under)) {  // not as GTK builds it: plain texts
    g_object_set(dialog, "text", text.c_str(), "secondary-text", detail.empty() ? nullptr : detail.c_str(), nullptr);
    return dialog;
  }
  const int wraps = WrapAt(heading, width);
  const std::string shown = ShortenedToLines(heading, text, wraps, kHeadingLines);
  g_object_set(dialog, "text", shown.c_str(), nullptr);
  if (shown != text) WholeTextAsTooltip(heading, text, width);
  if (detail.empty()) return dialog;
  if (LinesOf(under, detail, WrapAt(under, width)) <= kTextLines) {
    g_object_set(dialog, "secondary-text", detail.c_str(), nullptr);
    return dialog;
  }
  GtkWidget* whole = gtk_label_new(detail.c_str());
  WrapAt(whole, width);
  gtk_label_set_selectable(GTK_LABEL(whole), TRUE);
  gtk_label_set_xalign(GTK_LABEL(whole), 0);
  gtk_label_set_yalign(GTK_LABEL(whole), 0);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scrolled), TRUE);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scrolled), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), std::max(60, area.height / kScrolledShare));
  gtk_widget_set_name(scrolled, "tmall-whole-text");
  gtk_container_add(GTK_CONTAINER(scrolled), whole);
  gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);
  gtk_widget_show_all(scrolled);
  return dialog;
}

GtkWidget* AskInDialog(GtkWidget* over, const Question& q, std::function<void(bool yes)> answer) {
  GtkWidget* dialog =
      NewMessageDialog(over, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                       GTK_MESSAGE_QUESTION, q.text, q.detail);
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), q.yes.c_str(), GTK_RESPONSE_ACCEPT, q.no.c_str(), GTK_RESPONSE_CANCEL,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), q.yesByDefault ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  // Owned by the signal connection; its destroy notify frees it.
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        static_cast<Pending*>(data)->Give(response == GTK_RESPONSE_ACCEPT);
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      std::make_unique<Pending>(Pending{std::move(answer)}).release(),
      +[](gpointer data, GClosure*) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        pending->Give(false);
      },
      GConnectFlags(0));
  gtk_widget_show(dialog);
  return dialog;
}

void TellInDialog(GtkWidget* over, const std::string& text) {
  GtkWidget* dialog = NewMessageDialog(over, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO, text);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", GTK_RESPONSE_OK);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

// ---- the page's own dialogs ----

struct ScriptDialogs::Open {
  WebKitScriptDialog* dialog = nullptr;  // our reference, until finished
  GtkWidget* window = nullptr;           // our dialog on the screen (cleared when it goes)
  GtkWidget* entry = nullptr;            // a prompt's text field
  GtkWidget* block = nullptr;            // the check button, when offered
};

ScriptDialogs::ScriptDialogs(WebKitWebView* view, const ScriptDialogQuestion& question, std::function<void()> stayed)
    : view_(view), question_(question), stayed_(std::move(stayed)) {
  g_signal_connect(view_, "script-dialog", G_CALLBACK(OnScriptDialog), this);
}

ScriptDialogs::~ScriptDialogs() {
  g_signal_handlers_disconnect_by_data(view_, this);
  CloseOpen();
}

void ScriptDialogs::NewPage() {
  blocked_ = false;
  quick_.Reset();
}

void ScriptDialogs::CloseOpen() {
  if (open_) Finish(*open_, false, false, nullptr, false);
}

bool ScriptDialogs::AskingToLeave() const {
  return open_ && open_->dialog &&
         webkit_script_dialog_get_dialog_type(open_->dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
}

namespace {

const char* KindName(WebKitScriptDialogType type) {
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return "alert";
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return "confirm";
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return "prompt";
    default:
      return "leave";
  }
}

// "网页 HOST 显示：", naming who speaks.
std::string Speaker(WebKitWebView* view) {
  std::string host;
  if (const gchar* uri = webkit_web_view_get_uri(view))
    if (GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr)) {
      if (const gchar* h = g_uri_get_host(parsed)) host = h;
      g_uri_unref(parsed);
    }
  return host.empty() ? "此网页显示：" : "网页 " + host + " 显示：";
}

}  // namespace

gboolean ScriptDialogs::OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self) {
  auto* owner = static_cast<ScriptDialogs*>(self);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (owner->blocked_) {
    // Answered at once: no, nothing typed; leaving the page stays possible.
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
  }
  if (owner->open_) owner->CloseOpen();  // WebKit asks one at a time; a left-over one is stale
  const int inARow = owner->quick_.Count(g_get_monotonic_time());
  ScriptDialogInfo info{KindName(type), webkit_script_dialog_get_message(dialog), inARow >= 2};
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) info.message = "您所做的更改可能不会保存。";

  auto open = std::make_shared<Open>();
  open->dialog = webkit_script_dialog_ref(dialog);
  owner->open_ = open;
  std::weak_ptr<Open> weak = open;
  if (owner->question_) {
    owner->inSignal_ = true;
    owner->question_(info, [owner, weak](bool ok, bool blockMore) {
      if (auto o = weak.lock(); o && o->dialog) owner->Finish(*o, ok, blockMore, nullptr);
    });
    owner->inSignal_ = false;
    return TRUE;
  }

  const bool leave = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
  GtkWidget* window = NewMessageDialog(GTK_WIDGET(view), GTK_DIALOG_DESTROY_WITH_PARENT,
                                       type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                       leave ? "要离开此网页吗？" : Speaker(view), info.message);
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(window));
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    open->entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(open->entry), webkit_script_dialog_prompt_get_default_text(dialog));
    gtk_entry_set_activates_default(GTK_ENTRY(open->entry), TRUE);
    gtk_box_pack_start(GTK_BOX(area), open->entry, FALSE, FALSE, 0);
    gtk_widget_show(open->entry);
  }
  if (info.offersBlock) {
    open->block = gtk_check_button_new_with_label("阻止此网页再显示对话框");
    gtk_box_pack_start(GTK_BOX(area), open->block, FALSE, FALSE, 0);
    gtk_widget_show(open->block);
  }
  if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
    gtk_dialog_add_button(GTK_DIALOG(window), "确定", GTK_RESPONSE_ACCEPT);
  } else {
    gtk_dialog_add_buttons(GTK_DIALOG(window), leave ? "留下" : "取消", GTK_RESPONSE_CANCEL, leave ? "离开" : "确定",
                           GTK_RESPONSE_ACCEPT, nullptr);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_ACCEPT);
  open->window = window;
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&open->window));
  struct Link {
    ScriptDialogs* owner;
    std::weak_ptr<Open> open;
  };
  // Owned by the signal connection; its destroy notify frees it.
  g_signal_connect_data(
      window, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
        auto* link = static_cast<Link*>(data);
        const auto o = link->open.lock();
        if (!o || !o->dialog) return;
        const bool block = o->block && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(o->block));
        const std::string text = o->entry ? gtk_entry_get_text(GTK_ENTRY(o->entry)) : "";
        link->owner->Finish(*o, response == GTK_RESPONSE_ACCEPT, block, o->entry ? text.c_str() : nullptr);
      }),
      std::make_unique<Link>(Link{owner, weak}).release(),
      +[](gpointer data, GClosure*) { std::unique_ptr<Link>(static_cast<Link*>(data)); }, GConnectFlags(0));
  gtk_widget_show(window);
  return TRUE;
}

void ScriptDialogs::Finish(Open& open, bool ok, bool blockMore, const char* text, bool answered) {
  WebKitScriptDialog* dialog = std::exchange(open.dialog, nullptr);
  if (!dialog) return;
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, ok);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Cancelled, the prompt gives null.
      if (ok)
        webkit_script_dialog_prompt_set_text(dialog,
                                             text ? text : webkit_script_dialog_prompt_get_default_text(dialog));
      break;
    default:
      break;
  }
  if (blockMore) blocked_ = true;
  quick_.Mark(g_get_monotonic_time());
  if (GtkWidget* window = std::exchange(open.window, nullptr)) {
    g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&open.window));
    gtk_widget_destroy(window);
  }
  const auto keep = open_;  // `open` may be what open_ holds
  if (open_.get() == &open) open_.reset();
  // Answered during WebKit's signal, the dialog closes as WebKit lets it go (closing it here
  // would end it under WebKit's feet).
  if (!inSignal_) webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM && answered && !ok && stayed_) stayed_();
}

}  // namespace tmall::toolkit::gtk
