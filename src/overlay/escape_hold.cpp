#include "overlay/escape_hold.hpp"

#include "overlay/escape_shortcut.hpp"
#include "overlay/overlay_window.hpp"

namespace ovra::overlay {

void take_escape(shell::AppHandle& app, OverlayState::Generation generation) {
  // A failure has been printed by the registration; the card's own Escape key still works.
  if (overlay_state(app).is_current(listening_popup.label, generation)) (void)register_escape_shortcut(app);
}

void drop_escape_if_current(shell::AppHandle& app, OverlayState::Generation generation) {
  if (overlay_state(app).is_current(listening_popup.label, generation)) release_escape_shortcut(app);
}

}  // namespace ovra::overlay
