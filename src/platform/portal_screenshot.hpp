// Pictures of a monitor from the desktop's Screenshot portal: on a Wayland session the X server
// sees only the windows of X11 clients, so the desktop itself must take the picture.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "platform/screen_image.hpp"
#include "platform/x11_screen.hpp"

namespace ovra::platform {

struct PictureArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PictureArea&) const = default;
};

// Where `monitor` lies in a picture of the whole desktop, the desktop being the smallest rectangle
// holding all `monitors`; a picture larger than that (a scaled desktop) is read in proportion.
Result<PictureArea> monitor_in_picture(int picture_width, int picture_height, const MonitorArea& monitor,
                                       const std::vector<MonitorArea>& monitors);

// The local file a Screenshot response (code and a{sv} results) hands over.
Result<std::string> picture_file_of_response(std::uint32_t code, GVariant* results);

// The picture file a portal made for one request: removed when this goes, unless moved on.
class PortalFile {
 public:
  explicit PortalFile(std::filesystem::path path) : path_(std::move(path)) {}
  PortalFile(PortalFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PortalFile& operator=(PortalFile&&) = delete;
  ~PortalFile();

  const std::filesystem::path& path() const { return path_; }
  // Moves the file to `to`, which a reader sees replaced whole.
  Result<void> move_to(const std::filesystem::path& to);

 private:
  std::filesystem::path path_;
};

// A monitor's picture from the portal: the portal's own PNG file when it shows that monitor whole
// (on a desktop of one monitor), which is kept as it is; else the monitor's part of it, read.
struct PortalPicture {
  std::optional<PortalFile> png;
  RgbImage image;
};

// Asks the portal for a picture without asking the user to choose, and keeps `monitor`'s part.
// Blocks the calling thread (a worker) until the portal answers; the first use may wait for the
// user to permit it.
Result<PortalPicture> portal_capture_monitor(const MonitorArea& monitor, const std::vector<MonitorArea>& monitors);

}  // namespace ovra::platform
