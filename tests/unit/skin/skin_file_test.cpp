#include "skin/skin_file.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/gdi/png.h"
#include "skin/skin_cache.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "skin_test_util.h"
#include "unprivileged.h"

namespace tmall::skin {
namespace {

using testing::Bytes;
using testing::TempDir;

using tmall::testing::Unprivileged;

class SkinFile : public ::testing::Test {
 protected:
  SkinFile() { std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755)); }
  std::string SkinWith(const PropertyBag& bag) {
    return dir.Write("skin.jss", WrapSkinContents(bag.Contents()));
  }
  TempDir dir;
};

// Reading never makes a file: a missing skin is no skin, and says so.
TEST_F(SkinFile, MissingFileIsNoSkinAndNothingIsMade) {
  const std::string path = dir.File("skin.jss");
  std::string why;
  EXPECT_TRUE(LoadSkinBag(path, &why).Empty());
  EXPECT_EQ(why, "No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(path));
  why.clear();
  EXPECT_TRUE(LoadSkinBag("", &why).Empty());
  EXPECT_EQ(why, "") << "no path is no skin to tell of";
}

TEST_F(SkinFile, MissingFileInAFolderWeMayNotWriteReadsNothing) {
  const std::filesystem::path locked = dir.Path() / "locked";
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(locked, std::filesystem::perms(0555));
  const std::string path = (locked / "skin.jss").string();
  EXPECT_EQ(Unprivileged([&] { return LoadSkinBag(path).Empty() ? 0 : 1; }), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SkinFile, ReadOnlySkinIsStillRead) {
  PropertyBag bag;
  bag.WriteProperty("FROMTOP", PropertyValue(std::int16_t{3}));
  const std::string path = SkinWith(bag);
  std::filesystem::permissions(path, std::filesystem::perms(0444));
  EXPECT_EQ(Unprivileged([&] {
              std::int16_t fromTop = 0;
              return ReadSkinOffset(LoadSkinBag(path), "FROMTOP", fromTop) && fromTop == 3 ? 0 : 1;
            }),
            0);
}

TEST_F(SkinFile, FilesThatAreNoSkinGiveAnEmptyBagAndSayWhy) {
  PropertyBag one;
  one.WriteProperty("FROMTOP", PropertyValue(std::int16_t{3}));
  const std::string contents = one.Contents();
  const auto record = [&](std::uint16_t type, std::uint16_t dims, std::uint32_t count, std::uint32_t lbound) {
    return Bytes().U16(type).U16(dims).U32(count).U32(lbound).Raw(contents).Str();
  };
  const auto size = static_cast<std::uint32_t>(contents.size());
  const struct {
    const char* what;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"empty file", "", "an empty file"},
      {"text", "TOPLEFT = picture\r\n", "type 0x4F54, expected 0x2011 (an array of bytes) (at offset 0)"},
      {"bag without its record", contents, "type 0x4250"},
      {"short record", record(0x2011, 1, 0, 0).substr(0, 10), "10 bytes, shorter than the 12-byte array record"},
      {"other type", record(0x2008, 1, size, 0), "type 0x2008"},
      {"two dimensions", record(0x2011, 2, size, 0), "2 dimensions, expected 1 (at offset 2)"},
      {"lower bound 1", record(0x2011, 1, size, 1), "lower bound 1, expected 0 (at offset 8)"},
      {"count past the end", record(0x2011, 1, size + 1, 0),
       ("a byte count of " + std::to_string(size + 1) + ", but only " + std::to_string(size) +
        " bytes follow the record (at offset 4)")},
      {"huge count", record(0x2011, 1, 0xFFFFFFF0u, 0), "more than an array holds (at offset 4)"},
      {"count past what a skin may hold", record(0x2011, 1, 100u << 20, 0), "claims 104857600 bytes"},
      {"array that is no bag", Bytes().U16(0x2011).U16(1).U32(4).U32(0).Raw("abcd").Str(),
       "no \"PBAG\" at the start (at offset 12)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("skin.jss", c.bytes);
    std::string why;
    EXPECT_TRUE(LoadSkinBag(dir.File("skin.jss"), &why).Empty());
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  dir.Write("skin.jss", record(0x2011, 1, size, 0) + "junk after");
  std::string why = "unchanged";
  EXPECT_FALSE(LoadSkinBag(dir.File("skin.jss"), &why).Empty()) << "bytes after the array are not read";
  EXPECT_EQ(why, "") << "a skin taken says nothing";
}

// A FIFO would hang the first paint for good, /dev/zero would eat memory without end.
TEST_F(SkinFile, WhatIsNoRegularFileOrTooLargeIsNotRead) {
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.File("zero"));
  std::filesystem::create_directory(dir.Path() / "folder");
  const std::string large = dir.Write("large", "");
  ASSERT_EQ(::truncate(large.c_str(), kMaxSkinBytes + 1), 0);
  const struct {
    const char* name;
    const char* why;
  } cases[] = {{"fifo", "is a FIFO, not a regular file"},
               {"zero", "is a character device, not a regular file"},
               {"folder", "is a folder, not a regular file"},
               {"large", "is larger than 67108864 bytes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_TRUE(LoadSkinBag(dir.File(c.name), &why).Empty());
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST_F(SkinFile, MissingKeyReadsAsZero) {
  const PropertyBag bag = LoadSkinBag(SkinWith(PropertyBag()));
  std::int16_t offset = 7;
  Color color = 0x123456;
  EXPECT_TRUE(ReadSkinOffset(bag, "XOFFSET", offset));
  EXPECT_EQ(offset, 0);
  EXPECT_TRUE(ReadSkinColor(bag, "FORECOLOR", color));
  EXPECT_EQ(color, 0u);
  SkinBitmap holder;
  holder.LoadResource(gdi::CreateBitmapFromImage(testing::Pattern(20, 16)));
  EXPECT_FALSE(ReadSkinPicture(bag, "TOPLEFT", holder));
  EXPECT_EQ(holder.hdc(), 0);
}

TEST_F(SkinFile, OffsetOutside16BitsFailsOnlyItsOwnRead) {
  PropertyBag bag;
  bag.WriteProperty("XOFFSET", PropertyValue(std::int32_t{40000}));
  bag.WriteProperty("YOFFSET", PropertyValue(std::int16_t{5}));
  bag.WriteProperty("FORECOLOR", PropertyValue(std::string("white")));
  const PropertyBag read = LoadSkinBag(SkinWith(bag));
  std::int16_t x = 11, y = 0;
  Color fore = 0xFFFFFF;
  EXPECT_FALSE(ReadSkinOffset(read, "XOFFSET", x));
  EXPECT_EQ(x, 11);
  EXPECT_TRUE(ReadSkinOffset(read, "YOFFSET", y));
  EXPECT_EQ(y, 5);
  EXPECT_FALSE(ReadSkinColor(read, "FORECOLOR", fore));
  EXPECT_EQ(fore, 0xFFFFFFu);
}

// A handle-shaped number from a file must not make a holder take over (and later delete) a
// bitmap that belongs to someone else.
TEST_F(SkinFile, NumberUnderAPictureKeyNamesNoBitmap) {
  const gdi::HBITMAP someoneElses = gdi::CreateBitmapFromImage(testing::Pattern(2, 2));
  PropertyBag bag;
  bag.WriteProperty("TOPLEFT", PropertyValue(std::int32_t{someoneElses}));
  {
    SkinBitmap holder;
    EXPECT_FALSE(ReadSkinPicture(bag, "TOPLEFT", holder));
    EXPECT_EQ(holder.hdc(), 0);
  }
  EXPECT_TRUE(gdi::DeleteObject(someoneElses)) << "still alive after the holder is gone";
}

// 24 pictures of 4096 x 4096 would take 1.5 GiB once drawn: a skin may decode 64 MiB of pixels.
TEST_F(SkinFile, PicturesOverThePixelLimitAreRefusedBeforeAnyIsDecoded) {
  const std::string big = testing::RawGrayPng(4096, 4096);
  // Its header and the start of its data: the size is known, the pixels do not decode.
  const std::string bigHeader = big.substr(0, 100);
  const std::string dot = testing::PatternPng(1, 1);
  const struct {
    const char* what;
    std::vector<std::string_view> pngs;
    std::string why;  // empty: taken
  } cases[] = {
      {"24 of 4096 x 4096", std::vector<std::string_view>(24, big),
       "too large: its pictures would decode to 402653184 pixels (1536 MiB), more than the 16777216 pixels "
       "(64 MiB) a skin may hold"},
      {"one pixel over", {big, dot}, "too large: its pictures would decode to 16777217 pixels"},
      {"counted from the headers, before any pixel", {bigHeader, bigHeader},
       "too large: its pictures would decode to 33554432 pixels"},
      {"at the limit", {big}, ""},
      {"within the limit, the pixels still checked", {bigHeader}, "no PNG of at most 4096 x 4096 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("skin.jss", WrapSkinContents(testing::PictureContents(c.pngs)));
    std::string why;
    const PropertyBag bag = LoadSkinBag(dir.File("skin.jss"), &why);
    EXPECT_EQ(bag.Empty(), !c.why.empty());
    if (c.why.empty())
      EXPECT_EQ(why, "");
    else
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// Every key, and beside each picture its twin of exactly twice the size.
TEST(DefaultSkin, HoldsEveryKey) {
  const PropertyBag bag = LoadSkinBag(TM_DEFAULT_SKIN);
  std::size_t pictures = 0;
  for (const std::string_view key : kSkinKeys) {
    SCOPED_TRACE(std::string(key));
    const PropertyValue v = bag.ReadProperty(key);
    const bool number = key.find("OFFSET") != key.npos || key == "FROMRIGHT" || key == "FROMTOP" || key == "ICONSPACE";
    const bool color = key == "FORECOLOR" || key == "BackColor" || key == "PARENTBACKCOLOR";
    EXPECT_EQ(v.GetKind(), number  ? PropertyValue::Kind::Int16
                           : color ? PropertyValue::Kind::Int32
                                   : PropertyValue::Kind::Picture);
    const Picture* picture = v.As<Picture>();
    if (!picture) continue;
    ++pictures;
    const PropertyValue twin = bag.ReadProperty(std::string(key) + "@2x");
    ASSERT_NE(twin.As<Picture>(), nullptr);
    EXPECT_EQ(twin.As<Picture>()->Width(), 2 * picture->Width());
    EXPECT_EQ(twin.As<Picture>()->Height(), 2 * picture->Height());
  }
  EXPECT_EQ(bag.Entries().size(), kSkinKeys.size() + pictures);
  EXPECT_EQ(UnfitTwins(bag), std::vector<std::string>{});
  EXPECT_EQ(bag.ReadProperty("BackColor").ToColor(), Rgb(90, 126, 220));
  EXPECT_EQ(bag.ReadProperty("PARENTBACKCOLOR").ToColor(), Rgb(236, 233, 216));
  EXPECT_EQ(bag.ReadProperty("FORECOLOR").ToColor(), Rgb(255, 255, 255));
  SkinBitmap left;
  ASSERT_TRUE(ReadSkinPicture(bag, "TOPLEFT", left));
  EXPECT_EQ(left.Height(), 28);
}

}  // namespace
}  // namespace tmall::skin

namespace tmall::skin {
namespace {

// Files the cache may keep: their times a while in the past.
void Settle(const std::string& path) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST_F(SkinFile, CacheReadsAgainOnlyWhenTheFileChanged) {
  SkinCache cache;
  PropertyBag first;
  first.WriteProperty("XOFFSET", std::int16_t{5});
  const std::string path = SkinWith(first);
  Settle(path);
  const auto a = cache.Load(path);
  const auto b = cache.Load(path);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(cache.Reads(), 1);
  EXPECT_EQ(b->ReadProperty("XOFFSET").ToInt16(), 5);

  // A skin replaced while the program runs shows at the next load: a new file under the name...
  PropertyBag second;
  second.WriteProperty("XOFFSET", std::int16_t{6});
  const std::string next = dir.Write("next.jss", WrapSkinContents(second.Contents()));
  Settle(next);
  std::filesystem::rename(next, path);
  EXPECT_EQ(cache.Load(path)->ReadProperty("XOFFSET").ToInt16(), 6);
  EXPECT_EQ(cache.Reads(), 2);
  // ...or the same file rewritten in place with the same size, however soon.
  PropertyBag third;
  third.WriteProperty("XOFFSET", std::int16_t{7});
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << WrapSkinContents(third.Contents());
  }
  EXPECT_EQ(cache.Load(path)->ReadProperty("XOFFSET").ToInt16(), 7);
  PropertyBag fourth;
  fourth.WriteProperty("XOFFSET", std::int16_t{8});
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << WrapSkinContents(fourth.Contents());
  }
  EXPECT_EQ(cache.Load(path)->ReadProperty("XOFFSET").ToInt16(), 8);
}

// Every paint loads the skin; a skin that is skipped is told once per reason, not once per paint.
TEST_F(SkinFile, CacheTellsWhyASkinIsSkippedOnce) {
  std::ostringstream errors;
  SkinCache cache(errors);
  const std::string path = dir.File("skin.jss");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  for (int paint = 0; paint < 3; ++paint) EXPECT_TRUE(cache.Load(path)->Empty());
  EXPECT_EQ(errors.str(), path + ": skin not used: is a FIFO, not a regular file\n");
  std::filesystem::remove(path);
  dir.Write("skin.jss", "TOPLEFT");
  for (int paint = 0; paint < 3; ++paint) EXPECT_TRUE(cache.Load(path)->Empty());
  EXPECT_EQ(errors.str(), path + ": skin not used: is a FIFO, not a regular file\n" + path +
                              ": skin not used: not a skin: 7 bytes, shorter than the 12-byte array record (at offset 0)\n");
}

TEST_F(SkinFile, CacheMakesNoFileForAMissingOneAndSeesItWrittenLater) {
  SkinCache cache;
  const std::string path = dir.File("skin.jss");
  EXPECT_TRUE(cache.Load(path)->Empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(cache.Load(path)->Empty());
  PropertyBag bag;
  bag.WriteProperty("FROMTOP", std::int16_t{3});
  SkinWith(bag);
  EXPECT_EQ(cache.Load(path)->ReadProperty("FROMTOP").ToInt16(), 3);
  EXPECT_TRUE(cache.Load("")->Empty());
}

// A clock an hour ahead of the files' times: every file a test writes counts as settled.
SkinCache::Clock AnHourLater() {
  return [] { return std::time(nullptr) + 3600; };
}

std::string SkinOfFromTop(std::int16_t fromTop) {
  PropertyBag bag;
  bag.WriteProperty("FROMTOP", fromTop);
  return WrapSkinContents(bag.Contents());
}

// A user's skin that is refused gives way to the program's; why is told once, and the mended
// file is taken at the next load.
TEST_F(SkinFile, CacheFallsBackWhileASkinIsRefused) {
  const std::string program = dir.Write("program.jss", SkinOfFromTop(1));
  const std::string png = testing::PatternPng(4, 4);
  std::string badChecksum = png;
  badChecksum[badChecksum.size() - 13] ^= 0x01;  // the data chunk's checksum, before the 12-byte end chunk
  enum class Form { kFile, kFolder, kMissing };
  const struct {
    const char* what;
    Form form;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"a picture over the size limit", Form::kFile, WrapSkinContents(testing::PictureContents({testing::RawGrayPng(4097, 1)})),
       "no PNG of at most 4096 x 4096 pixels"},
      {"a truncated PNG", Form::kFile, WrapSkinContents(testing::PictureContents({png.substr(0, png.size() - 20)})),
       "no PNG of at most 4096 x 4096 pixels"},
      {"a bad checksum", Form::kFile, WrapSkinContents(testing::PictureContents({badChecksum})),
       "no PNG of at most 4096 x 4096 pixels"},
      {"an empty file", Form::kFile, "", "an empty file"},
      {"a bag that does not decode", Form::kFile, WrapSkinContents("PBAG\x01"), "not a skin: the header ends early"},
      {"a truncated file", Form::kFile, SkinOfFromTop(2).substr(0, 20), "not a skin: a byte count of"},
      {"no regular file", Form::kFolder, "", "is a folder, not a regular file"},
      {"a missing file", Form::kMissing, "", "No such file or directory"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string user = dir.File("user" + std::to_string(++n) + ".jss");
    if (c.form == Form::kFile) dir.Write("user" + std::to_string(n) + ".jss", c.bytes);
    if (c.form == Form::kFolder) std::filesystem::create_directory(user);
    std::ostringstream errors;
    SkinCache cache(errors, AnHourLater());
    cache.SetFallback(user, program);
    for (int paint = 0; paint < 3; ++paint) EXPECT_EQ(cache.Load(user)->ReadProperty("FROMTOP").ToInt16(), 1);
    const std::string told = errors.str();
    EXPECT_EQ(told.rfind(user + ": skin not used: ", 0), 0u) << told;
    EXPECT_NE(told.find(c.why), std::string::npos) << told;
    EXPECT_EQ(told.substr(told.find('\n') + 1), "") << "told once";
    EXPECT_NE(told.find(" (using " + program + ")\n"), std::string::npos) << told;
    EXPECT_EQ(c.form == Form::kMissing, !std::filesystem::exists(user)) << "nothing made";

    std::filesystem::remove_all(user);
    dir.Write("user" + std::to_string(n) + ".jss", SkinOfFromTop(2));
    EXPECT_EQ(cache.Load(user)->ReadProperty("FROMTOP").ToInt16(), 2) << "mended";
    EXPECT_EQ(errors.str(), told);

    // Broken again the same way: a new fault, told again.
    std::filesystem::remove_all(user);
    if (c.form == Form::kFile) dir.Write("user" + std::to_string(n) + ".jss", c.bytes);
    if (c.form == Form::kFolder) std::filesystem::create_directory(user);
    EXPECT_EQ(cache.Load(user)->ReadProperty("FROMTOP").ToInt16(), 1);
    EXPECT_EQ(errors.str(), told + told) << "told again";
  }
}

// A skin deleted while the program runs: the program's shows at the next load, and no file is
// made in its place (an empty one would be preferred, and refused, at every later start).
TEST_F(SkinFile, CacheFallsBackWhenASkinIsDeletedAndMakesNoFile) {
  const std::string program = dir.Write("program.jss", SkinOfFromTop(1));
  const std::string user = dir.Write("user.jss", SkinOfFromTop(2));
  std::ostringstream errors;
  SkinCache cache(errors, AnHourLater());
  cache.SetFallback(user, program);
  EXPECT_EQ(cache.Load(user)->ReadProperty("FROMTOP").ToInt16(), 2);
  std::filesystem::remove(user);
  for (int paint = 0; paint < 3; ++paint) EXPECT_EQ(cache.Load(user)->ReadProperty("FROMTOP").ToInt16(), 1);
  EXPECT_FALSE(std::filesystem::exists(user));
  EXPECT_EQ(errors.str(), user + ": skin not used: No such file or directory (using " + program + ")\n");
}

void SetModified(const std::string& path, std::time_t when) {
  const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Only a file changed within the last two seconds is read at every load; older times and times
// ahead of the clock are stamps like any other.
TEST_F(SkinFile, CacheKeepsAFileUnlessItChangedInTheLastTwoSeconds) {
  const std::string path = dir.Write("skin.jss", SkinOfFromTop(4));
  const std::time_t now = std::time(nullptr);
  const struct {
    const char* what;
    std::time_t modified;
    int reads;  // after two loads
  } cases[] = {
      {"just written", now, 2},       {"two seconds ago", now - 2, 2}, {"three seconds ago", now - 3, 1},
      {"a second ahead", now + 1, 1}, {"a day ahead", now + 86400, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetModified(path, c.modified);
    SkinCache cache(std::cerr, [now] { return now; });
    EXPECT_EQ(cache.Load(path)->ReadProperty("FROMTOP").ToInt16(), 4);
    EXPECT_EQ(cache.Load(path)->ReadProperty("FROMTOP").ToInt16(), 4);
    EXPECT_EQ(cache.Reads(), c.reads);
  }
  // The same with the system's clock: a skin stamped a day ahead is decoded once.
  SetModified(path, std::time(nullptr) + 86400);
  SkinCache cache;
  cache.Load(path);
  cache.Load(path);
  EXPECT_EQ(cache.Reads(), 1);
}

}  // namespace
}  // namespace tmall::skin

namespace tmall::skin {
namespace {

// `image` with every pixel made a 2 x 2 block.
Image Doubled(const Image& image) {
  Image out{2 * image.width, 2 * image.height, {}};
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.pixels.push_back(image.At(x / 2, y / 2));
  return out;
}

Picture PictureOf(const Image& image) { return *Picture::FromImage(image); }

// What a density-2 surface holds after the key's picture was read at `density` and copied to
// (1, 1): its double-density pixels there, cut to the twin's size.
struct Drawn {
  Image pixels, twice;
};
Drawn DrawKey(const PropertyBag& bag, std::string_view key, int density) {
  SkinBitmap holder;
  EXPECT_TRUE(ReadSkinPicture(bag, key, holder, density));
  gdi::Surface surface(holder.Width() + 2, holder.Height() + 2);
  surface.SetDensity(2);
  holder.Paint(surface.Hdc(), 1, 1);
  Drawn d{Image{holder.Width(), holder.Height(), {}}, Image{2 * holder.Width(), 2 * holder.Height(), {}}};
  for (int y = 0; y < d.pixels.height; ++y)
    for (int x = 0; x < d.pixels.width; ++x) d.pixels.pixels.push_back(surface.Pixel(x + 1, y + 1));
  const Image& all = surface.DoubleDensity();
  for (int y = 0; y < d.twice.height; ++y)
    for (int x = 0; x < d.twice.width; ++x) d.twice.pixels.push_back(all.At(x + 2, y + 2));
  return d;
}

// At density 2 a picture's twin of exactly twice its size is what a surface of that density gets;
// a missing twin, one of another size or one that is no picture leave the picture doubled, and
// at density 1 the twin is not read. The picture's own pixels are the same in every case.
TEST(SkinTwins, TheTwinIsDrawnOnlyWhenItFitsAndTheDensityIs2) {
  const Image picture = testing::Pattern(5, 3, 0x10), twin = testing::Pattern(10, 6, 0x70);
  const struct {
    const char* what;
    std::optional<PropertyValue> twin;
    int density;
    bool twinShown;
  } cases[] = {
      {"a twin of twice the size", PropertyValue(PictureOf(twin)), 2, true},
      {"no twin", std::nullopt, 2, false},
      {"a twin one row short", PropertyValue(PictureOf(testing::Pattern(10, 5, 0x70))), 2, false},
      {"a twin of the same size", PropertyValue(PictureOf(picture)), 2, false},
      {"a number under the twin's key", PropertyValue(std::int32_t{300}), 2, false},
      {"density 1", PropertyValue(PictureOf(twin)), 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PropertyBag bag;
    bag.WriteProperty("CLOSE", PictureOf(picture), PropertyValue());
    if (c.twin) bag.WriteProperty("close@2X", *c.twin, PropertyValue());  // names ignore letter case
    const Drawn d = DrawKey(bag, "CLOSE", c.density);
    EXPECT_EQ(d.pixels.pixels, picture.pixels);
    EXPECT_EQ(d.twice.pixels, (c.twinShown ? twin : Doubled(picture)).pixels);
  }
}

// A twin read from a file is decoded only when drawn at density 2, so only its header is checked
// when the file is read: a twin whose pixels do not decode leaves the skin in use and its picture
// drawn doubled, while such a picture itself, or a twin that starts as no PNG, refuses the skin.
TEST_F(SkinFile, ATwinIsDecodedOnlyWhenDrawnAtDensity2) {
  const Image picture = testing::Pattern(5, 3, 0x10), twin = testing::Pattern(10, 6, 0x70);
  const std::string good = gdi::EncodePng(twin), picturePng = gdi::EncodePng(picture);
  // The header and the start of the pixels, the end cut off.
  const auto broken = [](const std::string& png) { return png.substr(0, png.size() - 20); };
  const struct {
    const char* what;
    std::string picture, twin;
    int density;
    bool taken, twinShown;
  } cases[] = {
      {"a whole twin at density 2", picturePng, good, 2, true, true},
      {"a whole twin at density 1", picturePng, good, 1, true, false},
      {"a twin cut short at density 1", picturePng, broken(good), 1, true, false},
      {"a twin cut short at density 2", picturePng, broken(good), 2, true, false},
      {"a twin without its header", picturePng, good.substr(20), 2, false, false},
      {"the picture cut short", broken(picturePng), good, 2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entry = [](Bytes& out, const char* name, const std::string& png) {
      out.Name(name).U8(6).U32(static_cast<std::uint32_t>(png.size())).Raw(png);
    };
    Bytes contents;
    contents.Header(2);
    entry(contents, "CLOSE", c.picture);
    entry(contents, "CLOSE@2x", c.twin);
    dir.Write("skin.jss", WrapSkinContents(contents.Str()));
    std::string why;
    const PropertyBag read = LoadSkinBag(dir.File("skin.jss"), &why);
    EXPECT_EQ(why.empty(), c.taken) << why;
    if (!c.taken) {
      EXPECT_NE(why.find("no PNG"), std::string::npos) << why;
      continue;
    }
    const Drawn d = DrawKey(read, "CLOSE", c.density);
    EXPECT_EQ(d.pixels.pixels, picture.pixels);
    EXPECT_EQ(d.twice.pixels, (c.twinShown ? twin : Doubled(picture)).pixels);
  }
}

TEST(SkinTwins, AKeyOver252CharactersHasNoTwin) {
  EXPECT_EQ(TwinKey("CLOSE"), "CLOSE@2x");
  EXPECT_EQ(TwinKey(std::string(252, 'K')), std::string(252, 'K') + "@2x");
  EXPECT_EQ(TwinKey(std::string(253, 'K')), std::nullopt);
  // A 253-character picture is drawn doubled; no read of a 256-character name is tried.
  PropertyBag bag;
  const std::string key(253, 'K');
  const Image picture = testing::Pattern(2, 2);
  ASSERT_TRUE(bag.WriteProperty(key, PictureOf(picture), PropertyValue()));
  EXPECT_EQ(DrawKey(bag, key, 2).twice.pixels, Doubled(picture).pixels);
}

// Twins that cannot be used are told once per change of the file, with what is wrong; the skin
// is still taken.
TEST_F(SkinFile, CacheTellsOfUnfitTwinsOnce) {
  PropertyBag bag;
  bag.WriteProperty("MIN", PictureOf(testing::Pattern(4, 3)), PropertyValue());
  bag.WriteProperty("MIN@2x", PictureOf(testing::Pattern(8, 5)), PropertyValue());
  bag.WriteProperty("MAX@2x", PictureOf(testing::Pattern(8, 6)), PropertyValue());
  bag.WriteProperty("RES1", PictureOf(testing::Pattern(4, 3)), PropertyValue());
  bag.WriteProperty("RES1@2x", PropertyValue(std::string("wide")), PropertyValue());
  bag.WriteProperty("CLOSE", PictureOf(testing::Pattern(4, 3)), PropertyValue());
  bag.WriteProperty("CLOSE@2x", PictureOf(testing::Pattern(8, 6)), PropertyValue());
  const std::string path = SkinWith(bag);
  Settle(path);
  std::ostringstream errors;
  SkinCache cache(errors);
  for (int paint = 0; paint < 3; ++paint) EXPECT_FALSE(cache.Load(path)->Empty());
  EXPECT_EQ(errors.str(), path + ": MIN@2x is 8 x 5 pixels, not twice MIN's 4 x 3: not used (MIN is drawn doubled)\n" +
                              path + ": MAX@2x has no picture MAX to go with: not used (MAX is drawn doubled)\n" + path +
                              ": RES1@2x is no picture: not used (RES1 is drawn doubled)\n");
}

}  // namespace
}  // namespace tmall::skin
