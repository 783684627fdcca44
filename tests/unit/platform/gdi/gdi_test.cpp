/*
 * Exercises the in-memory drawing layer by its handles: bitmaps are selected into device contexts,
 * BitBlt copies between contexts, and a Surface is a destination with a context of its own. A
 * surface at density 2 and a bitmap with a twin also carry a picture of twice the size, and much
 * of the file checks when that picture is used, made anew or dropped. The handle tests rely on the
 * live object count and on the order of release, because a bitmap cannot be deleted while a
 * context holds it. The last tests turn pictures into PNG bytes and back.
 */
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/gdi/png.h"
#include "skin_test_util.h"

namespace tmall::gdi {
namespace {

using skin::testing::Pattern;
namespace testing = skin::testing;

// Members stand in the order of BitBlt's arguments: the destination corner, the block's size, then
// the source corner.
struct BlitCase {
  const char* what;
  int x, y, w, h, sx, sy;
};

// Every destination pixel is either the source pixel it maps to (when both lie inside their
// pixels) or untouched.
TEST(GdiBitBlt, ClipsToDestinationAndSource) {
  // For "negative source origin", pixel (x, y) comes from source (x - 2, y - 1), so copying starts
  // at (2, 1) with source (0, 0) and leaves the rest alone. In "source past its edge" just (0, 0)
  // and (0, 1) still find a source pixel. Twice the huge block's width is 4000000000, more than an
  // int holds, so at density 2 it must be clipped before it is doubled.
  const BlitCase cases[] = {
      {"inside", 1, 1, 2, 2, 0, 0},          {"left and top outside", -2, -1, 4, 3, 0, 0},
      {"right and bottom outside", 3, 2, 5, 5, 0, 0}, {"negative source origin", 0, 0, 4, 3, -2, -1},
      {"source past its edge", 0, 0, 4, 3, 2, 1}, {"empty block", 0, 0, 0, 3, 0, 0},
      {"negative size", 0, 0, -3, 3, 0, 0},   {"huge block", -1000000, -1000000, 2000000000, 2000000000, 0, 0},
      {"all outside", 10, 10, 3, 3, 0, 0},
  };
  const Image source = Pattern(3, 3), twice = Pattern(6, 6, 0x90);
  // The same source twice: without a double-density picture, and with one.
  const HBITMAP plain = CreateBitmapFromImage(source), twinned = CreateBitmapFromImage(source);
  ASSERT_TRUE(SetDoubleDensityPixels(twinned, twice));
  const HDC plainDc = CreateCompatibleDC(0), twinnedDc = CreateCompatibleDC(0);
  ASSERT_NE(SelectObject(plainDc, plain), 0);
  ASSERT_NE(SelectObject(twinnedDc, twinned), 0);
  for (const auto& c : cases)
    for (const int density : {1, 2})
      for (const bool twin : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + ", density " + std::to_string(density) + (twin ? ", twin" : ""));
        // A new surface for each combination, filled with one known colour in both pictures, so
        // that any pixel not copied can be recognised.
        Surface dest(5, 4, 0xFF112233);
        dest.SetDensity(density, 0xFF112233);
        // Success is expected even where nothing is left to copy after clipping, as with the empty
        // and the negative block.
        ASSERT_TRUE(BitBlt(dest.Hdc(), c.x, c.y, c.w, c.h, twin ? twinnedDc : plainDc, c.sx, c.sy, SRCCOPY));
        // The expected result, worked out per pixel and independently of how BitBlt clips: the
        // pixel has to lie in the block, and the source pixel it maps to has to lie in the 3 x 3
        // source.
        const auto copied = [&](int x, int y) {
          const int fx = c.sx + x - c.x, fy = c.sy + y - c.y;
          return x >= c.x && y >= c.y && x - c.x < c.w && y - c.y < c.h && fx >= 0 && fy >= 0 && fx < 3 && fy < 3;
        };
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 5; ++x)
            EXPECT_EQ(dest.Pixel(x, y), copied(x, y) ? source.At(c.sx + x - c.x, c.sy + y - c.y) : 0xFF112233u)
                << x << "," << y;
        // At density 2 each pixel's 2 x 2 device pixels: the twin's where the source has one,
        // else the pixel itself.
        const Image& dense = dest.DoubleDensity();
        ASSERT_EQ(dense.width, density == 2 ? 10 : 0);
        for (int y = 0; y < dense.height; ++y)
          for (int x = 0; x < dense.width; ++x) {
            // In the "inside" case, device pixel (3, 2) belongs to pixel (1, 1), which maps to
            // source (0, 0). With a twin it takes the twin's pixel (1, 0), the right half of that
            // 2 x 2 square; without one it takes source (0, 0) itself.
            const int fx = c.sx + x / 2 - c.x, fy = c.sy + y / 2 - c.y;
            const std::uint32_t want = !copied(x / 2, y / 2) ? 0xFF112233u
                                       : twin                ? twice.At(2 * fx + x % 2, 2 * fy + y % 2)
                                                             : source.At(fx, fy);
            EXPECT_EQ(dense.At(x, y), want) << "device pixel " << x << "," << y;
          }
      }
  // The contexts go first: DeleteObject refuses a bitmap that is still selected.
  EXPECT_TRUE(DeleteDC(plainDc));
  EXPECT_TRUE(DeleteDC(twinnedDc));
  EXPECT_TRUE(DeleteObject(plain));
  EXPECT_TRUE(DeleteObject(twinned));
}

