#include "overlay/overlay_window.hpp"

namespace ovra::overlay {

shell::WindowOptions overlay_options(const OverlayKind& kind, int x, int y) {
  shell::WindowOptions options;
  options.label = kind.label;
  options.url = kind.page;
  options.title = kind.title;
  options.width = kind.width;
  options.height = kind.height;
  options.x = x;
  options.y = y;
  options.has_position = true;
  options.resizable = false;
  options.visible = false;
  options.transparent = true;
  options.decorations = false;
  options.always_on_top = true;
  options.skip_taskbar = true;
  options.shadow = false;
  options.focus = kind.takes_focus;
  options.click_through = !kind.takes_focus;
  return options;
}

shell::Window* same_window(shell::AppHandle& app, std::string_view label, unsigned long xid) {
  shell::Window* window = app.window(label);
  return window && window->native_id() == xid ? window : nullptr;
}

}  // namespace ovra::overlay
