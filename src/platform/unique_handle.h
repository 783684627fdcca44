// Owners of what a C interface hands out, closed when the owner goes.
//
// UniqueHandle<Traits> owns a handle that is a plain value (a file descriptor, a bitmap, an iconv
// converter). Traits says what it is and how it ends:
//   struct Traits { using Handle = ...; static Handle Invalid(); static void Close(Handle); };
// UniquePtr<T, Free> owns an object behind a pointer (a GObject, a cairo surface, a curl handle)
// that the function Free ends; it is a std::unique_ptr, so -> and * work as for any pointer.
#pragma once

#include <memory>
#include <utility>

namespace tmall {

template <class Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::Invalid(); }
  // Gives the handle up without closing it; this owner holds none afterwards.
  [[nodiscard]] Handle Release() { return std::exchange(handle_, Traits::Invalid()); }
  // Closes the handle held, if any, and takes `handle`.
  void Reset(Handle handle = Traits::Invalid()) {
    const Handle old = std::exchange(handle_, handle);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

 private:
  Handle handle_ = Traits::Invalid();
};

// The deleter that ends an object with `Free` (std::unique_ptr never passes it a null pointer).
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* object) const {
    Free(object);
  }
};

template <class T, auto Free>
using UniquePtr = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace tmall
