/*
 * Reads the default X screen's monitors, windows and pixels through Xlib. A public call opens its
 * own connection and closes it on return, so calls share no state. Pixel requests meet in
 * read_area, which clips the rectangle, tries shm_read, falls back to XGetImage, and passes the
 * XImage to a callback while its memory is held. That callback converts with to_rgb or hands the
 * server's rows straight on. Window captures are root-window rectangles and go the same way.
 */
#include "platform/x11_screen.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/x11_free.hpp"

namespace ovra::platform {
namespace {

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

// XDestroyImage calls the destroy function stored in the image, so one deleter serves both
// XGetImage, whose pixel data goes with the image, and XShmCreateImage.
struct ImageDestroy {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroy>;

struct MonitorsFree {
  void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

// A shared-memory segment attached to us and to the X server for one XShmGetImage. It fills in
// the caller's record, the one the image was created with: XShmGetImage reads the segment's id
// from the image's record, and a copy of it would leave that id unset (BadShmSeg, then the slow
// path for every capture).
class ShmSegment {
 public:
  // Takes over a segment that shmget has already made; `info` must hold its id and the result of
  // shmat, even a failed one.
  ShmSegment(Display* display, XShmSegmentInfo& info) : display_(display), info_(info) {}
  ShmSegment(const ShmSegment&) = delete;
  ShmSegment& operator=(const ShmSegment&) = delete;
  // Undoes only the steps that succeeded: shmat reports failure as address -1, which must not
  // reach shmdt. The removal is unconditional, because a System V segment otherwise outlives the
  // process that made it.
  ~ShmSegment() {
    if (attached_) XShmDetach(display_, &info_);
    if (info_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(info_.shmaddr);
    shmctl(info_.shmid, IPC_RMID, nullptr);
  }
  bool attach() {
    attached_ = XShmAttach(display_, &info_) != 0;
    // XShmAttach only queues a request; waiting here makes the server handle it before the caller
    // goes on to fetch an image.
    XSync(display_, False);
    return attached_;
  }

 private:
  Display* display_;
  XShmSegmentInfo& info_;
  bool attached_ = false;
};

// X errors on this connection go to the process's handler, which GDK's ignores for displays it
// did not open; every call here checks the request's own status instead.
Result<DisplayPtr> open_display() {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return fail("cannot open the X display");
  return display;
}

// countr_zero(0) is the type's full bit width, and shifting by that is undefined, hence 0 for an
// empty mask.
unsigned shift_of(unsigned long mask) { return mask ? static_cast<unsigned>(std::countr_zero(mask)) : 0; }

// Rows of the server's own layout that the PNG encoder reads as they are.
bool encoder_reads(const XImage* image) {
  return image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
         image->green_mask == 0xff00 && image->blue_mask == 0xff;
}

RgbImage to_rgb(XImage* image) {
  RgbImage out{image->width, image->height,
               std::vector<std::uint8_t>(static_cast<std::size_t>(image->width) * image->height * 3)};
  const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
  const bool fast = encoder_reads(image);
  std::uint8_t* to = out.pixels.data();
  for (int y = 0; y < image->height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint8_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x, to += 3) {
      if (fast) {
        // Low byte first, a pixel 0x112233 lies in memory as 33 22 11 and a spare byte, so red is
        // the third byte and blue the first.
        to[0] = row[x * 4 + 2];
        to[1] = row[x * 4 + 1];
        to[2] = row[x * 4];
        continue;
      }
      const unsigned long pixel = XGetPixel(image, x, y);
      for (int c = 0; c < 3; ++c) {
        const unsigned long mask = masks[c];
        // The mask moved down to bit 0 is the channel's largest value, which scales it to 0..255.
        // With a red mask of 0xf800 the shift is 11 and max 31, so a stored 16 gives 16 * 255 / 31
        // = 131. An empty mask gives max 0, and the channel is set to 0 instead of dividing by
        // zero.
        const unsigned long max = mask >> shift_of(mask);
        to[c] = max ? static_cast<std::uint8_t>(((pixel & mask) >> shift_of(mask)) * 255 / max) : 0;
      }
    }
  }
  return out;
}

// XShmGetImage: about fifty times faster than XGetImage on a full screen. `use` reads the image
// while the segment is attached; an image of XShmCreateImage frees only itself, not its data.
template <typename Use>
auto shm_read(Display* display, Window root, int x, int y, unsigned width, unsigned height, Use& use)
    -> std::optional<decltype(use(std::declval<XImage*>()))> {
  if (!XShmQueryExtension(display)) return std::nullopt;
  const int screen = DefaultScreen(display);
  XShmSegmentInfo info{};
  ImagePtr image(XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                 nullptr, &info, width, height));
  if (!image) return std::nullopt;
  // A row may be padded, so the size comes from bytes_per_line: 1920x1080 at 32 bits per pixel
  // takes 7680 bytes times 1080 rows, 8294400 in all.
  info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
  if (info.shmid < 0) return std::nullopt;
  info.shmaddr = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  info.readOnly = False;
  // Declared after `image` and `info`, so it is destroyed before them. From here each return
  // removes the segment, also when shmat failed.
  ShmSegment segment(display, info);
  if (info.shmaddr == reinterpret_cast<char*>(-1) || !segment.attach()) return std::nullopt;
  image->data = info.shmaddr;
  std::optional<decltype(use(image.get()))> used;
  if (XShmGetImage(display, root, image.get(), x, y, AllPlanes)) used.emplace(use(image.get()));
  // The segment is detached before `image` is destroyed, so the image must not keep an address
  // into it.
  image->data = nullptr;
  return used;
}

// The area of the screen (clipped to it) handed to `use` as an XImage, which it must not keep.
template <typename Use>
auto read_area(Display* display, int x, int y, int width, int height, Use use)
    -> decltype(use(std::declval<XImage*>())) {
  const int screen = DefaultScreen(display);
  // Right and bottom are exclusive. An area at x = -10 with width 100 becomes left 0, right 90 on
  // a wide enough screen, so the result can be smaller than the request.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, DisplayWidth(display, screen));
  const int bottom = std::min(y + height, DisplayHeight(display, screen));
  if (right <= left || bottom <= top) return fail("the area lies outside the screen");
  const Window root = RootWindow(display, screen);
  const auto w = static_cast<unsigned>(right - left), h = static_cast<unsigned>(bottom - top);
  // Tests whether shared memory delivered an image, not whether `use` succeeded: an error from
  // `use` is returned as it is, and `use` does not run twice.
  if (auto used = shm_read(display, root, left, top, w, h, use)) return std::move(*used);
  ImagePtr image(XGetImage(display, root, left, top, w, h, AllPlanes, ZPixmap));
  if (!image) return fail("the X server gave no image of the area");
  return use(image.get());
}

Result<RgbImage> capture(Display* display, int x, int y, int width, int height) {
  return read_area(display, x, y, width, height, [](XImage* image) -> Result<RgbImage> { return to_rgb(image); });
}

std::string text_property(Display* display, Window window, Atom property) {
  XTextProperty text{};
  if (!XGetTextProperty(display, window, &text, property) || !text.value) return {};
  XFreePtr<unsigned char> owned(text.value);
  return std::string(reinterpret_cast<const char*>(text.value), text.nitems);
}

// The UTF-8 name of the window-manager conventions is preferred; the older WM_NAME serves when it
// is missing or empty.
std::string window_title(Display* display, Window window) {
  std::string title = text_property(display, window, XInternAtom(display, "_NET_WM_NAME", False));
  return title.empty() ? text_property(display, window, XA_WM_NAME) : title;
}

// An unset, mistyped or empty list falls through to the root's children, which can include
// unmapped windows; list_windows filters those out.
std::vector<Window> client_list(Display* display, Window root) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Window> windows;
  if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 4096, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    XFreePtr<unsigned char> owned(data);
    if (type == XA_WINDOW && format == 32) {
      const auto* ids = reinterpret_cast<const unsigned long*>(data);  // format 32 is long-sized
      windows.assign(ids, ids + count);
    }
  }
  if (!windows.empty()) return windows;
  Window parent = 0, unused = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, root, &unused, &parent, &children, &n) && children) {
    XFreePtr<Window> owned(children);
    windows.assign(children, children + n);
  }
  return windows;
}

}  // namespace

