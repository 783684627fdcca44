// The GTK backend under a real window manager (openbox on Xvfb): maximising is the window
// manager's, and a form that leaves maximised and sizes itself in one go keeps its own size.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "gtk_e2e_support.h"
#include "platform/text/process_locale.h"
#include "platform/toolkit/form.h"
#include "platform/toolkit/gtk/gtk_backend.h"

namespace tmall::toolkit {
namespace {

bool PumpUntil(GtkBackend& backend, const std::function<bool()>& done, int seconds = 10) {
  return tmall::testing::PumpUntil(backend, done, seconds);
}

TEST(GtkUnderAWindowManager, LeavingMaximisedAndSizingInOneGoKeepsTheNewSize) {
  tmall::text::UseChineseTexts();  // as the launcher does before GTK starts
  auto backend = GtkBackend::Create();
  ASSERT_TRUE(backend);
  Form form("F", *backend);
  form.Move(1500, 1500, 6000, 4500);
  form.SetWindowState(kMaximized);
  form.Show();
  const auto area = backend->WorkArea(form);
  ASSERT_TRUE(area);
  ASSERT_TRUE(PumpUntil(*backend, [&] { return backend->NativeBounds(form) == *area; }))
      << "the window manager did not maximise the window";
  EXPECT_EQ(form.GetWindowState(), kMaximized);

  const float tx = form.TwipsPerPixelX(), ty = form.TwipsPerPixelY();
  form.SetWindowState(kNormal);
  form.Move(0, 0, 700 * tx, 500 * ty);
  const PixelRect wanted{0, 0, 700, 500};
  EXPECT_TRUE(PumpUntil(*backend, [&] { return backend->NativeBounds(form) == wanted; }))
      << "the window went back to the window manager's saved size";
  PumpUntil(*backend, [] { return false; }, 1);  // late configure events must not undo it
  EXPECT_EQ(backend->NativeBounds(form), wanted);
  EXPECT_EQ(form.Width(), 700 * tx);
  EXPECT_EQ(form.Height(), 500 * ty);
  EXPECT_EQ(form.GetWindowState(), kNormal);
}

}  // namespace
}  // namespace tmall::toolkit
