// Which addresses the browser opens where. No GTK here, so the rules can be tried as tables.
#pragma once

#include <string_view>

namespace tmall::toolkit {

// What the view itself and every new window may show: web pages (http:, https:) and about:blank.
bool IsViewAddress(std::string_view uri);

// What a frame inside a page may load besides: data:, blob: and about:srcdoc, as WebKit allows.
bool IsFrameAddress(std::string_view uri);

}  // namespace tmall::toolkit
