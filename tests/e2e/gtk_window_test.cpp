// The skinned window on a real X server: the move and sizing loops a chrome control starts from a
// mouse press, the minimum size, the window shape, the chrome's edge at a new size, keep-above, minimising, the work area before the
// window shows, and closing from a click. The same tests run on bare Xvfb, where GDK and the window
// itself stand in for the window manager's loops, and under openbox (`--with-window-manager`).
#include <gtest/gtest.h>
// After gtest: X11 names a macro None.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "gtk_e2e_support.h"
#include "platform/text/process_locale.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/gtk_backend.h"
#include "platform/toolkit/user_control.h"
#include "temp_dir.h"

namespace tmall {
// Rectangles in failure messages.
void PrintTo(const PixelRect& r, std::ostream* out) {
  *out << r.left << ", " << r.top << ", " << r.width << " x " << r.height;
}
}  // namespace tmall

namespace tmall::toolkit {
namespace {

bool withWindowManager = false;
GtkBackend* backend = nullptr;

const Color kRootColor = Rgb(0xC0, 0x30, 0x40);  // what xsetroot paints behind every window
const Color kFormColor = Rgb(0x00, 0x80, 0x00);

bool PumpUntil(const std::function<bool()>& done, int seconds = 20) {
  return tmall::testing::PumpUntil(*backend, done, seconds);
}

using tmall::testing::Xdo;

std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// What a command prints.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

bool NetWmStateHas(const Form& form, const std::string& atom) {
  const std::string state = Output("xprop -id " + std::to_string(backend->NativeWindowId(form)) + " _NET_WM_STATE");
  return state.find(atom) != std::string::npos;
}

// The form's bounds in the model, in pixels.
PixelRect ModelPixels(const Form& f) {
  auto px = [](float twips, float perPixel) { return static_cast<int>(std::lround(twips / perPixel)); };
  const float tx = f.TwipsPerPixelX(), ty = f.TwipsPerPixelY();
  return {px(f.Left(), tx), px(f.Top(), ty), px(f.Width(), tx), px(f.Height(), ty)};
}

void MoveToPixels(Form& f, const PixelRect& r) {
  const float tx = f.TwipsPerPixelX(), ty = f.TwipsPerPixelY();
  f.Move(r.left * tx, r.top * ty, r.width * tx, r.height * ty);
}

void PlaceInPixels(Control& c, const PixelRect& r) {
  const float tx = backend->TwipsPerPixelX(), ty = backend->TwipsPerPixelY();
  c.Move(r.left * tx, r.top * ty, r.width * tx, r.height * ty);
}

// Shows the form and waits until its window has drawn, which it does once it is really on the
// screen (a window manager takes it over a little after GTK has shown it), at `where`.
bool ShowOnScreen(Form& f, const PixelRect& where) {
  f.Show();
  bool painted = false;
  backend->OnFirstPaint(f, [&] { painted = true; });
  return PumpUntil([&] { return painted && backend->NativeBounds(f) == where; });
}

// What a chrome control's mouse handlers saw.
struct Clicks {
  int presses = 0, doubles = 0, releases = 0;
};

const PixelRect kStart{100, 100, 640, 480};

// A drag on a strip by (dx, dy), and the window it should leave.
struct EdgeCase {
  const char* what;
  std::size_t strip;
  int dx, dy;
  PixelRect expected;
};

// A 640 x 480 window with a caption strip along the top and border strips on the other sides,
// whose presses start the move and sizing loops as the chrome controls do, and a probe in the
// middle that only counts clicks.
class GtkWindowTest : public ::testing::Test {
 protected:
  enum class Starts { Move, Sizing, Nothing };
  struct Strip {
    const char* name;
    PixelRect place;
    Starts starts;
    ResizeEdge edge = ResizeEdge::Right;  // of a sizing strip
  };

