/*
 * Checks the property bag from both ends: properties written by name, then read back or turned
 * into bytes by Contents and rebuilt by SetContents, and bytes put together by hand, good and bad.
 * EveryKind supplies one filled bag for the round trip, for showing that a failed load empties a
 * bag, and for cutting good contents short. The later tests leave the bag and look at a single
 * value's conversions, then at who owns the bitmap a picture value hands out. Those compare the
 * live bitmap count with a baseline taken at their start, so bitmaps that already exist do not
 * matter.
 */
#include "platform/bag/property_bag.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "platform/gdi/gdi.h"
#include "skin_test_util.h"

namespace tmall::bag {
namespace {

using skin::testing::Bytes;
using skin::testing::PatternPng;

// One property for each value kind that the tests here decode, numbered 0 to 7 in the byte format.
// The names differ even when letter case is ignored; two that did not would merge into one entry
// and break the count of 8 in the round trip.
PropertyBag EveryKind() {
  PropertyBag bag;
  // Written without a default, an empty value is stored as an entry of its own; it counts towards
  // the 8.
  bag.WriteProperty("Nothing", PropertyValue());
  // Text may hold bytes outside ASCII and control characters, both of which are refused in a name.
  bag.WriteProperty("Caption", PropertyValue(std::string("天猫 Mall\t\n")));
  bag.WriteProperty("ONTOP", PropertyValue(Bool16{kTrue}));
  bag.WriteProperty("XOFFSET", PropertyValue(std::int16_t{-32768}));
  bag.WriteProperty("BackColor", PropertyValue(std::int32_t{std::bit_cast<std::int32_t>(0x80000012u)}));
  // -0.1 has no exact binary form, so it comes back equal only if the double's bits are stored,
  // not a rounded decimal text.
  bag.WriteProperty("Ratio", PropertyValue(-0.1));
  bag.WriteProperty("TOPLEFT", PropertyValue(*Picture::FromPng(PatternPng(7, 5))));
  bag.WriteProperty("Font", PropertyValue(Font{"WenQuanYi Zen Hei", 11.25, 700, Font::kItalic | Font::kUnderline, 134}));
  return bag;
}

TEST(PropertyBag, EveryKindRoundTrips) {
  const PropertyBag bag = EveryKind();
  PropertyBag back;
  ASSERT_TRUE(back.SetContents(bag.Contents()));
  ASSERT_EQ(back.Entries().size(), 8u);
  for (const auto& e : bag.Entries()) {
    SCOPED_TRACE(e.name);
    const PropertyValue read = back.ReadProperty(e.name);
    EXPECT_EQ(read.GetKind(), e.value.GetKind());
    EXPECT_EQ(read.Get(), e.value.Get());
  }
  // Comparing the bytes as well covers what the loop cannot see: the order of the entries and the
  // spelling of their names.
  EXPECT_EQ(back.Contents(), bag.Contents());
  EXPECT_EQ(back.ReadProperty("TOPLEFT").As<Picture>()->Width(), 7);
}

// Bytes written by hand from the format description decode, and the bag writes the same bytes.
TEST(PropertyBag, ReadsAndWritesTheDocumentedFormat) {
  // The header takes 10 bytes: "PBAG", a 16-bit version and a 32-bit entry count. An entry is a
  // name with a 16-bit length, a kind byte and the value. Kind 3 holds 16 bits, so 0xFFFE reads as
  // 65534 - 65536 = -2; kind 4 holds 32 bits, and kind 1 is a 32-bit length followed by the text.
  const std::string bytes = Bytes()
                                .Header(3)
                                .Name("FROMTOP").U8(3).U16(0xFFFE)
                                .Name("FORECOLOR").U8(4).U32(0x00FFFFFF)
                                .Name("Title").U8(1).U32(2).Raw("ok")
                                .Str();
  PropertyBag bag;
  ASSERT_TRUE(bag.SetContents(bytes));
  EXPECT_EQ(bag.ReadProperty("FROMTOP").ToInt16(), -2);
  EXPECT_EQ(bag.ReadProperty("FORECOLOR").ToColor(), 0x00FFFFFFu);
  EXPECT_EQ(*bag.ReadProperty("Title").As<std::string>(), "ok");
  EXPECT_EQ(bag.Contents(), bytes);
}

TEST(PropertyBag, NamesIgnoreLetterCase) {
  PropertyBag bag;
  bag.WriteProperty("bordertype", PropertyValue(std::int16_t{2}), PropertyValue(std::int16_t{0}));
  bag.WriteProperty("backcolor", PropertyValue(std::int32_t{255}), PropertyValue(std::int32_t{0}));
  EXPECT_EQ(bag.ReadProperty("BORDERTYPE").ToInt16(), 2);
  EXPECT_EQ(bag.ReadProperty("BackColor", PropertyValue(std::int32_t{0})).ToInt32(), 255);
  // Another spelling of a stored name overwrites that entry instead of adding one, so the count
  // stays at 2 while the value goes from 2 to 3.
  bag.WriteProperty("BORDERTYPE", PropertyValue(std::int16_t{3}), PropertyValue(std::int16_t{0}));
  EXPECT_EQ(bag.Entries().size(), 2u);
  EXPECT_EQ(bag.ReadProperty("BorderType").ToInt16(), 3);
}

TEST(PropertyBag, DefaultsOnRead) {
  PropertyBag bag;
  bag.WriteProperty("Style", PropertyValue(std::int16_t{1}));
  EXPECT_EQ(bag.ReadProperty("Style", PropertyValue(std::int16_t{2})).ToInt16(), 1);
  EXPECT_EQ(bag.ReadProperty("Missing", PropertyValue(std::int16_t{2})).ToInt16(), 2);
  EXPECT_TRUE(bag.ReadProperty("Missing").IsEmpty());
  // An empty value converts to the number 0, not to "no number", so a missing property reads as 0
  // even when the caller gives no default.
  EXPECT_EQ(bag.ReadProperty("Missing").ToInt32(), 0);
}

TEST(PropertyBag, ValueEqualToItsDefaultIsNotStored) {
  PropertyBag bag;
  const PropertyValue def(Bool16{kFalse});
  EXPECT_TRUE(bag.WriteProperty("ONTOP", PropertyValue(Bool16{kFalse}), def));
  // The write reports success although nothing is stored. The reader has to pass the same default
  // to get the value back, since the bag keeps no trace of it.
  EXPECT_TRUE(bag.Empty());
  EXPECT_EQ(bag.ReadProperty("ONTOP", def).ToBool16(), kFalse);

  bag.WriteProperty("ONTOP", PropertyValue(Bool16{kTrue}), def);
  EXPECT_EQ(bag.ReadProperty("ONTOP", def).ToBool16(), kTrue);
  // Writing the default again must not leave the old value behind.
  bag.WriteProperty("ontop", PropertyValue(Bool16{kFalse}), def);
  EXPECT_TRUE(bag.Empty());
  EXPECT_EQ(bag.ReadProperty("ONTOP", def).ToBool16(), kFalse);
  EXPECT_FALSE(bag.WriteProperty("", PropertyValue(std::int16_t{1}), def)) << "no name";
}

TEST(PropertyBag, LaterDuplicateReplacesEarlier) {
  PropertyBag bag;
  // The header counts two entries but the bag ends up with one: loading applies the same rule for
  // letter case as writing does, and the last value wins.
  ASSERT_TRUE(bag.SetContents(Bytes().Header(2).Name("TOPMID").U8(3).U16(1).Name("topmid").U8(3).U16(2).Str()));
  EXPECT_EQ(bag.Entries().size(), 1u);
  EXPECT_EQ(bag.ReadProperty("TopMid").ToInt16(), 2);
}

// Each case breaks one rule of the format. The lengths and counts of 0xFFFFFFFF have to be checked
// against the bytes that remain before they are used to reserve or to add up anything. The
// 256-byte name fits its 16-bit length field and fails on the limit of 255 instead.
TEST(PropertyBag, RejectsMalformedContentsAndStaysEmpty) {
  const std::string png = PatternPng(2, 2);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"bad magic", Bytes().Raw("PBAX").U16(1).U32(0).Str()},
      {"other version", Bytes().Raw("PBAG").U16(2).U32(0).Str()},
      {"short header", Bytes().Raw("PBAG").U16(1).U16(0).Str()},
      {"fewer entries than counted", Bytes().Header(2).Name("A").U8(0).Str()},
      {"trailing bytes", Bytes().Header(1).Name("A").U8(0).U8(0).Str()},
      {"unknown kind", Bytes().Header(1).Name("A").U8(8).Str()},
      {"empty name", Bytes().Header(1).Name("").U8(0).Str()},
      {"name of 256 bytes", Bytes().Header(1).Name(std::string(256, 'A')).U8(0).Str()},
      {"name with a control character", Bytes().Header(1).Name("A\tB").U8(0).Str()},
      {"name with a non-ASCII byte", Bytes().Header(1).Name("\xC3\xA9").U8(0).Str()},
      {"text length past the end", Bytes().Header(1).Name("A").U8(1).U32(5).Raw("abcd").Str()},
      {"huge text length", Bytes().Header(1).Name("A").U8(1).U32(0xFFFFFFFF).Str()},
      {"picture that is no PNG", Bytes().Header(1).Name("A").U8(6).U32(4).Raw("abcd").Str()},
      {"picture cut short", Bytes().Header(1).Name("A").U8(6).U32(static_cast<std::uint32_t>(png.size() / 2)).Raw(png.substr(0, png.size() / 2)).Str()},
      {"picture over 4096 pixels wide", [] {
         const std::string big = skin::testing::RawGrayPng(4097, 1);
         return Bytes().Header(1).Name("A").U8(6).U32(static_cast<std::uint32_t>(big.size())).Raw(big).Str();
       }()},
      {"short int32", Bytes().Header(1).Name("A").U8(4).U16(1).Str()},
      {"short font", Bytes().Header(1).Name("F").U8(7).Name("Sans").U64(0).U16(400).Str()},
      {"huge entry count", Bytes().Header(0xFFFFFFFF).Name("A").U8(0).Str()},
      {"a bad name ends the contents", Bytes().Header(2).Name("A").U8(0).Name("").Str()},
      {"a control-character name ends the contents", Bytes().Header(2).Name("A").U8(0).Name("\x01").Str()},
  };
  for (const auto& c : cases) {
    // The bag starts full, so finding it empty shows that a failed load drops the old properties
    // too, as well as entries that decoded before the bad one.
    PropertyBag bag = EveryKind();
    EXPECT_FALSE(bag.SetContents(c.bytes)) << c.what;
    EXPECT_TRUE(bag.Empty()) << c.what;
  }
  // Every proper prefix of good contents is a short read.
  const std::string good = EveryKind().Contents();
  // Stops one short of the full size, because the whole contents are valid.
  for (std::size_t n = 0; n < good.size(); ++n) {
    PropertyBag bag;
    EXPECT_FALSE(bag.SetContents(std::string_view(good).substr(0, n))) << n;
  }
}

