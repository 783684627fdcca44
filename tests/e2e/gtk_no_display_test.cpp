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
  EXPECT_EQ(why.rfind("cannot open the display", 0), 0u) << why;
}
