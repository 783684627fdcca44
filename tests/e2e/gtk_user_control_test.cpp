// User-control hosting of the GTK backend on a real X server (run under xvfb-run, once at a
// desktop scale of 1 and once with GDK_SCALE=2): the surface's pixels on the screen, mouse events
// in the host's order and in the surface's pixels, cursors, a label over the surface, a stretched
// picture, and text drawn onto a surface.
#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <atk/atk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtk_e2e_support.h"
#include "platform/gdi/gdi.h"
#include "platform/text/process_locale.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/gobject_ptr.h"
#include "platform/toolkit/gtk/gtk_backend.h"
#include "platform/toolkit/units.h"
#include "platform/toolkit/user_control.h"

namespace tmall::toolkit {
namespace {

// The surface's colours; Refresh moves to the next set.
struct Palette {
  Color left, right, dot;
};
constexpr Palette kPalettes[] = {
    {Rgb(0x20, 0x80, 0x40), Rgb(0x30, 0x40, 0xA0), Rgb(0xFF, 0xFF, 0x00)},
    {Rgb(0x90, 0x30, 0x30), Rgb(0x80, 0x80, 0x20), Rgb(0x00, 0xFF, 0xFF)},
};
constexpr PixelPoint kDot{30, 40};  // a single pixel of its own colour on the left half
// A pixel in the dot's colour with alpha 0, as a skin picture may copy one: a surface shows it.
constexpr PixelPoint kClear{50, 40};

// Paints its palette (left half, right half, one dot) and logs the mouse events it gets.
class PaintedSurface final : public UserControl {
 public:
  using UserControl::UserControl;
  std::vector<std::string> log;  // all but moves
  std::optional<PixelPoint> lastMove;
  int leaves = 0;  // how often the pointer left
  int paints = 0;
  int palette = 0;