// A twin is exactly twice the bitmap's size; a density-2 surface keeps its double-density pixels
// through a resize and a fill, and drops them when drawn on directly (until the next fill).
TEST(GdiDensity, TwinsFitAndDirectDrawingLeavesTheTwinBehind) {
  const HBITMAP bitmap = CreateBitmapFromImage(Pattern(3, 2));
  // The bitmap is 3 x 2, so 6 x 4 is the one size that fits; a single row or column off is already
  // refused.
  for (const Image& wrong : {Pattern(6, 5), Pattern(5, 4), Pattern(3, 2), Image{}})
    EXPECT_FALSE(SetDoubleDensityPixels(bitmap, wrong)) << wrong.width << " x " << wrong.height;
  EXPECT_FALSE(SetDoubleDensityPixels(0, Pattern(6, 4)));
  // Drawn on, the bitmap's twin no longer shows what it holds: from then on it is doubled.
  ASSERT_TRUE(SetDoubleDensityPixels(bitmap, Pattern(6, 4, 0x90)));
  const HDC dc = CreateCompatibleDC(0), other = CreateCompatibleDC(0);
  const HBITMAP dot = CreateBitmapFromImage(Pattern(1, 1, 0x20));
  const HGDIOBJ stock = SelectObject(dc, bitmap);
  ASSERT_NE(stock, 0);
  // Both contexts start with the same stock bitmap, which may be in several at once, unlike a
  // created one.
  ASSERT_EQ(SelectObject(other, dot), stock);
  ASSERT_TRUE(BitBlt(dc, 0, 0, 1, 1, other, 0, 0, SRCCOPY));
  Surface dense(3, 2);
  dense.SetDensity(2);
  ASSERT_TRUE(BitBlt(dense.Hdc(), 0, 0, 3, 2, dc, 0, 0, SRCCOPY));
  // Device pixel (1, 1) lies in pixel (0, 0), which the dot now covers. Pixel (2, 1), checked next
  // through device pixel (5, 3), was not drawn on, yet it too comes from the plain bitmap: drawing
  // anywhere drops the whole twin.
  EXPECT_EQ(dense.DoubleDensity().At(1, 1), Pattern(1, 1, 0x20).At(0, 0));
  EXPECT_EQ(dense.DoubleDensity().At(5, 3), Pattern(3, 2).At(2, 1));
  SelectObject(dc, stock);  // the stock bitmap back, so both may go
  SelectObject(other, stock);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteObject(dot));
  EXPECT_TRUE(DeleteObject(bitmap));

  Surface s(4, 3, 0xFF000001);
  EXPECT_EQ(s.Density(), 1);
  EXPECT_TRUE(s.DoubleDensity().Empty());
  s.SetDensity(2, 0xFF000002);
  EXPECT_EQ(s.Density(), 2);
  EXPECT_EQ(s.DoubleDensity().pixels, std::vector<std::uint32_t>(8 * 6, 0xFF000002u));
  s.Resize(5, 1, 0xFF000003);
  // 5 x 1 becomes 10 x 2 device pixels. The resize fills all of them with the new colour and keeps
  // none of the old picture.
  EXPECT_EQ(s.DoubleDensity().pixels, std::vector<std::uint32_t>(10 * 2, 0xFF000003u));
  // Access for writing is enough to drop the double-density picture, since the surface cannot see
  // what is changed through it.
  s.Pixels()[0] = 0xFFFFFFFF;  // as text drawn onto the surface
  EXPECT_TRUE(s.DoubleDensity().Empty()) << "no stale double-density picture without the text";
  s.Fill(0xFF000004);
  EXPECT_EQ(s.Pixel(0, 0), 0xFF000004u);
  EXPECT_EQ(s.DoubleDensity().pixels, std::vector<std::uint32_t>(10 * 2, 0xFF000004u));
  s.SetDensity(1);
  EXPECT_TRUE(s.DoubleDensity().Empty());
}

