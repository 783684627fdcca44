// What the window chrome costs: a caption paint at full width, one hover image swap, and one
// resize step of the whole main window (layout, caption bar and three border strips with their
// resizes and paints), all headless with the default skin; the paint and the resize step also on a
// desktop of twice the density (density 2), where every picture is drawn from its twin as well. The gdi_growth counter is the change in
// live drawing objects over the run (it must stay 0).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/main_window.h"
#include "platform/gdi/gdi.h"
#include "platform/toolkit/headless/headless_backend.h"

namespace {

// A left double-click on the caption bar away from its buttons.
constexpr tmall::toolkit::MouseEvent kAway{tmall::toolkit::kLeftButton, 0, 300, 2};

using namespace tmall;

const std::string kSkinFolder = std::filesystem::path(TM_DEFAULT_SKIN).parent_path().string();

// The main window started on the headless backend at `width` x `height` px and `density` device
// pixels per pixel, then restored to the normal state by the caption bar, so the strips and the
// region are in play.
struct Window {
  Window(int width, int height, int density = 1) {
    backend.pixelDensity = density;
    backend.screen = {0, 0, width, height + 40};
    backend.workArea = PixelRect{0, 0, width, height};
    window = std::make_unique<app::MainWindow>(
        app::MainWindowDeps{backend, app::Settings{}, kSkinFolder, [](const std::string&, tmall::net::FetchWait) { return std::string(); },
                            {}, {}, {}});
    window->Form().Show();
  }
  toolkit::HeadlessBackend backend;
  std::unique_ptr<app::MainWindow> window;
};

void BM_PaintCaption(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)), 1040, static_cast<int>(state.range(1)));
  controls::CaptionBar& bar = *w.window->captionBar;
  bar.REDRAW();
  const std::size_t live = gdi::LiveObjectCount();
  for (auto _ : state) bar.REDRAW();
  state.counters["gdi_growth"] = static_cast<double>(gdi::LiveObjectCount()) - static_cast<double>(live);
  state.counters["width_px"] = bar.ScaleWidth();
  state.counters["density"] = bar.Surface().Density();
}
BENCHMARK(BM_PaintCaption)->ArgNames({"width", "density"})->Args({1920, 1})->Args({1920, 2})->Unit(benchmark::kMicrosecond);

// The pointer moving inside the close button: its hover image is read and drawn again.
void BM_HoverSwap(benchmark::State& state) {
  Window w(1920, 1040);
  controls::CaptionBar& bar = *w.window->captionBar;
  const float x = static_cast<float>(bar.ScaleWidth() - bar.buttonsRight - bar.CloseImage().Width() / 2);
  const float y = static_cast<float>(bar.buttonsTop + bar.CloseImage().Height() / 2);
  bar.UserMouseMove({0, 0, x, y});
  const std::size_t live = gdi::LiveObjectCount();
  for (auto _ : state) bar.UserMouseMove({0, 0, x, y});
  state.counters["gdi_growth"] = static_cast<double>(gdi::LiveObjectCount()) - static_cast<double>(live);
}
BENCHMARK(BM_HoverSwap)->Unit(benchmark::kMicrosecond);

// The caption bar's maximise and restore, with every resize they cause.
void BM_MaximiseRestore(benchmark::State& state) {
  Window w(1920, 1040);
  controls::CaptionBar& bar = *w.window->captionBar;
  bar.UserMouseMove({0, 0, 300, 2});
  bar.UserDblClick(kAway);
  bar.UserDblClick(kAway);
  const std::size_t live = gdi::LiveObjectCount();
  for (auto _ : state) {
    bar.UserDblClick(kAway);
    bar.UserDblClick(kAway);
  }
  state.counters["gdi_growth"] = static_cast<double>(gdi::LiveObjectCount()) - static_cast<double>(live);
}
BENCHMARK(BM_MaximiseRestore)->Unit(benchmark::kMicrosecond);

// One step of a sizing drag at 1920 x 1040 px in the normal state.
void BM_WindowResizeStep(benchmark::State& state) {
  Window w(1920, 1040, static_cast<int>(state.range(0)));
  toolkit::Form& form = w.window->Form();
  w.window->captionBar->UserMouseMove({0, 0, 300, 2});
  w.window->captionBar->UserDblClick(kAway);  // restore to the normal state
  const float tpp = form.TwipsPerPixelX();
  bool wide = false;
  const auto step = [&] {
    wide = !wide;
    form.NativeBoundsChanged(0, 0, (wide ? 1920 : 1919) * tpp, 1040 * tpp);
  };
  step();
  const std::size_t live = gdi::LiveObjectCount();
  for (auto _ : state) step();
  state.counters["gdi_growth"] = static_cast<double>(gdi::LiveObjectCount()) - static_cast<double>(live);
  state.counters["shown_state"] = w.window->captionBar->ShownState();
  state.counters["density"] = w.window->captionBar->Surface().Density();
}
BENCHMARK(BM_WindowResizeStep)->ArgName("density")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
