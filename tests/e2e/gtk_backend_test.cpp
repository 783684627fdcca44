// The GTK backend on a real X server (run under xvfb-run): one control of each kind placed in
// twips, checked against what GTK allocated, and driven with xdotool.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtk_e2e_support.h"
#include "loopback_server.h"
#include "platform/text/process_locale.h"
#include "platform/toolkit/browser.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/gtk_backend.h"
#include "temp_dir.h"

namespace tmall::toolkit {
namespace {

namespace fs = std::filesystem;
using tmall::testing::LoopbackServer;

struct Window {
  std::unique_ptr<GtkBackend> backend;
  std::unique_ptr<Form> form;
  Frame* outer = nullptr;
  Frame* frame = nullptr;
  TextBox* frameText = nullptr;
  ComboBox* combo = nullptr;
  ComboBox* longList = nullptr;
  CommandButton* button = nullptr;
  CommandButton* colored = nullptr;
  PictureBox* picture = nullptr;
  ImageArea* area = nullptr;
  Label* label = nullptr;
  TextBox* status = nullptr;
  CommandButton* hidden = nullptr;
  BrowserHost* browser = nullptr;
  int frameTextEnters = 0;
  int frameTextClicks = 0, buttonClicks = 0, areaClicks = 0, formResizes = 0;
  std::vector<std::string> statusTexts;
};

Window* w = nullptr;
std::unique_ptr<LoopbackServer> server;
std::unique_ptr<tmall::testing::TempDir> dataHome;

bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
  return tmall::testing::PumpUntil(*w->backend, done, seconds);
}

using tmall::testing::Xdo;

int Px(float twips, float perPixel) { return static_cast<int>(std::lround(twips / perPixel)); }

// A control's rectangle in its window, from the model: children of a frame or picture box
// stand relative to their container's outer top-left corner.
PixelRect Designed(const Control& c) {
  const float tx = w->form->TwipsPerPixelX(), ty = w->form->TwipsPerPixelY();
  PixelRect r{Px(c.Left(), tx), Px(c.Top(), ty), Px(c.Width(), tx), Px(c.Height(), ty)};
  for (Control* p = c.Parent(); p && !isa<Form>(p); p = p->Parent()) {
    r.left += Px(p->Left(), tx);
    r.top += Px(p->Top(), ty);
  }
  return r;
}

// Clicks the middle of a control (screen coordinates: the window's origin plus its place).
void ClickOn(const Control& c, int dx = -1, int dy = -1) {
  const PixelRect win = *w->backend->NativeBounds(*w->form);
  const PixelRect r = *w->backend->NativeBounds(c);
  const int x = win.left + r.left + (dx >= 0 ? dx : r.width / 2), y = win.top + r.top + (dy >= 0 ? dy : r.height / 2);
  ASSERT_EQ(Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
}

Image Stripes(int width, int height) {
  Image img{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.pixels[static_cast<std::size_t>(y) * width + x] = (x / 10) % 2 ? 0xFF3060C0 : 0xFFF0F0F0;
  return img;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One window for every test: building a web view per test would only cost time.
class WindowEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Cookies and site data go to a folder of the test's own.
    dataHome = std::make_unique<tmall::testing::TempDir>();
    setenv("XDG_DATA_HOME", dataHome->Path().c_str(), 1);

    w = new Window;
    std::string why;
    tmall::text::UseChineseTexts();  // as the launcher does before GTK starts
    w->backend = GtkBackend::Create(&why);
    ASSERT_TRUE(w->backend) << why;
    w->form = std::make_unique<Form>("Test", *w->backend);
    Form& f = *w->form;
    f.SetCaption("gtk backend e2e");
    f.SetIcon(Stripes(32, 32));
    f.Move(0, 0, 640 * f.TwipsPerPixelX(), 480 * f.TwipsPerPixelY());
    f.Resize = [] { ++w->formResizes; };

    // As the main window nests them: a frame without caption holding the toolbar and a frame.
    w->outer = &f.Add<Frame>("Frame1");
    w->outer->SetBackColor(Rgb(255, 224, 192));
    w->outer->Move(120, 120, 9300, 855);
    w->frame = &w->outer->Add<Frame>("Frame3");
    w->frame->SetCaption("商城商品搜索");
    w->frame->SetBackColor(Rgb(255, 224, 192));
    w->frame->Move(2640, 120, 6615, 735);
    w->frameText = &w->frame->Add<TextBox>("Text2");
    w->frameText->Move(120, 240, 2415, 375);
    w->frameText->Click = [] { ++w->frameTextClicks; };
    w->frameText->Enter = [] { ++w->frameTextEnters; };
    w->combo = &w->frame->Add<ComboBox>("Combo1");
    w->combo->Move(2640, 240, 1935, 300);
    w->combo->AddItem("品牌");
    w->combo->AddItem("店铺");
    w->combo->SetText("品牌");
    w->button = &w->frame->Add<CommandButton>("Command5");
    w->button->SetCaption("搜 索");
    w->button->Move(4680, 240, 735, 375);
    w->button->Click = [] { ++w->buttonClicks; };
    w->colored = &w->frame->Add<CommandButton>("Command7");
    w->colored->SetCaption("TOP店铺");
    w->colored->SetBackColor(Rgb(255, 255, 192));
    w->colored->Move(5520, 240, 975, 375);

    w->picture = &w->outer->Add<PictureBox>("Picture2");
    w->picture->Move(120, 240, 2415, 495);
    w->picture->SetPicture(Stripes(158, 29));
    w->area = &w->picture->Add<ImageArea>("Image6");
    w->area->Move(480, 0, 495, 495);
    w->area->Click = [] { ++w->areaClicks; };
    w->label = &f.Add<Label>("Label1");
    w->label->SetCaption("标签文字");
    w->label->Move(120, 1080, 1500, 255);
    w->status = &f.Add<TextBox>("Text3");
    w->status->SetBackColor(Rgb(224, 224, 224));
    w->status->Move(120, 1560, 6615, 270);
    w->status->SetStatusLine(true);
    w->longList = &f.Add<ComboBox>("Combo9");
    w->longList->Move(1800, 1080, 1935, 300);
    w->hidden = &f.Add<CommandButton>("Command3");
    w->hidden->SetCaption("得到商城栏目");
    w->hidden->Move(7000, 1560, 1935, 615);
    w->hidden->SetVisible(false);
    w->browser = &f.Add<BrowserHost>("WebBrowser1");
    w->browser->Move(120, 1920, 9300, 4900);
    w->browser->StatusTextChange = [](const std::string& text) {
      w->statusTexts.push_back(text);
      w->status->SetText(text);
    };

    const std::string fill = "style='display:block;position:fixed;left:0;top:0;width:100%;height:100%'";
    server = std::make_unique<LoopbackServer>(tmall::testing::ServePages({
        {"/index.html",
         {"<html><body style='margin:0'><a href='/next.html' style='font-size:40px'>next</a></body></html>",
          "Set-Cookie: tm_session=abc123; Max-Age=86400; Path=/\r\n"}},
        {"/open.html", {"<html><body><button " + fill + " onclick=\"window.open('/opened.html')\">o</button></body></html>"}},
        {"/blank.html", {"<html><body><a target='_blank' href='/target.html' " + fill + ">t</a></body></html>"}},
        {"/opened.html", {"<html><body>opened</body></html>"}},
        {"/target.html", {"<html><body>target</body></html>"}},
        // "中文" in GBK with no charset declared anywhere.
        {"/gbk.html", {"<html><head><title>\xD6\xD0\xCE\xC4</title></head><body></body></html>"}},
    }));
    ASSERT_TRUE(server->Listening());

    f.Show();
    ASSERT_TRUE(PumpUntil([] {
      auto b = w->backend->NativeBounds(*w->browser);
      return b && b->width > 1;
    }));
  }

  void TearDown() override {
    server.reset();
    if (w) w->form.reset();
    delete w;
    w = nullptr;
    dataHome.reset();
  }

};

class GtkBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w && w->form && w->backend->NativeBounds(*w->browser)) << "the window did not come up";
  }
};

