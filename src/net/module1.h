// Module1: how the main window reaches the outside. A text download with a time limit and one
// retry, and a probe for a readable file.
#pragma once

#include <string>

#include "platform/http/request.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/event_pump.h"

namespace tmall::net {

// What a fetch runs on: where request objects come from, the clock its time limits are measured
// on, and the window system's events that keep running while it waits.
struct FetchEnvironment {
  http::RequestFactory createRequest;
  const runtime::Clock& clock;
  runtime::EventPump& pump;
};

// Downloads `url` with a GET and returns its body converted from the ANSI code page, whatever the
// HTTP status. The empty text when the url holds no "http://", no request object can be created,
// both attempts fail or time out (5 s each in wait mode 2, 60 s in any other mode), or the body
// is empty. Window events keep running during the wait.
std::string FetchUrlText(const std::string& url, int waitMode, FetchEnvironment& env);

// True when `path` names a regular file (a link to one included) that can be opened for reading.
bool FileExists(const std::string& path);

}  // namespace tmall::net