  void SetUp() override {
    form = std::make_unique<Form>("Window", *backend);
    form->SetCaption("window e2e");
    form->SetBackColor(kFormColor);
    MoveToPixels(*form, kStart);
    const Strip strips[] = {
        {"Caption", {0, 0, 640, 30}, Starts::Move},
        {"Left", {0, 30, 6, 444}, Starts::Sizing, ResizeEdge::Left},
        {"Right", {634, 30, 6, 444}, Starts::Sizing, ResizeEdge::Right},
        {"Bottom", {6, 474, 628, 6}, Starts::Sizing, ResizeEdge::Bottom},
        {"BottomLeft", {0, 474, 6, 6}, Starts::Sizing, ResizeEdge::BottomLeft},
        {"BottomRight", {634, 474, 6, 6}, Starts::Sizing, ResizeEdge::BottomRight},
        {"Probe", {300, 200, 40, 40}, Starts::Nothing},
    };
    for (const Strip& s : strips) {
      PictureBox& box = form->Add<PictureBox>(s.name);
      box.SetBackColor(kFormColor);
      PlaceInPixels(box, s.place);
      boxes.push_back(&box);
    }
    const bool shown = ShowOnScreen(*form, kStart);
    for (std::size_t i = 0; i < std::size(strips); ++i) {
      const Strip strip = strips[i];
      Clicks& seen = clicks[i];
      ASSERT_TRUE(backend->OnMouseButton(*boxes[i], [this, strip, &seen](int count) {
        if (count == 0) {
          ++seen.releases;
          return;
        }
        ++(count == 2 ? seen.doubles : seen.presses);
        if (strip.starts == Starts::Move) form->BeginMoveDrag();
        if (strip.starts == Starts::Sizing) form->BeginResizeDrag(strip.edge);
      }));
    }
    ASSERT_TRUE(shown) << "the window did not come up at its place";
    ASSERT_TRUE(ClickProbe()) << "the window at " << ::testing::PrintToString(Bounds()) << " takes no clicks";
    // However the window manager took the window over, the model knows where it is.
    ASSERT_TRUE(PumpUntil([&] { return ModelPixels(*form) == kStart; }))
        << "the model has the window at " << ::testing::PrintToString(ModelPixels(*form));
  }

  void TearDown() override {
    form.reset();
    backend->RunPending();
  }

  PixelRect Bounds() const { return backend->NativeBounds(*form).value_or(PixelRect{}); }

  // The middle of a strip on the screen.
  PixelPoint Middle(std::size_t strip) const {
    const PixelRect win = Bounds();
    const PixelRect r = *backend->NativeBounds(*boxes[strip]);
    return {win.left + r.left + r.width / 2, win.top + r.top + r.height / 2};
  }

  // Presses the left button on a strip, drags to `to` and lets go, then waits for the loop to
  // end. The window system's loop takes the pointer a moment after the press (or after the first
  // motion), so the last motion is made again, a pixel aside and back, until `arrived` holds.
  bool Drag(std::size_t strip, PixelPoint to, const std::function<bool()>& arrived) {
    const PixelPoint from = Middle(strip);
    const int before = clicks[strip].presses;
    if (Xdo("mousemove " + Point(from.x, from.y) + " mousedown 1") != 0) return false;
    const bool pressed = PumpUntil([&] { return clicks[strip].presses > before; });
    bool there = false;
    for (int attempt = 0; pressed && !there && attempt < 15; ++attempt) {
      Xdo("mousemove " + Point(to.x + 1, to.y + 1) + " mousemove " + Point(to.x, to.y));
      there = PumpUntil(arrived, 2);
    }
    Xdo("mouseup 1");
    // Without a window manager the loop runs in this process and holds the pointer until it has
    // seen the release: take it in (the window query waits for the X server) before the pointer
    // moves on. The loop is over when a click on the probe arrives.
    backend->RunPending();
    Bounds();
    const bool over = ClickProbe();
    return there && over;
  }