using GtkBackendClosing = GtkBackendTest;

TEST_F(GtkBackendTest, EveryControlSitsAtItsDesignedPlaceAndSize) {
  std::vector<Control*> shown = {w->outer, w->frame, w->frameText, w->combo,  w->button,  w->colored,
                                 w->picture, w->area,    w->label, w->status, w->browser, w->longList};
  for (Control* c : shown) {
    SCOPED_TRACE(c->Name());
    const auto native = w->backend->NativeBounds(*c);
    ASSERT_TRUE(native);
    EXPECT_EQ(*native, Designed(*c));
  }
  EXPECT_FALSE(w->backend->NativeBounds(*w->hidden)) << "a hidden control is not shown";
  if (w->form->TwipsPerPixelY() == 15) {
    // The designed heights, which GTK's default theme would exceed.
    EXPECT_EQ(w->backend->NativeBounds(*w->combo)->height, 20);
    EXPECT_EQ(w->backend->NativeBounds(*w->button)->height, 25);
    EXPECT_EQ(w->backend->NativeBounds(*w->status)->height, 18);
    // The entry at (120, 240) in the frame at (2640, 120) in the frame at (120, 120):
    // 8 + 176 + 8 px across, 8 + 8 + 16 px down.
    EXPECT_EQ(w->backend->NativeBounds(*w->frameText)->left, 192);
    EXPECT_EQ(w->backend->NativeBounds(*w->frameText)->top, 32);
  }
}