 protected:
  void OnPaint() override {
    ++paints;
    const Palette& p = kPalettes[palette % 2];
    const int w = ScaleWidth(), h = ScaleHeight();
    Image image{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        image.pixels[static_cast<std::size_t>(y) * w + x] =
            ToPixel(x == kDot.x && y == kDot.y ? p.dot : x < w / 2 ? p.left : p.right);
    image.pixels[static_cast<std::size_t>(kClear.y) * w + kClear.x] = ToPixel(p.dot) & 0x00FFFFFF;
    const gdi::HBITMAP bitmap = gdi::CreateBitmapFromImage(image);
    const gdi::HDC dc = gdi::CreateCompatibleDC(0);
    const gdi::HGDIOBJ old = gdi::SelectObject(dc, bitmap);
    EXPECT_TRUE(gdi::BitBlt(hDC(), 0, 0, w, h, dc, 0, 0, gdi::SRCCOPY));
    gdi::SelectObject(dc, old);
    EXPECT_TRUE(gdi::DeleteDC(dc));
    EXPECT_TRUE(gdi::DeleteObject(bitmap));
  }
  void OnMouseDown(const MouseEvent& e) override { log.push_back(Event("Down", e)); }
  void OnMouseUp(const MouseEvent& e) override { log.push_back(Event("Up", e)); }
  void OnMouseMove(const MouseEvent& e) override {
    lastMove = PixelPoint{static_cast<int>(e.x), static_cast<int>(e.y)};
  }
  void OnMouseLeave() override { ++leaves; }
  void OnClick(const MouseEvent&) override { log.push_back("Click"); }
  void OnDoubleClick(const MouseEvent&) override { log.push_back("DblClick"); }

 public:
  // The parts of the drawing it shows assistive technology, (name, zone, enabled); read at each paint.
  struct Shown {
    std::string name;
    PixelRect rect;
    bool enabled;
  };
  std::vector<Shown> shownParts{{"甲钮", {10, 20, 30, 15}, true}, {"乙钮", {60, 5, 20, 25}, false}};
  std::vector<std::string> activated;
  std::string AccessibleName() const override { return "画面"; }
  std::vector<AccessiblePart> AccessibleParts() override {
    std::vector<AccessiblePart> parts;
    for (const Shown& p : shownParts)
      parts.push_back({p.name, AccessibleRole::PushButton, p.rect, [this, n = p.name] { activated.push_back(n); }, p.enabled});
    return parts;
  }

 public:
  static std::string Event(const char* what, const MouseEvent& e) {
    return std::string(what) + " " + std::to_string(e.button) + " " + std::to_string(e.shift) + " " +
           std::to_string(e.x) + " " + std::to_string(e.y);
  }
};

struct Window {
  std::unique_ptr<GtkBackend> backend;
  std::unique_ptr<Form> form;
  PaintedSurface* surface = nullptr;
  Label* label = nullptr;
  PictureBox* picture = nullptr;
  std::vector<std::string> labelLog;
  std::optional<PixelPoint> labelMove;
};

Window* w = nullptr;
const Color kTextColor = Rgb(0xFF, 0xFF, 0xFF);
const Font kLabelFont{"宋体", 14, 700, 0, 134};
// The stretched picture's quadrants: top left, top right, bottom left, bottom right.
const Color kQuadrants[] = {Rgb(0xE0, 0x10, 0x10), Rgb(0x10, 0xE0, 0x10), Rgb(0x10, 0x10, 0xE0), Rgb(0xE0, 0xE0, 0x10)};

bool PumpUntil(const std::function<bool()>& done, int seconds = 20) {
  return tmall::testing::PumpUntil(*w->backend, done, seconds);
}

using tmall::testing::Xdo;

GdkWindow* FormWindow() {
  return gdk_x11_window_lookup_for_display(gdk_display_get_default(), w->backend->NativeWindowId(*w->form));
}

// The desktop scale: device pixels per logical pixel.
int DesktopScale() { return gdk_window_get_scale_factor(FormWindow()); }

// Where a control lies in its window, in logical pixels.
PixelRect Bounds(const Control& c) { return w->backend->NativeBounds(c).value_or(PixelRect{}); }

// Moves the pointer to (x, y) of a control (logical pixels), into the middle of that pixel's
// block of device pixels.
void PointAt(const Control& c, int x, int y, const std::string& then = "") {
  const PixelRect win = *w->backend->NativeBounds(*w->form), r = Bounds(c);
  const int s = DesktopScale();
  const int sx = s * (win.left + r.left + x) + s / 2, sy = s * (win.top + r.top + y) + s / 2;
  ASSERT_EQ(Xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + (then.empty() ? "" : " " + then)), 0);
}

// Device pixels of the screen over (part of) a control's rectangle.
struct Grab {
  int scale = 1, width = 0, height = 0;
  gtk::GObjectPtr<GdkPixbuf> pixbuf;
  // The device pixel (dx, dy) of the rectangle.
  Color At(int dx, int dy) const {
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf.get()) + dy * gdk_pixbuf_get_rowstride(pixbuf.get()) +
                      dx * gdk_pixbuf_get_n_channels(pixbuf.get());
    return Rgb(p[0], p[1], p[2]);
  }
  // The colour of the logical pixel (x, y), if all its device pixels agree.
  std::optional<Color> Logical(int x, int y) const {
    const Color c = At(x * scale, y * scale);
    for (int dy = 0; dy < scale; ++dy)
      for (int dx = 0; dx < scale; ++dx)
        if (At(x * scale + dx, y * scale + dy) != c) return std::nullopt;
    return c;
  }
};

// What the screen shows (windows over ours included).
Grab GrabOf(const Control& c, PixelRect part) {
  const PixelRect win = *w->backend->NativeBounds(*w->form), r = Bounds(c);
  Grab g;
  g.scale = DesktopScale();
  g.pixbuf.reset(gdk_pixbuf_get_from_window(gdk_get_default_root_window(), win.left + r.left + part.left,
                                            win.top + r.top + part.top, part.width, part.height));
  if (g.pixbuf) g.width = gdk_pixbuf_get_width(g.pixbuf.get()), g.height = gdk_pixbuf_get_height(g.pixbuf.get());
  return g;
}
Grab GrabOf(const Control& c) { return GrabOf(c, {0, 0, Bounds(c).width, Bounds(c).height}); }

std::optional<Color> ShownAt(const Control& c, int x, int y) {
  const Grab g = GrabOf(c, {x, y, 1, 1});
  if (!g.pixbuf) return std::nullopt;
  return g.Logical(0, 0);
}

class WindowEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    w = new Window;
    std::string why;
    tmall::text::UseChineseTexts();  // as the launcher does before GTK starts
    w->backend = GtkBackend::Create(&why);
    ASSERT_TRUE(w->backend) << why;
    // xdotool's double-click must be one also on a slow machine.
    g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 1000, nullptr);

    w->form = std::make_unique<Form>("Test", *w->backend);
    Form& f = *w->form;
    const float tx = f.TwipsPerPixelX(), ty = f.TwipsPerPixelY();
    f.Move(0, 0, 400 * tx, 300 * ty);
    PaintedSurface& s = f.Add<PaintedSurface>("Surface1");
    w->surface = &s;
    s.Create(nullptr);
    s.Move(20 * tx, 30 * ty, 200 * tx, 100 * ty);

    w->label = &s.Add<Label>("Label1");
    w->label->Move(110 * tx, 10 * ty, 10 * tx, 10 * ty);
    w->label->SetForeColor(kTextColor);
    w->label->SetFont(kLabelFont);
    w->label->SetAutoSize(true);
    w->label->SetCaption("标签文字");
    w->label->MouseDown = [](const MouseEvent& e) { w->labelLog.push_back(PaintedSurface::Event("Down", e)); };
    w->label->MouseUp = [](const MouseEvent& e) { w->labelLog.push_back(PaintedSurface::Event("Up", e)); };
    w->label->MouseMove = [](const MouseEvent& e) {
      w->labelMove = PixelPoint{static_cast<int>(e.x), static_cast<int>(e.y)};
    };
    w->label->DblClick = [](const MouseEvent&) { w->labelLog.push_back("DblClick"); };

    w->picture = &s.Add<PictureBox>("Picture1");
    w->picture->Move(120 * tx, 60 * ty, 40 * tx, 30 * ty);
    Image quads{8, 8, std::vector<std::uint32_t>(64)};
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) quads.pixels[y * 8 + x] = ToPixel(kQuadrants[(y / 4) * 2 + x / 4]);
    w->picture->SetPicture(quads);
    w->picture->SetStretch(true);

    f.Show();
    ASSERT_TRUE(PumpUntil([] { return ShownAt(*w->surface, kDot.x, kDot.y) == kPalettes[0].dot; }))
        << "the surface never showed";
  }

  void TearDown() override {
    if (w) w->form.reset();
    delete w;
    w = nullptr;
  }
};

class GtkUserControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w && w->form && w->backend->NativeBounds(*w->surface)) << "the window did not come up";
    // The run with GDK_SCALE=2 must really draw at twice the size.
    const char* scale = std::getenv("GDK_SCALE");
    ASSERT_EQ(DesktopScale(), scale ? std::atoi(scale) : 1);
  }

  // Moves the pointer to a new place on the surface and waits until the surface saw it there:
  // every event before it has then been delivered. (GDK holds a lone motion back until its next
  // frame, and asks for none when the motion crossed into another window; a key behind the
  // motion makes it go out at once.)
  static void Settle() {
    static int n = 0;
    const PixelPoint p{5 + n % 40, 90};
    ++n;
    PointAt(*w->surface, p.x, p.y, "key shift");
    ASSERT_TRUE(PumpUntil([&] { return w->surface->lastMove == p; })) << "no move to " << p.x << "," << p.y;
  }
};

TEST_F(GtkUserControlTest, TheWindowShowsTheSurfacesPixelsAtTheControlsPlace) {
  PaintedSurface& s = *w->surface;
  const Form& f = *w->form;
  EXPECT_EQ(Bounds(s), (PixelRect{static_cast<int>(s.Left() / f.TwipsPerPixelX()), static_cast<int>(s.Top() / f.TwipsPerPixelY()),
                                  s.ScaleWidth(), s.ScaleHeight()}));
  for (int palette : {1, 0}) {
    SCOPED_TRACE("palette " + std::to_string(palette));
    s.palette = palette;
    s.Refresh();
    const Palette& p = kPalettes[palette];
    // The dot is one surface pixel: a sharp block of scale x scale device pixels, its
    // neighbours the left half's colour.
    ASSERT_TRUE(PumpUntil([&] { return ShownAt(s, kDot.x, kDot.y) == p.dot; })) << "Refresh did not show";
    const Grab dot = GrabOf(s, {kDot.x - 1, kDot.y - 1, 3, 3});
    ASSERT_EQ(dot.width, 3 * dot.scale);
    for (int dy = 0; dy < dot.height; ++dy)
      for (int dx = 0; dx < dot.width; ++dx) {
        const bool inDot = dx / dot.scale == 1 && dy / dot.scale == 1;
        EXPECT_EQ(dot.At(dx, dy), inDot ? p.dot : p.left) << "device pixel " << dx << "," << dy;
      }
    const struct {
      int x, y;
      Color expected;
    } points[] = {{0, 0, p.left},     {99, 99, p.left},   {100, 0, p.right},
                  {199, 99, p.right}, {150, 5, p.right},  {kClear.x, kClear.y, p.dot}};
    for (const auto& pt : points) EXPECT_EQ(ShownAt(s, pt.x, pt.y), pt.expected) << pt.x << "," << pt.y;
  }
}

