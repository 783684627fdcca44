/*
 * Emulates a small part of the Windows drawing calls in memory: each bitmap and device context is
 * an entry in one process-wide table, and each call looks its handles up there. A memory device
 * context and its bitmap link to each other, and SelectObject, DeleteDC and DeleteObject keep the
 * two links in step. BitBlt resolves both device contexts to the objects that own the pixels,
 * clips, then copies at single and, for dense surfaces, double density. A Surface is an owner of
 * one such entry and reaches its pixels through the table on each call. The table has no lock, so
 * calls must come one at a time.
 */
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

namespace tmall::gdi {
namespace {

enum class Kind { Bitmap, StockBitmap, ScreenDc, MemoryDc, SurfaceDc };

struct Object {
  Object() = default;
  Object(Kind k, Image p, HGDIOBJ l) : kind(k), pixels(std::move(p)), link(l) {}
  Kind kind = Kind::Bitmap;
  Image pixels;  // bitmaps and surfaces
  HGDIOBJ link = 0;       // bitmap: the device context holding it; memory DC: its bitmap
  Image twice;   // the same at double density: a bitmap's own, or a density-2 surface's
  bool dense = false;     // surface: keeps `twice` (density 2)
};

constexpr HGDIOBJ kStockBitmap = 1;

class Table {
 public:
  // The stock bitmap is one opaque black pixel under handle 1, below kFirst, where the counter
  // does not go when it counts up or wraps.
  Table() {
    objects_.emplace(kStockBitmap, Object{Kind::StockBitmap, Pixels(1, 1, 0xFF000000), 0});
  }

  // Steps past handles still alive, so a long-lived object keeps its number after a wrap. With the
  // last handle at 0x7FFFFFFF the next is 0x100, or 0x101 if 0x100 is taken.
  HGDIOBJ Add(Object object) {
    do {
      next_ = next_ == std::numeric_limits<HGDIOBJ>::max() ? kFirst : next_ + 1;
    } while (objects_.contains(next_));
    objects_.emplace(next_, std::move(object));
    return next_;
  }

  // The pointer stays good while other entries come and go, since unordered_map does not move its
  // elements; it dies with Remove of this handle.
  Object* Find(HGDIOBJ h) {
    const auto it = objects_.find(h);
    return it == objects_.end() ? nullptr : &it->second;
  }
  Object* Find(HGDIOBJ h, Kind kind) {
    Object* o = Find(h);
    return o && o->kind == kind ? o : nullptr;
  }
  Object* FindDc(HGDIOBJ h) {
    Object* o = Find(h);
    return o && (o->kind == Kind::ScreenDc || o->kind == Kind::MemoryDc || o->kind == Kind::SurfaceDc) ? o : nullptr;
  }
  Object* FindBitmap(HGDIOBJ h) {
    Object* o = Find(h);
    return o && (o->kind == Kind::Bitmap || o->kind == Kind::StockBitmap) ? o : nullptr;
  }
  void Remove(HGDIOBJ h) { objects_.erase(h); }
  void SetLast(HGDIOBJ h) { next_ = h; }
  std::size_t memoryDcLimit = SIZE_MAX;

  // The object whose pixels the device context `dc` draws on, or null (screen, no DC).
  Object* Drawn(Object* dc) {
    if (!dc) return nullptr;
    if (dc->kind == Kind::SurfaceDc) return dc;
    if (dc->kind != Kind::MemoryDc) return nullptr;
    // The link of a memory device context leads to a live bitmap, because DeleteObject refuses one
    // that is selected.
    return FindBitmap(dc->link);
  }
  Object* Drawn(HDC hdc) { return Drawn(Find(hdc)); }
  Image* PixelsOf(HDC hdc) {
    Object* o = Drawn(hdc);
    return o ? &o->pixels : nullptr;
  }

  std::size_t CountOf(Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(objects_.begin(), objects_.end(), [&](const auto& e) { return e.second.kind == kind; }));
  }

  std::size_t Count(bool bitmapsOnly) const {
    return static_cast<std::size_t>(std::count_if(objects_.begin(), objects_.end(), [&](const auto& e) {
      // The stock bitmap fails both tests, so it is in neither count.
      return e.second.kind == Kind::Bitmap || (!bitmapsOnly && e.second.kind != Kind::StockBitmap);
    }));
  }