// Each container paints its back colour over its own area only, and the picture over it.
TEST_F(GtkBackendTest, TheScreenShowsEachControlsColours) {
  struct Point {
    const char* what;
    Control* control;  // nullptr: the form itself
    int dx, dy;        // from the control's top-left corner
    Color expected;
  };
  const Color face = Rgb(236, 233, 216), peach = Rgb(255, 224, 192);
  const Point points[] = {
      {"form corner", nullptr, 2, 2, face},
      {"outer frame, left of the picture", w->outer, 4, 12, peach},
      {"picture, light stripe", w->picture, 5, 5, Rgb(0xF0, 0xF0, 0xF0)},
      {"picture, dark stripe under a click area", w->picture, 35, 5, Rgb(0x30, 0x60, 0xC0)},
      {"picture box beyond the picture", w->picture, 159, 31, face},
      {"inner frame, left of its entry", w->frame, 4, 30, peach},
      {"status field", w->status, 300, 9, Rgb(224, 224, 224)},
      {"entry", w->frameText, 150, 12, Rgb(255, 255, 255)},
      {"coloured button", w->colored, 4, 12, Rgb(255, 255, 192)},
  };
  auto shownAt = [](const Point& p) {
    const PixelRect r = p.control ? Designed(*p.control) : PixelRect{};
    return w->backend->WindowPixel(*w->form, r.left + p.dx, r.top + p.dy);
  };
  // The first frame may still be on its way to the screen.
  PumpUntil([&] { return std::all_of(std::begin(points), std::end(points), [&](const Point& p) { return shownAt(p) == p.expected; }); }, 10);
  for (const Point& p : points) {
    SCOPED_TRACE(p.what);
    const auto shown = shownAt(p);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, p.expected) << std::hex << "shown 0x" << *shown << ", expected 0x" << p.expected;
  }
}

TEST_F(GtkBackendTest, ModelChangesMoveTheWidget) {
  w->status->Move(240, 1620, 4500, 270);
  ASSERT_TRUE(PumpUntil([] { return w->backend->NativeBounds(*w->status) == Designed(*w->status); }, 10))
      << "status field at " << w->backend->NativeBounds(*w->status)->left;
  w->status->Move(120, 1560, 6615, 270);
  ASSERT_TRUE(PumpUntil([] { return w->backend->NativeBounds(*w->status) == Designed(*w->status); }, 10));
}