  // Each drag gives the window and the model the bounds expected; the window goes back after each.
  void DragEach(const std::vector<EdgeCase>& cases) {
    for (const EdgeCase& c : cases) {
      SCOPED_TRACE(c.what);
      const PixelPoint from = Middle(c.strip);
      EXPECT_TRUE(Drag(c.strip, {from.x + c.dx, from.y + c.dy}, [&] { return Bounds() == c.expected; }))
          << "the window is at " << ::testing::PrintToString(Bounds());
      EXPECT_TRUE(PumpUntil([&] { return ModelPixels(*form) == c.expected; })) << "the model did not learn it";
      MoveToPixels(*form, kStart);
      ASSERT_TRUE(PumpUntil([&] { return Bounds() == kStart; }))
          << "the window stays at " << ::testing::PrintToString(Bounds());
    }
  }

  // Clicks the probe until the click arrives: the window takes the mouse.
  bool ClickProbe() {
    const int probed = clicks[kProbe].presses;
    for (int attempt = 0; attempt < 10; ++attempt) {
      const PixelPoint probe = Middle(kProbe);
      Xdo("mousemove " + Point(probe.x, probe.y) + " click 1");
      if (PumpUntil([&] { return clicks[kProbe].presses > probed; }, 2)) return true;
    }
    return false;
  }

