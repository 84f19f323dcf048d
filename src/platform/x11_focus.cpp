/*
 * Reads and moves the input focus over GDK's own X connection, giving up early when the default
 * display is not X11 or the window is 0. The error traps are there because a window can vanish
 * between two requests, and GDK ends the program on an untrapped X error.
 */
#include "platform/x11_focus.hpp"

#include <gdk/gdkx.h>

#include "platform/x11_free.hpp"

namespace ovra::platform {
namespace {

constexpr long source_pager = 2;

Display* gdk_xdisplay(GdkDisplay* display) { return GDK_DISPLAY_XDISPLAY(display); }

// Window managers may ignore an activation with an old time, so the server is asked for its own.
// That needs a GdkWindow; an id unknown to GDK gets CurrentTime.
Time server_time(GdkDisplay* display, Window window) {
  GdkWindow* own = gdk_x11_window_lookup_for_display(display, window);
  return own ? gdk_x11_get_server_time(own) : CurrentTime;
}

}  // namespace

bool x11_has_input_focus(unsigned long window) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display) || window == 0) return false;
  Display* xdisplay = gdk_xdisplay(display);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(xdisplay, &focus, &revert);
  // The focus may rest on a child of the top-level (GTK's focus window, the web view's).
  gdk_x11_display_error_trap_push(display);
  // Climbs at most 8 parents: from a grandchild of the window, two rounds reach it and end the
  // loop. None and PointerRoot are not windows to query.
  for (int depth = 0; depth < 8 && focus != window && focus != None && focus != PointerRoot; ++depth) {
    Window root = 0, parent = 0;
    XFreePtr<Window> children;
    unsigned count = 0;
    if (!XQueryTree(xdisplay, focus, &root, &parent, children.out(), &count)) break;
    if (parent == root) break;
    focus = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return focus == window;
}

bool x11_is_viewable(unsigned long window) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display) || window == 0) return false;
  XWindowAttributes attributes{};
  gdk_x11_display_error_trap_push(display);
  const bool known = XGetWindowAttributes(gdk_xdisplay(display), window, &attributes);
  gdk_x11_display_error_trap_pop_ignored(display);
  // IsViewable also needs every ancestor mapped, so a mapped window inside an unmapped frame gives
  // false.
  return known && attributes.map_state == IsViewable;
}

void x11_force_foreground(unsigned long window) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display) || window == 0) return;
  Display* xdisplay = gdk_xdisplay(display);
  const Time now = server_time(display, window);

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = source_pager;
  event.xclient.data.l[1] = static_cast<long>(now);
  event.xclient.data.l[2] = 0;

  gdk_x11_display_error_trap_push(display);
  XSendEvent(xdisplay, DefaultRootWindow(xdisplay), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XRaiseWindow(xdisplay, window);
  XSetInputFocus(xdisplay, window, RevertToParent, now);
  XFlush(xdisplay);
  gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace ovra::platform
