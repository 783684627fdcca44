// What a chrome paint costs on the skin side: reading skin.jss, loading its pictures into holders,
// and tiling a picture across a surface.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/png.h"
#include "skin/skin_cache.h"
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
  std::array<skin::SkinBitmap, 7> holders;
  constexpr std::array<const char*, 7> keys = {"TOPLEFT", "TOPMID", "TOPRIGHT", "CLOSE", "MAX", "MIN", "ONTOP1"};
  for (auto _ : state)
    for (std::size_t i = 0; i < keys.size(); ++i) skin::ReadSkinPicture(bag, keys[i], holders[i]);
}
BENCHMARK(BM_LoadCaptionPictures);

// The middle tile copied across a caption bar of the given width.
void BM_TileCaption(benchmark::State& state) {
  const bag::PropertyBag bag = skin::LoadSkinBag(TM_DEFAULT_SKIN);
  skin::SkinBitmap tile;
  skin::ReadSkinPicture(bag, "TOPMID", tile);
  const int width = static_cast<int>(state.range(0));
  gdi::Surface surface(width, tile.Height());
  for (auto _ : state)
    for (int x = 0; x <= width; x += tile.Width())
      benchmark::DoNotOptimize(gdi::BitBlt(surface.Hdc(), x, 0, tile.Width(), tile.Height(), tile.hdc(), 0, 0, gdi::SRCCOPY));
}
BENCHMARK(BM_TileCaption)->Arg(1280)->Arg(2560);

// Writes a skin of 24 one-colour pictures of 4096 x 4096 (1.5 GiB once decoded) to `path`, from
// a child process so that making it does not count in this process's peak memory.
void WriteHugeSkin(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    bag::PropertyBag bag;
    const auto picture = bag::Picture::FromImage(Image{4096, 4096, std::vector<std::uint32_t>(4096 * 4096, 0xFF336699u)});
    for (std::size_t i = 0; i < 24; ++i) bag.WriteProperty(skin::kSkinKeys[i], *picture);
    std::ofstream(path, std::ios::binary) << skin::WrapSkinContents(bag.Contents());
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

// What the chrome's paints keep of a skin: the cached bag and every picture in a holder. Arg 0 is
// the default skin, 1 the huge one (refused). Run one at a time (--benchmark_filter) to compare
// the peak memory: the huge skin must stay within 50 MB of the default one.
void BM_PaintEveryPiece(benchmark::State& state) {
  const bool huge = state.range(0) != 0;
  const std::string path = huge ? "/tmp/tm_huge_skin_" + std::to_string(::getpid()) + ".jss" : TM_DEFAULT_SKIN;
  if (huge) WriteHugeSkin(path);
  std::ostringstream errors;
  for (auto _ : state) {
    skin::SkinCache cache(errors);
    std::array<skin::SkinBitmap, skin::kSkinKeys.size()> holders;
    const auto bag = cache.Load(path);
    for (std::size_t i = 0; i < holders.size(); ++i) skin::ReadSkinPicture(*bag, skin::kSkinKeys[i], holders[i]);
    benchmark::DoNotOptimize(holders);
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
  if (huge) std::remove(path.c_str());
}
BENCHMARK(BM_PaintEveryPiece)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