  std::unique_ptr<Form> form;
  std::vector<PictureBox*> boxes;
  static constexpr std::size_t kProbe = 6;  // takes clicks and starts nothing
  Clicks clicks[7];
};

constexpr std::size_t kCaption = 0;

TEST_F(GtkWindowTest, DraggingTheCaptionMovesTheWindowByTheDrag) {
  const PixelPoint from = Middle(kCaption);
  const PixelRect moved{kStart.left + 120, kStart.top + 70, kStart.width, kStart.height};
  ASSERT_TRUE(Drag(kCaption, {from.x + 120, from.y + 70}, [&] { return Bounds() == moved; }))
      << "the window is at " << ::testing::PrintToString(Bounds());
  EXPECT_TRUE(PumpUntil([&] { return ModelPixels(*form) == moved; })) << "the model did not learn the new place";
  // The model's place goes back to the window.
  MoveToPixels(*form, kStart);
  EXPECT_TRUE(PumpUntil([&] { return Bounds() == kStart; }));
}

// Clicks and double-clicks on the caption arrive as they are, and move nothing; nor does a press
// that wanders no further than the double-click distance.
TEST_F(GtkWindowTest, ClicksOnTheCaptionMoveNothing) {
  const PixelPoint at = Middle(kCaption);
  Clicks& seen = clicks[kCaption];
  ASSERT_EQ(Xdo("mousemove " + Point(at.x, at.y) + " click 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return seen.releases == 1; })) << "the click's release did not arrive";
  ASSERT_EQ(Xdo("click --repeat 2 --delay 100 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return seen.releases == 3; })) << "the double-click's releases did not arrive";
  EXPECT_EQ(seen.doubles, 1) << "the double-click did not arrive";
  ASSERT_EQ(Xdo("mousedown 1 mousemove " + Point(at.x + 4, at.y + 3) + " mouseup 1"), 0);
  ASSERT_TRUE(PumpUntil([&] { return seen.releases == 4; }));
  // A pointer that moves later, with no button held, drags nothing either (a loop started now
  // would take the probe's click).
  ASSERT_EQ(Xdo("mousemove " + Point(at.x + 60, at.y + 40) + " mousemove " + Point(at.x + 90, at.y + 60)), 0);
  EXPECT_TRUE(ClickProbe());
  EXPECT_EQ(Bounds(), kStart);
  EXPECT_EQ(ModelPixels(*form), kStart);
}

// Each border strip sizes the window from its edge by the drag; the left edges keep the right
// edge in place.
TEST_F(GtkWindowTest, BorderStripsSizeTheWindowByTheDrag) {
  const PixelRect s = kStart;
  DragEach({
      {"left, outwards", 1, -40, 0, {s.left - 40, s.top, s.width + 40, s.height}},
      {"left, inwards", 1, 50, 0, {s.left + 50, s.top, s.width - 50, s.height}},
      {"right", 2, 50, 0, {s.left, s.top, s.width + 50, s.height}},
      {"bottom", 3, 0, 40, {s.left, s.top, s.width, s.height + 40}},
      {"bottom left", 4, -30, 20, {s.left - 30, s.top, s.width + 30, s.height + 20}},
      {"bottom right", 5, 30, 25, {s.left, s.top, s.width + 30, s.height + 25}},
  });
}

TEST_F(GtkWindowTest, TheMinimumSizeStopsADragInwards) {
  form->SetMinimumSize({500, 400});
  const PixelRect s = kStart;
  DragEach({
      {"right", 2, -300, 0, {s.left, s.top, 500, s.height}},
      {"left: the right edge stays", 1, 300, 0, {s.left + s.width - 500, s.top, 500, s.height}},
      {"bottom", 3, 0, -200, {s.left, s.top, s.width, 400}},
      {"bottom left", 4, 300, -200, {s.left + s.width - 500, s.top, 500, 400}},
      {"bottom right", 5, -300, -200, {s.left, s.top, 500, 400}},
  });
  // Without it, the same drag goes below.
  form->SetMinimumSize({0, 0});
  DragEach({{"right, no minimum", 2, -300, 0, {s.left, s.top, s.width - 300, s.height}}});
}

// A new minimum reaches the window manager at once, not only with GTK's next resize: a sizing loop
// starting right after it (the strips' press after a restore) already goes by it. Nothing is
// pumped between the change and the look.
TEST_F(GtkWindowTest, ANewMinimumSizeReachesTheShownWindowAtOnce) {
  const std::string id = std::to_string(backend->NativeWindowId(*form));
  for (const PixelSize size : {PixelSize{510, 410}, PixelSize{520, 380}}) {
    form->SetMinimumSize(size);
    backend->FlushRequests();
    const std::string hints = Output("xprop -id " + id + " WM_NORMAL_HINTS");
    const std::string want = "minimum size: " + std::to_string(size.width) + " by " + std::to_string(size.height);
    EXPECT_NE(hints.find(want), std::string::npos) << hints;
  }
}

// With the cut corners' shape the screen shows what is behind the window there; without it, the
// window again.
TEST(GtkWindowShape, TheCutCornersShowWhatIsBehind) {
  Form f("Shaped", *backend);
  f.SetBackColor(kFormColor);
  MoveToPixels(f, kStart);
  const std::vector<PixelPoint> cut{{0, 480}, {0, 3}, {3, 0}, {637, 0}, {640, 4}, {640, 480}, {0, 480}};
  f.SetRegion(cut);  // before the window exists
  ASSERT_TRUE(ShowOnScreen(f, kStart));
  struct Probe {
    int x, y;
    bool cut;
  };
  // Row 0 keeps pixels 2 .. 636, row 1 pixels 1 .. 637, row 2 pixels 0 .. 638, row 3 all.
  const Probe probes[] = {{0, 0, true},    {1, 0, true},    {2, 0, false},   {0, 1, true},
                          {1, 1, false},   {0, 2, false},   {637, 0, true},  {636, 0, false},
                          {639, 0, true},  {638, 1, true},  {639, 2, true},  {638, 2, false},
                          {639, 3, false}, {320, 240, false}};
  auto shows = [&](bool shaped) {
    for (const Probe& p : probes)
      if (backend->ScreenPixel(kStart.left + p.x, kStart.top + p.y) != (shaped && p.cut ? kRootColor : kFormColor))
        return false;
    return true;
  };
  auto report = [&] {
    std::string out;
    for (const Probe& p : probes)
      out += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")=" +
             std::to_string(backend->ScreenPixel(kStart.left + p.x, kStart.top + p.y).value_or(0)) + " ";
    return out;
  };
  EXPECT_TRUE(PumpUntil([&] { return shows(true); })) << report();
  f.SetRegion(std::nullopt);
  EXPECT_TRUE(PumpUntil([&] { return shows(false); })) << report();
  f.SetRegion(cut);  // on the shown window
  EXPECT_TRUE(PumpUntil([&] { return shows(true); })) << report();
}

// A border strip as the chrome has one: a user control filled with its back colour.
class Strip final : public UserControl {
 public:
  using UserControl::UserControl;
};

const Color kStripColor = Rgb(0x20, 0x40, 0xE0);

// The window system gives the window a new size (as a window manager's sizing loop does, which
// shows that size at once and waits for the window's paint): the user controls docked to the
// right and bottom edges show at the new edges before GTK's next frame, through the window's
// cut-corner shape. A window manager showing that frame would otherwise show the old edge inside
// the new window.
TEST(GtkWindowEdge, ANewSizeShowsTheStripsAtTheNewEdgesBeforeTheNextFrame) {
  Form f("Edge", *backend);
  f.SetBackColor(kFormColor);
  MoveToPixels(f, kStart);
  for (const auto& [name, align] : {std::pair{"RightStrip", kAlignRight}, std::pair{"BottomStrip", kAlignBottom}}) {
    Strip& strip = f.Add<Strip>(name);
    strip.Create(nullptr);
    strip.SetBackColor(kStripColor);
    PlaceInPixels(strip, {0, 0, 6, 6});
    strip.SetAlign(align);
  }
  f.Resize = [&f] {
    const PixelRect r = ModelPixels(f);
    f.SetRegion(std::vector<PixelPoint>{{0, r.height}, {0, 3}, {3, 0}, {r.width - 3, 0}, {r.width, 4}, {r.width, r.height}, {0, r.height}});
  };
  f.Resize();
  ASSERT_TRUE(ShowOnScreen(f, kStart));
  // Inside each strip, a little in from the edge: (x, y) from the window's right and bottom.
  auto edgesShow = [&](const PixelRect& r) {
    return backend->ScreenPixel(r.left + r.width - 1, r.top + 200) == kStripColor &&
           backend->ScreenPixel(r.left + 300, r.top + r.height - 1) == kStripColor;
  };
  ASSERT_TRUE(PumpUntil([&] { return edgesShow(kStart); })) << "the strips never showed";
  GdkWindow* window = gdk_x11_window_lookup_for_display(gdk_display_get_default(), backend->NativeWindowId(f));
  ASSERT_NE(window, nullptr);
  int frames = 0;
  GdkFrameClock* clock = gdk_window_get_frame_clock(window);
  const gulong counting = g_signal_connect_swapped(clock, "paint", G_CALLBACK(+[](int* n) { ++*n; }), &frames);
  for (const PixelSize size : {PixelSize{700, 540}, PixelSize{710, 550}, PixelSize{690, 520}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const PixelRect before = ModelPixels(f);
    const int k = gdk_window_get_scale_factor(window);  // the X server counts the screen's pixels
    XResizeWindow(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), size.width * k, size.height * k);
    gdk_display_flush(gdk_display_get_default());
    // One dispatch at a time, until the configure event has reached the model. GTK's frame runs
    // at a lower priority than the window system's events: none can run in that same dispatch.
    int framesThen = 0;
    bool sized = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !sized && std::chrono::steady_clock::now() < until;) {
      framesThen = frames;
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sized = ModelPixels(f).width == size.width && ModelPixels(f).height == size.height;
    }
    ASSERT_TRUE(sized) << "the window never got its new size";
    gdk_display_sync(gdk_display_get_default());  // the server has done all the window asked for
    const PixelRect now{before.left, before.top, size.width, size.height};
    const bool shown = edgesShow(now);
    ASSERT_EQ(frames, framesThen) << "a frame ran in the dispatch that resized the window: nothing to show";
    EXPECT_TRUE(shown) << "the edges of the new size are not on the screen before GTK's frame";
    // And GTK's frame leaves them there.
    EXPECT_TRUE(PumpUntil([&] { return frames > framesThen && edgesShow(now); }));
  }
  g_signal_handler_disconnect(clock, counting);
}

// A change of the window's focus repaints the form once; the theme's transitions used to fade its
// buttons and fields over a dozen frames (at start-up too, while the page loaded).
TEST(GtkWindowFocus, AFocusChangeRepaintsTheFormOnce) {
  Form f("Focus", *backend);
  f.SetBackColor(kFormColor);
  MoveToPixels(f, kStart);
  for (const auto& [name, left] : {std::pair{"Command1", 20}, std::pair{"Command2", 120}}) {
    CommandButton& button = f.Add<CommandButton>(name);
    button.SetCaption(name);
    PlaceInPixels(button, {left, 20, 90, 25});
  }
  ASSERT_TRUE(ShowOnScreen(f, kStart));
  GdkWindow* window = gdk_x11_window_lookup_for_display(gdk_display_get_default(), backend->NativeWindowId(f));
  ASSERT_NE(window, nullptr);
  GtkWidget* toplevel = nullptr;
  gdk_window_get_user_data(window, reinterpret_cast<gpointer*>(&toplevel));
  ASSERT_NE(toplevel, nullptr);
  int frames = 0;
  GdkFrameClock* clock = gdk_window_get_frame_clock(window);
  const gulong counting = g_signal_connect_swapped(clock, "paint", G_CALLBACK(+[](int* n) { ++*n; }), &frames);
  for (const bool backdrop : {true, false}) {
    SCOPED_TRACE(backdrop ? "losing the focus" : "getting it back");
    const int before = frames;
    if (backdrop)
      gtk_widget_set_state_flags(toplevel, GTK_STATE_FLAG_BACKDROP, FALSE);
    else
      gtk_widget_unset_state_flags(toplevel, GTK_STATE_FLAG_BACKDROP);
    ASSERT_TRUE(PumpUntil([&] { return frames > before; })) << "the change was never painted";
    // The theme fades over 200 ms; a fade would paint again and again within this time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until)
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_LE(frames - before, 2) << "the form kept repainting after the change";
  }
  g_signal_handler_disconnect(clock, counting);
}

TEST_F(GtkWindowTest, KeepAboveReachesTheWindowManager) {
  if (!withWindowManager) GTEST_SKIP() << "only a window manager keeps windows above others";
  form->SetKeepAbove(true);
  EXPECT_TRUE(PumpUntil([&] { return NetWmStateHas(*form, "_NET_WM_STATE_ABOVE"); }));
  form->SetKeepAbove(false);
  EXPECT_TRUE(PumpUntil([&] { return !NetWmStateHas(*form, "_NET_WM_STATE_ABOVE"); }));
  // Asked for before the window shows, too.
  Form early("Early", *backend);
  MoveToPixels(early, {800, 100, 200, 150});
  early.SetKeepAbove(true);
  early.Show();
  EXPECT_TRUE(PumpUntil([&] { return NetWmStateHas(early, "_NET_WM_STATE_ABOVE"); }));
}

// Our window menu (neither openbox nor a bare display offers one of the desktop's): at the pointer
// for a right-click, with its first line chosen for the keyboard; greyed lines are passed over, and
// the chosen line's action runs.
TEST_F(GtkWindowTest, TheWindowMenuRunsTheChosenLineAndPassesOverGreyedOnes) {
  const WindowManagerAbilities wm = backend->WindowManager(*form);
  EXPECT_EQ(wm.moveResize, withWindowManager);
  EXPECT_EQ(wm.minimize, withWindowManager);
  std::vector<std::string> ran;
  const auto lines = [&ran] {
    const auto line = [&ran](const char* label, bool enabled, std::optional<bool> checked = std::nullopt) {
      return MenuItem{label, enabled, checked, [&ran, label] { ran.push_back(label); }};
    };
    return std::vector<MenuItem>{line("甲", true), line("乙", false), line("丙", true, true)};
  };
  ASSERT_TRUE(backend->OnMouseButton(*boxes.back(), [&](int count) {
    if (count == 1) form->ShowWindowMenu(lines(), {0, 30});
  }));
  const PixelRect probe = *backend->NativeBounds(*boxes.back());
  Xdo("mousemove --sync " + Point(Bounds().left + probe.left + 20, Bounds().top + probe.top + 20) + " click 3");
  ASSERT_TRUE(PumpUntil([&] { return backend->OwnWindowMenuShown(*form); })) << "no menu for the right-click";
  Xdo("key Down Return");  // nothing chosen yet: Down picks the first line
  ASSERT_TRUE(PumpUntil([&] { return !ran.empty() && !backend->OwnWindowMenuShown(*form); }));
  EXPECT_EQ(ran, std::vector<std::string>{"甲"});
  // As for the keyboard: the first line is chosen, and Down passes over the greyed one.
  form->ShowWindowMenu(lines(), {0, 30});
  ASSERT_TRUE(PumpUntil([&] { return backend->OwnWindowMenuShown(*form); })) << "no menu for the keyboard";
  Xdo("key Down Return");
  ASSERT_TRUE(PumpUntil([&] { return ran.size() == 2 && !backend->OwnWindowMenuShown(*form); }));
  EXPECT_EQ(ran, (std::vector<std::string>{"甲", "丙"}));
}

TEST_F(GtkWindowTest, MinimisingGoesAsFarAsTheWindowSystemCarriesIt) {
  const std::string id = std::to_string(backend->NativeWindowId(*form));
  if (!withWindowManager) {
    // Nothing can hide the window: the model comes back to normal, where it was.
    form->SetWindowState(kMinimized);
    EXPECT_TRUE(PumpUntil([&] { return form->GetWindowState() == kNormal; }));
    EXPECT_EQ(ModelPixels(*form), kStart);
    // From maximised, too; the window then takes the normal bounds the model went back to.
    form->SetWindowState(kMaximized);
    ASSERT_TRUE(PumpUntil([&] { return Bounds() == backend->WorkArea(*form); }));
    form->SetWindowState(kMinimized);
    EXPECT_TRUE(PumpUntil([&] { return form->GetWindowState() == kNormal; }));
    EXPECT_TRUE(PumpUntil([&] { return Bounds() == kStart; })) << ::testing::PrintToString(Bounds());
    EXPECT_EQ(ModelPixels(*form), kStart);
    return;
  }
  form->SetWindowState(kMinimized);
  ASSERT_TRUE(PumpUntil([&] { return NetWmStateHas(*form, "_NET_WM_STATE_HIDDEN"); })) << "not iconified";
  backend->RunPending();
  EXPECT_EQ(form->GetWindowState(), kMinimized);
  // The window manager brings it back, and the model learns it.
  ASSERT_EQ(Xdo("windowactivate --sync " + id), 0);
  EXPECT_TRUE(PumpUntil([&] { return form->GetWindowState() == kNormal; }));
  // And minimising from the window manager's side reaches the model as well.
  ASSERT_EQ(Xdo("windowminimize " + id), 0);
  EXPECT_TRUE(PumpUntil([&] { return form->GetWindowState() == kMinimized; }));
  ASSERT_EQ(Xdo("windowactivate --sync " + id), 0);
  EXPECT_TRUE(PumpUntil([&] { return form->GetWindowState() == kNormal; }));
  EXPECT_TRUE(PumpUntil([&] { return Bounds() == kStart; }));
}

// Asked before the window exists, the work area is the one of the monitor the form is to appear on,
// and a form maximised then fills it when it shows.
TEST(GtkWindowWorkArea, IsKnownBeforeTheWindowShows) {
  Form f("Early", *backend);
  MoveToPixels(f, kStart);
  const auto area = backend->WorkArea(f);
  ASSERT_TRUE(area);
  const PixelRect screen = backend->ScreenBounds();
  EXPECT_GT(area->width, 0);
  EXPECT_GE(area->left, screen.left);
  EXPECT_LE(area->left + area->width, screen.left + screen.width);
  if (!withWindowManager) {
    EXPECT_EQ(*area, screen) << "no window manager reserves any room";
  }
  f.SetWindowState(kMaximized);
  EXPECT_EQ(ModelPixels(f), *area);
  f.Show();
  EXPECT_TRUE(PumpUntil([&] { return backend->NativeBounds(f) == *area; }));
  EXPECT_EQ(backend->WorkArea(f), area);
}

// After Close the backend's Run returns at once. Nothing can use the backend afterwards, so this
// one runs in a process of its own (see CMakeLists.txt).
TEST(GtkWindowClose, CloseFromAClickEndsTheEventLoop) {
  Form f("Closing", *backend);
  MoveToPixels(f, kStart);
  CommandButton& close = f.Add<CommandButton>("Close");
  close.SetCaption("X");
  PlaceInPixels(close, {600, 5, 30, 20});
  int unloads = 0, resizes = 0;
  f.Unload = [&] { ++unloads; };
  f.Resize = [&] { ++resizes; };
  // Closing while a minimise is on its way: what it would report must not reach the model.
  close.Click = [&] {
    f.SetWindowState(kMinimized);
    f.Close();
  };
  ASSERT_TRUE(ShowOnScreen(f, kStart));
  ASSERT_TRUE(backend->NativeBounds(close));
  const unsigned long id = backend->NativeWindowId(f);
  const PixelRect button = *backend->NativeBounds(close);
  // xdotool clicks while the event loop runs.
  ASSERT_EQ(std::system(("xdotool mousemove " + Point(kStart.left + button.left + 10, kStart.top + button.top + 10) +
                         " click 1 &")
                            .c_str()),
            0);
  backend->Run();  // returns once the click closed the form
  EXPECT_EQ(unloads, 1);
  EXPECT_FALSE(backend->NativeBounds(f)) << "the window is still on the screen";
  EXPECT_TRUE(PumpUntil([&] { return Output("xwininfo -id " + std::to_string(id)).find("IsUnMapped") != std::string::npos; }));
  // The window system still reports on the closed window; none of it reaches the model.
  const int resizesBefore = resizes;
  ASSERT_EQ(Xdo("windowsize " + std::to_string(id) + " 300 200"), 0);
  for (int i = 0; i < 20; ++i) backend->RunPending();
  EXPECT_EQ(resizes, resizesBefore);
  EXPECT_EQ(f.GetWindowState(), kMinimized);
  EXPECT_EQ(ModelPixels(f), kStart);
}

}  // namespace
}  // namespace tmall::toolkit

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--with-window-manager") tmall::toolkit::withWindowManager = true;
  // Double-clicks made by xdotool on a busy machine still count as such: GTK reads its settings
  // from the user's configuration folder, here one of the test's own.
  tmall::testing::TempDir config;
  std::filesystem::create_directories(config.Path() / "gtk-3.0");
  std::ofstream(config.Path() / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-double-click-time = 1000\n";
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  std::string why;
  tmall::text::UseChineseTexts();  // as the launcher does before GTK starts
  auto gtk = tmall::toolkit::GtkBackend::Create(&why);
  if (!gtk) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  // After connecting: a bare Xvfb resets (and forgets the colour) when its last client leaves.
  if (std::system("xsetroot -solid '#C03040'") != 0) {
    std::fprintf(stderr, "xsetroot failed: the shape test needs a coloured root window\n");
    return 1;
  }
  tmall::toolkit::backend = gtk.get();
  return RUN_ALL_TESTS();
}