  static Image Pixels(int width, int height, std::uint32_t fill) {
    Image image{width, height, {}};
    image.pixels.assign(static_cast<std::size_t>(width) * height, fill);
    return image;
  }

 private:
  static constexpr HGDIOBJ kFirst = 0x100;
  std::unordered_map<HGDIOBJ, Object> objects_;
  HGDIOBJ next_ = kFirst - 1;
};

// Built on first use, so a Surface with static lifetime finds it ready and, having used it while
// being constructed, is destroyed before it.
Table& Objects() {
  static Table table;
  return table;
}

// Every pixel becomes `fill`: one pixel set, then copied onto the next as many again, each copy a
// block move.
void FillPixels(std::vector<std::uint32_t>& pixels, std::uint32_t fill) {
  if (pixels.empty()) return;
  pixels[0] = fill;
  // The filled part doubles each round and the last copy is cut to fit, so source and target never
  // overlap: 10 pixels take copies of 1, 2, 4 and 2.
  for (std::size_t done = 1; done < pixels.size(); done *= 2)
    std::memcpy(pixels.data() + done, pixels.data(), std::min(done, pixels.size() - done) * sizeof fill);
}

bool ValidSize(int width, int height) {
  // The product is taken in 64 bits, so large sides cannot overflow it. The cap of 2^28 pixels
  // also bounds each side, which keeps 2 * width and width * 4 within an int elsewhere.
  return width > 0 && height > 0 && static_cast<long long>(width) * height <= (1LL << 28);
}

}  // namespace

HDC GetDC(HWND hwnd) { return hwnd == 0 ? Objects().Add(Object{Kind::ScreenDc, {}, 0}) : 0; }

int ReleaseDC(HWND hwnd, HDC hdc) {
  if (hwnd != 0 || !Objects().Find(hdc, Kind::ScreenDc)) return 0;
  Objects().Remove(hdc);
  return 1;
}

HDC CreateCompatibleDC(HDC) {
  if (Objects().CountOf(Kind::MemoryDc) >= Objects().memoryDcLimit) return 0;
  return Objects().Add(Object{Kind::MemoryDc, {}, kStockBitmap});
}

bool DeleteDC(HDC hdc) {
  Object* dc = Objects().Find(hdc, Kind::MemoryDc);
  if (!dc) return false;
  // Frees the bitmap for another device context or for DeleteObject; the bitmap itself lives on.
  // The stock bitmap is not matched, as it records no holder.
  if (Object* bitmap = Objects().Find(dc->link, Kind::Bitmap)) bitmap->link = 0;
  Objects().Remove(hdc);
  return true;
}

HBITMAP CreateBitmapFromImage(const Image& image) {
  if (!ValidSize(image.width, image.height) ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
    return 0;
  return Objects().Add(Object{Kind::Bitmap, image, 0});
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (!ValidSize(width, height)) return 0;
  return Objects().Add(Object{Kind::Bitmap, Table::Pixels(width, height, 0xFF000000), 0});
}

bool SetDoubleDensityPixels(HBITMAP bitmap, const Image& twice) {
  Object* b = Objects().Find(bitmap, Kind::Bitmap);
  if (!b || twice.width != 2 * b->pixels.width || twice.height != 2 * b->pixels.height ||
      twice.pixels.size() != static_cast<std::size_t>(twice.width) * twice.height)
    return false;
  b->twice = twice;
  return true;
}

// All refusals come before the first change, so a failed call leaves both links as they were.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  Object* dc = Objects().Find(hdc, Kind::MemoryDc);
  Object* bitmap = Objects().FindBitmap(object);
  if (!dc || !bitmap) return 0;
  const HGDIOBJ previous = dc->link;
  // Must come before the held test, which would otherwise refuse a bitmap already selected in this
  // same device context.
  if (object == previous) return previous;
  // The stock bitmap is exempt and may sit in many device contexts at once.
  if (bitmap->kind == Kind::Bitmap && bitmap->link != 0) return 0;  // held by another device context
  if (Object* old = Objects().Find(previous, Kind::Bitmap)) old->link = 0;
  if (bitmap->kind == Kind::Bitmap) bitmap->link = hdc;
  dc->link = object;
  return previous;
}

