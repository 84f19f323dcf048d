#include "shell/held_keys.hpp"

#include <algorithm>
#include <utility>

namespace ovra::shell {

void HeldKeys::pressed(const GdkEventKey& press) {
  released(press);
  presses_.emplace_back(gdk_event_copy(reinterpret_cast<const GdkEvent*>(&press)));
}

void HeldKeys::released(const GdkEventKey& release) {
  std::erase_if(presses_, [&](const auto& press) { return press->key.hardware_keycode == release.hardware_keycode; });
}

void HeldKeys::release_all(GtkWidget* view) {
  for (auto& press : std::exchange(presses_, {})) {
    press->key.type = GDK_KEY_RELEASE;
    press->key.time = gtk_get_current_event_time();
    gtk_widget_event(view, press.get());
  }
}

}  // namespace ovra::shell