TEST_F(GtkUserControlTest, AnExposeShowsTheSurfaceAgainWithoutPainting) {
  PaintedSurface& s = *w->surface;
  const int paints = s.paints;
  const PixelRect win = *w->backend->NativeBounds(*w->form), r = Bounds(s);
  // A window over the surface, then gone again: the window system asks for the uncovered part,
  // and the surface shows again without a Paint.
  struct Cover {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    ~Cover() {
      if (window) gtk_widget_destroy(window);
    }
  } cover;
  gtk_window_move(GTK_WINDOW(cover.window), win.left + r.left, win.top + r.top);
  gtk_window_resize(GTK_WINDOW(cover.window), 80, 80);
  gtk_widget_show(cover.window);
  ASSERT_TRUE(PumpUntil([&] { return ShownAt(s, kDot.x, kDot.y) != kPalettes[s.palette].dot; })) << "never covered";
  int draws = 0;
  auto counted = +[](GtkWidget*, cairo_t*, gpointer count) -> gboolean {
    ++*static_cast<int*>(count);
    return FALSE;
  };
  gpointer form = nullptr;
  gdk_window_get_user_data(FormWindow(), &form);
  const gulong handler = g_signal_connect(form, "draw", G_CALLBACK(counted), &draws);
  gtk_widget_destroy(cover.window);
  cover.window = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return draws > 0 && ShownAt(s, kDot.x, kDot.y) == kPalettes[s.palette].dot; }))
      << "never shown again";
  g_signal_handler_disconnect(form, handler);
  EXPECT_EQ(ShownAt(s, 1, 1), kPalettes[s.palette].left);
  EXPECT_EQ(s.paints, paints);
}

