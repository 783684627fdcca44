/*
 * Exercises the strips along a window's left, right and bottom edges: what they paint from a skin,
 * which cursor and sizing loop the mouse gives, and what they save and restore. Host supplies a
 * form on the headless backend and writes skins whose patterned pictures let a pixel be traced to
 * its piece and position. A typical test writes the skin, adds a strip, sets its path, which
 * paints it, and then sends mouse input or rewrites the skin and redraws. Results are read from
 * the strip's surface and size, or from the sizing loops the backend recorded. Forms and strips
 * are measured in twips, 15 to a pixel, while surfaces and mouse positions use pixels.
 */
#include "controls/border/border_strip.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/bag/property_bag.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/headless/headless_backend.h"
#include "skin/skin_file.h"
#include "skin_test_util.h"

namespace tmall::controls {
namespace {

using skin::testing::Pattern;
using skin::testing::TempDir;
using toolkit::ResizeEdge;

// The &H form stores blue, green, red from high to low: DC, 7E, 5A. A pixel has alpha first and
// then red, green, blue, hence FF, 5A, 7E, DC.
constexpr std::uint32_t kBackground = 0xFF5A7EDCu;  // &H00DC7E5A& as a pixel

// One skin picture: its key, size and the seed that makes its pixels its own.
struct Piece {
  const char* key;
  int width, height;
  std::uint32_t seed;
};
// Expected values below follow from these sizes. LEFTTOP is 8 pixels wide, so a left strip is 120
// twips thick; LEFTMID is a single pixel wide and leaves background beside it; the bottom pieces
// share a height of 5, which gives 75 twips.
const std::vector<Piece> kPieces = {
    {"LEFTTOP", 8, 12, 0x11},  {"LEFTMID", 1, 20, 0x12}, {"RIGHTTOP", 6, 25, 0x21}, {"RIGHTMID", 6, 20, 0x22},
    {"LEFTBOT", 5, 5, 0x31},  {"RIGHTBOT", 30, 5, 0x32}, {"BOTTOM", 7, 5, 0x33},
};
// An unknown key yields an empty image. The shift of 0x80 used below moves the seeds from
// 0x11..0x33 to 0x91..0xB3, so no shifted seed equals an original one.
Image PictureOf(const char* key, std::uint32_t seedShift = 0) {
  for (const Piece& p : kPieces)
    if (std::string(p.key) == key) return Pattern(p.width, p.height, p.seed + seedShift);
  return {};
}

// A main window of `width` x `height` pixels on the headless backend, with one strip on it.
class Host {
 public:
  explicit Host(int width = 800, int height = 600) {
    form.Move(0, 0, width * 15.0f, height * 15.0f);
  }
  // The mode and the change handler are set before Create, so that creation already runs in the
  // right mode and a notification it sent would be recorded.
  BorderStrip& Strip(std::int32_t type, const bag::PropertyBag* saved = nullptr, bool userMode = true) {
    BorderStrip& strip = form.Add<BorderStrip>("JSBORDER1", skins, canResizeFlag);
    strip.SetAmbient(toolkit::Ambient{userMode, "", {}});
    strip.PropertyChangedHandler = [this](const std::string& name) { changed.push_back(name); };
    strip.Create(saved);
    // Type 0 skips the write, which leaves the type loaded from the saved settings in place. Any
    // other type sends a notification, so tests that count notifications clear the list after this
    // call.
    if (type != 0) strip.SetBORDERTYPE(type);
    return strip;
  }
  // Writes skin.jss with every piece but `without`; a seed shift gives every picture new pixels.
  std::string WriteSkin(const std::string& without = "", std::uint32_t seedShift = 0) {
    // An empty `without` equals no key, so the skin is complete. Each call overwrites the same
    // skin.jss, which lets a test change the skin behind a strip whose path is already set.
    bag::PropertyBag bag;
    for (const Piece& p : kPieces)
      if (p.key != without) bag.WriteProperty(p.key, *bag::Picture::FromImage(PictureOf(p.key, seedShift)));
    return dir.Write("skin.jss", skin::WrapSkinContents(bag.Contents()));
  }

