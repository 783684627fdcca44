#include "controls/caption/caption_bar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "caption_test_host.h"
#include "caption_test_skin.h"
#include "platform/toolkit/headless/headless_backend.h"
#include "platform/toolkit/headless/headless_pointer.h"
#include "platform/toolkit/units.h"
#include "temp_dir.h"

namespace tmall::controls {
namespace {

// A left double-click away from the buttons.
constexpr toolkit::MouseEvent kAway{toolkit::kLeftButton, 0, 300, 10};

using testing::CaptionPieces;
using testing::CaptionSkin;
using testing::WriteSkin;
using toolkit::Form;
using toolkit::HeadlessBackend;

std::uint32_t PieceColor(const std::string& key) { return CaptionPieces().at(key).argb; }

// A form of 500 x 400 px with the bar docked to its top, its saved settings restored.
class Caption : public ::testing::Test, protected testing::CaptionHost {
 protected:
  Caption() {
    form.SetCaption("天猫商城 桌面购物客户端");
    form.SetIcon(testing::Solid(16, 16, 0xFFABCDEF));
    form.Move(1500, 1500, 7500, 6000);
  }
  CaptionBar& Make(const bag::PropertyBag* saved = &noSettings, bool userMode = true) {
    bar = &form.Add<CaptionBar>("JSCAPTION1", skins, canResize);
    toolkit::Ambient ambient;
    ambient.userMode = userMode;
    bar->SetAmbient(ambient);
    bar->PropertyChangedHandler = [this](const std::string& name) { changed.push_back(name); };
    bar->Create(saved);
    if (dock) bar->SetAlign(toolkit::kAlignTop);
    return *bar;
  }
  // A bar showing the full test skin.
  CaptionBar& Skinned(const bag::PropertyBag& skin = CaptionSkin()) {
    Make();
    bar->SetPath(WriteSkin(dir, skin));
    return *bar;
  }
  std::uint32_t At(int x, int y) const { return bar->Surface().Pixel(x, y); }
  // Another bar on the form, 500 x 30 px, with these settings and the full test skin.
  CaptionBar& Extra(const std::string& name, std::int16_t controlBox, std::int16_t showOnTop, std::int32_t style) {
    bag::PropertyBag saved;
    saved.WriteProperty("ControlBox", Bool16{controlBox});
    saved.WriteProperty("SHOWONTOP", Bool16{showOnTop});
    saved.WriteProperty("Style", style);
    CaptionBar& b = form.Add<CaptionBar>(name, skins, canResize);
    b.Create(&saved);
    b.Move(0, 0, 7500, 450);
    b.SetPath(WriteSkin(dir, CaptionSkin()));
    return b;
  }

  // A form of its own, 500 x 400 px, with a bar of the full test skin docked to its top: for
  // tables whose cases each begin anew.
  struct FreshForm {
    HeadlessBackend backend;
    Form form{"TestOCX_new", backend};
    CaptionBar* bar = nullptr;
  };
  std::unique_ptr<FreshForm> Fresh() {
    auto fresh = std::make_unique<FreshForm>();
    fresh->form.Move(1500, 1500, 7500, 6000);
    fresh->bar = &fresh->form.Add<CaptionBar>("JSCAPTION1", skins, canResize);
    fresh->bar->Create(&noSettings);
    fresh->bar->SetAlign(toolkit::kAlignTop);
    fresh->bar->SetPath(WriteSkin(dir, CaptionSkin()));
    return fresh;
  }

