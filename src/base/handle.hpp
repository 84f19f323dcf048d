// The owner of one C handle (a pointer, a file descriptor): `Release` is called once with the
// value when the owner lets go of anything but `Empty`, on every path out.
#pragma once

#include <type_traits>
#include <utility>

namespace ovra {

template <class T, auto Release, T Empty = T{}>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T value) noexcept : value_(value) {}
  Handle(Handle&& other) noexcept : value_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  T get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Empty; }
  T operator->() const noexcept requires std::is_pointer_v<T> { return value_; }

  // Gives the value up unreleased: the caller owns it now.
  [[nodiscard]] T release() noexcept { return std::exchange(value_, Empty); }
  // Releases the value held, then owns `value`.
  void reset(T value = Empty) noexcept {
    if (T old = std::exchange(value_, value); old != Empty) Release(old);
  }
  // For a C call that hands its result back through a pointer: the old value is released first.
  T* out() noexcept {
    reset();
    return &value_;
  }

 private:
  T value_ = Empty;
};

}  // namespace ovra
