/*
 * Checks which events a user control raises and in what order, and how its surface, printed text
 * and label sizes follow its properties. A probe control writes its callbacks as strings into a
 * log, so comparing a whole log also catches extra and misplaced events. Controls sit on a form
 * over a headless backend; positions are given in twips and observed in pixels, 15 twips to one.
 * Setup raises events too, hence the cleared logs.
 */
#include "platform/toolkit/user_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/controls.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/headless/headless_backend.h"
#include "platform/toolkit/headless/headless_pointer.h"

namespace tmall::toolkit {
namespace {

// Records every event the host raises, with the surface's size where it matters.
class Probe final : public UserControl {
 public:
  using UserControl::UserControl;
  std::vector<std::string> log;
  // Public and static so that a label's handler can log in the same format; the casts drop any
  // fraction.
  static std::string Text(const char* what, const MouseEvent& e) {  // "MouseDown 1 12,3"
    return std::string(what) + " " + std::to_string(e.button) + " " + std::to_string(static_cast<int>(e.x)) + "," +
           std::to_string(static_cast<int>(e.y));
  }
 protected:
  void OnInitialize() override { log.push_back("Initialize"); }
  void OnInitProperties() override { log.push_back("InitProperties"); }
  void OnReadProperties(const bag::PropertyBag& bag) override {
    // N has to convert to an integer here, since the result is dereferenced without a check.
    log.push_back("ReadProperties " + std::to_string(*bag.ReadProperty("N").ToInt32()));
  }
  void OnWriteProperties(bag::PropertyBag& bag) override {
    bag.WriteProperty("N", std::int32_t{7}, std::int32_t{0});
    log.push_back("WriteProperties");
  }
  void OnResize() override {
    log.push_back("Resize " + std::to_string(ScaleWidth()) + "x" + std::to_string(ScaleHeight()));
  }
  void OnPaint() override { log.push_back("Paint"); }

