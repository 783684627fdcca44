// libFuzzer target for the cat.txt reader: whatever the file holds, names and codes pair up, hold
// no line break, come from the text, and no name is over 256 characters. The bytes are read both
// as UTF-8 as they stand and as the start-up reader takes them, from GBK.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/categories.h"
#include "platform/text/codepage.h"

namespace {

// Characters of well-formed UTF-8: the bytes that do not continue a sequence.
std::size_t Characters(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void Check(std::string_view text) {
  const auto list = tmall::app::ReadCategoryFile(text);
  if (list.names.size() != list.codes.size()) std::abort();
  if (list.names.size() > static_cast<std::size_t>(std::count(text.begin(), text.end(), '#'))) std::abort();
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    const std::string& name = list.names[i];
    const std::string& code = list.codes[i];
    for (const std::string* s : {&name, &code})
      if (s->find_first_of("\r\n") != std::string::npos || text.find(*s) == std::string_view::npos) std::abort();
    if (name.size() > 256 * 4 || Characters(name) > 256) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool gbk = tmall::text::SetAnsiCodePage("GBK");
  if (!gbk) std::abort();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes);
  Check(tmall::text::FromAnsi(bytes));
  return 0;
}
