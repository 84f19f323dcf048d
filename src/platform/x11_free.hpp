// Owner of memory that Xlib hands out and XFree takes back (property data, names, window lists).
// For the X11 backends only: the rest of the host never sees an X11 header.
#pragma once

#include <X11/Xlib.h>

#include "base/handle.hpp"

namespace ovra::platform {

inline void x_free(void* data) { XFree(data); }

template <class T>
using XFreePtr = Handle<T*, &x_free>;

}  // namespace ovra::platform
