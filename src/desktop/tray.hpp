// The notification-area icon and its menu, as the setup step builds them. The GTK tray
// implements it; logic tests use a fake.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovra::desktop {

// A menu item with a check mark. Main thread.
class TrayCheckItem {
 public:
  virtual ~TrayCheckItem() = default;
  virtual Result<bool> checked() const = 0;
  virtual Result<void> set_checked(bool checked) = 0;
};

enum class TrayEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };

struct TrayClickEvent {
  TrayEventKind kind = TrayEventKind::click;
  MouseButton button = MouseButton::left;  // click and double click
  bool released = false;                   // click: the button went up
};

struct TrayCallbacks {
  std::function<void(const std::string& item_id)> on_menu;
  std::function<void(const TrayClickEvent&)> on_icon;
};

// Built once: items in menu order, then the icon. Main thread.
class Tray {
 public:
  virtual ~Tray() = default;
  virtual Result<void> add_item(std::string_view id, std::string_view text) = 0;
  virtual Result<std::shared_ptr<TrayCheckItem>> add_check_item(std::string_view id, std::string_view text,
                                                                bool checked) = 0;
  // Shows the icon (the application's default window icon) with the items as its context
  // menu, which opens on a right click only.
  virtual Result<void> show(TrayCallbacks callbacks) = 0;
};

// The "Start at Launch" item, once the setup step has built the menu.
struct TrayAutostartState {
  std::mutex mutex;
  std::shared_ptr<TrayCheckItem> item;  // guarded by mutex
};

// Sets the mark; a failure is printed as "Failed to sync autostart tray checkmark: {}".
void sync_tray_checkmark(TrayCheckItem& item, bool checked);

}  // namespace ovra::desktop