TEST_F(GtkUserControlTest, ClicksArriveInTheHostsOrderInSurfacePixels) {
  const auto ev = [](const char* what, int b, int sh, float x, float y) {
    return PaintedSurface::Event(what, {static_cast<std::int16_t>(b), static_cast<std::int16_t>(sh), x, y});
  };
  struct Case {
    const char* what;
    int x, y;
    const char* xdotool;
    std::vector<std::string> expected;
  };
  // Each case at a place of its own, beyond the double-click distance of the one before.
  const std::vector<Case> cases = {
      {"click", 10, 70, "click 1", {ev("Down", 1, 0, 10, 70), ev("Up", 1, 0, 10, 70), "Click"}},
      {"right click", 31, 71, "click 3", {ev("Down", 2, 0, 31, 71), ev("Up", 2, 0, 31, 71), "Click"}},
      {"shift click", 52, 72, "keydown shift click 1 keyup shift", {ev("Down", 1, 1, 52, 72), ev("Up", 1, 1, 52, 72), "Click"}},
      {"double click", 73, 73, "click --repeat 2 --delay 60 1",
       {ev("Down", 1, 0, 73, 73), ev("Up", 1, 0, 73, 73), "Click", "DblClick", ev("Up", 1, 0, 73, 73)}},
      // A third press begins anew.
      {"triple click", 94, 74, "click --repeat 3 --delay 60 1",
       {ev("Down", 1, 0, 94, 74), ev("Up", 1, 0, 94, 74), "Click", "DblClick", ev("Up", 1, 0, 94, 74),
        ev("Down", 1, 0, 94, 74), ev("Up", 1, 0, 94, 74), "Click"}},
      // GTK calls the fourth press no double-click; it ends the second pair all the same.
      {"two double clicks in a row", 115, 75, "click --repeat 4 --delay 60 1",
       {ev("Down", 1, 0, 115, 75), ev("Up", 1, 0, 115, 75), "Click", "DblClick", ev("Up", 1, 0, 115, 75),
        ev("Down", 1, 0, 115, 75), ev("Up", 1, 0, 115, 75), "Click", "DblClick", ev("Up", 1, 0, 115, 75)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settle();
    w->surface->log.clear();
    PointAt(*w->surface, c.x, c.y, c.xdotool);
    Settle();
    EXPECT_EQ(w->surface->log, c.expected);
  }
}

TEST_F(GtkUserControlTest, MovesArriveInSurfacePixels) {
  Settle();
  PointAt(*w->surface, 17, 23);
  EXPECT_TRUE(PumpUntil([] { return w->surface->lastMove == PixelPoint{17, 23}; }));
}

TEST_F(GtkUserControlTest, AControlThatGrowsUnderARestingPointerSeesAMoveThere) {
  Settle();
  PaintedSurface& s = *w->surface;
  const float tx = w->form->TwipsPerPixelX(), ty = w->form->TwipsPerPixelY();
  // Just right of the surface, on the form, with no button held.
  PointAt(s, 215, 40);
  ASSERT_NE(s.lastMove, (PixelPoint{215, 40})) << "the surface saw the pointer outside it";
  s.Move(20 * tx, 30 * ty, 240 * tx, 100 * ty);
  EXPECT_TRUE(PumpUntil([&] { return s.lastMove == PixelPoint{215, 40}; }));
  s.Move(20 * tx, 30 * ty, 200 * tx, 100 * ty);
  EXPECT_TRUE(PumpUntil([&] { return Bounds(s).width == 200; }));
}

TEST_F(GtkUserControlTest, EachMousePointerShowsItsNamedCursor) {
  GdkDisplay* display = gdk_display_get_default();
  auto named = [&](const char* name) {
    gtk::GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(display, name));
    return cursor ? gdk_x11_cursor_get_xcursor(cursor.get()) : 0;
  };
  // The test can tell them apart.
  const std::vector<unsigned long> distinct = {named("default"), named("nesw-resize"), named("ns-resize"),
                                               named("nwse-resize"), named("ew-resize")};
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    ASSERT_NE(distinct[i], 0u);
    for (std::size_t j = 0; j < i; ++j) ASSERT_NE(distinct[i], distinct[j]);
  }

  Settle();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
  ASSERT_TRUE(under);
  ASSERT_NE(under, FormWindow()) << "the pointer is not over the surface's own window";
  const struct {
    int pointer;
    const char* name;
  } cases[] = {{kPointerSizeNESW, "nesw-resize"}, {kPointerSizeNS, "ns-resize"}, {kPointerSizeNWSE, "nwse-resize"},
               {kPointerSizeWE, "ew-resize"},     {kPointerDefault, "default"},  {kPointerCustom, "default"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pointer);
    w->surface->SetMousePointer(c.pointer);
    GdkCursor* shown = gdk_window_get_cursor(under);
    ASSERT_TRUE(shown);
    EXPECT_EQ(gdk_x11_cursor_get_xcursor(shown), named(c.name));
  }
  w->surface->SetMousePointer(kPointerDefault);
}