  // Members are built in the order they are declared, and the form's constructor needs the
  // backend, so the backend has to stay above it.
  toolkit::HeadlessBackend backend;
  toolkit::Form form{"TestOCX_new", backend};
  skin::SkinCache skins;
  // Strips see later changes to this value, which is how a test switches resizing off and on after
  // creating one.
  CanResizeFlag canResizeFlag{kTrue};
  TempDir dir;
  std::vector<std::string> changed;
};

TEST(BorderSizingEdge, ByBorderTypeAndHitZone) {
  const std::optional<ResizeEdge> none;
  const struct {
    std::int32_t type;
    // Zone 0 is the bottom-left corner, zone 1 the run of the edge and zone 2 the bottom-right
    // corner. A side strip touches one bottom corner, so its other corner zone has no edge.
    std::optional<ResizeEdge> zone0, zone1, zone2;
  } cases[] = {
      {1, ResizeEdge::BottomLeft, ResizeEdge::Left, none},
      {2, none, ResizeEdge::Right, ResizeEdge::BottomRight},
      {3, ResizeEdge::BottomLeft, ResizeEdge::Bottom, ResizeEdge::BottomRight},
      {0, none, none, none},
      {4, none, none, none},
      {-1, none, none, none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizingEdge(c.type, 0), c.zone0) << c.type;
    EXPECT_EQ(SizingEdge(c.type, 1), c.zone1) << c.type;
    EXPECT_EQ(SizingEdge(c.type, 2), c.zone2) << c.type;
  }
}

// The pointer a move sets and the sizing loop the next press starts.
TEST(BorderMouse, ZonesUnderThePointerPickCursorAndSizingEdge) {
  const std::optional<ResizeEdge> none;
  // A corner zone is 10 pixels long with both ends included. On an 800 pixel bottom strip the
  // corners are 0..10 and 790..800, and positions beyond the strip count as the middle. At 15
  // pixels the zones 0..10 and 5..15 overlap: x = 8 lies in both and goes left, x = 12 lies in the
  // right one alone. Side strips measure along y, so their corner starts at 590 of 600.
  const struct {
    std::int32_t type;
    int formWidth;
    float x, y;
    // 6 goes with the bottom-left corner, 7 with the bottom, 8 with the bottom-right corner and 9
    // with the sides. Types 0 and 5 still show 9 although a press there starts no sizing.
    int pointer;
    std::optional<ResizeEdge> edge;
  } cases[] = {
      {3, 800, 0, 2, 6, ResizeEdge::BottomLeft},
      {3, 800, 10, 2, 6, ResizeEdge::BottomLeft},
      {3, 800, 11, 2, 7, ResizeEdge::Bottom},
      {3, 800, 789.5f, 2, 7, ResizeEdge::Bottom},
      {3, 800, 790, 2, 8, ResizeEdge::BottomRight},
      {3, 800, 800, 2, 8, ResizeEdge::BottomRight},
      {3, 800, 800.5f, 2, 7, ResizeEdge::Bottom},
      {3, 800, -0.5f, 2, 7, ResizeEdge::Bottom},
      {3, 15, 8, 2, 6, ResizeEdge::BottomLeft},  // both corners: the bottom-left one wins
      {3, 15, 12, 2, 8, ResizeEdge::BottomRight},
      {1, 800, 3, 300, 9, ResizeEdge::Left},
      {1, 800, 3, 589.5f, 9, ResizeEdge::Left},
      {1, 800, 3, 590, 6, ResizeEdge::BottomLeft},
      {1, 800, 3, 600, 6, ResizeEdge::BottomLeft},
      {1, 800, 3, 600.5f, 9, ResizeEdge::Left},
      {2, 800, 3, 300, 9, ResizeEdge::Right},
      {2, 800, 3, 595, 8, ResizeEdge::BottomRight},
      {0, 800, 3, 595, 9, none},
      {5, 800, 3, 595, 9, none},
  };
  for (const auto& c : cases) {
    Host host(c.formWidth, 600);
    host.WriteSkin();
    BorderStrip& strip = host.Strip(c.type);
    // Without docking nothing stretches the strip, so it is given 8 by 600 pixels by hand to match
    // the height the table assumes.
    if (c.type == 0 || c.type == 5) strip.Move(0, 0, 120, 600 * 15.0f);  // no docking for these
    strip.SetPath(host.dir.File("skin.jss"));
    const std::string what = std::to_string(c.type) + " at " + std::to_string(c.x) + "," + std::to_string(c.y);
    // The corner zones are measured from the strip's length, so the table means nothing unless
    // that length is right.
    ASSERT_EQ(c.type == 3 ? strip.ScaleWidth() : strip.ScaleHeight(), c.type == 3 ? c.formWidth : 600) << what;
    strip.UserMouseMove({0, 0, c.x, c.y});
    EXPECT_EQ(strip.GetMousePointer(), c.pointer) << what;
    strip.UserMouseDown({toolkit::kRightButton, 0, c.x, c.y});  // any button sizes
    // No edge becomes an empty list, so the comparison also fails on a loop that should not have
    // started.
    const std::vector<ResizeEdge> expected = c.edge ? std::vector<ResizeEdge>{*c.edge} : std::vector<ResizeEdge>{};
    EXPECT_EQ(host.backend.resizeDrags, expected) << what;
  }
}

// The edge is the one under the press: no move before it, or a last move somewhere else, counts
// for nothing.
TEST(BorderMouse, APressSizesFromTheZoneUnderIt) {
  const struct {
    std::int32_t type;
    std::optional<PixelPoint> moved;  // where the pointer moved last, if at all
    PixelPoint press;
    std::vector<ResizeEdge> drags;
  } cases[] = {
      {1, std::nullopt, {3, 100}, {ResizeEdge::Left}},
      {2, std::nullopt, {3, 100}, {ResizeEdge::Right}},
      {3, std::nullopt, {400, 2}, {ResizeEdge::Bottom}},
      {3, PixelPoint{795, 2}, {400, 2}, {ResizeEdge::Bottom}},
      {3, PixelPoint{400, 2}, {5, 2}, {ResizeEdge::BottomLeft}},
      {1, PixelPoint{3, 100}, {3, 595}, {ResizeEdge::BottomLeft}},
      {2, PixelPoint{3, 595}, {3, 100}, {ResizeEdge::Right}},
      {0, std::nullopt, {3, 100}, {}},
  };
  for (const auto& c : cases) {
    // A new host for each row keeps the recorded loops down to those of this row's press.
    Host host;
    host.WriteSkin();
    BorderStrip& strip = host.Strip(c.type);
    if (c.type == 0) strip.Move(0, 0, 120, 600 * 15.0f);
    strip.SetPath(host.dir.File("skin.jss"));
    if (c.moved) strip.UserMouseMove({0, 0, static_cast<float>(c.moved->x), static_cast<float>(c.moved->y)});
    strip.UserMouseDown({toolkit::kLeftButton, 0, static_cast<float>(c.press.x), static_cast<float>(c.press.y)});
    EXPECT_EQ(host.backend.resizeDrags, c.drags) << c.type << " at " << c.press.x << "," << c.press.y;
  }
}

TEST(BorderMouse, OnlyTrueLetsTheStripsResize) {
  // 1 is non-zero but not kTrue, so a plain test for non-zero would wrongly allow resizing here.
  for (const std::int16_t flag : {kFalse, std::int16_t{1}}) {
    Host host;
    host.WriteSkin();
    BorderStrip& strip = host.Strip(3);
    strip.SetPath(host.dir.File("skin.jss"));
    strip.UserMouseMove({0, 0, 795, 2});  // the bottom-right corner while resizing is allowed
    ASSERT_EQ(strip.GetMousePointer(), toolkit::kPointerSizeNWSE);
    host.canResizeFlag.value = flag;
    // This lies in the middle zone, whose cursor differs from the corner's. The corner cursor
    // staying put shows that the move was ignored while resizing is off.
    strip.UserMouseMove({0, 0, 400, 2});
    strip.UserMouseDown({toolkit::kLeftButton, 0, 400, 2});
    EXPECT_EQ(strip.GetMousePointer(), toolkit::kPointerSizeNWSE) << flag;
    EXPECT_TRUE(host.backend.resizeDrags.empty()) << flag;
    // The flag is looked at on each press: the same press now sizes the bottom edge, with no new
    // move and with the corner cursor still showing.
    host.canResizeFlag.value = kTrue;
    strip.UserMouseDown({toolkit::kLeftButton, 0, 400, 2});
    EXPECT_EQ(host.backend.resizeDrags, std::vector<ResizeEdge>{ResizeEdge::Bottom}) << flag;
  }
}

// Side strips: the tile repeated down from the top, the top piece over it; the end piece's width
// is the strip's, so a tile narrower than it leaves the background beside it.
TEST(BorderPaint, SideStripsTileDownwardUnderTheirTopPiece) {
  const struct {
    std::int32_t type;
    const char *top, *mid;
  } cases[] = {{1, "LEFTTOP", "LEFTMID"}, {2, "RIGHTTOP", "RIGHTMID"}};
  for (const auto& c : cases) {
    Host host;
    host.WriteSkin();
    BorderStrip& strip = host.Strip(c.type);
    strip.SetPath(host.dir.File("skin.jss"));
    const Image top = PictureOf(c.top), mid = PictureOf(c.mid);
    // Stop on a wrong size, since the loops below take their bounds from the expected one.
    ASSERT_EQ(strip.ScaleWidth(), top.width) << c.top;
    ASSERT_EQ(strip.ScaleHeight(), 600);
    EXPECT_EQ(strip.Width(), 15.0f * top.width);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < top.width; ++x) {
        // The top piece is tested first because it covers the tile. Tile rows are counted from the
        // top of the strip, not from below the top piece: with LEFTTOP 12 high, y = 12 shows row
        // 12 of LEFTMID, and y = 100 shows row 0 since the tile is 20 high.
        const std::uint32_t want = y < top.height ? top.At(x, y) : x < mid.width ? mid.At(x, y % mid.height) : kBackground;
        ASSERT_EQ(strip.Surface().Pixel(x, y), want) << c.top << " at " << x << "," << y;
      }
  }
}

// Bottom strip: tiles rightward, the left end piece, then the right one at W - its width, which
// covers the left one where they meet.
TEST(BorderPaint, BottomStripTilesRightwardBetweenItsEndPieces) {
  const Image left = PictureOf("LEFTBOT"), right = PictureOf("RIGHTBOT"), tile = PictureOf("BOTTOM");
  // 33 pixels is too narrow for both end pieces side by side. The right one starts at 33 - 30 = 3
  // and so hides columns 3 and 4 of the 5 pixel wide left one.
  for (const int width : {800, 33}) {
    Host host(width, 600);
    host.WriteSkin();
    BorderStrip& strip = host.Strip(3);
    strip.SetPath(host.dir.File("skin.jss"));
    ASSERT_EQ(strip.ScaleWidth(), width);
    ASSERT_EQ(strip.ScaleHeight(), tile.height);
    EXPECT_EQ(strip.Height(), 15.0f * tile.height);
    const int rightAt = width - right.width;  // 770 on the 800 px strip
    for (int y = 0; y < tile.height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint32_t want = x >= rightAt ? right.At(x - rightAt, y)
                                   : x < left.width ? left.At(x, y)
                                                    : tile.At(x % tile.width, y);
        ASSERT_EQ(strip.Surface().Pixel(x, y), want) << width << " at " << x << "," << y;
      }
  }
}

// The thickness follows the skin at each paint; a piece that is missing, or a number where a
// picture belongs, makes it 0.
TEST(BorderPaint, ThicknessComesFromTheSkinAtEveryPaint) {
  const struct {
    std::int32_t type;
    std::string without;
    // A side strip takes its thickness from the top piece and the bottom strip from its tile.
    // Losing another piece changes nothing: 8 * 15 = 120 without LEFTMID, 5 * 15 = 75 without
    // LEFTBOT or RIGHTBOT.
    float thickness;  // twips, after the second skin
  } cases[] = {
      {1, "LEFTTOP", 0}, {1, "LEFTMID", 120}, {2, "RIGHTTOP", 0},
      {3, "BOTTOM", 0},  {3, "LEFTBOT", 75},  {3, "RIGHTBOT", 75},
  };
  for (const auto& c : cases) {
    Host host;
    host.WriteSkin();
    BorderStrip& strip = host.Strip(c.type);
    strip.SetPath(host.dir.File("skin.jss"));
    const auto thickness = [&] { return c.type == 3 ? strip.Height() : strip.Width(); };
    // A thickness above 0 from the complete skin is needed first, otherwise a later 0 would prove
    // nothing about the second skin.
    ASSERT_GT(thickness(), 0) << c.without;
    host.WriteSkin(c.without);
    strip.REDRAW();
    EXPECT_EQ(thickness(), c.thickness) << c.without;
  }
  Host host;
  host.WriteSkin();
  BorderStrip& strip = host.Strip(1);
  strip.SetPath(host.dir.File("skin.jss"));
  bag::PropertyBag numbers;
  numbers.WriteProperty("LEFTTOP", std::int32_t{1});
  numbers.WriteProperty("LEFTMID", std::int32_t{2});
  // The file is wrapped like a proper skin, so it is the kind of the values that makes the
  // thickness 0 and not an unreadable file.
  host.dir.Write("skin.jss", skin::WrapSkinContents(numbers.Contents()));
  strip.REDRAW();
  EXPECT_EQ(strip.Width(), 0);
  host.dir.Write("skin.jss", "no skin");
  strip.SetPath(host.dir.File("skin.jss"));
  EXPECT_EQ(strip.Width(), 0);
}

TEST(BorderPaint, AMissingTileLeavesTheBackgroundBelowTheEndPiece) {
  Host host;
  host.WriteSkin("LEFTMID");
  BorderStrip& strip = host.Strip(1);
  strip.SetPath(host.dir.File("skin.jss"));
  ASSERT_EQ(strip.ScaleWidth(), 8);
  EXPECT_EQ(strip.Surface().Pixel(0, 0), PictureOf("LEFTTOP").At(0, 0));
  // LEFTTOP is 12 pixels high, so y = 12 is the first row below it; (7, 599) is the far corner of
  // the strip.
  EXPECT_EQ(strip.Surface().Pixel(0, 12), kBackground);
  EXPECT_EQ(strip.Surface().Pixel(7, 599), kBackground);
}

TEST(BorderPaint, AReplacedSkinShowsAtTheNextPaint) {
  Host host;
  host.WriteSkin();
  BorderStrip& strip = host.Strip(1);
  strip.SetPath(host.dir.File("skin.jss"));
  // Row 100 is the start of a tile, as 100 % 20 = 0, so it shows the tile's first pixel.
  ASSERT_EQ(strip.Surface().Pixel(0, 100), PictureOf("LEFTMID").At(0, 0));
  host.WriteSkin("", 0x80);
  strip.REDRAW();
  EXPECT_EQ(strip.Surface().Pixel(0, 0), PictureOf("LEFTTOP", 0x80).At(0, 0));
  EXPECT_EQ(strip.Surface().Pixel(0, 100), PictureOf("LEFTMID", 0x80).At(0, 0));
}

TEST(BorderPaint, NothingLeaksOverManyPaints) {
  Host host;
  host.WriteSkin();
  BorderStrip& strip = host.Strip(3);
  strip.SetPath(host.dir.File("skin.jss"));
  // Counted after the path write has painted once, so that objects the strip keeps between paints
  // are not mistaken for a leak.
  const std::size_t afterFirst = gdi::LiveObjectCount();
  for (int i = 1; i < 10000; ++i) strip.REDRAW();
  EXPECT_EQ(gdi::LiveObjectCount(), afterFirst);
  // The right piece starts at 800 - 30 = 770, so column 799 is its column 29.
  EXPECT_EQ(strip.Surface().Pixel(799, 0), PictureOf("RIGHTBOT").At(29, 0));
}

TEST(BorderProperties, BorderTypeDocksTheStripAndNotifies) {
  const struct {
    std::int32_t value;
    int align;
  } cases[] = {
      {1, toolkit::kAlignLeft}, {2, toolkit::kAlignRight}, {3, toolkit::kAlignBottom},
      {5, toolkit::kAlignLeft}, {0, toolkit::kAlignLeft},
  };
  for (const auto& c : cases) {
    Host host;
    // Starting from the left makes the rows for 5 and 0 meaningful: kAlignLeft there shows that an
    // unknown type leaves the docking as it was.
    BorderStrip& strip = host.Strip(1);  // docked left
    host.changed.clear();
    strip.SetBORDERTYPE(c.value);
    EXPECT_EQ(strip.BORDERTYPE(), c.value);
    EXPECT_EQ(strip.GetAlign(), c.align) << c.value;
    EXPECT_EQ(host.changed, std::vector<std::string>{"BORDERTYPE"});
  }
}

// A strip that stops being an edge keeps its size and, from then on, draws nothing.
TEST(BorderProperties, AnUnknownBorderTypeDrawsNothingFromTheNextPaint) {
  Host host;
  host.WriteSkin();
  BorderStrip& strip = host.Strip(1);
  strip.SetPath(host.dir.File("skin.jss"));
  ASSERT_EQ(strip.Width(), 120);
  strip.SetBORDERTYPE(5);
  host.form.SetHeight(700 * 15.0f);  // the docked strip grows, and its surface starts over
  ASSERT_EQ(strip.ScaleHeight(), 700);
  EXPECT_EQ(strip.Width(), 120);
  EXPECT_EQ(strip.Surface().Pixel(0, 0), kBackground);
  // Had the strip still painted, this pixel would come from the tile and the one before it from
  // the top piece.
  EXPECT_EQ(strip.Surface().Pixel(0, 100), kBackground);
}

TEST(BorderProperties, PathWriteNotifiesAndPaints) {
  Host host;
  host.WriteSkin();
  BorderStrip& strip = host.Strip(1);
  // Drops the notification from setting the border type, leaving the path's own.
  host.changed.clear();
  strip.SetPath(host.dir.File("skin.jss"));
  EXPECT_EQ(strip.Path(), host.dir.File("skin.jss"));
  EXPECT_EQ(host.changed, std::vector<std::string>{"Path"});
  EXPECT_EQ(strip.Surface().Pixel(0, 0), PictureOf("LEFTTOP").At(0, 0));
}

// Saved settings set the members only: no docking, no paint (so no skin read).
TEST(BorderProperties, ReadPropertiesSetsTheMembersOnly) {
  const struct {
    const char* what;
    // An empty value stands for a setting that was not saved at all.
    bag::PropertyValue type, path;
    std::int32_t wantType;
    std::string wantPath;
  } cases[] = {
      {"both", std::int16_t{2}, std::string("skin.jss"), 2, "skin.jss"},
      {"defaults", {}, {}, 0, ""},
      {"text number", std::string("3"), {}, 3, ""},
      {"no number", std::string("left"), std::string("skin.jss"), 0, ""},  // the read stops there
  };
  for (const auto& c : cases) {
    Host host;
    bag::PropertyBag saved;
    // The name is stored in lower case on purpose of the lookup: the value must load all the same,
    // as the first row shows.
    if (!c.type.IsEmpty()) saved.WriteProperty("bordertype", c.type);
    if (!c.path.IsEmpty()) saved.WriteProperty("Path", c.path);
    // Type 0 keeps Strip from writing a border type over the one just loaded.
    BorderStrip& strip = host.Strip(0, &saved);
    EXPECT_EQ(strip.BORDERTYPE(), c.wantType) << c.what;
    EXPECT_EQ(strip.Path(), c.wantPath) << c.what;
    EXPECT_EQ(strip.GetAlign(), toolkit::kAlignNone) << c.what;
    EXPECT_EQ(host.skins.Reads(), 0) << c.what;
    EXPECT_TRUE(host.changed.empty()) << c.what;
  }
}

TEST(BorderProperties, WritePropertiesStoresOnlyWhatDiffersFromTheDefaults) {
  Host host;
  BorderStrip& strip = host.Strip(0);
  bag::PropertyBag defaults;
  // Type 0 and an empty path are the defaults, so nothing is stored for them.
  strip.Save(defaults);
  EXPECT_TRUE(defaults.Empty());

  strip.SetBORDERTYPE(3);
  strip.SetPath(host.dir.File("skin.jss"));
  bag::PropertyBag saved;
  strip.Save(saved);
  EXPECT_EQ(saved.Entries().size(), 2u);
  EXPECT_EQ(saved.ReadProperty("BORDERTYPE").ToInt32(), 3);
  // The lookup gives null when the value is not a string, so this must stop the test before the
  // next line dereferences it.
  ASSERT_NE(saved.ReadProperty("Path").As<std::string>(), nullptr);
  EXPECT_EQ(*saved.ReadProperty("Path").As<std::string>(), host.dir.File("skin.jss"));
  // A second host shares nothing with the first but the bag, so what the restored strip knows came
  // from there.
  Host again;
  BorderStrip& restored = again.Strip(0, &saved);
  EXPECT_EQ(restored.BORDERTYPE(), 3);
  EXPECT_EQ(restored.Path(), host.dir.File("skin.jss"));
}

// In the designer a strip stays 100 twips thick and shows only its background.
TEST(BorderDesignMode, KeepsOneHundredTwipsAndDrawsNothing) {
  for (const std::int32_t type : {1, 2, 3}) {
    Host host;
    host.WriteSkin();
    BorderStrip& strip = host.Strip(type, nullptr, false);
    strip.SetPath(host.dir.File("skin.jss"));
    strip.REDRAW();
    const float thickness = type == 3 ? strip.Height() : strip.Width();
    // With the skin applied the thickness would be 120, 90 or 75 twips, so 100 also shows that the
    // pictures had no say.
    EXPECT_EQ(thickness, 100) << type;
    EXPECT_EQ(host.skins.Reads(), 0) << type;
    const Image pixels = strip.Surface().Snapshot();
    // An empty snapshot would let the loop below pass without checking a pixel.
    ASSERT_FALSE(pixels.Empty());
    for (const std::uint32_t p : pixels.pixels) ASSERT_EQ(p, kBackground) << type;
  }
}

}  // namespace
}  // namespace tmall::controls