Result<std::vector<MonitorArea>> list_monitors() {
  auto display = open_display();
  if (!display) return Error{display.error()};
  Display* d = display->get();
  const int screen = DefaultScreen(d);
  std::vector<MonitorArea> monitors;
  int event_base = 0, error_base = 0, count = 0;
  if (XRRQueryExtension(d, &event_base, &error_base)) {
    std::unique_ptr<XRRMonitorInfo, MonitorsFree> infos(XRRGetMonitors(d, RootWindow(d, screen), True, &count));
    for (int i = 0; infos && i < count; ++i) {
      const XRRMonitorInfo& info = infos.get()[i];
      XFreePtr<char> name(XGetAtomName(d, info.name));
      monitors.push_back({name ? name.get() : "", info.x, info.y, info.width, info.height, info.primary != 0});
    }
  }
  if (monitors.empty()) {
    monitors.push_back({"screen", 0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen), true});
  }
  // Stable, so the others keep the server's order: A, B (primary), C becomes B, A, C.
  std::stable_partition(monitors.begin(), monitors.end(), [](const MonitorArea& m) { return m.primary; });
  return monitors;
}

Result<RgbImage> capture_area(int x, int y, int width, int height) {
  auto display = open_display();
  if (!display) return Error{display.error()};
  return capture(display->get(), x, y, width, height);
}

