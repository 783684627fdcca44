#include "skin/skin_file.h"

#include <chrono>
#include <fstream>

#include "skin/skin_cache.h"

#include <gtest/gtest.h>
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

TEST_F(SkinFile, MissingFileIsLeftBehindEmpty) {
  const std::string path = dir.File("skin.jss");
  EXPECT_TRUE(LoadSkinBag(path).Empty());
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_TRUE(LoadSkinBag("").Empty());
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

TEST_F(SkinFile, FilesThatAreNoSkinGiveAnEmptyBag) {
  PropertyBag one;
  one.WriteProperty("FROMTOP", PropertyValue(std::int16_t{3}));
  const std::string contents = one.Contents();
  const auto record = [&](std::uint16_t type, std::uint16_t dims, std::uint32_t count, std::uint32_t lbound) {
    return Bytes().U16(type).U16(dims).U32(count).U32(lbound).Raw(contents).Str();
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"text", "TOPLEFT = picture\r\n"},
      {"bag without its record", contents},
      {"short record", record(0x2011, 1, 0, 0).substr(0, 10)},
      {"other type", record(0x2008, 1, static_cast<std::uint32_t>(contents.size()), 0)},
      {"two dimensions", record(0x2011, 2, static_cast<std::uint32_t>(contents.size()), 0)},
      {"lower bound 1", record(0x2011, 1, static_cast<std::uint32_t>(contents.size()), 1)},
      {"count past the end", record(0x2011, 1, static_cast<std::uint32_t>(contents.size() + 1), 0)},
      {"huge count", record(0x2011, 1, 0xFFFFFFF0u, 0)},
      {"array that is no bag", Bytes().U16(0x2011).U16(1).U32(4).U32(0).Raw("abcd").Str()},
  };
  for (const auto& c : cases) {
    dir.Write("skin.jss", c.bytes);
    EXPECT_TRUE(LoadSkinBag(dir.File("skin.jss")).Empty()) << c.what;
  }
  dir.Write("skin.jss", record(0x2011, 1, static_cast<std::uint32_t>(contents.size()), 0) + "junk after");
  EXPECT_FALSE(LoadSkinBag(dir.File("skin.jss")).Empty()) << "bytes after the array are not read";
}

TEST_F(SkinFile, MissingKeyReadsAsZero) {
  const PropertyBag bag = LoadSkinBag(SkinWith(PropertyBag()));
  std::int16_t offset = 7;
  Color color = 0x123456;
  EXPECT_TRUE(ReadSkinOffset(bag, "XOFFSET", offset));
  EXPECT_EQ(offset, 0);
  EXPECT_TRUE(ReadSkinColor(bag, "FORECOLOR", color));
  EXPECT_EQ(color, 0u);
  clsBitmap holder;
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
    clsBitmap holder;
    EXPECT_FALSE(ReadSkinPicture(bag, "TOPLEFT", holder));
    EXPECT_EQ(holder.hdc(), 0);
  }
  EXPECT_TRUE(gdi::DeleteObject(someoneElses)) << "still alive after the holder is gone";
}

TEST(DefaultSkin, HoldsEveryKey) {
  const PropertyBag bag = LoadSkinBag(TM_DEFAULT_SKIN);
  ASSERT_EQ(bag.Entries().size(), kSkinKeys.size());
  for (const std::string_view key : kSkinKeys) {
    SCOPED_TRACE(std::string(key));
    const PropertyValue v = bag.ReadProperty(key);
    const bool number = key.find("OFFSET") != key.npos || key == "FROMRIGHT" || key == "FROMTOP" || key == "ICONSPACE";
    const bool color = key == "FORECOLOR" || key == "BackColor" || key == "PARENTBACKCOLOR";
    EXPECT_EQ(v.GetKind(), number  ? PropertyValue::Kind::Int16
                           : color ? PropertyValue::Kind::Int32
                                   : PropertyValue::Kind::Picture);
  }
  EXPECT_EQ(bag.ReadProperty("BackColor").ToColor(), Rgb(90, 126, 220));
  EXPECT_EQ(bag.ReadProperty("PARENTBACKCOLOR").ToColor(), Rgb(236, 233, 216));
  EXPECT_EQ(bag.ReadProperty("FORECOLOR").ToColor(), Rgb(255, 255, 255));
  clsBitmap left;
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

TEST_F(SkinFile, CacheLeavesAMissingFileBehindAndSeesItFilledLater) {
  SkinCache cache;
  const std::string path = dir.File("skin.jss");
  EXPECT_TRUE(cache.Load(path)->Empty());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(cache.Load(path)->Empty());
  PropertyBag bag;
  bag.WriteProperty("FROMTOP", std::int16_t{3});
  SkinWith(bag);
  EXPECT_EQ(cache.Load(path)->ReadProperty("FROMTOP").ToInt16(), 3);
  EXPECT_TRUE(cache.Load("")->Empty());
}

}  // namespace
}  // namespace tmall::skin
