/*
 * Turns doubles into bounded integers and text into doubles, giving nullopt instead of a clamped
 * or partial result.
 */
#include "platform/text/convert.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text/strings.h"

namespace tmall::text {

double RoundHalfEven(double v) { return std::nearbyint(v); }  // default FE_TONEAREST is half-to-even

namespace {
template <class T>
[[nodiscard]] std::optional<T> ToIntegral(double v) {
  if (std::isnan(v)) return std::nullopt;
  const double r = RoundHalfEven(v);
  // The range is tested after rounding: for 16 bits, 32767.5 becomes 32768 and is refused, while
  // -32768.5 becomes -32768 and fits.
  if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r > static_cast<double>(std::numeric_limits<T>::max()))
    return std::nullopt;
  return static_cast<T>(r);
}
}  // namespace

std::optional<std::int16_t> ToInt16(double v) { return ToIntegral<std::int16_t>(v); }
std::optional<std::int32_t> ToInt32(double v) { return ToIntegral<std::int32_t>(v); }

std::optional<double> ParseNumber(std::string_view s) {
  s = Trim(s, kBlanks);
  // std::from_chars takes no leading plus, so it is removed here; the second test keeps "+-5" from
  // passing as -5.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The end check refuses "12abc", and isfinite refuses "inf" and "nan", which from_chars accepts.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace tmall::text
