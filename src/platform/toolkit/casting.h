// Checked down-casts in a class hierarchy that tags its objects with a kind: isa<T>(x) asks
// T::classof(&x), dyn_cast<T>(p) gives the object as a T or nullptr, cast<T>(x) is for when the
// caller already knows. A null pointer is no T: isa gives false and dyn_cast nullptr.
#pragma once

#include <cassert>
#include <type_traits>

namespace tmall {

template <class To, class From>
bool isa(const From* from) {
  return from && To::classof(from);
}
template <class To, class From>
  requires(!std::is_pointer_v<From>)
bool isa(const From& from) {
  return To::classof(&from);
}

template <class To, class From>
auto* dyn_cast(From* from) {
  using Result = std::conditional_t<std::is_const_v<From>, const To, To>;
  return isa<To>(from) ? static_cast<Result*>(from) : nullptr;
}

template <class To, class From>
auto& cast(From& from) {
  using Result = std::conditional_t<std::is_const_v<From>, const To, To>;
  assert(isa<To>(from));
  return static_cast<Result&>(from);
}
template <class To, class From>
auto* cast(From* from) {
  return &cast<To>(*from);
}

}  // namespace tmall