TEST_F(GtkUserControlTest, AnAutoSizedLabelShowsAllItsTextInItsColourOverTheSurface) {
  const Label& label = *w->label;
  const PixelSize measured = w->backend->MeasureText(label.Caption(), label.GetFont());
  ASSERT_GT(measured.width, 0);
  EXPECT_EQ(TwipsToPixels(label.Width(), w->form->TwipsPerPixelX()), measured.width);
  EXPECT_EQ(TwipsToPixels(label.Height(), w->form->TwipsPerPixelY()), measured.height);
  const PixelRect shown = Bounds(label), surface = Bounds(*w->surface);
  EXPECT_EQ(shown, (PixelRect{surface.left + 110, surface.top + 10, measured.width, measured.height}))
      << "the label asks for more room than its measured text";

  // Text pixels in the label's colour reach into its last quarter (the whole text, in the font
  // it was measured in); between them the surface shows through.
  const Grab g = GrabOf(label);
  ASSERT_EQ(g.width, measured.width * g.scale);
  int text = 0, through = 0, rightmost = -1;
  for (int dy = 0; dy < g.height; ++dy)
    for (int dx = 0; dx < g.width; ++dx) {
      const Color c = g.At(dx, dy);
      if (c == kTextColor) ++text, rightmost = std::max(rightmost, dx);
      if (c == kPalettes[w->surface->palette].right) ++through;
    }
  EXPECT_GT(text, 20 * g.scale * g.scale);
  EXPECT_GT(through, g.width * g.height / 3);
  EXPECT_GE(rightmost, g.width * 3 / 4);
}

TEST_F(GtkUserControlTest, ALabelsMouseEventsReachItsHandlersInItsPixels) {
  const auto ev = [](const char* what, int b, int sh, float x, float y) {
    return PaintedSurface::Event(what, {static_cast<std::int16_t>(b), static_cast<std::int16_t>(sh), x, y});
  };
  struct Case {
    const char* what;
    int x, y;
    const char* xdotool;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"click", 3, 4, "click 1", {ev("Down", 1, 0, 3, 4), ev("Up", 1, 0, 3, 4)}},
      {"double click", 14, 5, "click --repeat 2 --delay 60 1",
       {ev("Down", 1, 0, 14, 5), ev("Up", 1, 0, 14, 5), "DblClick", ev("Up", 1, 0, 14, 5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settle();
    w->labelLog.clear();
    w->surface->log.clear();
    PointAt(*w->label, c.x, c.y, c.xdotool);
    PointAt(*w->label, c.x + 1, c.y + 1);  // moves reach the label in its own pixels
    ASSERT_TRUE(PumpUntil([&] { return w->labelMove == PixelPoint{c.x + 1, c.y + 1}; }));
    EXPECT_EQ(w->labelLog, c.expected);
    EXPECT_TRUE(w->surface->log.empty()) << "the surface got the label's events";
  }
}

TEST_F(GtkUserControlTest, AStretchedPictureFillsItsBox) {
  const PixelRect box = Bounds(*w->picture);
  ASSERT_EQ(box.width, 40);
  const struct {
    int x, y;
    Color expected;
  } points[] = {{10, 7, kQuadrants[0]}, {30, 7, kQuadrants[1]}, {10, 22, kQuadrants[2]},
                {30, 22, kQuadrants[3]}, {39, 29, kQuadrants[3]}, {0, 29, kQuadrants[2]}};
  for (const auto& p : points) EXPECT_EQ(ShownAt(*w->picture, p.x, p.y), p.expected) << p.x << "," << p.y;
}

// The push buttons under an accessible, depth first.
void PushButtons(AtkObject* at, std::vector<gtk::GObjectPtr<AtkObject>>& found) {
  const int n = atk_object_get_n_accessible_children(at);
  for (int i = 0; i < n; ++i) {
    gtk::GObjectPtr<AtkObject> child(atk_object_ref_accessible_child(at, i));
    if (!child) continue;
    PushButtons(child.get(), found);
    if (atk_object_get_role(child.get()) == ATK_ROLE_PUSH_BUTTON) found.push_back(std::move(child));
  }
}

std::vector<gtk::GObjectPtr<AtkObject>> PushButtonsOfTheWindow() {
  gpointer widget = nullptr;
  gdk_window_get_user_data(FormWindow(), &widget);
  std::vector<gtk::GObjectPtr<AtkObject>> found;
  if (widget) PushButtons(gtk_widget_get_accessible(GTK_WIDGET(widget)), found);
  return found;
}

TEST_F(GtkUserControlTest, TheDrawnPartsArePushButtonsAtTheirZonesWithAClickAction) {
  PaintedSurface& s = *w->surface;
  s.Refresh();
  const PixelRect at = Bounds(s);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto buttons = PushButtonsOfTheWindow();
    ASSERT_EQ(buttons.size(), s.shownParts.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      AtkObject* b = buttons[i].get();
      const PaintedSurface::Shown& want = s.shownParts[i];
      SCOPED_TRACE(want.name);
      EXPECT_EQ(atk_object_get_name(b), want.name);
      EXPECT_STREQ(atk_object_get_name(atk_object_get_parent(b)), "画面");
      EXPECT_EQ(atk_object_get_index_in_parent(b), atk_object_get_n_accessible_children(atk_object_get_parent(b)) -
                                                       static_cast<int>(buttons.size() - i));
      gint x = 0, y = 0, width = 0, height = 0;
      atk_component_get_extents(ATK_COMPONENT(b), &x, &y, &width, &height, ATK_XY_WINDOW);
      EXPECT_EQ((PixelRect{x, y, width, height}),
                (PixelRect{at.left + want.rect.left, at.top + want.rect.top, want.rect.width, want.rect.height}));
      ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(b)), 1);
      EXPECT_STREQ(atk_action_get_name(ATK_ACTION(b), 0), "click");
      gtk::GObjectPtr<AtkStateSet> states(atk_object_ref_state_set(b));
      EXPECT_EQ(atk_state_set_contains_state(states.get(), ATK_STATE_ENABLED), want.enabled);
      s.activated.clear();
      EXPECT_EQ(atk_action_do_action(ATK_ACTION(b), 0), want.enabled);
      if (want.enabled) {
        EXPECT_TRUE(PumpUntil([&] { return !s.activated.empty(); }));
        EXPECT_EQ(s.activated, std::vector<std::string>{want.name});
      }
    }
    // The parts change: the next paint tells the peer, which renames, moves and adds.
    s.shownParts = {{"丙钮", {12, 22, 28, 13}, true}, {"乙钮", {60, 5, 20, 25}, true}, {"丁钮", {150, 40, 18, 16}, true}};
    s.Refresh();
  }
  s.shownParts.resize(1);
  s.Refresh();
  EXPECT_EQ(PushButtonsOfTheWindow().size(), 1u);
}

