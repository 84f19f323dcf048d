// The X server's monitors and top-level windows, and their pixels. Each call opens a display
// connection of its own, so any thread may call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/screen_image.hpp"

namespace ovra::platform {

struct MonitorArea {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool primary = false;
};

struct TopLevelWindow {
  unsigned long id = 0;  // the X11 window id
  std::string title;
  std::string app_name;  // WM_CLASS class
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The RandR monitors, the primary one first, then in the server's order; the whole screen
// as one monitor when RandR has none to tell.
Result<std::vector<MonitorArea>> list_monitors();
// A rectangle of the root window (clipped to the screen).
Result<RgbImage> capture_area(int x, int y, int width, int height);
// The same rectangle handed to `use` while the server's pixels are held, in their own layout
// where the PNG encoder reads it (no RGB copy of the screen), else as RGB; `use` keeps no pointer.
Result<void> read_screen_area(int x, int y, int width, int height, const std::function<void(const PixelRows&)>& use);

// The window manager's client list (_NET_CLIENT_LIST), or the mapped children of the root
// window when no window manager keeps one.
Result<std::vector<TopLevelWindow>> list_windows();
// The screen area a mapped top-level window covers.
Result<RgbImage> capture_window(unsigned long id);

}  // namespace ovra::platform
