// The HTTP module: the request objects on libcurl, loaded by the launcher with its libraries kept
// to itself (see start_up.h).
#include "app/start_up.h"
#include "app/version.h"
#include "platform/http/curl_request.h"

// The entry the launcher looks up.
extern "C" __attribute__((visibility("default"))) int tm_http_requests(tmall::http::RequestFactory* requests,
                                                                       const char* version) {
  if (!tmall::app::SameBuildAsLauncher(tmall::app::kHttpModule, version)) return 1;
  *requests = tmall::http::MakeCurlRequestFactory();
  return 0;
}
