/*
 * Converts text between UTF-8 and one process-wide code page by way of iconv. FromAnsi and ToAnsi
 * both run through Convert, which opens a descriptor for each call and puts a replacement where
 * input fails, while ConvertExactly gives up at the first failure. SetAnsiCodePage stores a name
 * only after CodePageProblem finds nothing against it, and later conversions then use the new
 * name.
 */
#include "platform/text/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/text/strings.h"
#include "platform/unique_handle.h"

namespace tmall::text {

namespace {
std::string& CurrentCodePage() {
  static std::string name = "GBK";
  return name;
}

struct IconvTraits {
  using Handle = iconv_t;
  // iconv_open reports failure as -1 cast to iconv_t, not as null.
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
  static void Close(iconv_t cd) { iconv_close(cd); }
};
using IconvHandle = UniqueHandle<IconvTraits>;

IconvHandle Open(const std::string& to, const std::string& from) {
  return IconvHandle(iconv_open(to.c_str(), from.c_str()));
}

// Converts, putting `replacement` for each input byte that does not convert.
std::string Convert(const std::string& to, const std::string& from, std::string_view in,
                    std::string_view replacement, bool utf8Input) {
  const IconvHandle cd = Open(to, from);
  // Without a descriptor the input comes back unconverted rather than empty.
  if (!cd) return std::string(in);
  std::string out;
  out.reserve(in.size() * 3 / 2 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buffer[4096];
  while (srcLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t rc = iconv(cd.Get(), &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (rc == static_cast<std::size_t>(-1)) {
      // The buffer is full but src has already moved past what was converted, so the next round
      // goes on from there.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (truncated at the end): replace one byte and go on.
      out.append(replacement);
      // A UTF-8 character is skipped whole, so a three-byte one missing from the code page gives
      // one replacement, not three.
      const std::size_t skip = utf8Input ? Utf8CharLength(std::string_view(src, srcLeft)) : 1;
      src += skip;
      srcLeft -= skip;
      // Puts the descriptor back in its initial shift state, so the failed sequence does not
      // affect what follows.
      iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}
}  // namespace

const std::string& AnsiCodePage() { return CurrentCodePage(); }

bool IsKnownCodePage(const std::string& name) { return !name.empty() && Open("UTF-8", name); }

namespace {
// The exact conversion of `in`, or nullopt when any of it does not convert.
[[nodiscard]] std::optional<std::string> ConvertExactly(const std::string& to, const std::string& from, std::string_view in) {
  const IconvHandle cd = Open(to, from);
  if (!cd) return std::nullopt;
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  // The second call, with no input, writes any closing shift sequence a stateful encoding still
  // owes; output that outgrows the buffer counts as a failure too.
  if (iconv(cd.Get(), &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
      iconv(cd.Get(), nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1))
    return std::nullopt;
  out.resize(out.size() - dstLeft);
  return out;
}
}  // namespace

std::optional<std::string> CodePageProblem(const std::string& name) {
  // iconv reads the name only up to a NUL byte, so "\0junk" would pass as the locale's own.
  if (std::any_of(name.begin(), name.end(), [](char c) { return c < 0x21 || c > 0x7E; }))
    return "expected a code page name of printable ASCII";
  if (name.find('/') != std::string::npos) return "iconv suffixes such as //TRANSLIT are not allowed";
  if (!IsKnownCodePage(name)) return "expected a code page iconv knows";
  std::string ascii = "\t\n\r";
  for (char c = 0x20; c < 0x7F; ++c) ascii += c;
  // Both directions are tried because an encoding may read plain ASCII correctly and still write
  // some of it differently.
  if (ConvertExactly("UTF-8", name, ascii) != ascii || ConvertExactly(name, "UTF-8", ascii) != ascii)
    return "expected a code page that keeps ASCII as it is (not UTF-16, UTF-32 or UTF-7)";
  return std::nullopt;
}

bool SetAnsiCodePage(const std::string& name) {
  if (CodePageProblem(name)) return false;
  CurrentCodePage() = name;
  return true;
}

std::string FromAnsi(std::string_view bytes) {
  return Convert("UTF-8", CurrentCodePage(), bytes, "\xEF\xBF\xBD", false);
}

std::string ToAnsi(std::string_view utf8) { return Convert(CurrentCodePage(), "UTF-8", utf8, "?", true); }

}  // namespace tmall::text