TEST_F(GtkUserControlTest, DrawTextPutsTextColouredPixelsInsideTheMeasuredBox) {
  const Color blue = Rgb(0, 0, 0xFF);
  const struct {
    const char* text;
    Font font;
  } cases[] = {{"文字Ab", Font{"宋体", 14, 700, 0, 134}}, {"商城", Font{"宋体", 9, 400, Font::kUnderline, 134}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    gdi::Surface surface(160, 50, 0xFFFFFFFF);
    const PixelSize box = w->backend->MeasureText(c.text, c.font);
    const int x = 10, y = 8;
    EXPECT_EQ(w->backend->DrawText(surface, x, y, c.text, c.font, blue), box.height);
    // Where the ink went, and how many pixels are mostly the text's colour.
    int left = surface.Width(), right = -1, top = surface.Height(), bottom = -1, coloured = 0;
    for (int py = 0; py < surface.Height(); ++py)
      for (int px = 0; px < surface.Width(); ++px) {
        const std::uint32_t p = surface.Pixel(px, py);
        ASSERT_EQ(p >> 24, 0xFFu) << "a pixel is no longer opaque";
        if (p == 0xFFFFFFFF) continue;
        left = std::min(left, px), right = std::max(right, px), top = std::min(top, py), bottom = std::max(bottom, py);
        if ((p & 0xFF) == 0xFF && ((p >> 8) & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80) ++coloured;
      }
    EXPECT_GT(coloured, 20);
    EXPECT_GE(left, x);
    EXPECT_GE(top, y);
    EXPECT_LT(bottom, y + box.height);
    // The whole text in the measured font: its ink ends at the box's right edge (a synthetic
    // bold reaches a pixel past it).
    EXPECT_GE(right, x + box.width * 3 / 4);
    EXPECT_LE(right, x + box.width + 1);
  }
}

}  // namespace
}  // namespace tmall::toolkit

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new tmall::toolkit::WindowEnvironment);
  return RUN_ALL_TESTS();
}