GtkTreeView* OpenList();  // the drop-down list once it shows; null when none does

TEST_F(GtkBackendTest, TypedTextAndClicksReachTheModel) {
  // From a known state, whatever ran before.
  w->frameText->SetText("");
  w->combo->SetText("品牌");
  const int textClicks = w->frameTextClicks, buttonClicks = w->buttonClicks, areaClicks = w->areaClicks;
  ClickOn(*w->frameText);
  ASSERT_TRUE(PumpUntil([&] { return w->frameTextClicks == textClicks + 1; }, 10));
  ASSERT_EQ(Xdo("type --delay 20 hello"), 0);
  EXPECT_TRUE(PumpUntil([] { return w->frameText->Text() == "hello"; }, 10)) << w->frameText->Text();

  // Typing into the combo box's field drops the selection.
  ASSERT_EQ(w->combo->ListIndex(), 0);
  ClickOn(*w->combo, 10);
  ASSERT_EQ(Xdo("key --delay 20 ctrl+a BackSpace"), 0);
  ASSERT_EQ(Xdo("type --delay 20 abc"), 0);
  EXPECT_TRUE(PumpUntil([] { return w->combo->Text() == "abc"; }, 10)) << w->combo->Text();
  EXPECT_EQ(w->combo->ListIndex(), -1);
  // Picking from the list, opened from the keyboard.
  ASSERT_EQ(Xdo("key alt+Down"), 0);
  ASSERT_NE(OpenList(), nullptr);
  ASSERT_EQ(Xdo("key --delay 20 Down Return"), 0);
  EXPECT_TRUE(PumpUntil([] { return w->combo->ListIndex() >= 0; }, 20));
  EXPECT_EQ(w->combo->Text(), w->combo->Items().at(std::max(w->combo->ListIndex(), 0)));

  ClickOn(*w->button);
  EXPECT_TRUE(PumpUntil([&] { return w->buttonClicks == buttonClicks + 1; }, 10));
  ClickOn(*w->area);
  EXPECT_TRUE(PumpUntil([&] { return w->areaClicks == areaClicks + 1; }, 10));
}

// Every widget of the program's windows, depth first.
void CollectWidgets(GtkWidget* widget, std::vector<GtkWidget*>& out) {
  out.push_back(widget);
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c; c = c->next) CollectWidgets(GTK_WIDGET(c->data), out);
    g_list_free(children);
  }
}
std::vector<GtkWidget*> AllWidgets() {
  std::vector<GtkWidget*> all;
  GList* windows = gtk_window_list_toplevels();
  for (GList* t = windows; t; t = t->next) CollectWidgets(GTK_WIDGET(t->data), all);
  g_list_free(windows);
  return all;
}
// The entry (or combo box) GTK shows for a control, found by its place in the window.
template <typename Test>
GtkWidget* WidgetAt(const Control& c, Test test) {
  const PixelRect r = *w->backend->NativeBounds(c);
  for (GtkWidget* widget : AllWidgets()) {
    if (!test(widget) || !gtk_widget_get_mapped(widget)) continue;
    int x = 0, y = 0;
    if (gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y) && x == r.left && y == r.top)
      return widget;
  }
  return nullptr;
}

TEST_F(GtkBackendTest, EnterInAFieldReachesTheModel) {
  const int enters = w->frameTextEnters;
  ClickOn(*w->frameText);
  ASSERT_EQ(Xdo("key --delay 20 Return"), 0);
  EXPECT_TRUE(PumpUntil([&] { return w->frameTextEnters == enters + 1; }, 10));
  ASSERT_EQ(Xdo("key --delay 20 KP_Enter"), 0);
  EXPECT_TRUE(PumpUntil([&] { return w->frameTextEnters == enters + 2; }, 10));
}

