// The listening card's Escape shortcut, held only while a card of the latest show of its label
// is being built or is open: never left behind by a failed build, an overtaken show or a card
// that went away without a hide.
#pragma once

#include "overlay/overlay_state.hpp"
#include "shell/app_handle.hpp"

namespace ovra::overlay {

// Main thread. Registers Escape unless a later show or hide of the card has come in.
void take_escape(shell::AppHandle& app, OverlayState::Generation generation);

// Main thread. Releases Escape when the card's show is still the latest command of its label;
// otherwise a later show holds it, or a hide has released it.
void drop_escape_if_current(shell::AppHandle& app, OverlayState::Generation generation);

}  // namespace ovra::overlay
