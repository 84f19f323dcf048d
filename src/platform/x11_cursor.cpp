#include "platform/x11_cursor.hpp"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/x11_display.hpp"

namespace ovra::platform {
namespace {

struct CursorImageFree {
  void operator()(XcursorImage* image) const { XcursorImageDestroy(image); }
};
using XcursorImagePtr = std::unique_ptr<XcursorImage, CursorImageFree>;

// A cursor of our connection; the server keeps the images it lent to named cursors.
class OwnedCursor {
 public:
  OwnedCursor(Display* display, Cursor cursor) : display_(display), cursor_(cursor) {}
  ~OwnedCursor() {
    if (cursor_) XFreeCursor(display_, cursor_);
  }
  OwnedCursor(const OwnedCursor&) = delete;
  OwnedCursor& operator=(const OwnedCursor&) = delete;
  Cursor get() const { return cursor_; }

 private:
  Display* display_;
  Cursor cursor_;
};

Result<XDisplayPtr> open_with_xfixes() {
  auto display = open_x_display();
  if (!display) return fail(display.error());
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(display->get(), &event_base, &error_base)) {
    return fail("the X server has no XFixes extension");
  }
  return display;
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
  OwnedCursor cursor(display->get(), XcursorImageLoadCursor(display->get(), xcursor.get()));
  if (!cursor.get()) return fail("the X server refused the cursor image");
  for (std::string_view name : names) change_by_name(display->get(), cursor.get(), name);
  XSync(display->get(), False);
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
      OwnedCursor cursor(x, themed ? XcursorImageLoadCursor(x, themed.get())
                                   : XCreateFontCursor(x, font_glyph(name)));
      if (cursor.get()) change_by_name(x, cursor.get(), name);
    }
  }
  XSync(x, False);
  return {};
}

}  // namespace ovra::platform
