// libFuzzer target for the harvest's option cutter: whatever page the server sends, each line it
// gives is one "name#code" entry without tabs or line breaks that reads back from cat.txt as the
// same name (less leading blanks, cut to 256 characters) and code (less trailing blanks).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/categories.h"
#include "platform/text/strings.h"

namespace {

std::string_view TrimLeft(std::string_view s) { return s.substr(std::min(s.find_first_not_of(" \t"), s.size())); }
std::string_view TrimRight(std::string_view s) {
  const auto last = s.find_last_not_of(" \t");
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : tmall::app::HarvestCategoryLines(page)) {
    const auto hash = line.find('#');
    if (hash == std::string::npos || line.find_first_of("\t\r\n") != std::string::npos) std::abort();
    const auto read = tmall::app::ReadCategoryFile(line + "\r\n");
    if (read.names.size() != 1) std::abort();
    const std::string_view name = std::string_view(line).substr(0, hash), code = std::string_view(line).substr(hash + 1);
    if (read.names[0] != tmall::text::Utf8Prefix(TrimLeft(name), 256) || read.codes[0] != TrimRight(code)) std::abort();
  }
  return 0;
}
