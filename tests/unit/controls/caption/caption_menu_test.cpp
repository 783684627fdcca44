// The caption bar's window menu on the headless backend: which lines it offers in which state,
// what choosing each does, and what opens it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "caption_test_host.h"
#include "caption_test_skin.h"
#include "controls/caption/caption_bar.h"

namespace tmall::controls {
namespace {

using testing::CaptionSkin;
using testing::WriteSkin;
using toolkit::KeyboardLoop;
using toolkit::MenuItem;

const std::vector<std::string> kLabels = {"还原", "移动", "大小", "最小化", "最大化", "总在最前", "关闭"};

struct BarSetup {
  std::int32_t style = 1;
  std::int16_t controlBox = kTrue, movable = kTrue, onTop = kFalse, showOnTop = kFalse;
  bool maximised = false;
  toolkit::WindowManagerAbilities wm{true, true};
};

// A 500 x 400 px form with a skinned bar docked to its top, from saved settings, maximised by the
// window system at the start as the main window does when asked.
struct Window : testing::CaptionHost {
  explicit Window(const BarSetup& s) {
    backend.windowManager = s.wm;
    form.SetCaption("天猫商城 桌面购物客户端");
    form.Move(1500, 1500, 7500, 6000);
    bag::PropertyBag saved;
    saved.WriteProperty("Style", s.style);
    saved.WriteProperty("ControlBox", Bool16{s.controlBox});
    saved.WriteProperty("Movable", Bool16{s.movable});
    saved.WriteProperty("ONTOP", Bool16{s.onTop});
    saved.WriteProperty("SHOWONTOP", Bool16{s.showOnTop});
    bar = &form.Add<CaptionBar>("JSCAPTION1", skins, canResize);
    bar->Create(&saved);
    bar->SetAlign(toolkit::kAlignTop);
    bar->SetPath(WriteSkin(dir, CaptionSkin()));
    if (s.maximised) {
      form.SetWindowState(toolkit::kMaximized);
      bar->REDRAW();  // the bar takes the maximise over
    }
  }
  // The lines of a menu opened now.
  std::vector<MenuItem> Menu() {
    bar->ShowWindowMenu();
    return backend.windowMenus.back().items;
  }
  // Chooses the line `label` of a menu opened now; false when it is greyed.
  bool Choose(const std::string& label) {
    for (const MenuItem& item : Menu())
      if (item.label == label) {
        if (!item.enabled) return false;
        item.action();
        return true;
      }
    ADD_FAILURE() << "no line " << label;
    return false;
  }
  std::vector<std::uint32_t> Pixels() const {
    const auto p = bar->Surface().Pixels();
    return {p.begin(), p.end()};
  }
};

TEST(CaptionMenu, LinesInOrderEnabledByStateStyleAndWindowManager) {
  const toolkit::WindowManagerAbilities none{false, false}, loopsOnly{true, false}, hideOnly{false, true};
  struct Case {
    const char* what;
    BarSetup setup;
    // 还原, 移动, 大小, 最小化, 最大化, 总在最前, 关闭
    std::vector<bool> enabled;
    bool checked;
  };
  const Case cases[] = {
      {"normal", {}, {false, true, true, true, true, true, true}, false},
      {"maximised", {.maximised = true}, {true, false, false, true, false, true, true}, false},
      {"no window manager", {.wm = none}, {false, false, false, false, true, true, true}, false},
      {"maximised, no window manager", {.maximised = true, .wm = none}, {true, false, false, false, false, true, true}, false},
      {"loops but no hiding", {.wm = loopsOnly}, {false, true, true, false, true, true, true}, false},
      {"hiding but no loops", {.wm = hideOnly}, {false, false, false, true, true, true, true}, false},
      {"style 0: close only", {.style = 0}, {false, true, false, false, false, true, true}, false},
      {"style 0 maximised", {.style = 0, .maximised = true}, {false, false, false, false, false, true, true}, false},
      {"style 2: strips never size", {.style = 2}, {false, true, false, true, true, true, true}, false},
      {"style 3: no max/restore", {.style = 3}, {false, true, false, true, false, true, true}, false},
      {"style 3 maximised", {.style = 3, .maximised = true}, {false, false, false, true, false, true, true}, false},
      {"style 4: no close", {.style = 4}, {false, true, false, true, true, true, false}, false},
      {"style 4 maximised", {.style = 4, .maximised = true}, {true, false, false, true, false, true, false}, false},
      {"no control box", {.controlBox = kFalse}, {false, true, true, false, false, true, true}, false},
      {"no control box, maximised", {.controlBox = kFalse, .maximised = true},
       {false, false, false, false, false, true, true}, false},
      {"not movable", {.movable = kFalse}, {false, false, true, true, true, true, true}, false},
      {"on top", {.onTop = kTrue}, {false, true, true, true, true, true, true}, true},
      {"on top, button hidden, no window manager", {.onTop = kTrue, .wm = none},
       {false, false, false, false, true, true, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w(c.setup);
    const std::vector<MenuItem> items = w.Menu();
    std::vector<std::string> labels;
    std::vector<bool> enabled;
    for (const MenuItem& item : items) {
      labels.push_back(item.label);
      enabled.push_back(item.enabled);
      EXPECT_EQ(item.checked.has_value(), item.label == "总在最前") << item.label;
      EXPECT_TRUE(item.action) << item.label;
    }
    EXPECT_EQ(labels, kLabels);
    EXPECT_EQ(enabled, c.enabled);
    ASSERT_EQ(items.size(), kLabels.size());
    EXPECT_EQ(items[5].checked, std::optional<bool>(c.checked));
  }
}

// Each line does what its button (or the drag and the strips) does: the same window and the same
// pixels on the bar as a click on the button, and a visible change.
TEST(CaptionMenu, EachLineDoesWhatItsButtonDoes) {
  struct Case {
    const char* label;
    BarSetup setup;
    CaptionButton button;
    std::function<void(Window&)> changed;  // what must be true afterwards
  };
  const Case cases[] = {
      {"最大化", {}, kMaxRestoreButton,
       [](Window& w) {
         EXPECT_EQ(w.bar->Maximized, 1);
         EXPECT_EQ(w.Bounds(), (TwipsRect{0, 0, 1280 * 15, 770 * 15}));
       }},
      {"还原", {.maximised = true}, kMaxRestoreButton,
       [](Window& w) {
         EXPECT_EQ(w.bar->Maximized, 0);
         EXPECT_EQ(w.Bounds(), (TwipsRect{1500, 1500, 7500, 6000}));
       }},
      {"最小化", {}, kMinimizeButton,
       [](Window& w) {
         EXPECT_EQ(w.form.GetWindowState(), toolkit::kMinimized);
         EXPECT_EQ(w.bar->ShownState(), controls::kBarMinimized);
       }},
      {"总在最前", {.showOnTop = kTrue}, kOnTopButton,
       [](Window& w) {
         EXPECT_TRUE(w.form.KeepAbove());
         EXPECT_EQ(w.bar->ONTOP(), kTrue);
       }},
      {"总在最前", {.onTop = kTrue, .showOnTop = kTrue}, kOnTopButton,
       [](Window& w) {
         EXPECT_FALSE(w.form.KeepAbove());
         EXPECT_EQ(w.bar->ONTOP(), kFalse);
       }},
      {"总在最前", {}, kOnTopButton,
       [](Window& w) {
         EXPECT_TRUE(w.form.KeepAbove());
         EXPECT_EQ(w.bar->ONTOP(), kTrue);
       }},
      {"关闭", {}, kCloseButton, [](Window& w) { EXPECT_EQ(w.backend.quitCount, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " showOnTop " + std::to_string(c.setup.showOnTop));
    Window byMenu(c.setup), byButton(c.setup);
    ASSERT_TRUE(byMenu.Choose(c.label));
    byButton.bar->RunButtonCommand(c.button);
    c.changed(byMenu);
    c.changed(byButton);
    EXPECT_EQ(byMenu.Bounds(), byButton.Bounds());
    EXPECT_EQ(byMenu.form.GetWindowState(), byButton.form.GetWindowState());
    EXPECT_EQ(byMenu.form.KeepAbove(), byButton.form.KeepAbove());
    EXPECT_EQ(byMenu.bar->Maximized, byButton.bar->Maximized);
    EXPECT_EQ(byMenu.backend.quitCount, byButton.backend.quitCount);
    EXPECT_TRUE(byMenu.Pixels() == byButton.Pixels());
  }
}

TEST(CaptionMenu, OnTopIsCheckedWhileOnTopAndItsImageShowsOnlyOnABarWithTheButton) {
  for (const std::int16_t shown : {kTrue, kFalse}) {
    SCOPED_TRACE(shown);
    Window w({.showOnTop = shown});
    const std::vector<std::uint32_t> before = w.Pixels();
    ASSERT_TRUE(w.Choose("总在最前"));
    EXPECT_EQ(w.Menu()[5].checked, std::optional<bool>(true));
    // The on-top button stands left of minimise: 500 - 4 - 20 - 2 - 20 - 2 - 20 - 2 - 18 = 412.
    const std::uint32_t onTopImage = testing::CaptionPieces().at("ONTOP3").argb;
    EXPECT_EQ(w.bar->Surface().Pixel(415, 10) == onTopImage, shown == kTrue);
    if (shown == kFalse) {
      EXPECT_TRUE(w.Pixels() == before);
    }
    ASSERT_TRUE(w.Choose("总在最前"));
    EXPECT_EQ(w.Menu()[5].checked, std::optional<bool>(false));
    EXPECT_FALSE(w.form.KeepAbove());
  }
}

TEST(CaptionMenu, MoveAndSizeStartTheKeyboardLoops) {
  Window w({});
  ASSERT_TRUE(w.Choose("移动"));
  ASSERT_TRUE(w.Choose("大小"));
  EXPECT_EQ(w.backend.keyboardLoops, (std::vector<KeyboardLoop>{KeyboardLoop::Move, KeyboardLoop::Resize}));
  EXPECT_EQ(w.backend.moveDrags, 0);
  EXPECT_TRUE(w.backend.resizeDrags.empty());
}

// A right press on the surface (anywhere, a button too) or on the caption text opens the menu under
// the bar's left end and starts no move; the other buttons go on as before.
TEST(CaptionMenu, ARightPressOnTheBarOrItsTextOpensTheMenu) {
  Window w({});
  const int barHeight = static_cast<int>(w.bar->Height() / 15);
  ASSERT_EQ(barHeight, 30);
  const auto opened = [&](auto press) {
    const std::size_t menus = w.backend.windowMenus.size();
    const int drags = w.backend.moveDrags;
    press();
    EXPECT_EQ(w.backend.moveDrags, drags);
    return w.backend.windowMenus.size() == menus + 1;
  };
  EXPECT_TRUE(opened([&] { w.bar->UserMouseDown({toolkit::kRightButton, 0, 300, 10}); }));
  EXPECT_EQ(w.backend.windowMenus.back().anchor, (PixelPoint{0, barHeight}));
  w.bar->UserMouseMove({0, 0, 480, 10});  // over the close button
  EXPECT_TRUE(opened([&] { w.bar->UserMouseDown({toolkit::kRightButton, 0, 480, 10}); }));
  EXPECT_TRUE(opened([&] { w.bar->captionLabel->UserMouseDown({toolkit::kRightButton, 0, 50, 7}); }));
  EXPECT_EQ(w.backend.quitCount, 0);
  w.bar->UserMouseMove({0, 0, 300, 10});
  w.bar->UserMouseDown({toolkit::kLeftButton, 0, 300, 10});
  w.bar->captionLabel->UserMouseDown({toolkit::kMiddleButton, 0, 50, 7});  // only the left button drags
  EXPECT_EQ(w.backend.moveDrags, 1);
  EXPECT_EQ(w.backend.windowMenus.size(), 3u);
}

TEST(CaptionMenu, WhereTheDesktopOffersItsMenuOursIsNotShown) {
  Window w({});
  w.backend.desktopWindowMenu = true;
  w.bar->UserMouseDown({toolkit::kRightButton, 0, 300, 10});
  EXPECT_EQ(w.backend.desktopWindowMenus, 1);
  EXPECT_TRUE(w.backend.windowMenus.empty());
}

// The keyboard's request reaches whoever the form's owner made show the menu.
TEST(CaptionMenu, TheFormPassesAKeyboardRequestOn) {
  Window w({});
  w.form.RequestWindowMenu();  // no handler: nothing
  EXPECT_TRUE(w.backend.windowMenus.empty());
  w.form.WindowMenuRequest = [&] { w.bar->ShowWindowMenu(); };
  w.form.RequestWindowMenu();
  EXPECT_EQ(w.backend.windowMenus.size(), 1u);
}

}  // namespace
}  // namespace tmall::controls
