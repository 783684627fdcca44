/*
 * Checks that a skin bitmap holder owns the bitmap handle it is given, exposes it through a device
 * context and deletes it on reload or destruction. The fixture compares the counts of live
 * graphics objects before and after each test, so a leak fails even a test that looks at something
 * else. Several tests put the holder in an inner block to inspect handles after its destructor has
 * run.
 */
#include "skin/skin_bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/bag/property_value.h"
#include "skin_test_util.h"

namespace tmall::skin {
using bag::Picture;
using bag::PropertyValue;
namespace {

using testing::Pattern;

class ClsBitmap : public ::testing::Test {
 protected:
  // Runs after the test body has returned, so holders local to the test are already destroyed when
  // the counts are compared.
  void TearDown() override {
    EXPECT_EQ(gdi::LiveBitmapCount(), bitmapsBefore) << "every bitmap deleted";
    EXPECT_EQ(gdi::LiveObjectCount(), objectsBefore) << "every device context deleted";
  }
  static bool Alive(gdi::HBITMAP h) {
    gdi::BITMAP bm{};
    return gdi::GetObjectA(h, sizeof bm, &bm) != 0;
  }
  // Taken when the fixture is constructed, before the body creates anything; a fresh fixture per
  // test gives each its own baseline.
  const std::size_t bitmapsBefore = gdi::LiveBitmapCount();
  const std::size_t objectsBefore = gdi::LiveObjectCount();
};

TEST_F(ClsBitmap, StartsEmpty) {
  const SkinBitmap holder;
  EXPECT_EQ(holder.hdc(), 0);
  EXPECT_EQ(holder.Width(), 0);
  EXPECT_EQ(holder.Height(), 0);
}

TEST_F(ClsBitmap, LoadHoldsTheBitmapInItsOwnDeviceContext) {
  SkinBitmap holder;
  const auto picture = Pattern(20, 16);
  ASSERT_EQ(holder.LoadResource(gdi::CreateBitmapFromImage(picture)), kTrue);
  EXPECT_EQ(holder.Width(), 20);
  EXPECT_EQ(holder.Height(), 16);
  ASSERT_NE(holder.hdc(), 0);
  EXPECT_EQ(gdi::GetPixel(holder.hdc(), 19, 15), picture.At(19, 15));
}

TEST_F(ClsBitmap, LoadingZeroEmptiesButKeepsTheSize) {
  SkinBitmap holder;
  const gdi::HBITMAP bitmap = gdi::CreateBitmapFromImage(Pattern(20, 16));
  holder.LoadResource(bitmap);
  // Zero releases the old bitmap but leaves 20 x 16 in place, so hdc(), not the size, tells
  // whether the holder is empty.
  EXPECT_EQ(holder.LoadResource(0), kFalse);
  EXPECT_EQ(holder.hdc(), 0);
  EXPECT_EQ(holder.Width(), 20);
  EXPECT_EQ(holder.Height(), 16);
  EXPECT_FALSE(Alive(bitmap));
}

TEST_F(ClsBitmap, ReloadDeletesTheFirstAndDestroyTheSecond) {
  const gdi::HBITMAP first = gdi::CreateBitmapFromImage(Pattern(4, 4));
  const gdi::HBITMAP second = gdi::CreateBitmapFromImage(Pattern(5, 3));
  {
    SkinBitmap holder;
    holder.LoadResource(first);
    ASSERT_EQ(holder.LoadResource(second), kTrue);
    EXPECT_FALSE(Alive(first));
    EXPECT_TRUE(Alive(second));
    // Two bitmaps were created since the baseline and the reload deleted one, leaving one.
    EXPECT_EQ(gdi::LiveBitmapCount(), bitmapsBefore + 1);
    EXPECT_EQ(holder.Width(), 5);
  }
  EXPECT_FALSE(Alive(second));
}

TEST_F(ClsBitmap, PictureReadFromABagLivesInTheHolder) {
  SkinBitmap holder;
  {
    const PropertyValue value(*Picture::FromImage(Pattern(6, 2)));
    // Release gives the raw handle to the holder, which must outlast the property value destroyed
    // at the end of this block.
    ASSERT_EQ(holder.LoadResource(value.ToBitmap().Release()), kTrue);
  }
  EXPECT_EQ(holder.Width(), 6);
  EXPECT_NE(holder.hdc(), 0);
}

TEST_F(ClsBitmap, HandleThatIsNoBitmapGivesTrueWithNoSize) {
  const gdi::HDC notABitmap = gdi::CreateCompatibleDC(0);
  {
    SkinBitmap holder;
    // Loaded first so that the zero size below is seen to come from the second load, not from the
    // empty start.
    holder.LoadResource(gdi::CreateBitmapFromImage(Pattern(3, 3)));
    EXPECT_EQ(holder.LoadResource(notABitmap), kTrue);
    EXPECT_EQ(holder.Width(), 0);
    EXPECT_EQ(holder.Height(), 0);
  }
  EXPECT_TRUE(gdi::DeleteDC(notABitmap)) << "the holder deletes no device context it was handed";
}

// With no device context to be had the load fails, yet the holder owns the bitmap it was handed
// and deletes it (the fixture's live-object count shows a leak).
TEST_F(ClsBitmap, NoDeviceContextStillDeletesTheBitmap) {
  const gdi::HBITMAP bitmap = gdi::CreateBitmapFromImage(Pattern(4, 4));
  {
    SkinBitmap holder;
    // The limit outlives this test unless restored; an ASSERT before the reset could return early
    // and leave it at 0 for later tests.
    gdi::SetMemoryDcLimitForTesting(0);
    EXPECT_EQ(holder.LoadResource(bitmap), kFalse);
    gdi::SetMemoryDcLimitForTesting(SIZE_MAX);
    EXPECT_EQ(holder.hdc(), 0);
    EXPECT_TRUE(Alive(bitmap));
  }
  EXPECT_FALSE(Alive(bitmap));
}

TEST_F(ClsBitmap, LoadFileReadsPng) {
  testing::TempDir dir;
  dir.Write("a.png", testing::PatternPng(9, 7));
  dir.Write("b.png", "not a picture");
  SkinBitmap holder;
  ASSERT_EQ(holder.LoadFile(dir.File("a.png")), kTrue);
  EXPECT_EQ(holder.Width(), 9);
  EXPECT_EQ(holder.Height(), 7);
  // The second failure starts from an already emptied holder, and the size of the last good load
  // still stands.
  for (const char* bad : {"b.png", "missing.png"}) {
    EXPECT_EQ(holder.LoadFile(dir.File(bad)), kFalse) << bad;
    EXPECT_EQ(holder.hdc(), 0);
    EXPECT_EQ(holder.Width(), 9);
  }
}

TEST_F(ClsBitmap, PaintCopiesTheWholeBitmap) {
  gdi::Surface surface(8, 6, 0xFF000000);
  const auto picture = Pattern(3, 2);
  SkinBitmap holder;
  holder.Paint(surface.Hdc(), 0, 0);
  EXPECT_EQ(surface.Pixel(0, 0), 0xFF000000u) << "an empty holder draws nothing";
  holder.LoadResource(gdi::CreateBitmapFromImage(picture));
  holder.Paint(surface.Hdc(), 4, 3);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      // The 3 x 2 picture at (4, 3) covers x 4 to 6 and y 3 to 4, so surface pixel (5, 4) must
      // equal picture pixel (1, 1).
      const bool inside = x >= 4 && x < 7 && y >= 3 && y < 5;
      EXPECT_EQ(surface.Pixel(x, y), inside ? picture.At(x - 4, y - 3) : 0xFF000000u) << x << "," << y;
    }
}

}  // namespace
}  // namespace tmall::skin