TEST(GdiBitBlt, OnlySourceCopyAndKnownDeviceContexts) {
  Surface dest(2, 2, 0xFF000000);
  const HDC src = CreateCompatibleDC(0);
  EXPECT_FALSE(BitBlt(dest.Hdc(), 0, 0, 2, 2, src, 0, 0, 0x00EE0086));  // SRCPAINT
  EXPECT_FALSE(BitBlt(dest.Hdc(), 0, 0, 2, 2, 0, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(0, 0, 0, 2, 2, src, 0, 0, SRCCOPY));
  const HBITMAP bitmap = CreateCompatibleBitmap(dest.Hdc(), 2, 2);
  EXPECT_FALSE(BitBlt(bitmap, 0, 0, 2, 2, src, 0, 0, SRCCOPY)) << "a bitmap is no device context";
  EXPECT_FALSE(BitBlt(dest.Hdc(), 0, 0, 2, 2, bitmap, 0, 0, SRCCOPY));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(src));
  EXPECT_FALSE(BitBlt(dest.Hdc(), 0, 0, 2, 2, src, 0, 0, SRCCOPY));  // stale
  // None of the refused calls above may have written a pixel before it failed.
  EXPECT_EQ(dest.Pixel(0, 0), 0xFF000000u);
}

TEST(GdiHandles, StaleForeignAndWrongKindHandlesMiss) {
  const std::size_t before = LiveObjectCount();
  const HBITMAP bitmap = CreateBitmapFromImage(Pattern(4, 2));
  const HDC dc = CreateCompatibleDC(0);
  const HDC other = CreateCompatibleDC(0);
  ASSERT_NE(bitmap, 0);
  EXPECT_EQ(LiveObjectCount(), before + 3);

  EXPECT_FALSE(DeleteObject(dc)) << "a device context is no bitmap";
  EXPECT_FALSE(DeleteDC(bitmap)) << "a bitmap is no device context";
  // The context stays alive after this refusal; it is used again below and deleted at the end.
  EXPECT_EQ(ReleaseDC(0, dc), 0) << "only the screen's device context is released";
  EXPECT_EQ(SelectObject(bitmap, dc), 0);

  const HGDIOBJ stock = SelectObject(dc, bitmap);
  EXPECT_NE(stock, 0);
  EXPECT_EQ(SelectObject(other, bitmap), 0) << "a bitmap lives in one device context at a time";
  EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
  EXPECT_FALSE(DeleteObject(stock)) << "the stock bitmap is never deleted";
  // Selecting the stock bitmap again returns the one it replaces and frees it, which is what lets
  // the deletion below succeed.
  EXPECT_EQ(SelectObject(dc, stock), bitmap);

  BITMAP bm{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 2);
  // A buffer one byte too small gets nothing and a result of 0, not a part of the structure.
  EXPECT_EQ(GetObjectA(bitmap, sizeof bm - 1, &bm), 0);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap)) << "stale";
  EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), 0);
  EXPECT_EQ(SelectObject(dc, bitmap), 0);
  // Zero, a negative number and a large number that is not in use have to miss in the lookup for
  // each kind of call.
  for (const HGDIOBJ foreign : {0, -5, 0x7FFFFFFF}) {
    EXPECT_FALSE(DeleteObject(foreign));
    EXPECT_FALSE(DeleteDC(foreign));
    EXPECT_EQ(SelectObject(foreign, stock), 0);
    EXPECT_EQ(GetPixel(foreign, 0, 0), 0u);
  }
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(LiveObjectCount(), before);
}