  static inline const bag::PropertyBag noSettings{};
  bool dock = true;
  std::vector<std::string> changed;
};

// ---- saved settings ----

TEST_F(Caption, AnEmptyBagRestoresEveryDefault) {
  canResize.value = kTrue;
  dock = false;
  CaptionBar& b = Make();
  EXPECT_EQ(b.Path(), "");
  EXPECT_EQ(b.Movable(), kTrue);
  EXPECT_EQ(b.Style(), 1);
  EXPECT_EQ(b.ShowIcon(), kTrue);
  EXPECT_EQ(b.ControlBox(), kTrue);
  EXPECT_EQ(b.ONTOP(), kFalse);
  EXPECT_EQ(b.SHOWONTOP(), kFalse);
  EXPECT_EQ(b.GetFont(), b.GetAmbient().font);
  EXPECT_EQ(b.CaptionBackColor(), kButtonTextColor);
  EXPECT_EQ(b.CaptionForeColor(), 0x00FFFFFFu);
  EXPECT_EQ(b.GetMousePointer(), toolkit::kPointerCustom);
  EXPECT_EQ(canResize.value, kFalse);
  EXPECT_FALSE(form.KeepAbove());
  // Restoring neither loads the skin nor draws.
  EXPECT_EQ(b.ShownState(), controls::kBarMinimized);
  EXPECT_EQ(b.Height(), 465);
  EXPECT_EQ(b.captionLabel->Caption(), "酷毙了的 XP 窗体控件 (支持换皮肤)");
}

TEST_F(Caption, DefaultsAreNotStoredAndTheShownStateNeverIs) {
  dock = false;  // a paint would give the labels the surface's colours
  CaptionBar& b = Make();
  b.SetShownState(controls::kBarMaximized);
  bag::PropertyBag saved;
  b.Save(saved);
  EXPECT_TRUE(saved.Empty()) << saved.Entries().front().name;
  EXPECT_EQ(changed, std::vector<std::string>{"Style2"});
}

TEST_F(Caption, ChangedSettingsSurviveSaveAndRestore) {
  CaptionBar& b = Make();
  b.SetPath("/x/skin.jss");
  b.SetMovable(kFalse);
  b.SetStyle(3);
  b.SetShowIcon(kFalse);
  b.SetControlBox(kFalse);
  b.SetSHOWONTOP(kTrue);
  b.SetONTOP(kTrue);
  b.SetCaptionBackColor(0x123456);
  b.SetCaptionForeColor(0x654321);
  const Font font{"宋体", 10.5, 700, 0, 134};
  b.SetFont(font);
  bag::PropertyBag saved;
  b.Save(saved);
  EXPECT_EQ(changed, (std::vector<std::string>{"Path", "Movable", "Style", "ShowIcon", "ControlBox", "SHOWONTOP", "ONTOP",
                                               "BackColor", "ForeColor", "Font"}));
  std::vector<std::string> keys;
  for (const auto& e : saved.Entries()) keys.push_back(e.name);
  EXPECT_EQ(keys, (std::vector<std::string>{"Path", "Movable", "ShowIcon", "ControlBox", "ONTOP", "SHOWONTOP", "Style",
                                            "Font", "BackColor", "ForeColor"}));

  form.SetKeepAbove(false);
  CaptionBar& again = form.Add<CaptionBar>("Again", skins, canResize);
  again.Create(&saved);
  EXPECT_EQ(again.Path(), "/x/skin.jss");
  EXPECT_EQ(again.Movable(), kFalse);
  EXPECT_EQ(again.GetMousePointer(), toolkit::kPointerDefault);
  EXPECT_EQ(again.Style(), 3);
  EXPECT_EQ(again.ShowIcon(), kFalse);
  EXPECT_EQ(again.ControlBox(), kFalse);
  EXPECT_EQ(again.SHOWONTOP(), kTrue);
  EXPECT_EQ(again.ONTOP(), kTrue);
  EXPECT_TRUE(form.KeepAbove());  // restoring applies the topmost state
  EXPECT_EQ(again.CaptionBackColor(), 0x123456u);
  EXPECT_EQ(again.CaptionForeColor(), 0x654321u);
  EXPECT_EQ(again.GetFont(), font);
  EXPECT_EQ(again.ShownState(), controls::kBarMinimized);
}

TEST_F(Caption, ANewInstanceDocksToTheTopWithEverythingOff) {
  CaptionBar& b = Make(nullptr);
  EXPECT_EQ(b.GetAlign(), toolkit::kAlignTop);
  EXPECT_EQ(b.Style(), 0);
  EXPECT_EQ(b.Movable(), kFalse);
  EXPECT_EQ(b.ControlBox(), kFalse);
  EXPECT_EQ(b.ShowIcon(), kFalse);
}

TEST_F(Caption, OnTopWritesApplyAtOnceAndLeaveTheImage) {
  bag::PropertyBag saved;
  saved.WriteProperty("SHOWONTOP", Bool16{kTrue});
  Make(&saved);
  bar->SetPath(WriteSkin(dir, CaptionSkin()));
  const int xt = 412 + (500 - 500);  // on-top place of the row (see the geometry test)
  bar->SetONTOP(kTrue);
  EXPECT_TRUE(form.KeepAbove());
  EXPECT_EQ(At(xt, 5), PieceColor("ONTOP1"));
  bar->SetONTOP(kFalse);
  EXPECT_FALSE(form.KeepAbove());
}

// ---- drawing ----

TEST_F(Caption, DrawsEveryPieceAtItsPlace) {
  bag::PropertyBag saved;
  saved.WriteProperty("SHOWONTOP", Bool16{kTrue});
  Make(&saved);
  bar->SetPath(WriteSkin(dir, CaptionSkin()));
  ASSERT_EQ(bar->ScaleWidth(), 500);
  EXPECT_EQ(bar->Height(), 30 * 15);  // the left end's height
  EXPECT_EQ(At(0, 0), PieceColor("TOPLEFT"));
  EXPECT_EQ(At(5, 29), PieceColor("TOPLEFT"));
  EXPECT_EQ(At(6, 0), PieceColor("TOPMID"));
  EXPECT_EQ(At(300, 1), PieceColor("TOPMID"));
  EXPECT_EQ(At(494, 0), PieceColor("TOPRIGHT"));
  EXPECT_EQ(At(499, 29), PieceColor("TOPRIGHT"));
  // SW 500, buttonsRight 4, buttonGap 2: close 476, maximise 454, minimise 432, on top 412; all at y 5.
  const std::pair<int, const char*> row[] = {{476, "CLOSE"}, {454, "MAX"}, {432, "MIN"}, {412, "ONTOP1"}};
  for (const auto& [x, key] : row) {
    SCOPED_TRACE(key);
    EXPECT_EQ(At(x, 5), PieceColor(key));
    EXPECT_NE(At(x - 1, 5), PieceColor(key));
    EXPECT_NE(At(x, 4), PieceColor(key));
  }
  EXPECT_EQ(bar->ShownState(), controls::kBarNormal);
  EXPECT_EQ(form.BackColor(), testing::kSkinParentBack);
  EXPECT_EQ(bar->BackColor(), testing::kSkinBack);
  // Labels and icon after the paint and the resize: (27, 3), (26, 2), (6, 5) px.
  bar->REDRAW();
  EXPECT_EQ(bar->captionLabel->Left(), 27 * 15);
  EXPECT_EQ(bar->captionLabel->Top(), 3 * 15);
  EXPECT_EQ(bar->captionShadow->Left(), 26 * 15);
  EXPECT_EQ(bar->captionShadow->Top(), 2 * 15);
  EXPECT_EQ(bar->iconPicture->Left(), 6 * 15);
  EXPECT_EQ(bar->iconPicture->Top(), 5 * 15);
  EXPECT_EQ(bar->captionLabel->Caption(), "天猫商城 桌面购物客户端");
  EXPECT_EQ(bar->captionShadow->Caption(), "天猫商城 桌面购物客户端");
  EXPECT_EQ(bar->captionLabel->ForeColor(), testing::kSkinFore);
  EXPECT_EQ(bar->captionShadow->ForeColor(), testing::kSkinBack);
  EXPECT_EQ(bar->iconPicture->Picture().pixels, form.Icon().pixels);
}

// On a desktop of twice the density the bar keeps its geometry in pixels, and its double-density
// pixels show each picture's twin where the skin has one (the close button, normal and under the
// pointer), else the picture doubled (the maximise button); the icon box gets the small icon with
// the icon as its twin.
TEST_F(Caption, AtDensity2TheTwinsAreDrawnAtTheSamePlaces) {
  backend.pixelDensity = 2;
  form.SetIcon(testing::Solid(32, 32, 0xFF010203));
  form.SetSmallIcon(testing::Solid(16, 16, 0xFF040506));
  bag::PropertyBag skin = CaptionSkin();
  skin.WriteProperty("CLOSE@2x", *bag::Picture::FromImage(testing::Solid(40, 36, 0xFF110000)));
  skin.WriteProperty("CLOSE3@2x", *bag::Picture::FromImage(testing::Solid(40, 36, 0xFF330000)));
  bag::PropertyBag saved;
  saved.WriteProperty("ShowIcon", Bool16{kTrue});
  Make(&saved);
  bar->SetPath(WriteSkin(dir, skin));
  ASSERT_EQ(bar->ScaleWidth(), 500);
  EXPECT_EQ(bar->Height(), 30 * 15);
  const Image& dense = bar->Surface().DoubleDensity();
  ASSERT_EQ(dense.width, 1000);
  // Close at 476..495 x 5..22 (device pixels 952..991 x 10..45), maximise at 454.
  const auto denseAt = [&](int x, int y) { return dense.At(x, y); };
  for (const bool hover : {false, true}) {
    SCOPED_TRACE(hover ? "under the pointer" : "normal");
    bar->UserMouseMove({0, 0, hover ? 480.0f : 300.0f, 10});
    EXPECT_EQ(At(480, 10), PieceColor(hover ? "CLOSE3" : "CLOSE")) << "the 1x pixels as ever";
    const std::uint32_t twin = hover ? 0xFF330000 : 0xFF110000;
    for (const PixelPoint p : {PixelPoint{952, 10}, PixelPoint{991, 45}}) EXPECT_EQ(denseAt(p.x, p.y), twin);
    EXPECT_NE(denseAt(951, 10), twin);
    EXPECT_NE(denseAt(952, 9), twin);
    EXPECT_NE(denseAt(992, 45), twin);
  }
  EXPECT_EQ(denseAt(2 * 454, 2 * 5), PieceColor("MAX"));
  EXPECT_EQ(denseAt(2 * 454 + 1, 2 * 5 + 1), PieceColor("MAX"));
  EXPECT_EQ(bar->iconPicture->Picture().pixels, form.SmallIcon().pixels);
  EXPECT_EQ(bar->iconPicture->PictureTwice().pixels, form.Icon().pixels);
}

// Each end stands by its own width: a right end wider than the left one starts further in.
TEST_F(Caption, TheEndsStandByTheirOwnWidths) {
  bag::PropertyBag skin = CaptionSkin();
  skin.WriteProperty("TOPRIGHT", *bag::Picture::FromImage(testing::Solid(11, 30, 0xFF123456)));
  Skinned(skin);
  EXPECT_EQ(At(489, 0), 0xFF123456u);
  EXPECT_NE(At(488, 0), 0xFF123456u);
  EXPECT_EQ(At(5, 0), PieceColor("TOPLEFT"));
  EXPECT_NE(At(6, 0), PieceColor("TOPLEFT"));
}

TEST_F(Caption, WhichButtonsAreDrawn) {
  struct Case {
    std::int16_t controlBox, showOnTop;
    std::int32_t style;
    bool close, max, min, onTop;
  };
  const Case cases[] = {
      {kTrue, kFalse, 1, true, true, true, false},
      {kTrue, kFalse, 0, true, false, false, false},
      {kFalse, kTrue, 1, false, false, false, true},  // still at the place counted with the other three
      {kTrue, kTrue, 0, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    CaptionBar& b = Extra("Bar" + std::to_string(&c - cases), c.controlBox, c.showOnTop, c.style);
    EXPECT_EQ(b.Surface().Pixel(476, 5) == PieceColor("CLOSE"), c.close);
    EXPECT_EQ(b.Surface().Pixel(454, 5) == PieceColor("MAX"), c.max);
    EXPECT_EQ(b.Surface().Pixel(432, 5) == PieceColor("MIN"), c.min);
    EXPECT_EQ(b.Surface().Pixel(412, 5) == PieceColor("ONTOP1"), c.onTop);
  }
}

TEST_F(Caption, ABrokenSkinSkipsWhatFailsAndDrawsTheRest) {
  // No file at all: none is made, the bar is 0 high and black, the parent black.
  Make();
  const std::string missing = dir.File("none.jss");
  bar->SetPath(missing);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(bar->Height(), 0);
  EXPECT_EQ(bar->BackColor(), 0u);
  EXPECT_EQ(bar->ForeColor(), 0u);
  EXPECT_EQ(form.BackColor(), 0u);
  EXPECT_EQ(bar->ShownState(), controls::kBarNormal);
  EXPECT_EQ(bar->buttonsTop, 0);
  EXPECT_FALSE(bar->iconPicture->Visible());  // no bar to stand on: no icon

  // No middle tile: the surface's back colour shows between the ends.
  bar->SetPath(WriteSkin(dir, CaptionSkin("TOPMID"), "nomid.jss"));
  EXPECT_TRUE(bar->iconPicture->Visible());
  EXPECT_EQ(At(300, 1), toolkit::ToPixel(testing::kSkinBack));
  EXPECT_EQ(At(0, 0), PieceColor("TOPLEFT"));
  EXPECT_EQ(At(476, 5), PieceColor("CLOSE"));

  // A number under a picture key is no bitmap: that button is not drawn and counts 0 wide.
  bar->SetPath(WriteSkin(dir, CaptionSkin("", "CLOSE"), "number.jss"));
  EXPECT_EQ(bar->CloseImage().Width(), 0);
  EXPECT_EQ(At(474, 5), PieceColor("MAX"));  // 500 - 0 - 2 - 20 - 4
  // A missing offset reads 0: the buttons stand at the very top.
  bar->SetPath(WriteSkin(dir, CaptionSkin("FROMTOP"), "notop.jss"));
  EXPECT_EQ(At(476, 0), PieceColor("CLOSE"));
}

TEST_F(Caption, ASkinReplacedOnDiskShowsAtTheNextPaint) {
  Skinned();
  const std::string path = bar->Path();
  bag::PropertyBag other = CaptionSkin();
  other.WriteProperty("TOPLEFT", *bag::Picture::FromImage(testing::Solid(6, 30, 0xFF777777)));
  const std::string next = WriteSkin(dir, other, "next.jss");
  std::filesystem::rename(next, path);
  bar->REDRAW();
  EXPECT_EQ(At(0, 0), 0xFF777777u);
}

TEST_F(Caption, DesignModeDrawsNothingAndKeepsTheHeight) {
  Make(&noSettings, false);
  bar->SetPath(WriteSkin(dir, CaptionSkin()));
  bar->Move(0, 0, 7500, 900);
  EXPECT_EQ(bar->Height(), 400);
  EXPECT_EQ(At(0, 0), toolkit::ToPixel(0x00DC7E5A));
  EXPECT_TRUE(bar->SkinBag().Empty());
  bar->REDRAW();
  EXPECT_EQ(bar->captionLabel->Left(), 17 * 15);
  EXPECT_EQ(bar->captionShadow->Top(), -15);
}

// ---- the start-up maximise ----

TEST_F(Caption, AWindowSystemMaximiseBecomesTheBarsOwnAtTheNextPaint) {
  backend.workArea = PixelRect{40, 0, 1240, 770};  // task bar on the left
  Skinned();
  const TwipsRect normal = Bounds();
  form.SetWindowState(toolkit::kMaximized);
  EXPECT_EQ(form.GetWindowState(), toolkit::kNormal);
  EXPECT_EQ(Bounds(), (TwipsRect{40 * 15, 0, 1240 * 15, 770 * 15}));
  EXPECT_EQ(bar->ShownState(), controls::kBarMaximized);
  EXPECT_EQ(bar->Maximized, 1);
  EXPECT_EQ(canResize.value, kFalse);
  EXPECT_EQ((TwipsRect{static_cast<float>(bar->RestoreLeft), static_cast<float>(bar->RestoreTop),
                       static_cast<float>(bar->RestoreWidth), static_cast<float>(bar->RestoreHeight)}),
            normal);
  // The nested loads end on the restore image.
  EXPECT_EQ(At(bar->ScaleWidth() - 46, 5), PieceColor("RES1"));
  bar->REDRAW();
  EXPECT_EQ(At(bar->ScaleWidth() - 46, 5), PieceColor("RES1"));
}

// Work areas of each kind: the window goes to the area's top-left corner and takes its size; the
// restore gives the normal rectangle back inside the area, its caption on the screen.
TEST_F(Caption, WorkAreaPlacement) {
  struct Case {
    PixelRect area;
    TwipsRect restored;
  };
  const TwipsRect normal{1500, 1500, 7500, 6000};  // 100, 100, 500 x 400 px
  const Case cases[] = {
      {{0, 0, 1280, 770}, normal},                                 // task bar at the bottom
      {{40, 0, 1240, 800}, normal},                                // on the left
      {{0, 30, 1280, 770}, normal},                                // at the top
      {{1280, 0, 1920, 1040}, {1280 * 15, 1500, 7500, 6000}},      // a second monitor right of the first
      {{100, 50, 800, 600}, normal},                               // away from both axes
      {{-1920, -200, 1920, 1080}, {-500 * 15, 1500, 7500, 6000}},  // left of the first
      {{0, 0, 400, 300}, {0, 0, 400 * 15, 300 * 15}},              // smaller than the window
  };
  for (const Case& c : cases) {
    const PixelRect& a = c.area;
    SCOPED_TRACE(a.left);
    backend.workArea = a;
    Form f("f", backend);
    f.Move(normal.left, normal.top, normal.width, normal.height);
    CaptionBar& b = f.Add<CaptionBar>("JSCAPTION1", skins, canResize);
    b.SetAlign(toolkit::kAlignTop);
    b.Create(&noSettings);
    b.SetPath(WriteSkin(dir, CaptionSkin()));
    b.UserDblClick(kAway);
    EXPECT_EQ((TwipsRect{f.Left(), f.Top(), f.Width(), f.Height()}),
              (TwipsRect{a.left * 15.0f, a.top * 15.0f, a.width * 15.0f, a.height * 15.0f}));
    b.UserDblClick(kAway);
    EXPECT_EQ((TwipsRect{f.Left(), f.Top(), f.Width(), f.Height()}), c.restored);
  }
}

TEST_F(Caption, AFailedWorkAreaQueryPrintsTheLineAndKeepsTheWindow) {
  Skinned();
  backend.workArea.reset();
  const TwipsRect normal = Bounds();
  bar->UserDblClick(kAway);  // maximise fails
  EXPECT_EQ(Bounds(), normal);
  EXPECT_EQ(bar->Maximized, 1);
  EXPECT_EQ(canResize.value, kFalse);
  ASSERT_EQ(backend.printed.size(), 1u);
  EXPECT_EQ(backend.printed[0].text, "调用 SystemParametersInfo 失败");
  EXPECT_EQ(backend.printed[0].color, bar->ForeColor());
  bar->UserDblClick(kAway);  // the restore finds no saved rectangle: nothing collapses to (0, 0, 0, 0)
  EXPECT_EQ(Bounds(), normal);
  EXPECT_EQ(bar->Maximized, 0);
}

TEST_F(Caption, AFailedStartUpMaximiseLeavesTheNormalBounds) {
  Skinned();
  backend.workArea.reset();
  const TwipsRect normal = Bounds();
  form.SetWindowState(toolkit::kMaximized);  // takes the screen, then the bar's check fails
  EXPECT_EQ(form.GetWindowState(), toolkit::kNormal);
  EXPECT_EQ(Bounds(), normal);
  EXPECT_EQ(bar->Maximized, 1);
  EXPECT_EQ(bar->ShownState(), controls::kBarMaximized);
  EXPECT_TRUE(backend.printed.empty());
}

// ---- buttons and mouse ----

// The close button spans 476..496 across and the band 5..23 down, strictly.
TEST_F(Caption, HoverZonesHaveStrictEdges) {
  Skinned();
  struct Case {
    float x, y;
    bool hover;
  };
  const Case cases[] = {{477, 6, true}, {476, 6, false}, {496, 6, false}, {495.5f, 22.9f, true},
                        {480, 5, false}, {480, 23, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    bar->UserMouseMove({0, 0, 300, 10});  // back to normal images
    bar->UserMouseMove({0, 0, c.x, c.y});
    EXPECT_EQ(At(480, 10) == PieceColor("CLOSE3"), c.hover);
    EXPECT_EQ(bar->OverButton == kTrue, c.hover);
  }
  // Off the buttons, above or below the band too, and off the bar, every button shows normal.
  for (const PixelPoint off : {PixelPoint{480, 2}, PixelPoint{480, 28}}) {
    bar->UserMouseMove({0, 0, 480, 10});
    bar->UserMouseMove({0, 0, static_cast<float>(off.x), static_cast<float>(off.y)});
    EXPECT_EQ(At(480, 10), PieceColor("CLOSE"));
    EXPECT_EQ(bar->OverButton, kFalse);
  }
  bar->UserMouseMove({0, 0, 460, 10});
  bar->UserMouseLeave();
  EXPECT_EQ(At(460, 10), PieceColor("MAX"));
}

TEST_F(Caption, APressedButtonShowsPressedOnlyWhileThePointerIsOnIt) {
  Skinned();
  toolkit::HeadlessPointer pointer(form);
  pointer.MoveTo(460, 10);  // maximise
  EXPECT_EQ(At(460, 10), PieceColor("MAX3"));
  EXPECT_EQ(bar->HotButton, kMaxRestoreButton);
  pointer.Press();
  EXPECT_EQ(At(460, 10), PieceColor("MAX2"));
  pointer.MoveTo(480, 10);  // onto close, still held: close does not light, maximise is let go
  EXPECT_EQ(At(460, 10), PieceColor("MAX"));
  EXPECT_EQ(At(480, 10), PieceColor("CLOSE"));
  pointer.MoveTo(460, 200);  // off the bar
  EXPECT_EQ(At(460, 10), PieceColor("MAX"));
  pointer.MoveTo(461, 11);  // back
  EXPECT_EQ(At(460, 10), PieceColor("MAX2"));
  pointer.MoveTo(300, 10);
  pointer.Release();  // let go away from it: nothing runs
  EXPECT_EQ(At(460, 10), PieceColor("MAX"));
  EXPECT_EQ(bar->Maximized, 0);
  // Let go on another button: nothing runs, and the button under the pointer lights at once (the
  // pointer stays in the bar, so no crossing follows to light it).
  pointer.MoveTo(460, 10);
  pointer.Press();
  pointer.MoveTo(480, 10);
  pointer.Release();
  EXPECT_EQ(At(460, 10), PieceColor("MAX"));
  EXPECT_EQ(At(480, 10), PieceColor("CLOSE3"));
  EXPECT_EQ(bar->HotButton, kCloseButton);
  EXPECT_EQ(bar->OverButton, kTrue);
  EXPECT_EQ(bar->Maximized, 0);
  EXPECT_EQ(backend.quitCount, 0);
  // From one button straight to the next: the first goes normal.
  pointer.MoveTo(440, 10);
  EXPECT_EQ(At(440, 10), PieceColor("MIN3"));
  pointer.MoveTo(480, 10);
  EXPECT_EQ(At(440, 10), PieceColor("MIN"));
  EXPECT_EQ(At(480, 10), PieceColor("CLOSE3"));
  EXPECT_EQ(bar->HotButton, kCloseButton);
  pointer.MoveTo(480, 200);  // leaving the bar downwards
  EXPECT_EQ(At(480, 10), PieceColor("CLOSE"));
  EXPECT_EQ(bar->OverButton, kFalse);
}

// What a user's mouse does on the bar, and which command (if any) follows. The buttons: close
// 476..496, maximise ~454..476, minimise ~433..451 across, the band 5..23 down; the page below.
TEST_F(Caption, OnlyAPressAndReleaseOnTheSameButtonRunItsCommand) {
  struct Case {
    const char* what;
    std::function<void(toolkit::HeadlessPointer&)> act;
    bool closed, maximised;
  };
  using P = toolkit::HeadlessPointer;
  const Case cases[] = {
      {"a click on close", [](P& p) { p.MoveTo(480, 10); p.Click(); }, true, false},
      {"a click on maximise", [](P& p) { p.MoveTo(460, 10); p.Click(); }, false, true},
      {"hover close, leave upwards, click the top rows",
       [](P& p) { p.MoveTo(480, 10); p.MoveTo(480, 2); p.MoveTo(300, 2); p.Click(); }, false, false},
      {"hover close, leave downwards, click the bar",
       [](P& p) { p.MoveTo(480, 10); p.MoveTo(480, 27); p.MoveTo(300, 27); p.Click(); }, false, false},
      {"hover close, leave the bar, come back away from it",
       [](P& p) { p.MoveTo(480, 10); p.MoveTo(480, 200); p.MoveTo(300, 10); p.Click(); }, false, false},
      {"press close, release on the page", [](P& p) { p.Drag(480, 10, 250, 200); }, false, false},
      {"press maximise, release on close", [](P& p) { p.Drag(460, 10, 480, 10); }, false, false},
      {"press close, release on maximise", [](P& p) { p.Drag(480, 10, 460, 10); }, false, false},
      {"press close, leave, come back, release on it",
       [](P& p) { p.MoveTo(480, 10); p.Press(); p.MoveTo(480, 200); p.MoveTo(481, 11); p.Release(); }, true, false},
      {"a right click on close", [](P& p) { p.MoveTo(480, 10); p.Click(toolkit::kRightButton); }, false, false},
      {"a middle click on close", [](P& p) { p.MoveTo(480, 10); p.Click(toolkit::kMiddleButton); }, false, false},
      {"a double-click on the bar", [](P& p) { p.MoveTo(300, 10); p.DoubleClick(); }, false, true},
      {"a right double-click on the bar",
       [](P& p) { p.MoveTo(300, 10); p.DoubleClick(toolkit::kRightButton); }, false, false},
      {"a middle double-click on the bar",
       [](P& p) { p.MoveTo(300, 10); p.DoubleClick(toolkit::kMiddleButton); }, false, false},
      {"two quick clicks on maximise: maximise, restore", [](P& p) { p.MoveTo(460, 10); p.DoubleClick(); }, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fresh = Fresh();
    toolkit::HeadlessPointer pointer(fresh->form);
    c.act(pointer);
    EXPECT_EQ(fresh->backend.quitCount > 0, c.closed);
    EXPECT_EQ(fresh->bar->Maximized == 1, c.maximised);
  }
}

// A press that began a move of the window, then a quick press on the bar where the pointer now
// is: the window system takes the pair for a double-click (same place in the window), the user
// meant two drags. Only a pair where the window stayed maximises.
TEST_F(Caption, AQuickPressAfterADragThatMovedTheWindowBeginsAnotherDrag) {
  for (const bool moved : {true, false}) {
    SCOPED_TRACE(moved ? "the window moved" : "the window stayed");
    const auto fresh = Fresh();
    toolkit::HeadlessPointer pointer(fresh->form);
    pointer.MoveTo(300, 10);
    pointer.Press();
    if (moved) fresh->form.Move(2400, 2100, 7500, 6000);  // the move loop carried the window with the pointer
    pointer.Release();
    pointer.PressAgain();
    pointer.Release();
    EXPECT_EQ(fresh->bar->Maximized == 1, !moved);
    EXPECT_EQ(fresh->backend.moveDrags, moved ? 2 : 1);
  }
}

// Which buttons react, and what a press away from them does, by Style and ControlBox.
TEST_F(Caption, StyleAndControlBoxDecideWhatReacts) {
  struct Case {
    std::int32_t style;
    std::int16_t controlBox;
    bool closeHovers, maxHovers, minHovers, dblClickMaximises;
  };
  const Case cases[] = {
      {1, kTrue, true, true, true, true},   {0, kTrue, true, false, false, false},
      {2, kTrue, true, true, true, true},   {3, kTrue, true, false, true, false},
      {4, kTrue, false, true, true, true},  {1, kFalse, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style * 10 + (c.controlBox == kTrue));
    Form f("f", backend);
    f.Move(1500, 1500, 7500, 6000);
    bag::PropertyBag saved;
    saved.WriteProperty("Style", c.style);
    saved.WriteProperty("ControlBox", Bool16{c.controlBox});
    CaptionBar& b = f.Add<CaptionBar>("JSCAPTION1", skins, canResize);
    b.SetAlign(toolkit::kAlignTop);
    b.Create(&saved);
    b.SetPath(WriteSkin(dir, CaptionSkin()));
    b.UserMouseMove({0, 0, 480, 10});
    EXPECT_EQ(b.Surface().Pixel(480, 10) == PieceColor("CLOSE3"), c.closeHovers);
    b.UserMouseMove({0, 0, 300, 10});
    b.UserMouseMove({0, 0, 460, 10});
    EXPECT_EQ(b.Surface().Pixel(460, 10) == PieceColor("MAX3"), c.maxHovers);
    b.UserMouseMove({0, 0, 300, 10});
    b.UserMouseMove({0, 0, 440, 10});
    EXPECT_EQ(b.Surface().Pixel(440, 10) == PieceColor("MIN3"), c.minHovers);
    b.UserMouseMove({0, 0, 300, 10});
    const int drags = backend.moveDrags;
    b.UserMouseDown({1, 0, 300, 10});  // away from the buttons: the move loop
    EXPECT_EQ(backend.moveDrags, drags + 1);
    b.UserDblClick(kAway);
    EXPECT_EQ(b.Maximized == 1, c.dblClickMaximises);
  }
}

TEST_F(Caption, ClicksRunTheButtonsCommands) {
  bag::PropertyBag saved;
  saved.WriteProperty("SHOWONTOP", Bool16{kTrue});
  Make(&saved);
  bar->SetPath(WriteSkin(dir, CaptionSkin()));
  const TwipsRect normal = Bounds();
  toolkit::HeadlessPointer pointer(form);
  const auto click = [&](float x) {
    pointer.MoveTo(x, 10);
    pointer.Click();
  };
  click(460);  // maximise: size first, then place
  EXPECT_EQ(Bounds(), (TwipsRect{0, 0, 1280 * 15, 770 * 15}));
  EXPECT_EQ(bar->Maximized, 1);
  EXPECT_EQ(canResize.value, kFalse);
  EXPECT_EQ(At(bar->ScaleWidth() - 24 - 20 + 3, 10), PieceColor("RES1"));
  const int drags = backend.moveDrags;
  bar->UserMouseMove({0, 0, 300, 10});
  bar->UserMouseDown({1, 0, 300, 10});  // a maximised window does not move
  EXPECT_EQ(backend.moveDrags, drags);
  click(bar->ScaleWidth() - 40);  // restore
  EXPECT_EQ(Bounds(), normal);
  EXPECT_EQ(bar->Maximized, 0);
  EXPECT_EQ(canResize.value, kTrue);

  click(420);  // on top, twice
  EXPECT_TRUE(form.KeepAbove());
  EXPECT_EQ(bar->ONTOP(), kTrue);
  EXPECT_EQ(At(415, 10), PieceColor("ONTOP3"));
  click(420);
  EXPECT_FALSE(form.KeepAbove());
  EXPECT_EQ(At(415, 10), PieceColor("ONTOP1"));

  click(440);  // minimise
  EXPECT_EQ(form.GetWindowState(), toolkit::kMinimized);
  EXPECT_EQ(bar->ShownState(), controls::kBarMinimized);
  form.SetWindowState(toolkit::kNormal);  // back from the task bar
  bar->FollowWindowState();                // as the host does on every resize
  EXPECT_EQ(bar->ShownState(), controls::kBarNormal);

  bar->UserDblClick(kAway);  // not over a button: maximises
  EXPECT_EQ(bar->Maximized, 1);
  bar->UserDblClick({toolkit::kLeftButton, 0, static_cast<float>(bar->ScaleWidth() - 40), 10});  // a press on it
  EXPECT_EQ(bar->Maximized, 1);
  bar->UserMouseUp({toolkit::kLeftButton, 0, 200, 10});  // let go elsewhere

  click(bar->ScaleWidth() - 20);  // close
  EXPECT_EQ(backend.quitCount, 1);
}

// ---- what assistive technology is shown ----

// Counts what the model tells the bar's peer.
struct TellingPeer final : toolkit::Peer {
  void Update(toolkit::Aspect aspect) override { told += aspect == toolkit::Aspect::Accessible ? 1 : 0; }
  int told = 0;
};

std::vector<std::string> PartNames(CaptionBar& bar) {
  std::vector<std::string> names;
  for (const toolkit::AccessiblePart& part : bar.AccessibleParts()) names.push_back(part.name);
  return names;
}

TEST_F(Caption, TheDrawnButtonsAreNamedPushButtonsAtTheirDrawnZones) {
  bag::PropertyBag saved;
  saved.WriteProperty("SHOWONTOP", Bool16{kTrue});
  Make(&saved);
  bar->SetPath(WriteSkin(dir, CaptionSkin()));
  EXPECT_EQ(bar->AccessibleName(), "天猫商城 桌面购物客户端");
  const std::vector<toolkit::AccessiblePart> parts = bar->AccessibleParts();
  struct Want {
    const char* name;
    PixelRect rect;
    std::uint32_t color;  // what the surface shows inside the zone
  };
  // 500 px wide: the close button 4 px from the right end, 2 px between buttons.
  const Want want[] = {{"总在最前", {412, 5, 18, 16}, PieceColor("ONTOP1")},
                       {"最小化", {432, 5, 20, 18}, PieceColor("MIN")},
                       {"最大化", {454, 5, 20, 18}, PieceColor("MAX")},
                       {"关闭", {476, 5, 20, 18}, PieceColor("CLOSE")}};
  ASSERT_EQ(parts.size(), std::size(want));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(parts[i].name, want[i].name);
    EXPECT_EQ(parts[i].role, toolkit::AccessibleRole::PushButton);
    EXPECT_EQ(parts[i].rect, want[i].rect);
    EXPECT_TRUE(parts[i].enabled);
    const PixelRect& r = parts[i].rect;
    // The zone's corners show the button, the pixels just outside it do not.
    EXPECT_EQ(At(r.left, r.top), want[i].color);
    EXPECT_EQ(At(r.left + r.width - 1, r.top + r.height - 1), want[i].color);
    EXPECT_NE(At(r.left + r.width, r.top), want[i].color);
    EXPECT_NE(At(r.left, r.top - 1), want[i].color);
  }
}

TEST_F(Caption, WhichButtonsAssistiveTechnologySees) {
  struct Case {
    std::int16_t controlBox, showOnTop;
    std::int32_t style;
    std::vector<std::string> names;
    std::vector<bool> enabled;
  };
  const Case cases[] = {
      {kTrue, kFalse, 1, {"最小化", "最大化", "关闭"}, {true, true, true}},
      {kTrue, kFalse, 0, {"关闭"}, {true}},
      {kTrue, kFalse, 3, {"最小化", "最大化", "关闭"}, {true, false, true}},
      {kTrue, kFalse, 4, {"最小化", "最大化", "关闭"}, {true, true, false}},
      {kFalse, kTrue, 1, {"总在最前"}, {false}},  // drawn, but without the control box nothing reacts
      {kTrue, kTrue, 0, {"总在最前", "关闭"}, {true, true}},
      {kFalse, kFalse, 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    CaptionBar& b = Extra("Bar" + std::to_string(&c - cases), c.controlBox, c.showOnTop, c.style);
    EXPECT_EQ(PartNames(b), c.names);
    std::vector<bool> enabled;
    for (const toolkit::AccessiblePart& part : b.AccessibleParts()) enabled.push_back(part.enabled);
    EXPECT_EQ(enabled, c.enabled);
  }
}

TEST_F(Caption, TheButtonsActionsRunTheirCommandsAndTheNamesFollowTheWindowState) {
  bag::PropertyBag saved;
  saved.WriteProperty("SHOWONTOP", Bool16{kTrue});
  Make(&saved);
  bar->SetPath(WriteSkin(dir, CaptionSkin()));
  auto peer = std::make_unique<TellingPeer>();
  TellingPeer& told = *peer;
  bar->AttachPeer(std::move(peer));
  const auto activate = [&](const std::string& name) {
    for (const toolkit::AccessiblePart& part : bar->AccessibleParts())
      if (part.name == name) return part.activate();
    ADD_FAILURE() << "no part " << name;
  };
  bar->REDRAW();
  EXPECT_EQ(told.told, 0);  // nothing new to tell

  activate("最大化");
  EXPECT_EQ(bar->Maximized, 1);
  EXPECT_EQ(Bounds(), (TwipsRect{0, 0, 1280 * 15, 770 * 15}));
  EXPECT_EQ(PartNames(*bar), (std::vector<std::string>{"总在最前", "最小化", "还原", "关闭"}));
  EXPECT_GE(told.told, 1);
  // The zones moved with the wider bar.
  EXPECT_EQ(bar->AccessibleParts().back().rect, (PixelRect{1280 - 24, 5, 20, 18}));

  const int before = told.told;
  activate("还原");
  EXPECT_EQ(bar->Maximized, 0);
  EXPECT_EQ(PartNames(*bar), (std::vector<std::string>{"总在最前", "最小化", "最大化", "关闭"}));
  EXPECT_GT(told.told, before);

  activate("总在最前");
  EXPECT_TRUE(form.KeepAbove());
  activate("最小化");
  EXPECT_EQ(form.GetWindowState(), toolkit::kMinimized);
  form.SetWindowState(toolkit::kNormal);
  bar->FollowWindowState();

  form.SetCaption("别的标题");
  bar->REDRAW();
  EXPECT_EQ(bar->AccessibleName(), "别的标题");
  const int renamed = told.told;
  EXPECT_GT(renamed, before + 1);

  activate("关闭");
  EXPECT_EQ(backend.quitCount, 1);
}

// The caption text passes its mouse on at the bar's point under it: a press there drags, a
// double-click maximises, other buttons do neither.
TEST_F(Caption, TheCaptionTextPassesTheMouseOnAtItsPlaceOnTheBar) {
  Skinned();
  toolkit::HeadlessPointer pointer(form);
  const float x = bar->captionLabel->Left() / 15 + 5, y = bar->captionLabel->Top() / 15 + 5;
  pointer.MoveTo(x, y);
  pointer.Click(toolkit::kMiddleButton);  // (the right one opens the window menu)
  EXPECT_EQ(backend.moveDrags, 0);
  pointer.Press();
  EXPECT_EQ(backend.moveDrags, 1);
  pointer.Release();
  bar->SetMovable(kFalse);
  pointer.Press();
  pointer.Release();
  EXPECT_EQ(backend.moveDrags, 1);
  pointer.PressAgain();
  pointer.Release();
  EXPECT_EQ(bar->Maximized, 1);
}

// Under a window manager that keeps the maximised state, the bar asks it and follows whatever it
// reports, whoever changed the state: the images, Style2 and CanResize with it.
TEST_F(Caption, UnderAWindowManagerTheBarFollowsItsState) {
  backend.windowManagerMaximizes = true;
  Skinned();
  const TwipsRect normal = Bounds();
  const auto maxX = [&] { return static_cast<float>(bar->ScaleWidth() - 40); };  // the maximise button
  form.SetWindowState(toolkit::kMaximized);  // the start-up maximise stays the window manager's
  EXPECT_EQ(form.GetWindowState(), toolkit::kMaximized);
  EXPECT_EQ(bar->Maximized, 1);
  EXPECT_EQ(At(maxX(), 10), PieceColor("RES1"));
  toolkit::HeadlessPointer pointer(form);
  pointer.MoveTo(maxX(), 10);
  pointer.Click();  // restore: asked of the window manager
  EXPECT_EQ(form.GetWindowState(), toolkit::kNormal);
  EXPECT_EQ(Bounds(), normal);
  EXPECT_EQ(bar->Maximized, 0);
  EXPECT_EQ(canResize.value, kTrue);
  form.NativeStateChanged(toolkit::kMaximized);  // its menu, keys or a panel maximise
  bar->FollowWindowState();
  EXPECT_EQ(bar->Maximized, 1);
  EXPECT_EQ(bar->ShownState(), controls::kBarMaximized);
  EXPECT_EQ(canResize.value, kFalse);
  EXPECT_EQ(At(maxX(), 10), PieceColor("RES1"));
  bar->UserDblClick(kAway);  // the double-click restores through it too
  EXPECT_EQ(form.GetWindowState(), toolkit::kNormal);
  EXPECT_EQ(Bounds(), normal);
  bar->UserDblClick(kAway);
  EXPECT_EQ(form.GetWindowState(), toolkit::kMaximized);
  pointer.MoveTo(maxX() - 20, 10);
  pointer.Click();  // minimised while maximised, then activated: maximised still
  EXPECT_EQ(bar->ShownState(), controls::kBarMinimized);
  form.NativeStateChanged(toolkit::kMaximized);
  bar->FollowWindowState();
  EXPECT_EQ(bar->ShownState(), controls::kBarMaximized);
  EXPECT_EQ(bar->Maximized, 1);
}

// The restore gives back exactly the rectangle the maximise left, each side its own.
TEST_F(Caption, ARestoreGivesBackTheRectangleTheMaximiseLeft) {
  form.Move(1200, 2400, 6600, 4500);  // 80, 160, 440 x 300 px: no two numbers alike
  Skinned();
  bar->UserDblClick(kAway);
  bar->UserDblClick(kAway);
  EXPECT_EQ(Bounds(), (TwipsRect{1200, 2400, 6600, 4500}));
  toolkit::HeadlessPointer pointer(form);
  pointer.MoveTo(static_cast<float>(bar->ScaleWidth() - 40), 10);
  pointer.Click();  // the button: maximise, then restore
  pointer.MoveTo(static_cast<float>(bar->ScaleWidth() - 40), 10);
  pointer.Click();
  EXPECT_EQ(Bounds(), (TwipsRect{1200, 2400, 6600, 4500}));
}

// A restore puts the caption bar on a screen smaller than the window: inside the work area.
TEST_F(Caption, ARestoreKeepsTheWindowOnTheScreen) {
  Skinned();
  bar->UserDblClick(kAway);  // maximise, saving 100, 100, 500 x 400
  backend.workArea = PixelRect{0, 0, 300, 200};  // then the screen shrank
  bar->UserDblClick(kAway);
  EXPECT_EQ(Bounds(), (TwipsRect{0, 0, 300 * 15, 200 * 15}));
}

TEST_F(Caption, NothingLeaksOverManyPaintsHoversAndMaximises) {
  Skinned();
  const auto cycle = [&] {
    bar->REDRAW();
    bar->UserMouseMove({0, 0, 480, 10});
    bar->UserMouseMove({0, 0, 300, 10});
    bar->UserDblClick(kAway);
    bar->UserDblClick(kAway);
  };
  cycle();
  const std::size_t live = gdi::LiveObjectCount();
  for (int i = 0; i < 2000; ++i) cycle();
  EXPECT_EQ(gdi::LiveObjectCount(), live);
}

}  // namespace
}  // namespace tmall::controls
