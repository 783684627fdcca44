// What a chrome paint costs on the skin side: reading skin.jss, loading its pictures into holders,
// and tiling a picture across a surface.
#include <benchmark/benchmark.h>

#include <array>

#include "platform/gdi/gdi.h"
#include "skin/skin_file.h"

namespace {

using namespace tmall;

void BM_LoadSkinBag(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(skin::LoadSkinBag(TM_DEFAULT_SKIN));
}
BENCHMARK(BM_LoadSkinBag);

// The caption bar's share of a paint: its seven pictures into holders.
void BM_LoadCaptionPictures(benchmark::State& state) {
  const bag::PropertyBag bag = skin::LoadSkinBag(TM_DEFAULT_SKIN);
  std::array<skin::clsBitmap, 7> holders;
  constexpr std::array<const char*, 7> keys = {"TOPLEFT", "TOPMID", "TOPRIGHT", "CLOSE", "MAX", "MIN", "ONTOP1"};
  for (auto _ : state)
    for (std::size_t i = 0; i < keys.size(); ++i) skin::ReadSkinPicture(bag, keys[i], holders[i]);
}
BENCHMARK(BM_LoadCaptionPictures);

// The middle tile copied across a caption bar of the given width.
void BM_TileCaption(benchmark::State& state) {
  const bag::PropertyBag bag = skin::LoadSkinBag(TM_DEFAULT_SKIN);
  skin::clsBitmap tile;
  skin::ReadSkinPicture(bag, "TOPMID", tile);
  const int width = static_cast<int>(state.range(0));
  gdi::Surface surface(width, tile.Height());
  for (auto _ : state)
    for (int x = 0; x <= width; x += tile.Width())
      gdi::BitBlt(surface.Hdc(), x, 0, tile.Width(), tile.Height(), tile.hdc(), 0, 0, gdi::SRCCOPY);
}
BENCHMARK(BM_TileCaption)->Arg(1280)->Arg(2560);

}  // namespace

BENCHMARK_MAIN();
