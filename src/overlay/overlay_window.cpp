/*
 * Holds what the overlay windows have in common: their build settings, the rule for their place,
 * and the handle that tells one opening of a window from the next.
 */
#include "overlay/overlay_window.hpp"

#include <utility>

namespace ovra::overlay {

shell::WindowOptions overlay_options(const OverlayKind& kind) {
  shell::WindowOptions options;
  options.label = kind.label;
  options.url = kind.page;
  options.title = kind.title;
  options.width = kind.width;
  options.height = kind.height;
  options.has_position = true;  // at (0, 0), out of sight until the show places it
  options.resizable = false;
  options.visible = false;
  options.transparent = true;
  options.decorations = false;
  options.always_on_top = true;
  options.skip_taskbar = true;
  options.shadow = false;
  options.focus = kind.takes_focus;
  options.click_through = !kind.takes_focus;
  options.reused = true;
  return options;
}

platform::PointerPosition overlay_place(const OverlayKind& kind, platform::PointerPosition pointer,
                                        std::span<const platform::MonitorArea> monitors) {
  // Without monitors to centre on, even an unseen pointer gets the place beside it; the result
  // carries the seen flag on.
  if (pointer.seen || monitors.empty()) return {pointer.x + pointer_offset, pointer.y + pointer_offset, pointer.seen};
  const platform::MonitorArea* holder = &monitors.front();
  for (const auto& m : monitors) {
    // Right and bottom edges are exclusive, so monitors side by side never both claim a pixel.
    if (pointer.x >= m.x && pointer.x < m.x + m.width && pointer.y >= m.y && pointer.y < m.y + m.height) {
      holder = &m;
      break;
    }
  }
  // A 360 by 120 window on a 1920 by 1080 monitor at (1920, 0) goes to (2700, 480).
  return {holder->x + (holder->width - kind.width) / 2, holder->y + (holder->height - kind.height) / 2, false};
}

Opening::Opening(shell::Window& window, std::string_view label) : label_(label), xid_(window.native_id()) {
  // Copies of an Opening share this flag, so the one destroy callback ends them all.
  auto open = std::make_shared<bool>(true);
  window.when_destroyed([open] { *open = false; });
  open_ = std::move(open);
}

shell::Window* Opening::window(shell::AppHandle& app) const {
  if (!*open_) return nullptr;
  shell::Window* window = app.window(label_);
  return window && window->native_id() == xid_ ? window : nullptr;
}

}  // namespace ovra::overlay
