/*
 * Drives the toolkit's forms and controls through a headless backend, so their behaviour can be
 * checked without a real window. The tests play both sides: they call setters as a program would,
 * and the Native... and User... methods as the window system or a user would. They then read back
 * the model's values, counters raised by event handlers, and the notices sent to a recording or
 * counting peer. Handlers run inside the call that triggers them, so results can be checked on the
 * next line. Backend rectangles are in pixels and form bounds in twips, at 15 twips per pixel. A
 * backend is declared before the form built on it, and so is destroyed after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/browser.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/headless/headless_backend.h"

namespace tmall::toolkit {
namespace {

// Appends each notice to a vector owned by the test. The form takes ownership of the peer through
// a unique_ptr, so the outside vector is how the test still sees what arrived.
struct RecordingPeer : Peer {
  using Log = std::vector<Aspect>;
  explicit RecordingPeer(Log& log) : log(log) {}
  void Update(Aspect a) override { log.push_back(a); }
  std::vector<Aspect>& log;
};

TEST(Casting, EachClassTakesOnlyItsOwnKind) {
  HeadlessBackend backend;
  Form form("f", backend);
  Control& frame = form.Add<Frame>("frame");
  Control& label = form.Add<Label>("label");
  Control& button = form.Add<CommandButton>("button");
  Control& text = form.Add<TextBox>("text");
  Control& browser = form.Add<BrowserHost>("browser");
  EXPECT_EQ(dyn_cast<Label>(&label), &label);
  EXPECT_EQ(dyn_cast<Label>(&frame), nullptr);
  EXPECT_EQ(dyn_cast<Form>(frame.Parent()), &form);
  EXPECT_EQ(dyn_cast<Form>(&frame), nullptr);
  // Being captioned is a property of a group of classes, so isa has to accept a base class as well
  // as an exact one. Frame, Label and CommandButton belong to the group; the next loop shows that
  // TextBox, BrowserHost and Form do not.
  for (Control* c : {&frame, &label, &button}) EXPECT_TRUE(isa<CaptionedControl>(c)) << c->Name();
  // The cast gives the braced list one element type; with a Form* among Control* values the loop's
  // list type could not be deduced.
  for (Control* c : {&text, &browser, static_cast<Control*>(&form)}) EXPECT_FALSE(isa<CaptionedControl>(c)) << c->Name();
  EXPECT_FALSE(isa<Form>(form.Parent()));  // no parent: nothing at all
  EXPECT_EQ(dyn_cast<TextBox>(static_cast<Control*>(nullptr)), nullptr);
  const Control& constText = text;
  const TextBox& box = cast<TextBox>(constText);
  EXPECT_EQ(&box, &text);
  // The engine the headless backend gives a browser is its fake.
  auto* engine = cast<BrowserHost>(browser).Engine();
  EXPECT_TRUE(isa<FakeBrowserEngine>(engine));
  RecordingPeer::Log log;
  // RecordingPeer passes no kind to its base, so this pins the default that a plain peer reports.
  EXPECT_EQ(RecordingPeer(log).GetKind(), Peer::Kind::Other);
}

TEST(Form, SizeAssignmentsRaiseResizeBeforeReturningAndNest) {
  HeadlessBackend backend;
  Form form("f", backend);
  std::vector<float> seen;
  form.Resize = [&] {
    seen.push_back(form.Width());
    // The guard ends the recursion. Setting 4000 records 4000 and then sets 4444; the nested call
    // records 4444, finds the test false and returns, all before the outer SetWidth does.
    if (form.Width() < 4444) form.SetWidth(4444);  // a correction nests a second resize
  };
  form.SetWidth(4000);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(seen, (std::vector<float>{4000, 4444}));
  EXPECT_EQ(form.Width(), 4444);
  form.SetLeft(100);  // a move alone is no resize
  EXPECT_EQ(seen.size(), 2u);
}

TEST(Form, MaximiseTakesTheWorkAreaAndRestoreGivesTheSizeBack) {
  HeadlessBackend backend;
  backend.workArea = PixelRect{0, 30, 1280, 740};
  Form form("f", backend);
  form.Move(1000, 2000, 15360, 9780);
  int resizes = 0;
  form.Resize = [&] { ++resizes; };
  // Position, width and height all change here, yet the handler must run just once for the whole
  // change.
  form.SetWindowState(kMaximized);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(form.Width(), 1280 * 15);
  EXPECT_EQ(form.Height(), 740 * 15);
  EXPECT_EQ(form.Top(), 30 * 15);
  form.SetWindowState(kNormal);
  EXPECT_EQ(resizes, 2);
  EXPECT_EQ(form.Left(), 1000);
  EXPECT_EQ(form.Width(), 15360);
  EXPECT_EQ(form.Height(), 9780);
}

// Sequences of state changes, made by the program (P) or reported by the window manager (W, with
// the bounds it gave the window): the normal bounds survive every detour.
TEST(Form, EveryReturnToNormalGivesBackTheBoundsItLeft) {
  struct Step {
    char by;  // 'P' SetWindowState, 'W' NativeStateChanged (then NativeBoundsChanged when sized)
    int state;
    TwipsRect wmBounds;  // what the window manager made of the window, for 'W' steps that size it
  };
  const TwipsRect normal{1000, 2000, 15360, 9780};
  const TwipsRect area{0, 450, 19200, 11100};  // the work area below
  const TwipsRect wmMax{0, 0, 19200, 12000};
  // The bounds and state are those expected after the last step; resizes is the total over all
  // steps.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    TwipsRect bounds;
    int state;
    int resizes;
  };
  // A change of state raises one resize, and bounds reported by the window manager raise another.
  // So "wm max, program min, program normal" gives 2 + 1 + 1 = 4, while setting the state the form
  // already has gives 0. The wmMax rectangle differs from both normal and area, so a form that
  // wrongly saved it as its normal bounds would fail.
  const std::vector<Case> cases = {
      {"max, normal", {{'P', kMaximized, {}}, {'P', kNormal, {}}}, normal, kNormal, 2},
      {"max, min, normal", {{'P', kMaximized, {}}, {'P', kMinimized, {}}, {'P', kNormal, {}}}, normal, kNormal, 3},
      {"min, max", {{'P', kMinimized, {}}, {'P', kMaximized, {}}}, area, kMaximized, 2},
      {"min, max, normal", {{'P', kMinimized, {}}, {'P', kMaximized, {}}, {'P', kNormal, {}}}, normal, kNormal, 3},
      {"wm max, program normal", {{'W', kMaximized, wmMax}, {'P', kNormal, {}}}, normal, kNormal, 3},
      {"wm min, wm normal", {{'W', kMinimized, {}}, {'W', kNormal, {}}}, normal, kNormal, 2},
      {"program max, wm min, wm normal", {{'P', kMaximized, {}}, {'W', kMinimized, {}}, {'W', kNormal, {}}},
       normal, kNormal, 3},
      {"wm max, program min, program normal", {{'W', kMaximized, wmMax}, {'P', kMinimized, {}}, {'P', kNormal, {}}},
       normal, kNormal, 4},
      {"same state twice is nothing", {{'P', kNormal, {}}, {'W', kNormal, {}}}, normal, kNormal, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessBackend backend;
    backend.workArea = PixelRect{0, 30, 1280, 740};
    Form form("f", backend);
    form.Move(normal.left, normal.top, normal.width, normal.height);
    int resizes = 0;
    form.Resize = [&] { ++resizes; };
    for (const Step& step : c.steps) {
      if (step.by == 'P') {
        form.SetWindowState(step.state);
      } else {
        form.NativeStateChanged(step.state);
        // A zero width marks a step where the window manager reports a state but no new bounds, as
        // in the minimise and restore steps.
        if (step.wmBounds.width > 0)
          form.NativeBoundsChanged(step.wmBounds.left, step.wmBounds.top, step.wmBounds.width, step.wmBounds.height);
      }
    }
    EXPECT_EQ(form.GetWindowState(), c.state);
    EXPECT_EQ((TwipsRect{form.Left(), form.Top(), form.Width(), form.Height()}), c.bounds);
    EXPECT_EQ(resizes, c.resizes);
  }
}

TEST(Form, MaximiseFallsBackToTheScreenWhenTheWorkAreaIsUnknown) {
  HeadlessBackend backend;
  // With no work area, the maximised size comes from the backend's default screen of 1280 x 800
  // pixels.
  backend.workArea.reset();
  Form form("f", backend);
  form.SetWindowState(kMaximized);
  EXPECT_EQ(form.Width(), 1280 * 15);
  EXPECT_EQ(form.Height(), 800 * 15);
}

TEST(Form, MinimiseIsAResizeWithoutNewNumbers) {
  HeadlessBackend backend;
  Form form("f", backend);
  form.Move(0, 0, 6000, 5000);
  int resizes = 0;
  form.Resize = [&] { ++resizes; };
  form.SetWindowState(kMinimized);
  EXPECT_EQ(resizes, 1);
  // The width stays at 6000 while minimised, so a Resize handler that lays out controls still sees
  // usable numbers.
  EXPECT_EQ(form.Width(), 6000);
  form.NativeStateChanged(kNormal);  // restored from the task bar
  EXPECT_EQ(resizes, 2);
  EXPECT_EQ(form.GetWindowState(), kNormal);
}

TEST(Form, NativeChangesUpdateTheModelWithoutEchoingToThePeer) {
  HeadlessBackend backend;
  Form form("f", backend);
  std::vector<Aspect> log;
  form.AttachPeer(std::make_unique<RecordingPeer>(log));
  int resizes = 0;
  form.Resize = [&] { ++resizes; };
  form.NativeBoundsChanged(15, 30, 9000, 6000);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(form.Width(), 9000);
  // Telling the peer about a change that came from the window would send the same bounds back to
  // it. The empty log also shows that attaching a peer sends no notice by itself.
  EXPECT_TRUE(log.empty());
  form.SetWidth(9500);
  EXPECT_EQ(log, std::vector<Aspect>{Aspect::Geometry});
}

// No size beyond the largest monitor's, whoever asks: the program, or the window system (whose
// window is then handed the model's bounds, so the two agree). A window so cut down is moved onto
// the screen.
TEST(Form, NoSizeBeyondTheLargestMonitor) {
  struct Case {
    const char* what;
    bool native;
    TwipsRect asked, got;
    bool peerTold;
  };
  const float k = 15;  // twips per pixel
  // The limit applies to each dimension separately, and only a window that was cut down is moved.
  // Too tall at top 30: the height becomes 1200 pixels, which fills the screen, so top goes to 0.
  // Exactly 1920 x 1200 at the same place is within the limit, so it stays at top 30 and the peer
  // hears nothing. Too wide at left 3000 pixels: the width becomes 1920, and left goes to 3200 -
  // 1920 = 1280.
  const Case cases[] = {
      {"program, both ways too large", false, {0, 0, 20000 * k, 20000 * k}, {0, 0, 1920 * k, 1200 * k}, true},
      {"program, within", false, {0, 0, 800 * k, 600 * k}, {0, 0, 800 * k, 600 * k}, true},
      {"window system, too wide", true, {15, 30, 20000 * k, 600 * k}, {15, 30, 1920 * k, 600 * k}, true},
      {"window system, too tall", true, {15, 30, 800 * k, 1201 * k}, {15, 0, 800 * k, 1200 * k}, true},
      {"window system, the largest size", true, {15, 30, 1920 * k, 1200 * k}, {15, 30, 1920 * k, 1200 * k}, false},
      {"window system, too wide and right of the screen", true, {3000 * k, 30, 20000 * k, 600 * k},
       {1280 * k, 30, 1920 * k, 600 * k}, true},
      {"program, too tall and above the screen", false, {15, -500 * k, 800 * k, 5000 * k}, {15, 0, 800 * k, 1200 * k},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessBackend backend;
    backend.screen = {0, 0, 3200, 1200};  // 1280 x 1024 beside 1920 x 1200
    // The limit is one monitor's size, not the 3200 pixel width that the two span together.
    backend.largestMonitor = {1920, 1200};
    Form form("f", backend);
    std::vector<Aspect> log;
    form.AttachPeer(std::make_unique<RecordingPeer>(log));
    int resizes = 0;
    form.Resize = [&] { ++resizes; };
    if (c.native)
      form.NativeBoundsChanged(c.asked.left, c.asked.top, c.asked.width, c.asked.height);
    else
      form.Move(c.asked.left, c.asked.top, c.asked.width, c.asked.height);
    EXPECT_EQ((TwipsRect{form.Left(), form.Top(), form.Width(), form.Height()}), c.got);
    EXPECT_EQ(resizes, 1);
    // Where peerTold is true the log must hold exactly one Geometry notice, however many of the
    // four values changed.
    EXPECT_EQ(log == std::vector<Aspect>{Aspect::Geometry}, c.peerTold);
  }
}

TEST(Form, DockedControlsFollowTheFormSize) {
  HeadlessBackend backend;
  Form form("f", backend);
  form.Move(0, 0, 6000, 4000);
  auto& top = form.Add<Frame>("top");
  top.Move(0, 0, 10, 405);
  top.SetAlign(kAlignTop);
  auto& bottom = form.Add<Frame>("bottom");
  bottom.Move(0, 0, 10, 105);
  bottom.SetAlign(kAlignBottom);
  auto& left = form.Add<Frame>("left");
  left.Move(0, 0, 105, 10);
  left.SetAlign(kAlignLeft);
  auto& right = form.Add<Frame>("right");
  right.Move(0, 0, 105, 10);
  right.SetAlign(kAlignRight);
  int leftResizes = 0;
  // Attached after all four frames are docked, so the count covers only the height change below.
  // That change takes the left frame from 4000 - 510 = 3490 to 5000 - 510 = 4490 in one resize.
  left.Resize = [&] { ++leftResizes; };
  form.SetHeight(5000);
  EXPECT_EQ(top.Width(), 6000);
  EXPECT_EQ(bottom.Top(), 5000 - 105);
  EXPECT_EQ(left.Top(), 405);
  EXPECT_EQ(left.Height(), 5000 - 405 - 105);
  EXPECT_EQ(right.Left(), 6000 - 105);
  EXPECT_EQ(leftResizes, 1);
  EXPECT_EQ(form.Find("left"), &left);
  EXPECT_EQ(form.Find("nothing"), nullptr);
}

TEST(ComboBox, TypingClearsTheSelectionAndPickingSetsTheText) {
  HeadlessBackend backend;
  Form form("f", backend);
  auto& combo = form.Add<ComboBox>("c");
  combo.AddItem("a");
  combo.AddItem("b");
  EXPECT_EQ(combo.ListIndex(), -1);
  combo.UserSelected(1);
  EXPECT_EQ(combo.ListIndex(), 1);
  EXPECT_EQ(combo.Text(), "b");
  // The trailing space makes the text differ from the item "b", so the selection is dropped while
  // the list stays as it was.
  combo.UserEdited("b ");
  EXPECT_EQ(combo.ListIndex(), -1);
  combo.AddItem("first", 0);
  EXPECT_EQ(combo.Items().front(), "first");
  combo.UserSelected(5);  // out of range is ignored
  EXPECT_EQ(combo.ListIndex(), -1);
}

// Counts what the model tells a control's native peer.
class CountingPeer final : public Peer {
 public:
  explicit CountingPeer(int& items) : items_(items) {}
  // The comparison adds 1 for an Items notice and 0 for any other aspect.
  void Update(Aspect aspect) override { items_ += aspect == Aspect::Items; }

 private:
  int& items_;
};

TEST(ComboBox, SetItemsReplacesTheListWithOneNotice) {
  HeadlessBackend backend;
  Form form("f", backend);
  auto& combo = form.Add<ComboBox>("c");
  int notices = 0;
  combo.AttachPeer(std::make_unique<CountingPeer>(notices));
  combo.AddItem("old");
  combo.SetText("old");
  // Setting a text that matches an item selects it. This must hold first, or the -1 expected after
  // SetItems would prove nothing.
  ASSERT_EQ(combo.ListIndex(), 0);
  // Drops whatever was counted while the list was being set up, so that only SetItems is measured.
  notices = 0;
  std::vector<std::string> many;
  for (int i = 0; i < 1000; ++i) many.push_back("item " + std::to_string(i));
  combo.SetItems(many);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(combo.Items(), many);
  EXPECT_EQ(combo.ListIndex(), -1);
  // Replacing the list clears the selection but keeps the text, even though "old" is no longer an
  // item.
  EXPECT_EQ(combo.Text(), "old");
  combo.UserSelected(999);
  EXPECT_EQ(combo.Text(), "item 999");
}

TEST(BrowserHost, ForwardsToTheBackendsEngine) {
  HeadlessBackend backend;
  Form form("f", backend);
  auto& browser = form.Add<BrowserHost>("b");
  ASSERT_EQ(backend.LastBrowserHost(), &browser);
  EXPECT_FALSE(browser.GoBack());
  browser.Navigate("http://a/");
  browser.Navigate("http://b/");
  EXPECT_TRUE(browser.GoBack());
  EXPECT_TRUE(browser.GoForward());
  EXPECT_FALSE(browser.GoForward());
  // Starts as a text the event does not send, so the check fails if the handler never runs.
  std::string status = "unset";
  browser.StatusTextChange = [&](const std::string& t) { status = t; };
  browser.RaiseStatusTextChange("");
  EXPECT_EQ(status, "");
  // Going back and forward moves through the history without adding to this list, which holds just
  // the two Navigate calls.
  EXPECT_EQ(backend.LastBrowser()->navigations, (std::vector<std::string>{"http://a/", "http://b/"}));
}

TEST(Form, LoadRunsOnceAndCloseQuits) {
  HeadlessBackend backend;
  Form form("f", backend);
  int loads = 0, unloads = 0;
  form.Load = [&] { ++loads; };
  form.Unload = [&] { ++unloads; };
  form.Show();
  // A second Show neither runs Load again nor records the form a second time; the repeated Close
  // below is likewise without effect, so Unload and the quit each happen once.
  form.Show();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(backend.shownForms.size(), 1u);
  form.Close();
  form.Close();
  EXPECT_EQ(unloads, 1);
  EXPECT_EQ(backend.quitCount, 1);
}

}  // namespace
}  // namespace tmall::toolkit
