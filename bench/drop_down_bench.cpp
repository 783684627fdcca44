// Opening a combo box's list of many rows: our drop-down (a fixed-height tree view in a pop-up
// window) from the click to the first frame of the list on the screen, the first opening after a
// new list (which measures its widest name) and later ones, and handing it a new list; next to a
// GtkListBox of as many rows, the other way to build such a list. Needs an X display: run it
// under xvfb-run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/toolkit/gtk/gtk_drop_down.h"

namespace {

using tmall::toolkit::gtk::DropDown;

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) names.push_back("服饰配件/皮带/帽子 " + std::to_string(i));
  return names;
}

void Pump() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Runs the loop until `widget` has drawn once more than `before`.
int WaitForDraw(GtkWidget* widget, int before) {
  int* draws = static_cast<int*>(g_object_get_data(G_OBJECT(widget), "draws"));
  const auto start = std::chrono::steady_clock::now();
  while (*draws <= before) {
    gtk_main_iteration_do(FALSE);
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
      std::fprintf(stderr, "no frame of the list within 5 s (visible %d, mapped %d, viewable %d)\n", gtk_widget_get_visible(widget), gtk_widget_get_mapped(widget), gtk_widget_get_window(widget) ? gdk_window_is_viewable(gtk_widget_get_window(widget)) : -1);
      break;
    }
  }
  return *draws;
}

void CountDraws(GtkWidget* widget) {
  auto* draws = new int(0);
  g_object_set_data_full(G_OBJECT(widget), "draws", draws, [](gpointer p) { delete static_cast<int*>(p); });
  g_signal_connect_after(widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer p) -> gboolean {
                           ++*static_cast<int*>(p);
                           return FALSE;
                         }),
                         draws);
}

// A window holding one drop-down, shown.
struct Field {
  Field() {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 100);
    gtk_container_add(GTK_CONTAINER(window), field.Widget());
    gtk_widget_show_all(window);
    while (!gtk_widget_get_mapped(field.Widget())) gtk_main_iteration_do(TRUE);
    CountDraws(field.PopupWindow());
    Pump();
  }
  ~Field() { gtk_widget_destroy(window); }
  // Opens the list, waits for its first frame, closes it; the seconds the opening took.
  double OpenOnce() {
    int* draws = static_cast<int*>(g_object_get_data(G_OBJECT(field.PopupWindow()), "draws"));
    const int before = *draws;
    const auto start = std::chrono::steady_clock::now();
    field.Popup();
    // A window mapped again at its old place may come back from the X server's backing store
    // without an expose: ask for the frame that the screen would show.
    gtk_widget_queue_draw(field.PopupWindow());
    WaitForDraw(field.PopupWindow(), before);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    field.Popdown();
    Pump();
    return seconds;
  }
  DropDown field;
  GtkWidget* window = nullptr;
};

// Handing over a new list (its rows are made at the first opening).
void BM_DropDownSetItems(benchmark::State& state) {
  Field f;
  const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
  for (auto _ : state) f.field.SetItems(names);
  state.counters["rows"] = static_cast<double>(names.size());
}
BENCHMARK(BM_DropDownSetItems)->Arg(1500)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first opening after a new list: the widest name is measured then.
void BM_DropDownFirstOpen(benchmark::State& state) {
  Field f;
  const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    f.field.SetItems(names);
    state.ResumeTiming();
    state.SetIterationTime(f.OpenOnce());
  }
}
BENCHMARK(BM_DropDownFirstOpen)->Arg(1500)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DropDownOpenAgain(benchmark::State& state) {
  Field f;
  f.field.SetItems(Names(static_cast<int>(state.range(0))));
  f.OpenOnce();
  for (auto _ : state) state.SetIterationTime(f.OpenOnce());
}
BENCHMARK(BM_DropDownOpenAgain)->Arg(1500)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same rows as a GtkListBox (one label widget a row) in a scrolled pop-up, from building it
// to its first frame: what a list of widgets costs.
void BM_ListBoxOpen(benchmark::State& state) {
  const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    GtkWidget* popup = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_default_size(GTK_WINDOW(popup), 200, 700);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* list = gtk_list_box_new();
    for (const std::string& name : names) gtk_container_add(GTK_CONTAINER(list), gtk_label_new(name.c_str()));
    gtk_container_add(GTK_CONTAINER(scroller), list);
    gtk_container_add(GTK_CONTAINER(popup), scroller);
    CountDraws(popup);
    gtk_widget_show_all(popup);
    WaitForDraw(popup, 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    gtk_widget_destroy(popup);
    Pump();
  }
}
BENCHMARK(BM_ListBoxOpen)->Arg(1500)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;  // no display: run under xvfb-run
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
