// Conversion between the program's ANSI code page (a setting, GBK by default) and UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tmall::text {

// The process-wide ANSI code page. SetAnsiCodePage returns false (and keeps the old one) when
// iconv does not know the name.
const std::string& AnsiCodePage();
bool SetAnsiCodePage(const std::string& name);
bool IsKnownCodePage(const std::string& name);

// Bytes in the ANSI code page to UTF-8. A byte sequence that does not convert becomes U+FFFD,
// so every input gives text.
std::string FromAnsi(std::string_view bytes);

// UTF-8 to the ANSI code page; characters the code page lacks become '?'.
std::string ToAnsi(std::string_view utf8);

}  // namespace tmall::text
