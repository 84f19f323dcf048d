#include "platform/x11_cursor.hpp"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11_display.hpp"
#include "platform/x11_free.hpp"

namespace ovra::platform {
namespace {

struct CursorImageFree {
  void operator()(XcursorImage* image) const { XcursorImageDestroy(image); }
};
using XcursorImagePtr = std::unique_ptr<XcursorImage, CursorImageFree>;

Result<XDisplayPtr> open_with_xfixes() {
  auto display = open_x_display();
  if (!display) return fail(display.error());
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // The server serves a client only the XFixes version it has asked for; names came with 2.
  if (!XFixesQueryExtension(display->get(), &event_base, &error_base) ||
      !XFixesQueryVersion(display->get(), &major, &minor) || major < 2) {
    return fail("the X server has no XFixes extension of version 2 or later");
  }
  return display;
}

// Cursors that stand in for other clients' cursors must outlive our connection: the server
// keeps them after it closes (RetainPermanent). The root window lists the connections that hold
// cursors in use, each by a cursor of its own; a restore, which replaces every name, frees them.
constexpr char holder_property[] = "_OVRA_CURSOR_HOLDERS";
constexpr char holder_name[] = "ovra-cursor-holder";
constexpr long most_holders = 64;

int ignore_error(Display*, XErrorEvent*) { return 0; }

// Whether `id` still is the holder cursor of an earlier change: anything else is left alone.
bool is_holder(Display* display, XID id) {
  // Main thread only, like the cursor commands: a failed probe must not end the process.
  XSync(display, False);
  auto previous = XSetErrorHandler(&ignore_error);
  Atom atom = 0;
  const XFreePtr<char> name(const_cast<char*>(XFixesGetCursorName(display, id, &atom)));
  const bool holder = name && std::string_view(name.get()) == holder_name;
  XSync(display, False);
  XSetErrorHandler(previous);
  return holder;
}

std::vector<unsigned long> listed_holders(Display* display, Window root, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  XFreePtr<unsigned char> data;
  std::vector<unsigned long> holders;
  if (XGetWindowProperty(display, root, property, 0, most_holders, False, XA_CURSOR, &type, &format, &count, &after,
                         data.out()) == Success &&
      data && type == XA_CURSOR && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data.get());
    holders.assign(ids, ids + count);
  }
  return holders;
}

// Keeps this connection's cursors after it closes; with `frees_earlier`, frees those of every
// earlier change, whose cursors are no longer in use.
void hold_cursors(Display* display, bool frees_earlier) {
  const Window root = DefaultRootWindow(display);
  const Atom property = XInternAtom(display, holder_property, False);
  const Cursor holder = XCreateFontCursor(display, XC_X_cursor);
  XFixesSetCursorName(display, holder, holder_name);
  std::vector<unsigned long> holders = listed_holders(display, root, property);
  if (frees_earlier) {
    for (unsigned long earlier : holders) {
      if (is_holder(display, earlier)) XKillClient(display, earlier);
    }
    holders.clear();
  }
  holders.push_back(holder);
  XChangeProperty(display, root, property, XA_CURSOR, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(holders.data()), int(holders.size()));
  XSetCloseDownMode(display, RetainPermanent);
  XSync(display, False);
}

void change_by_name(Display* display, Cursor cursor, std::string_view name) {
  XFixesChangeCursorByName(display, cursor, std::string(name).c_str());
}

unsigned font_glyph(std::string_view name) {
  if (name == "hand1") return XC_hand1;
  if (name == "hand2" || name == "pointer") return XC_hand2;
  return XC_left_ptr;
}

}  // namespace

Result<void> x11_replace_cursors(std::span<const CursorImage> images, std::span<const std::string_view> names) {
  if (images.empty()) return fail("no cursor image");
  auto display = open_with_xfixes();
  if (!display) return fail(display.error());
  const int size = XcursorGetDefaultSize(display->get());
  const CursorImage& image = closest_image(images, size > 0 ? unsigned(size) : 32u);
  XcursorImagePtr xcursor(XcursorImageCreate(int(image.width), int(image.height)));
  if (!xcursor) return fail("out of memory for a cursor image");
  xcursor->xhot = image.hot_x;
  xcursor->yhot = image.hot_y;
  std::copy(image.pixels.begin(), image.pixels.end(), xcursor->pixels);
  const Cursor cursor = XcursorImageLoadCursor(display->get(), xcursor.get());
  if (!cursor) return fail("the X server refused the cursor image");
  for (std::string_view name : names) change_by_name(display->get(), cursor, name);
  hold_cursors(display->get(), false);
  return {};
}

Result<void> x11_restore_cursors() {
  auto display = open_with_xfixes();
  if (!display) return fail(display.error());
  Display* x = display->get();
  const char* theme = XcursorGetTheme(x);
  const int size = XcursorGetDefaultSize(x);
  for (auto names : {std::span(arrow_cursor_names), std::span(hand_cursor_names)}) {
    for (std::string_view name : names) {
      const std::string text(name);
      XcursorImagePtr themed(XcursorLibraryLoadImage(text.c_str(), theme, size));
      const Cursor cursor = themed ? XcursorImageLoadCursor(x, themed.get()) : XCreateFontCursor(x, font_glyph(name));
      if (cursor) change_by_name(x, cursor, name);
    }
  }
  hold_cursors(x, true);
  return {};
}

}  // namespace ovra::platform
