// Without a display the backend is not made, and says why (main prints it instead of crashing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/toolkit/gtk/gtk_backend.h"

TEST(GtkBackendNoDisplay, CreateFailsWithAReason) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string why;
  EXPECT_EQ(tmall::toolkit::GtkBackend::Create(&why), nullptr);
  EXPECT_EQ(why.rfind("未设置 X11 显示（DISPLAY）", 0), 0u) << why;
  EXPECT_NE(why.find("本程序需要 X11，在 Wayland 桌面上需要 Xwayland"), std::string::npos) << why;
}

// A display that cannot be reached is named, with what the program needs (also when a Wayland
// display is there: the program runs only on X11).
TEST(GtkBackendNoDisplay, NamesTheDisplayItTriedAndThatItNeedsX11) {
  setenv("DISPLAY", ":987", 1);
  setenv("WAYLAND_DISPLAY", "wayland-987", 1);
  std::string why;
  EXPECT_EQ(tmall::toolkit::GtkBackend::Create(&why), nullptr);
  EXPECT_EQ(why.rfind("无法打开 X11 显示 :987：", 0), 0u) << why;
  EXPECT_NE(why.find("Xwayland"), std::string::npos) << why;
}
