// Owning handles for GLib allocations, so every ref and string is released on every path.
#pragma once

#include <glib-object.h>

#include <utility>

#include "platform/glib_handles.hpp"

namespace ovra::shell {

using platform::GBytesPtr;
using platform::GCharPtr;
using platform::GErrorPtr;
using platform::GObjectPtr;
using platform::GSourcePtr;
using platform::GUriPtr;

// Takes over a reference the caller already owns (a "transfer full" return value).
template <class T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

// Adds a reference of its own.
template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// Out-parameter adapter: `call(..., error.out())`.
class GErrorSlot {
 public:
  GError** out() { return error_.out(); }
  GErrorPtr take() { return std::move(error_); }
  explicit operator bool() const { return static_cast<bool>(error_); }
  const char* message() const { return error_ ? error_->message : ""; }

 private:
  GErrorPtr error_;
};

}  // namespace ovra::shell
