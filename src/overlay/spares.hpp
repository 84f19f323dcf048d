// Overlay windows built ahead of their use, one spare per overlay, so that a show only places,
// maps and focuses a window whose page is loaded already. A spare that was shown is never shown
// again: the next one is built once the shown window has gone.
#pragma once

#include "base/result.hpp"
#include "overlay/overlay_window.hpp"
#include "shell/app_handle.hpp"

namespace ovra::overlay {

// Main thread. Builds the kind's spare unless it has one or a window of its label is open.
void keep_spare(shell::AppHandle& app, const OverlayKind& kind);

// Main thread. A spare for each of the four overlays.
void keep_spares(shell::AppHandle& app);

// Main thread. The kind's spare, built at once when none is ready, as the window of its label,
// still hidden; its successor is built once it is destroyed. Fails while the label is taken.
Result<shell::Window*> take_spare(shell::AppHandle& app, const OverlayKind& kind);

}  // namespace ovra::overlay