Result<void> read_screen_area(int x, int y, int width, int height, const std::function<void(const PixelRows&)>& use) {
  auto display = open_display();
  if (!display) return Error{display.error()};
  return read_area(display->get(), x, y, width, height, [&use](XImage* image) -> Result<void> {
    // In both branches the pointer given to `use` is valid only during the call: it points into
    // `rgb` or into the image. The copy's rows are exactly 3 bytes per pixel, while the server's
    // may end in padding.
    if (!encoder_reads(image)) {
      const RgbImage rgb = to_rgb(image);
      use(PixelRows{rgb.width, rgb.height, static_cast<std::size_t>(rgb.width) * 3, false, rgb.pixels.data()});
    } else {
      use(PixelRows{image->width, image->height, static_cast<std::size_t>(image->bytes_per_line), true,
                    reinterpret_cast<const std::uint8_t*>(image->data)});
    }
    return {};
  });
}

Result<std::vector<TopLevelWindow>> list_windows() {
  auto display = open_display();
  if (!display) return Error{display.error()};
  Display* d = display->get();
  const Window root = DefaultRootWindow(d);
  std::vector<TopLevelWindow> windows;
  for (Window id : client_list(d, root)) {
    XWindowAttributes attributes{};
    // A window can close after the list was read; its attributes then cannot be had and it is
    // skipped. Not viewable means that it or an ancestor is unmapped.
    if (!XGetWindowAttributes(d, id, &attributes) || attributes.map_state != IsViewable) continue;
    int x = 0, y = 0;
    Window child = 0;
    // The attributes' x and y are relative to the parent, often a window manager's frame, so the
    // window's own origin is translated to root coordinates.
    XTranslateCoordinates(d, id, root, 0, 0, &x, &y, &child);
    XClassHint hint{};
    std::string app;
    if (XGetClassHint(d, id, &hint)) {
      XFreePtr<char> name(hint.res_name), klass(hint.res_class);
      app = hint.res_class ? hint.res_class : "";
    }
    windows.push_back({id, window_title(d, id), app, x, y, attributes.width, attributes.height});
  }
  return windows;
}

// Copies the root window's pixels inside the window's rectangle, so whatever overlaps it is in the
// picture. Parts off the screen are clipped: an 800-pixel-wide window at x = -50 on a
// 1920-pixel-wide screen gives an image 750 wide.
Result<RgbImage> capture_window(unsigned long id) {
  auto display = open_display();
  if (!display) return Error{display.error()};
  Display* d = display->get();
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(d, id, &attributes)) return fail("no window with id " + std::to_string(id));
  if (attributes.map_state != IsViewable) return fail("window " + std::to_string(id) + " is not shown");
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, id, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return capture(d, x, y, attributes.width, attributes.height);
}

}  // namespace ovra::platform
