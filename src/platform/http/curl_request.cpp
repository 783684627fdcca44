#include "platform/http/curl_request.h"

#include "platform/address/address.h"
#include "platform/text/strings.h"
#include "platform/unique_handle.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>

namespace tmall::http {

namespace {

constexpr char kUserAgent[] = "tmall-desktop/1.0";
constexpr char kWebProtocols[] = "http,https";
constexpr long kMaxRedirects = 10;

// libcurl's process-wide state, set up before the first handle and torn down at exit.
void EnsureCurlGlobal() {
  static const struct Global {
    Global() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~Global() { curl_global_cleanup(); }
  } global;
}

// Percent-encodes spaces and bytes outside ASCII after the authority of a normalised web url;
// "%XX" stays as it is. The host is left alone, so a UTF-8 host name still reaches the resolver
// as such.
std::string EncodeUrlForWire(const address::WebParts& url) {
  const std::string_view rest = url.rest;
  const std::string_view head(url.scheme.data(), static_cast<std::size_t>(rest.data() - url.scheme.data()));
  return std::string(head) + text::PercentEncode(rest, [](unsigned char c) { return c == ' ' || c >= 0x80; });
}

// True when libcurl parses the url and its scheme is http or https.
bool IsWebUrl(const std::string& url) {
  const UniquePtr<CURLU, curl_url_cleanup> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* rawScheme = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &rawScheme, 0) != CURLUE_OK) return false;
  const UniquePtr<char, curl_free> scheme(rawScheme);
  return std::strcmp(scheme.get(), "http") == 0 || std::strcmp(scheme.get(), "https") == 0;
}

}  // namespace

// The transfer runs on a thread of its own from Send until it ends, so it goes on while the
// caller does other work; the caller's thread touches the handles only while no transfer runs.
struct CurlRequest::Handles {
  UniquePtr<CURLM, curl_multi_cleanup> multi{curl_multi_init()};
  UniquePtr<CURL, curl_easy_cleanup> easy{curl_easy_init()};
  bool attached = false;
  std::atomic<Request::State> state{Request::State::kUnsent};
  CURLcode result = CURLE_OK;  // written by the transfer before the state turns complete
  std::string body;            // likewise
  std::size_t limit = kDefaultBodyLimit;
  std::thread transfer;
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::condition_variable completed;

  void Detach() {
    if (attached) curl_multi_remove_handle(multi.get(), easy.get());
    attached = false;
  }

  // Collects the body; refusing a chunk past the limit makes the transfer fail.
  static std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Handles*>(user);
    const std::size_t bytes = size * count;
    if (bytes > self->limit - self->body.size()) return 0;
    self->body.append(data, bytes);
    self->state = Request::State::kReceiving;
    return bytes;
  }

  // The transfer's thread: drives curl until the request is done or Stop asks it to end.
  void Transfer() {
    while (!stopping) {
      int running = 0;
      curl_multi_perform(multi.get(), &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get()) {
          result = message->data.result;
          {
            const std::lock_guard lock(mutex);
            state = Request::State::kComplete;
          }
          completed.notify_all();
          return;
        }
      }
      curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);  // woken by curl_multi_wakeup
    }
  }

  void Start() {
    stopping = false;
    transfer = std::thread([this] { Transfer(); });
  }

  // Ends the transfer's thread, at once when it still runs.
  void Stop() {
    if (!transfer.joinable()) return;
    stopping = true;
    curl_multi_wakeup(multi.get());
    transfer.join();
  }

  // Once the transfer is complete, its thread is done with the handles.
  void Settle() {
    if (state == Request::State::kComplete && transfer.joinable()) {
      transfer.join();
      Detach();
    }
  }
};

CurlRequest::CurlRequest() {
  EnsureCurlGlobal();
  handles_ = std::make_unique<Handles>();
}

CurlRequest::~CurlRequest() {
  handles_->Stop();
  handles_->Detach();
}

bool CurlRequest::Open(const std::string& method, const std::string& url, bool async) {
  abort();
  Handles& h = *handles_;
  if (method != "GET" || !async || !h.multi || !h.easy) return false;
  // Only web addresses, cleaned up as the URL standard does, reach libcurl.
  const std::string normalised = address::Normalise(url);
  const auto web = address::SplitWeb(normalised);
  if (!web) return false;
  const std::string wire = EncodeUrlForWire(*web);
  if (!IsWebUrl(wire)) return false;

  CURL* easy = h.easy.get();
  curl_easy_reset(easy);
  h.limit = bodyLimit_;
  const bool ok =
      curl_easy_setopt(easy, CURLOPT_URL, wire.c_str()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kWebProtocols) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "") == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                       static_cast<curl_off_t>(std::min<std::size_t>(
                           h.limit, std::numeric_limits<curl_off_t>::max()))) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Handles::WriteBody) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &h) == CURLE_OK;
  if (!ok) return false;
  h.state = State::kOpened;
  return true;
}

bool CurlRequest::Send() {
  Handles& h = *handles_;
  if (h.state != State::kOpened || curl_multi_add_handle(h.multi.get(), h.easy.get()) != CURLM_OK) return false;
  h.attached = true;
  h.state = State::kSent;
  h.Start();
  return true;
}

Request::State CurlRequest::ReadyState() {
  handles_->Settle();
  return handles_->state;
}

void CurlRequest::abort() {
  Handles& h = *handles_;
  h.Stop();
  h.Detach();
  h.state = State::kUnsent;
  h.result = CURLE_OK;
  h.body.clear();
}

std::string CurlRequest::ResponseBody() {
  Handles& h = *handles_;
  h.Settle();
  if (h.state != State::kComplete || h.result != CURLE_OK) return {};
  return h.body;
}

void CurlRequest::Wait(std::chrono::milliseconds limit) {
  Handles& h = *handles_;
  std::unique_lock lock(h.mutex);
  h.completed.wait_for(lock, std::max(limit, std::chrono::milliseconds(0)), [&] { return h.state == Request::State::kComplete; });
}

RequestFactory MakeCurlRequestFactory() {
  return [](std::string_view progId) -> std::unique_ptr<Request> {
    if (progId == "MSXML2.XMLHTTP" || progId == "Microsoft.XMLHTTP") return std::make_unique<CurlRequest>();
    return nullptr;
  };
}

}  // namespace tmall::http
