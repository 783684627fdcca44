// Integers in the little-endian byte order of the saved-property and skin formats.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace tmall::text {

// The integer in the first sizeof(T) bytes of `b`; 0 when `b` is shorter.
template <class T>
T ReadLittleEndian(std::string_view b) {
  static_assert(std::is_integral_v<T>);
  if (b.size() < sizeof(T)) return 0;
  std::make_unsigned_t<T> v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<std::make_unsigned_t<T>>(static_cast<unsigned char>(b[i])) << (8 * i);
  return static_cast<T>(v);
}

// Appends the sizeof(T) bytes of `v`, lowest first.
template <class T>
void AppendLittleEndian(std::string& out, T v) {
  static_assert(std::is_integral_v<T>);
  const auto u = static_cast<std::make_unsigned_t<T>>(v);
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

}  // namespace tmall::text
