// What a caption bar under test stands on: a form on the headless backend, the skin cache, the
// resize flag it shares with the strips, and a folder for skin files.
#pragma once

#include "controls/caption/caption_bar.h"
#include "platform/toolkit/headless/headless_backend.h"
#include "temp_dir.h"

namespace tmall::controls::testing {

struct CaptionHost {
  CaptionHost() : form("TestOCX_new", backend) {}
  TwipsRect Bounds() const { return {form.Left(), form.Top(), form.Width(), form.Height()}; }

  toolkit::HeadlessBackend backend;
  toolkit::Form form;
  skin::SkinCache skins;
  CanResizeFlag canResize;
  tmall::testing::TempDir dir;
  CaptionBar* bar = nullptr;
};

}  // namespace tmall::controls::testing
