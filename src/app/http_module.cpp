// The HTTP module: the request objects on libcurl, loaded by the launcher with its libraries kept
// to itself (see start_up.h).
#include "app/start_up.h"
#include "app/version.h"
#include "platform/http/curl_request.h"

// The entry the launcher looks up.
extern "C" __attribute__((visibility("default"))) int tm_http_requests(std::uint64_t launcherIdentity,
                                                                       tmall::http::RequestFactory* requests) {
  using namespace tmall::app;
  if (!SameBuildAsLauncher(kHttpModule, launcherIdentity, BuildIdentity())) return 1;
  *requests = tmall::http::MakeCurlRequestFactory();
  return 0;
}
