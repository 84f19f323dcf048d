// The one edge between C code that calls us back (GLib, GTK, WebKit, libsoup) and our C++: an
// exception must never unwind through C frames, so every callback runs its body through here and
// an escaped exception becomes one stderr line.
#pragma once

#include <string_view>

namespace ovra {

// Prints "<where>: <the exception's text>" for the exception being handled.
void report_escaped_exception(std::string_view where) noexcept;

template <class Body>
void guard_callback(std::string_view where, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    report_escaped_exception(where);
  }
}

// For a callback that answers C: `fallback` when the body throws.
template <class Value, class Body>
Value guard_callback(std::string_view where, Value fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    report_escaped_exception(where);
    return fallback;
  }
}

}  // namespace ovra