int GetObjectA(HGDIOBJ object, int size, BITMAP* out) {
  const Object* bitmap = Objects().FindBitmap(object);
  if (!bitmap || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
  *out = BITMAP{};
  out->bmWidth = bitmap->pixels.width;
  out->bmHeight = bitmap->pixels.height;
  out->bmWidthBytes = bitmap->pixels.width * 4;
  out->bmPlanes = 1;
  out->bmBitsPixel = 32;
  return static_cast<int>(sizeof(BITMAP));
}

bool DeleteObject(HGDIOBJ object) {
  const Object* bitmap = Objects().Find(object, Kind::Bitmap);
  // Removing a selected bitmap would leave its device context linked to a missing entry, so it
  // must be selected out first.
  if (!bitmap || bitmap->link != 0) return false;
  Objects().Remove(object);
  return true;
}

namespace {

// The block (x0, y0)-(x1, y1) of a density-2 surface's double-density pixels from the source at
// (sx, sy): the source's own double-density pixels where it has them, else its pixels doubled.
void CopyTwice(Image& to, const Object& from, long long x0, long long y0, long long x1, long long y1, long long sx,
               long long sy) {
  const bool own = !from.twice.Empty();
  const Image& source = from.pixels;
  for (long long row = 2 * y0; row < 2 * y1; ++row) {
    auto* out = &to.pixels[static_cast<std::size_t>(row * to.width + 2 * x0)];
    // Counted in double-density rows of the source: with y0 = 2 and sy = 5, rows 4 and 5 read rows
    // 10 and 11, and halving both gives source row 5 twice.
    const long long fromRow = row - 2 * y0 + 2 * sy;
    if (own) {
      const auto* in = &from.twice.pixels[static_cast<std::size_t>(fromRow * from.twice.width + 2 * sx)];
      std::copy(in, in + 2 * (x1 - x0), out);
      continue;
    }
    const auto* in = &source.pixels[static_cast<std::size_t>((fromRow / 2) * source.width + sx)];
    // Each source pixel fills two neighbours: with x0 = 3, x1 = 5 and sx = 1, columns 6 to 9 take
    // source columns 1, 1, 2, 2.
    for (long long i = 0; i < x1 - x0; ++i) out[2 * i] = out[2 * i + 1] = in[i];
  }
}

}  // namespace

bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, std::uint32_t rop) {
  Object* destDc = Objects().FindDc(dest);
  Object* srcDc = Objects().FindDc(src);
  if (rop != SRCCOPY || !destDc || !srcDc) return false;
  Object* toObject = Objects().Drawn(destDc);
  const Object* fromObject = Objects().Drawn(srcDc);
  if (!toObject || !fromObject) return true;  // nothing to draw on or from (the screen)
  Image* to = &toObject->pixels;
  const Image* from = &fromObject->pixels;
  // Clip the block to the destination, then to the source, moving both origins together.
  long long x0 = x, y0 = y, sx = srcX, sy = srcY;
  // A negative width or height counts as 0. The 64-bit sums hold for any int arguments.
  long long x1 = x0 + std::max(width, 0), y1 = y0 + std::max(height, 0);
  const auto clip = [](long long& lo, long long& hi, long long& other, long long limit) {
    if (lo < 0) { other -= lo; lo = 0; }
    hi = std::min(hi, limit);
  };
  // For x = -3, width = 10, srcX = 2 and a destination 5 wide, x0 becomes 0, x1 becomes 5 and sx
  // becomes 5. A source 8 wide then cuts x1 to 3, leaving source columns 5 to 7.
  clip(x0, x1, sx, to->width);
  clip(y0, y1, sy, to->height);
  // A source origin left of the picture moves the destination start right by the same amount,
  // possibly past x1; the emptiness test below catches that.
  if (sx < 0) { x0 -= sx; sx = 0; }
  if (sy < 0) { y0 -= sy; sy = 0; }
  x1 = std::min(x1, x0 + (from->width - sx));
  y1 = std::min(y1, y0 + (from->height - sy));
  if (x1 <= x0 || y1 <= y0) return true;
  // Objects are compared, not handles, since two device contexts holding the stock bitmap draw on
  // the same pixels.
  const bool same = toObject == fromObject;
  // A block moved within one picture may overlap itself, so both densities are read from a copy
  // taken before the first write.
  const Object copy = same ? *fromObject : Object{};
  const Object& source = same ? copy : *fromObject;
  for (long long row = 0; row < y1 - y0; ++row) {
    const auto* in = &source.pixels.pixels[static_cast<std::size_t>((sy + row) * source.pixels.width + sx)];
    auto* out = &to->pixels[static_cast<std::size_t>((y0 + row) * to->width + x0)];
    std::copy(in, in + (x1 - x0), out);
  }
  // A dense surface whose double-density picture was dropped by Pixels() stays without one here:
  // this block alone could not rebuild the rest.
  if (toObject->dense && !toObject->twice.Empty())
    CopyTwice(toObject->twice, source, x0, y0, x1, y1, sx, sy);
  else
    toObject->twice = Image{};  // a bitmap drawn on: its own double-density picture no longer matches
  return true;
}