// Offsets count from the start of the contents. In the 'AB' case the header takes 10 bytes and the
// name 2 + 2, so the unknown kind sits at 14. A bad name is reported where its entry begins, at
// 10. A text that runs out is reported at its kind byte: 10 + 4 for the first entry, + 3 for the
// name "B", gives 17. A bad picture is reported at its first byte, after the kind and the 4-byte
// length: 10 + 3 + 1 + 4 = 18.
TEST(PropertyBag, ARejectionSaysWhatAndWhere) {
  const struct {
    std::string bytes;
    std::size_t offset;
    const char* what;
  } cases[] = {
      {"", 0, "no \"PBAG\" at the start"},
      {Bytes().Raw("PBAG").U16(2).U32(0).Str(), 4, "version 2, expected 1"},
      {Bytes().Raw("PBAG").U16(1).U16(0).Str(), 6, "the header ends early"},
      {Bytes().Header(2).Name("A").U8(0).Str(), 6, "an entry count of 2 that 4 bytes cannot hold"},
      {Bytes().Header(1).Name("A").U8(0).U8(0).U8(0).Str(), 14, "2 bytes after the last entry"},
      {Bytes().Header(1).Name("AB").U8(8).Raw("xyz").Str(), 14, "entry 1 of 1 ('AB'): unknown kind 8"},
      {Bytes().Header(1).Name("A\tB").U8(0).Raw("xyz").Str(), 10, "entry 1 of 1: a name that is not 1 to 255 printable"},
      {Bytes().Header(2).Name("A").U8(0).Name("B").U8(1).U32(5).Raw("abcd").Str(), 17,
       "entry 2 of 2 ('B'): its text value runs past the end"},
      {Bytes().Header(1).Name("A").U8(6).U32(4).Raw("abcd").Str(), 18,
       "entry 1 of 1 ('A'): a picture of 4 bytes that is no PNG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PropertyBag bag;
    DecodeError error;
    EXPECT_FALSE(bag.SetContents(c.bytes, &error));
    EXPECT_EQ(error.offset, c.offset);
    // Only the start of the message is compared, so wording after it may change without breaking
    // the test.
    EXPECT_EQ(error.what.substr(0, std::string_view(c.what).size()), c.what);
  }
}

// Rounding comes before the range check, and the two widths are judged apart. 32767.5 lies halfway
// and goes to the even 32768, too large for 16 bits but fine for 32; -32768.5 goes to the even
// -32768 and fits both. NaN, 3e9 and text that is no number give no value, while an empty value
// gives 0 and kTrue gives -1.
TEST(PropertyValue, ConvertsToWholeNumbersWithHalvesToEven) {
  using I16 = std::optional<std::int16_t>;
  using I32 = std::optional<std::int32_t>;
  const struct {
    PropertyValue value;
    I16 i16;
    I32 i32;
  } cases[] = {
      {PropertyValue(), 0, 0},
      {PropertyValue(2.5), 2, 2},
      {PropertyValue(3.5), 4, 4},
      {PropertyValue(-2.5), -2, -2},
      {PropertyValue(32767.4), 32767, 32767},
      {PropertyValue(32767.5), std::nullopt, 32768},
      {PropertyValue(-32768.5), -32768, -32768},
      {PropertyValue(std::numeric_limits<double>::quiet_NaN()), std::nullopt, std::nullopt},
      {PropertyValue(3e9), std::nullopt, std::nullopt},
      {PropertyValue(std::int32_t{40000}), std::nullopt, 40000},
      {PropertyValue(std::int32_t{-32769}), std::nullopt, -32769},
      {PropertyValue(std::int16_t{-7}), -7, -7},
      {PropertyValue(Bool16{kTrue}), -1, -1},
      {PropertyValue(std::string("12")), 12, 12},
      {PropertyValue(std::string("twelve")), std::nullopt, std::nullopt},
      {PropertyValue(Font{"Sans", 9, 400, 0, 0}), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.ToInt16(), c.i16) << static_cast<int>(c.value.GetKind());
    EXPECT_EQ(c.value.ToInt32(), c.i32) << static_cast<int>(c.value.GetKind());
  }
  // A colour with the top bit set is a negative int32; ToColor returns the same bits unsigned
  // instead of refusing the sign.
  EXPECT_EQ(PropertyValue(std::int32_t{std::bit_cast<std::int32_t>(0x80000012u)}).ToColor(), 0x80000012u);
}

TEST(PropertyValue, PictureGivesANewOwnedBitmapOnEachReadAndNoNumber) {
  const std::size_t before = gdi::LiveBitmapCount();
  gdi::HBITMAP handedOn = 0;
  {
    const PropertyValue value(*Picture::FromPng(PatternPng(6, 4)));
    EXPECT_EQ(value.ToInt32(), std::nullopt);
    EXPECT_EQ(value.ToInt16(), std::nullopt);
    EXPECT_EQ(value.ToColor(), std::nullopt);
    EXPECT_EQ(gdi::LiveBitmapCount(), before) << "no number read makes a bitmap";
    const gdi::OwnedBitmap first = value.ToBitmap();
    gdi::OwnedBitmap second = value.ToBitmap();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(gdi::LiveBitmapCount(), before + 2);
    // Release gives up ownership, so leaving the block deletes the first bitmap but not this one.
    // It also outlives the value it came from, and from here on the test has to delete it.
    handedOn = second.Release();
    EXPECT_FALSE(second);
  }
  EXPECT_EQ(gdi::LiveBitmapCount(), before + 1) << "the owned one is deleted, the handed-on one lives";
  gdi::BITMAP bm{};
  ASSERT_EQ(gdi::GetObjectA(handedOn, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 6);
  EXPECT_EQ(bm.bmHeight, 4);
  EXPECT_TRUE(gdi::DeleteObject(handedOn));
  // An integer is not taken for a bitmap handle, even one that looks like it.
  for (const PropertyValue& notAPicture : {PropertyValue(), PropertyValue(std::int32_t{0x100}), PropertyValue(std::string("x"))})
    EXPECT_FALSE(notAPicture.ToBitmap()) << static_cast<int>(notAPicture.GetKind());
  EXPECT_EQ(gdi::LiveBitmapCount(), before);
}

TEST(OwnedBitmap, AMoveDeletesWhatTheTargetHeld) {
  const std::size_t before = gdi::LiveBitmapCount();
  gdi::OwnedBitmap a(gdi::CreateCompatibleBitmap(0, 2, 2));
  gdi::OwnedBitmap b(gdi::CreateCompatibleBitmap(0, 3, 3));
  const gdi::HBITMAP kept = b.Get();
  // Assignment deletes the 2 x 2 bitmap before or while taking the 3 x 3 one, so one of the two
  // stays alive. The move construction below deletes nothing, and assigning an empty owner deletes
  // the last.
  a = std::move(b);
  EXPECT_EQ(a.Get(), kept);
  EXPECT_EQ(gdi::LiveBitmapCount(), before + 1);
  gdi::OwnedBitmap c(std::move(a));
  EXPECT_EQ(c.Get(), kept);
  EXPECT_FALSE(a);
  c = gdi::OwnedBitmap();
  EXPECT_EQ(gdi::LiveBitmapCount(), before);
}

}  // namespace
}  // namespace tmall::bag