// The status line shows text only: a click leaves the focus where it was, so typing goes on in
// the field that had it; assistive technology hears of a status bar.
TEST_F(GtkBackendTest, TheStatusLineTakesNoFocusAndNoTyping) {
  w->status->SetText("完成");
  w->frameText->SetText("");
  ClickOn(*w->frameText);
  ClickOn(*w->status);
  ASSERT_EQ(Xdo("type --delay 20 zz"), 0);
  ASSERT_TRUE(PumpUntil([] { return w->frameText->Text() == "zz"; }, 10)) << w->frameText->Text();
  EXPECT_EQ(w->status->Text(), "完成");
  GtkWidget* status = WidgetAt(*w->status, [](GtkWidget* g) { return GTK_IS_ENTRY(g); });
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(gtk_widget_has_focus(status));
  EXPECT_FALSE(gtk_widget_get_can_focus(status));
  EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(status)));
  EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(status)), ATK_ROLE_STATUSBAR);
  GtkWidget* field = WidgetAt(*w->frameText, [](GtkWidget* g) { return GTK_IS_ENTRY(g); });
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(gtk_widget_has_focus(field));
  EXPECT_NE(atk_object_get_role(gtk_widget_get_accessible(field)), ATK_ROLE_STATUSBAR);
}

// The combo box's field, found by its place and its role for assistive technology.
GtkWidget* ComboField(const Control& c) {
  return WidgetAt(c, [](GtkWidget* g) { return atk_object_get_role(gtk_widget_get_accessible(g)) == ATK_ROLE_COMBO_BOX; });
}

// The list a combo box dropped down, once it shows.
GtkTreeView* OpenList() {
  GtkTreeView* list = nullptr;
  PumpUntil([&] {
    for (GtkWidget* g : AllWidgets())
      if (GTK_IS_TREE_VIEW(g) && gtk_widget_get_mapped(g) && GTK_IS_WINDOW(gtk_widget_get_toplevel(g)) &&
          gtk_window_get_window_type(GTK_WINDOW(gtk_widget_get_toplevel(g))) == GTK_WINDOW_POPUP)
        list = GTK_TREE_VIEW(g);
    return list != nullptr;
  }, 20);
  return list;
}

// Opens the list with a click on the control's arrow.
GtkTreeView* ClickOpen(const Control& c) {
  ClickOn(c, w->backend->NativeBounds(c)->width - 6);
  return OpenList();
}

// Presses `keys` in the open `list` and waits until its pop-up has closed.
void CloseWith(GtkTreeView* list, const std::string& keys) {
  GtkWidget* popup = gtk_widget_get_toplevel(GTK_WIDGET(list));
  ASSERT_EQ(Xdo("key --delay 30 " + keys), 0);
  ASSERT_TRUE(PumpUntil([&] { return !gtk_widget_get_mapped(popup); }, 20));
}

// A list of long names drops down as wide as its longest name, never wider than the screen,
// and a name wider than that ends in an ellipsis.
TEST_F(GtkBackendTest, ALongListDropsDownAsWideAsItsLongestNameUpToTheScreen) {
  ASSERT_NE(ComboField(*w->longList), nullptr) << "no combo box for assistive technology";
  std::string longest;
  for (int i = 0; i < 12; ++i) longest += "家居日用";
  std::string wider;
  for (int i = 0; i < 80; ++i) wider += "家居日用";
  const int screen = w->backend->ScreenBounds().width;
  struct Case {
    std::vector<std::string> items;
    std::string widest;
  };
  for (const Case& c : {Case{{"女装", longest, "男装"}, longest}, Case{{"女装", wider}, wider}}) {
    w->longList->SetItems(c.items);
    GtkTreeView* list = ClickOpen(*w->longList);
    ASSERT_NE(list, nullptr);
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(gtk_tree_view_get_column(list, 0)));
    ASSERT_NE(cells, nullptr);
    PangoEllipsizeMode mode = PANGO_ELLIPSIZE_NONE;
    g_object_get(cells->data, "ellipsize", &mode, nullptr);
    g_list_free(cells);
    EXPECT_EQ(mode, PANGO_ELLIPSIZE_END);
    GtkWidget* popup = gtk_widget_get_toplevel(GTK_WIDGET(list));
    PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(list), c.widest.c_str());
    int textWidth = 0;
    pango_layout_get_pixel_size(layout, &textWidth, nullptr);
    g_object_unref(layout);
    const int width = gtk_widget_get_allocated_width(popup);
    // A name wider than the screen: the list takes the screen's width, less room for its frame
    // and scroll bar.
    EXPECT_GE(width, std::min(textWidth, screen - 32)) << c.widest.size();
    EXPECT_LE(width, screen);
    EXPECT_GT(width, w->backend->NativeBounds(*w->longList)->width);
    ASSERT_NO_FATAL_FAILURE(CloseWith(list, "Escape"));
  }
}

