// Conversion between the program's ANSI code page (a setting, GBK by default) and UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tmall::text {

// The process-wide ANSI code page. SetAnsiCodePage returns false (and keeps the old one) when
// the name cannot serve (see CodePageProblem).
const std::string& AnsiCodePage();
bool SetAnsiCodePage(const std::string& name);
bool IsKnownCodePage(const std::string& name);

// Why `name` cannot serve as the ANSI code page, or nullopt when it can: iconv must know it as it
// stands (printable ASCII, no NUL that would cut it short), it must carry no iconv suffix ("//TRANSLIT", "//IGNORE"), and ASCII text must stay as it is both
// ways, since markers, URLs and "#" separators are matched as ASCII bytes (UTF-16, UTF-32 and
// UTF-7 do not keep it).
[[nodiscard]] std::optional<std::string> CodePageProblem(const std::string& name);

// Bytes in the ANSI code page to UTF-8. A byte sequence that does not convert becomes U+FFFD,
// so every input gives text.
std::string FromAnsi(std::string_view bytes);

// UTF-8 to the ANSI code page; characters the code page lacks become '?'.
std::string ToAnsi(std::string_view utf8);

}  // namespace tmall::text
