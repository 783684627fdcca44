// The request object on libcurl's multi interface: an asynchronous GET whose transfer runs on a
// thread of its own from Send on, so it goes on while the caller is busy and never blocks the
// window system's thread except inside Wait.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/http/request.h"

namespace tmall::http {

class CurlRequest final : public Request {
 public:
  static constexpr std::size_t kDefaultBodyLimit = 32u << 20;  // 32 MiB

  CurlRequest();
  ~CurlRequest() override;
  CurlRequest(const CurlRequest&) = delete;
  CurlRequest& operator=(const CurlRequest&) = delete;

  // Only "GET" with async true, and only an http or https url, normalised as the URL standard
  // does (blanks and controls around it dropped, tabs and line breaks in it too). Spaces and bytes
  // outside ASCII in its path, query and fragment are sent percent-encoded (existing %XX escapes
  // stay as they are).
  [[nodiscard]] bool Open(const std::string& method, const std::string& url, bool async) override;
  [[nodiscard]] bool Send() override;
  State ReadyState() override;
  void abort() override;
  std::string ResponseBody() override;
  void Wait(std::chrono::milliseconds limit) override;

  // A body longer than this makes the transfer fail (ResponseBody then gives nothing). Takes
  // effect at the next Open.
  void SetBodyLimit(std::size_t bytes) { bodyLimit_ = bytes; }

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::size_t bodyLimit_ = kDefaultBodyLimit;
};

// Gives a CurlRequest for both "MSXML2.XMLHTTP" and "Microsoft.XMLHTTP", nullptr for other names.
RequestFactory MakeCurlRequestFactory();

}  // namespace tmall::http