// Lists of any length open in a pop-up within the work area, in whole rows inside the frame;
// End goes to the last item and Enter picks it, Home and Page Down move as in a combo box, typing
// jumps, Esc closes without a pick. A list of 1,500 rows made GTK's combo box end the program.
TEST_F(GtkBackendTest, ListsOfAnyLengthOpenWithinTheWorkAreaAndPickFromTheKeyboard) {
  for (const int count : {1500, 100000}) {
    SCOPED_TRACE(count);
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(std::to_string(i) + "号栏目");
    w->longList->SetItems(items);
    GtkTreeView* list = ClickOpen(*w->longList);
    ASSERT_NE(list, nullptr);
    GtkWidget* popup = gtk_widget_get_toplevel(GTK_WIDGET(list));
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(popup), &x, &y);
    const int width = gtk_widget_get_allocated_width(popup), height = gtk_widget_get_allocated_height(popup);
    const PixelRect area = *w->backend->WorkArea(*w->form);
    EXPECT_GE(x, area.left);
    EXPECT_GE(y, area.top);
    EXPECT_LE(x + width, area.left + area.width);
    EXPECT_LE(y + height, area.top + area.height);
    EXPECT_GT(height, area.height / 2) << "a long list takes the room there is";
    GdkRectangle row;
    GtkTreePath* first = gtk_tree_path_new_first();
    gtk_tree_view_get_background_area(list, first, nullptr, &row);
    gtk_tree_path_free(first);
    ASSERT_GT(row.height, 0);
    EXPECT_EQ((height - 2) % row.height, 0) << "whole rows in a 2 px frame; rows of " << row.height << ", list at " << x << "," << y << " " << width << "x" << height;

    ASSERT_NO_FATAL_FAILURE(CloseWith(list, "End Return"));
    EXPECT_EQ(w->longList->ListIndex(), count - 1);
    EXPECT_EQ(w->longList->Text(), items.back());

    // From the keyboard: Alt+Down in the field opens it on the picked item.
    ASSERT_EQ(Xdo("key --delay 30 alt+Down"), 0);
    list = OpenList();
    ASSERT_NE(list, nullptr);
    ASSERT_NO_FATAL_FAILURE(CloseWith(list, "Home Page_Down Return"));
    const int page = w->longList->ListIndex();
    EXPECT_GT(page, 5) << "Page Down moves a page";
    EXPECT_LT(page, 100);
    ASSERT_EQ(Xdo("key --delay 30 alt+Down"), 0);
    list = OpenList();
    ASSERT_NE(list, nullptr);
    // "1" goes to the next item after the current one that starts with it (100号栏目), "12" to the
    // first that starts so.
    ASSERT_EQ(Xdo("type --delay 30 12"), 0);
    ASSERT_NO_FATAL_FAILURE(CloseWith(list, "Return"));
    EXPECT_EQ(w->longList->Text(), "12号栏目");
    ASSERT_EQ(Xdo("key --delay 30 alt+Down"), 0);
    list = OpenList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Xdo("key --delay 30 End"), 0);
    ASSERT_NO_FATAL_FAILURE(CloseWith(list, "Escape"));
    EXPECT_EQ(w->longList->Text(), "12号栏目") << "Esc picks nothing";
  }
}