  void OnMouseDown(const MouseEvent& e) override { log.push_back(Text("MouseDown", e)); }
  void OnMouseMove(const MouseEvent& e) override { log.push_back(Text("MouseMove", e)); }
  void OnMouseUp(const MouseEvent& e) override { log.push_back(Text("MouseUp", e)); }
  void OnMouseLeave() override { log.push_back("MouseLeave"); }
  void OnClick(const MouseEvent& e) override { log.push_back(Text("Click", e)); }
  void OnDoubleClick(const MouseEvent& e) override { log.push_back(Text("DblClick", e)); }
  void OnTerminate() override { log.push_back("Terminate"); }
};

TEST(UserControl, HostRaisesEventsInItsOrder) {
  HeadlessBackend backend;
  Form form("f", backend);
  // The argument to Create picks the path: null leads to InitProperties, a bag to ReadProperties,
  // with Initialize first in both.
  Probe& fresh = form.Add<Probe>("Fresh");
  fresh.Create(nullptr);
  bag::PropertyBag saved;
  saved.WriteProperty("N", std::int32_t{5});
  Probe& restored = form.Add<Probe>("Restored");
  restored.Create(&saved);
  EXPECT_EQ(fresh.log, (std::vector<std::string>{"Initialize", "InitProperties"}));
  EXPECT_EQ(restored.log, (std::vector<std::string>{"Initialize", "ReadProperties 5"}));

  restored.log.clear();
  restored.Move(0, 0, 3000, 450);  // 200 x 30 pixels at 15 twips per pixel
  restored.Refresh();
  restored.UserMouseDown({kRightButton, 0, 12, 3});
  restored.UserClick({kLeftButton, 0, 1, 2});
  restored.UserDblClick({kLeftButton, 0, 3, 4});
  bag::PropertyBag out;
  restored.Save(out);
  form.Close();
  form.Close();  // terminates once
  // Move accounts for the Resize and the first Paint, Refresh for the second. The mouse calls pass
  // button and position through unchanged.
  EXPECT_EQ(restored.log, (std::vector<std::string>{"Resize 200x30", "Paint", "Paint", "MouseDown 2 12,3", "Click 1 1,2",
                                                    "DblClick 1 3,4", "WriteProperties", "Terminate"}));
  EXPECT_EQ(out.ReadProperty("N").ToInt32(), 7);
  EXPECT_EQ(fresh.log.back(), "Terminate");
}

TEST(UserControl, SurfaceFollowsTheSizeAndANewBackColourClearsIt) {
  HeadlessBackend backend;
  Form form("f", backend);
  Probe& c = form.Add<Probe>("C");
  c.SetBackColor(Rgb(10, 20, 30));
  c.Move(0, 0, 1500, 300);
  // Asserted, because (99, 19), read next, is the last pixel of a 100 x 20 surface and must exist.
  ASSERT_EQ(c.ScaleWidth(), 100);
  ASSERT_EQ(c.ScaleHeight(), 20);
  EXPECT_EQ(c.Surface().Pixel(99, 19), 0xFF0A141Eu);
  c.SetBackColor(Rgb(255, 0, 0));
  EXPECT_EQ(c.Surface().Pixel(0, 0), 0xFFFF0000u);
  c.log.clear();
  c.Move(15, 15, 1500, 300);  // a move alone neither resizes nor paints
  EXPECT_TRUE(c.log.empty());
}

TEST(UserControl, PrintWritesLinesDownFromTheTextPosition) {
  HeadlessBackend backend;
  Form form("f", backend);
  Probe& c = form.Add<Probe>("C");
  c.Move(0, 0, 3000, 450);
  c.SetForeColor(Rgb(1, 2, 3));
  c.Print("一");
  c.Print("二");
  ASSERT_EQ(backend.printed.size(), 2u);
  EXPECT_EQ(backend.printed[0].text, "一");
  EXPECT_EQ(backend.printed[0].y, 0);
  EXPECT_EQ(backend.printed[1].y, 12);  // one 9 pt line lower
  EXPECT_EQ(backend.printed[1].color, Rgb(1, 2, 3));
  // Each Print moves the position down by its own line, so two 12-pixel lines from 0 end at 24.
  EXPECT_EQ(c.CurrentY, 24);
}

// Two controls side by side, 100 x 20 px each, the first with a label that passes its mouse on.
struct TwoControls {
  TwoControls() {
    a.Move(0, 0, 1500, 300);
    b.Move(1500, 0, 1500, 300);
    label.Move(600, 0, 300, 300);  // x 40..60 of A
    // The handler captures this, so the struct must stay where it was built; the test constructs
    // it in place for each case.
    label.MouseMove = [this](const MouseEvent& e) { a.log.push_back(Probe::Text("label MouseMove", e)); };
    a.log.clear();
    b.log.clear();
  }
  // Members are built in this order: the form needs the backend, the controls and the pointer need
  // the form, and the constructor body needs them all.
  HeadlessBackend backend;
  Form form{"f", backend};
  Probe& a = form.Add<Probe>("A");
  Probe& b = form.Add<Probe>("B");
  Label& label = a.Add<Label>("L");
  HeadlessPointer pointer{form};
};

// What each control hears of a pointer sequence: a press keeps the move and the release wherever
// the pointer goes, and the pointer leaving is a leave, also while a button is held.
TEST(HeadlessPointer, RaisesWhatAWindowSystemRaises) {
  struct Case {
    const char* what;
    std::function<void(HeadlessPointer&)> act;
    std::vector<std::string> a, b;
  };
  // Pointer positions are in form pixels, logged ones relative to the control that hears them. B
  // starts at 100, so 150 is 50 in B, but stays 150 in A while A holds the press. B hears its move
  // only after the release. The label starts at 40, so 45 is 5 there. In a double-click, DblClick
  // takes the place of the second MouseDown.
  const Case cases[] = {
      {"a click", [](HeadlessPointer& p) { p.MoveTo(10, 5); p.Click(); },
       {"MouseMove 0 10,5", "MouseDown 1 10,5", "MouseUp 1 10,5", "Click 1 10,5"}, {}},
      {"a press released on the other control",
       [](HeadlessPointer& p) { p.MoveTo(10, 5); p.Press(); p.MoveTo(150, 5); p.Release(); },
       {"MouseMove 0 10,5", "MouseDown 1 10,5", "MouseLeave", "MouseMove 1 150,5", "MouseUp 1 150,5", "Click 1 150,5"},
       {"MouseMove 0 50,5"}},
      {"moving across", [](HeadlessPointer& p) { p.MoveTo(10, 5); p.MoveTo(150, 5); p.MoveTo(500, 5); },
       {"MouseMove 0 10,5", "MouseLeave"}, {"MouseMove 0 50,5", "MouseLeave"}},
      {"onto the label and back: no leave",
       [](HeadlessPointer& p) { p.MoveTo(10, 5); p.MoveTo(45, 5); p.MoveTo(70, 5); },
       {"MouseMove 0 10,5", "label MouseMove 0 5,5", "MouseMove 0 70,5"}, {}},
      {"a right double-click", [](HeadlessPointer& p) { p.MoveTo(10, 5); p.DoubleClick(kRightButton); },
       {"MouseMove 0 10,5", "MouseDown 2 10,5", "MouseUp 2 10,5", "Click 2 10,5", "DblClick 2 10,5", "MouseUp 2 10,5"},
       {}},
      {"a release of another button is none", [](HeadlessPointer& p) { p.MoveTo(10, 5); p.Press(); p.Release(kRightButton); },
       {"MouseMove 0 10,5", "MouseDown 1 10,5"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh for each case, since pointer position and held buttons would carry over; the
    // last case ends with the left button down.
    TwoControls t;
    c.act(t.pointer);
    EXPECT_EQ(t.a.log, c.a);
    EXPECT_EQ(t.b.log, c.b);
  }
}

TEST(Label, AutoSizeTakesTheTextsSizeOnEveryChange) {
  HeadlessBackend backend;
  Form form("f", backend);
  Label& label = form.Add<Label>("L");
  label.Move(150, 75, 3990, 300);
  label.SetAutoSize(true);
  label.SetCaption("天猫商城");
  // Four characters of 12 pixels at 15 twips make 720, replacing the 3990 set by Move; only the
  // position survives.
  EXPECT_EQ(label.Width(), 4 * 12 * 15);
  EXPECT_EQ(label.Height(), 12 * 15);
  EXPECT_EQ(label.Left(), 150);
  label.SetFont(Font{"Trebuchet MS", 15, 700, 0, 0});  // 20 px em
  EXPECT_EQ(label.Width(), 4 * 20 * 15);
}

}  // namespace
}  // namespace tmall::toolkit