// False only for a handle the table no longer knows, which leaves nothing to free.
void BitmapTraits::Close(HBITMAP bitmap) { (void)DeleteObject(bitmap); }

void SetMemoryDcLimitForTesting(std::size_t limit) { Objects().memoryDcLimit = limit; }
void SetLastHandleForTesting(HGDIOBJ handle) { Objects().SetLast(handle); }

std::size_t LiveObjectCount() { return Objects().Count(false); }
std::size_t LiveBitmapCount() { return Objects().Count(true); }

std::uint32_t GetPixel(HDC hdc, int x, int y) {
  const Image* image = Objects().PixelsOf(hdc);
  // A result of 0 may also be a real, fully transparent black pixel.
  if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
  return image->At(x, y);
}

Image ReadPixels(HDC hdc) {
  const Image* image = Objects().PixelsOf(hdc);
  return image ? *image : Image{};
}

Surface::Surface(int width, int height, std::uint32_t fill) {
  // The entry must exist before Resize, which finds it through hdc_.
  hdc_ = Objects().Add(Object{Kind::SurfaceDc, {}, 0});
  Resize(width, height, fill);
}

Surface::~Surface() { Objects().Remove(hdc_); }

// The lookup cannot miss while the surface lives: ReleaseDC, DeleteDC and DeleteObject each refuse
// an entry of this kind.
int Surface::Width() const { return Objects().PixelsOf(hdc_)->width; }
int Surface::Height() const { return Objects().PixelsOf(hdc_)->height; }

void Surface::Resize(int width, int height, std::uint32_t fill) {
  Object& o = *Objects().Find(hdc_);
  const bool valid = ValidSize(width, height);
  // A size that ValidSize refuses gives an empty 0 x 0 surface, even if just one side is wrong.
  o.pixels = Table::Pixels(valid ? width : 0, valid ? height : 0, fill);
  o.twice = o.dense && valid ? Table::Pixels(2 * width, 2 * height, fill) : Image{};
}

void Surface::SetDensity(int density, std::uint32_t fill) {
  Object& o = *Objects().Find(hdc_);
  // Asking for the current density keeps the picture.
  if (o.dense == (density == 2)) return;
  // Set before Resize, which reads it to decide whether to make the double-density picture.
  o.dense = density == 2;
  Resize(o.pixels.width, o.pixels.height, fill);
}

int Surface::Density() const { return Objects().Find(hdc_)->dense ? 2 : 1; }

void Surface::Fill(std::uint32_t fill) {
  Object& o = *Objects().Find(hdc_);
  FillPixels(o.pixels.pixels, fill);
  if (!o.dense) return;
  if (o.twice.Empty() && !o.pixels.Empty())
    o.twice = Table::Pixels(2 * o.pixels.width, 2 * o.pixels.height, fill);  // made filled
  else
    FillPixels(o.twice.pixels, fill);
}

// The span points into the entry's vector, so Resize or a density change ends its use. Take a new
// span for writing after a Fill: writes through an old one would not drop the double-density
// picture.
std::span<std::uint32_t> Surface::Pixels() {
  Object& o = *Objects().Find(hdc_);
  o.twice = Image{};  // drawn on directly: only the pixels themselves are right now
  return o.pixels.pixels;
}
std::span<const std::uint32_t> Surface::Pixels() const { return Objects().PixelsOf(hdc_)->pixels; }
const Image& Surface::DoubleDensity() const { return Objects().Find(hdc_)->twice; }

}  // namespace tmall::gdi
