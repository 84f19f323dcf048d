/*
 * Looks up a GDK window's X11 id, answering 0 for a null window or one of another backend.
 */
#include "platform/x11_window.hpp"

#include <gdk/gdkx.h>

namespace ovra::platform {

unsigned long x11_window_id(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return 0;
  return gdk_x11_window_get_xid(window);
}

}  // namespace ovra::platform
