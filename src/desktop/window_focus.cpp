/*
 * Shows and restores a labelled window before focusing it, so that focus goes to one on screen.
 */
#include "desktop/window_focus.hpp"

namespace ovra::desktop {

void bring_forward(shell::AppHandle& app, std::string_view label) {
  shell::Window* window = app.window(label);
  if (!window) return;
  window->show();
  window->unminimize();
  window->focus();
}

}  // namespace ovra::desktop
