#include "platform/toolkit/user_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/controls.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/headless/headless_backend.h"

namespace tmall::toolkit {
namespace {

// Records every event the host raises, with the surface's size where it matters.
class Probe final : public UserControl {
 public:
  using UserControl::UserControl;
  std::vector<std::string> log;

 protected:
  void UserControl_Initialize() override { log.push_back("Initialize"); }
  void UserControl_InitProperties() override { log.push_back("InitProperties"); }
  void UserControl_ReadProperties(const bag::PropertyBag& bag) override {
    log.push_back("ReadProperties " + std::to_string(*bag.ReadProperty("N").ToInt32()));
  }
  void UserControl_WriteProperties(bag::PropertyBag& bag) override {
    bag.WriteProperty("N", std::int32_t{7}, std::int32_t{0});
    log.push_back("WriteProperties");
  }
  void UserControl_Resize() override {
    log.push_back("Resize " + std::to_string(ScaleWidth()) + "x" + std::to_string(ScaleHeight()));
  }
  void UserControl_Paint() override { log.push_back("Paint"); }
  void UserControl_MouseDown(std::int16_t b, std::int16_t, float x, float y) override {
    log.push_back("MouseDown " + std::to_string(b) + " " + std::to_string(static_cast<int>(x)) + "," +
                  std::to_string(static_cast<int>(y)));
  }
  void UserControl_Click() override { log.push_back("Click"); }
  void UserControl_DblClick() override { log.push_back("DblClick"); }
  void UserControl_Terminate() override { log.push_back("Terminate"); }
};

TEST(UserControl, HostRaisesEventsInItsOrder) {
  HeadlessBackend backend;
  Form form("f", backend);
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
  restored.UserMouseDown(kRightButton, 0, 12, 3);
  restored.UserClick();
  restored.UserDblClick();
  bag::PropertyBag out;
  restored.Save(out);
  form.Close();
  form.Close();  // terminates once
  EXPECT_EQ(restored.log, (std::vector<std::string>{"Resize 200x30", "Paint", "Paint", "MouseDown 2 12,3", "Click",
                                                    "DblClick", "WriteProperties", "Terminate"}));
  EXPECT_EQ(out.ReadProperty("N").ToInt32(), 7);
  EXPECT_EQ(fresh.log.back(), "Terminate");
}

TEST(UserControl, SurfaceFollowsTheSizeAndANewBackColourClearsIt) {
  HeadlessBackend backend;
  Form form("f", backend);
  Probe& c = form.Add<Probe>("C");
  c.SetBackColor(Rgb(10, 20, 30));
  c.Move(0, 0, 1500, 300);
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
  EXPECT_EQ(c.CurrentY, 24);
}

TEST(Label, AutoSizeTakesTheTextsSizeOnEveryChange) {
  HeadlessBackend backend;
  Form form("f", backend);
  Label& label = form.Add<Label>("L");
  label.Move(150, 75, 3990, 300);
  label.SetAutoSize(true);
  label.SetCaption("天猫商城");
  EXPECT_EQ(label.Width(), 4 * 12 * 15);
  EXPECT_EQ(label.Height(), 12 * 15);
  EXPECT_EQ(label.Left(), 150);
  label.SetFont(Font{"Trebuchet MS", 15, 700, 0, 0});  // 20 px em
  EXPECT_EQ(label.Width(), 4 * 20 * 15);
}

}  // namespace
}  // namespace tmall::toolkit
