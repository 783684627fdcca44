// Value conversions with the program's rounding: a half goes to the even neighbour.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tmall::text {

double RoundHalfEven(double v);

// Rounds half to even and checks the range; NaN and out-of-range values give nullopt.
[[nodiscard]] std::optional<std::int16_t> ToInt16(double v);
[[nodiscard]] std::optional<std::int32_t> ToInt32(double v);

// Reads a whole text as a decimal number (leading/trailing blanks allowed, nothing else).
[[nodiscard]] std::optional<double> ParseNumber(std::string_view s);

}  // namespace tmall::text