// Past the largest handle the counter starts again from the first, stepping over handles still
// alive; one deleted before the wrap is handed out again only then.
TEST(GdiHandles, TheCounterWrapsPastLiveHandles) {
  // The counter holds the last handle given out, so low becomes 0x100 and gone 0x101 if both are
  // free. After the largest handle it returns to 0x100, finds low alive there and moves on to
  // 0x101, which is why the wrapped handle equals gone.
  SetLastHandleForTesting(0x100 - 1);
  const HBITMAP low = CreateBitmapFromImage(Pattern(1, 1));
  const HBITMAP gone = CreateBitmapFromImage(Pattern(1, 1));
  ASSERT_LT(low, gone);
  ASSERT_TRUE(DeleteObject(gone));
  SetLastHandleForTesting(std::numeric_limits<HGDIOBJ>::max() - 1);
  const HBITMAP top = CreateBitmapFromImage(Pattern(1, 1));
  EXPECT_EQ(top, std::numeric_limits<HGDIOBJ>::max());
  BITMAP bm{};
  EXPECT_EQ(GetObjectA(gone, sizeof bm, &bm), 0) << "stale until the counter comes round";
  // Made 2 wide where low is 1 wide, so the width read through low's handle shows whether the new
  // bitmap took its place.
  const HBITMAP wrapped = CreateBitmapFromImage(Pattern(2, 1));
  EXPECT_EQ(wrapped, gone) << "the live handle " << low << " is stepped over";
  EXPECT_EQ(GetObjectA(low, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1) << "the live bitmap is untouched";
  for (const HBITMAP h : {low, top, wrapped}) EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiHandles, DeletingDeviceContextReleasesItsBitmap) {
  const HBITMAP bitmap = CreateBitmapFromImage(Pattern(2, 2));
  const HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, bitmap);
  EXPECT_TRUE(DeleteDC(dc));
  // Succeeds only because deleting the context let go of the bitmap; while selected, it would be
  // refused.
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiHandles, ScreenDeviceContextComesAndGoes) {
  const std::size_t before = LiveObjectCount();
  const HDC screen = GetDC(0);
  EXPECT_NE(screen, 0);
  // No window but 0, the screen, has a device context here.
  EXPECT_EQ(GetDC(7), 0);
  EXPECT_EQ(ReleaseDC(0, screen), 1);
  EXPECT_EQ(ReleaseDC(0, screen), 0);
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(GdiSurface, HasItsOwnDeviceContextUntilDestroyed) {
  // Kept outside the block so that the handle can be tried after its surface is gone.
  HDC hdc = 0;
  {
    Surface surface(3, 2, 0xFF0000FF);
    hdc = surface.Hdc();
    EXPECT_EQ(surface.Snapshot().pixels, std::vector<std::uint32_t>(6, 0xFF0000FF));
    // Pixels are stored row by row from the top: index 4 at a width of 3 is row 1, column 1.
    surface.Pixels()[4] = 0xFFABCDEF;
    EXPECT_EQ(surface.Pixel(1, 1), 0xFFABCDEFu);
    EXPECT_EQ(SelectObject(hdc, 1), 0) << "a surface takes no bitmap";
    surface.Resize(7, 5);
    EXPECT_EQ(surface.Width(), 7);
    EXPECT_EQ(surface.Height(), 5);
  }
  Surface other(1, 1);
  EXPECT_FALSE(BitBlt(hdc, 0, 0, 1, 1, other.Hdc(), 0, 0, SRCCOPY));
}

TEST(GdiPng, RoundTripsOpaqueAndTranslucentPictures) {
  Image translucent = Pattern(5, 3);
  // Index 7 at a width of 5 is pixel (2, 1). Its red of 0xFF is above its alpha of 0x80, which
  // premultiplied pixels cannot have, so it survives only if colours are stored without being
  // scaled by alpha.
  translucent.pixels[7] = 0x80FF0000;
  for (const Image& img : {Pattern(5, 3), translucent}) {
    const auto back = DecodePng(EncodePng(img));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, img.width);
    EXPECT_EQ(back->height, img.height);
    EXPECT_EQ(back->pixels, img.pixels);
  }
}

TEST(GdiPng, RejectsWhatDoesNotDecodeOrIsTooLarge) {
  const std::string good = EncodePng(Pattern(40, 30));
  std::string badCrc = good;
  // Flips four bits of a byte in the middle and leaves the length as it was, so the damage has to
  // be found by decoding and not by a short read.
  badCrc[good.size() / 2] ^= 0x55;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"text", "hello, world"},
      {"signature only", good.substr(0, 8)},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"damaged data", badCrc},
      {"too wide", testing::RawGrayPng(kMaxPngSide + 1, 1)},
      {"too tall", testing::RawGrayPng(1, kMaxPngSide + 1)},
  };
  for (const auto& c : cases) EXPECT_FALSE(DecodePng(c.bytes)) << c.what;
  EXPECT_TRUE(DecodePng(testing::RawGrayPng(kMaxPngSide, 1))) << "the largest size is allowed";
  // An image without pixels encodes to no bytes, which DecodePng refuses, so it does not make the
  // round trip.
  EXPECT_EQ(EncodePng(Image{}), "");
}

}  // namespace
}  // namespace tmall::gdi
