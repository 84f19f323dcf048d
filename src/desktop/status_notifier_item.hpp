// The tray icon as a StatusNotifierItem on the session bus: the tray of desktops whose panel hosts
// items through org.kde.StatusNotifierWatcher (KDE Plasma, swaybar, waybar, GNOME's AppIndicator
// extension), which have no XEmbed tray or treat it as second best.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace ovra::desktop {

// One size of the icon as the protocol carries it: 32-bit ARGB pixels in network byte order.
struct IconPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
};

IconPixmap icon_pixmap(GdkPixbuf* image);

struct StatusNotifierProperties {
  std::string id;         // the application identifier
  std::string title;      // the product name
  std::string icon_name;  // in the installed icon theme
  std::vector<IconPixmap> pixmaps;
  std::string menu_path;  // the com.canonical.dbusmenu object on the same connection
};

struct StatusNotifierCallbacks {
  std::function<void()> activate;            // the host's primary click
  std::function<void()> secondary_activate;  // its middle click
  // A host that does not draw the menu itself; where it wants it on the screen, or 0, 0.
  std::function<void(int x, int y)> context_menu;
  // Whether a watcher holds the item now: false when there is none, when it went away or refused
  // the item; true once it took the item. The first answer comes from the main loop after publish.
  std::function<void(bool hosted)> hosted;
};

// Exported at /StatusNotifierItem from publish on; registered with every watcher that owns the
// watcher's name, also one that starts later or comes back. Main thread.
class StatusNotifierItem {
 public:
  static Result<std::unique_ptr<StatusNotifierItem>> publish(GDBusConnection* connection,
                                                             StatusNotifierProperties properties,
                                                             StatusNotifierCallbacks callbacks);
  struct Private;
  explicit StatusNotifierItem(std::unique_ptr<Private> self);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

 private:
  std::unique_ptr<Private> self_;
};

}  // namespace ovra::desktop
