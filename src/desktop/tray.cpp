/*
 * Applies a state to a tray check item; a failure stops at stderr, so callers simply carry on.
 */
#include "desktop/tray.hpp"

#include <cstdio>

namespace ovra::desktop {

void sync_tray_checkmark(TrayCheckItem& item, bool checked) {
  if (auto set = item.set_checked(checked); !set) {
    std::fprintf(stderr, "Failed to sync autostart tray checkmark: %s\n", set.error().c_str());
  }
}

}  // namespace ovra::desktop