// Loads `path` and waits until the browser reports the load as done.
void Load(const std::string& path) {
  w->statusTexts.clear();
  w->browser->Navigate(server->Url(path));
  // Done once a "完成" follows this page's own loading text: one of the page before may come late.
  const std::string loading = "正在打开网页 " + server->Url(path) + "...";
  ASSERT_TRUE(PumpUntil([&] {
    const auto& texts = w->statusTexts;
    const auto own = std::find(texts.rbegin(), texts.rend(), loading);
    return w->backend->BrowserUri(*w->browser) == server->Url(path) && own != texts.rend() &&
           std::find(texts.rbegin(), own, "完成") != own;
  })) << "status texts: " << ::testing::PrintToString(w->statusTexts);
}

TEST_F(GtkBackendTest, LoadsAPageAndReportsTheLoadingState) {
  Load("/index.html");
  EXPECT_TRUE(server->WasAskedFor("/index.html"));
  ASSERT_FALSE(w->statusTexts.empty());
  EXPECT_EQ(w->statusTexts.front(), "正在打开网页 " + server->Url("/index.html") + "...");
  EXPECT_EQ(w->statusTexts.back(), "完成");

  // A hovered link shows its address; leaving it gives the loading state back.
  ClickOn(*w->browser, 20, 20);  // the click lands on the page's text, not on the link's far end
  ASSERT_EQ(Xdo("mousemove_relative 1 1"), 0);
  EXPECT_TRUE(PumpUntil([] { return w->status->Text() == server->Url("/next.html"); }, 20)) << w->status->Text();
  ASSERT_EQ(Xdo("mousemove 1270 1010"), 0);
  EXPECT_TRUE(PumpUntil([] { return w->status->Text() == "完成"; }, 20)) << w->status->Text();
}

TEST_F(GtkBackendTest, CookiesAreKeptOnDisk) {
  Load("/index.html");
  const fs::path folder = dataHome->Path() / "tmall-desktop";
  auto stored = [&] {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.path().filename().string().rfind("cookies", 0) == 0 && ReadAll(entry.path()).find("tm_session") != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(PumpUntil(stored, 20)) << "no cookie store with the cookie under " << folder;
}

TEST_F(GtkBackendTest, APageThatCannotBeOpenedIsExplainedInChinese) {
  const tmall::testing::RefusingPort port;
  const std::string closed = "http://127.0.0.1:" + std::to_string(port.Port()) + "/nothing.html";
  w->browser->Navigate(closed);
  EXPECT_TRUE(PumpUntil([&] { return w->backend->BrowserTitle(*w->browser) == "无法打开网页"; }, 20))
      << w->backend->BrowserTitle(*w->browser);
  EXPECT_EQ(w->backend->BrowserUri(*w->browser), closed);
  EXPECT_TRUE(PumpUntil([&] { return w->status->Text() == "无法打开网页 " + closed; }, 20)) << w->status->Text();
  Load("/index.html");  // the next page that opens says so again
}

// The engine never connects to a port such as a mail server's, and shows an empty page for it
// without a word; an address the program opens there (a configured page, say) is explained.
TEST_F(GtkBackendTest, AnAddressOnABlockedPortIsExplained) {
  for (const std::string blocked : {"http://127.0.0.1:9/home.htm", "http://127.0.0.1:25/mail"}) {
    SCOPED_TRACE(blocked);
    w->browser->Navigate(blocked);
    EXPECT_TRUE(PumpUntil([&] { return w->backend->BrowserTitle(*w->browser) == "无法打开网页"; }, 20))
        << w->backend->BrowserTitle(*w->browser) << " " << w->backend->BrowserUri(*w->browser);
    EXPECT_EQ(w->backend->BrowserUri(*w->browser), blocked);
    EXPECT_TRUE(PumpUntil([&] { return w->status->Text() == "无法打开网页 " + blocked; }, 20)) << w->status->Text();
    Load("/index.html");
  }
}

TEST_F(GtkBackendTest, PagesWithoutCharsetReadInTheCodePage) {
  Load("/gbk.html");
  EXPECT_TRUE(PumpUntil([] { return w->backend->BrowserTitle(*w->browser) == "中文"; }, 10))
      << w->backend->BrowserTitle(*w->browser);
}

// (A script's window.open gets a window of its own: see the browser's own tests.)
TEST_F(GtkBackendTest, ALinkToANewWindowLoadsInTheSameView) {
  struct Case {
    const char* page;
    const char* opens;
  };
  for (const Case& c : {Case{"/blank.html", "/target.html"}}) {
    SCOPED_TRACE(c.page);
    // The page may still be laying out when the first click comes: click again every 2 s. A late
    // new-window request from an earlier click can take the view elsewhere: load the page again.
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
      if (w->backend->BrowserUri(*w->browser) != server->Url(c.page)) Load(c.page);
      ClickOn(*w->browser);
      opened = PumpUntil([&] {
        return w->backend->BrowserUri(*w->browser) == server->Url(c.opens) && server->WasAskedFor(c.opens);
      }, 2);
    }
    EXPECT_TRUE(opened) << w->backend->BrowserUri(*w->browser);
  }
}


// Leaves the window at the size it found it, so the other tests may run before or after it.
TEST_F(GtkBackendTest, WindowSizeAndStateTravelBothWays) {
  Form& f = *w->form;
  const float tx = f.TwipsPerPixelX(), ty = f.TwipsPerPixelY();
  // A size the window system imposes comes back into the model as one change.
  const int resizes = w->formResizes;
  const unsigned long id = w->backend->NativeWindowId(f);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(Xdo("windowsize " + std::to_string(id) + " 700 500"), 0);
  ASSERT_TRUE(PumpUntil([&] { return f.Width() == 700 * tx && f.Height() == 500 * ty; }, 10)) << f.Width();
  EXPECT_EQ(w->formResizes, resizes + 1);

  // The model's size goes to the window.
  f.Move(0, 0, 600 * tx, 450 * ty);
  EXPECT_TRUE(PumpUntil([&] { return w->backend->NativeBounds(f) == PixelRect{0, 0, 600, 450}; }, 10));

  // Maximised, the window fills the work area; restored, it gets its size back.
  const auto area = w->backend->WorkArea(f);
  ASSERT_TRUE(area);
  f.SetWindowState(kMaximized);
  EXPECT_TRUE(PumpUntil([&] { return w->backend->NativeBounds(f) == *area; }, 10));
  EXPECT_EQ(f.GetWindowState(), kMaximized);
  EXPECT_EQ(f.Width(), area->width * tx);
  f.SetWindowState(kNormal);
  EXPECT_TRUE(PumpUntil([&] { return w->backend->NativeBounds(f) == PixelRect{0, 0, 600, 450}; }, 10));
  EXPECT_EQ(f.Width(), 600 * tx);

  f.Move(0, 0, 640 * tx, 480 * ty);
  EXPECT_TRUE(PumpUntil([&] { return w->backend->NativeBounds(f) == PixelRect{0, 0, 640, 480}; }, 10));
}


// Closing the window ends the program, also before the event loop runs. Nothing can use the
// window afterwards, so this one runs in a process of its own (see CMakeLists.txt).
TEST_F(GtkBackendClosing, ClosingBeforeRunMakesRunReturn) {
  int unloads = 0;
  w->form->Unload = [&] { ++unloads; };
  w->form->Close();
  w->backend->Run();  // would wait for events forever if the quit were lost
  EXPECT_EQ(unloads, 1);
}

}  // namespace
}  // namespace tmall::toolkit

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new tmall::toolkit::WindowEnvironment);
  return RUN_ALL_TESTS();
}
