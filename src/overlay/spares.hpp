// Overlay windows built ahead of their use, so that a show only places, maps and focuses a window
// whose page is loaded already. The cards the hotkey opens (input, listening) always keep one
// spare; the spinner and the popup get theirs once such a card is on screen, as only a question
// needs them and each costs the shared web process a page. A closed overlay is kept, hidden, as
// its label's next spare, its page started over: a new page per opening would leave the shared web
// process a closed page's memory until its collector next runs a full collection. When it cannot
// be kept (its page's web process ended), the next hotkey card's spare is built once it has gone.
#pragma once

#include "base/result.hpp"
#include "overlay/overlay_window.hpp"
#include "shell/app_handle.hpp"

namespace ovra::overlay {

// Main thread. Builds the kind's spare unless it has one or a window of its label is open.
void keep_spare(shell::AppHandle& app, const OverlayKind& kind);

// Main thread. A spare for each card the hotkey opens.
void keep_spares(shell::AppHandle& app);

// Main thread. The kind's spare, built at once when none is ready, as the window of its label,
// still hidden; a hotkey card's successor is built once it is closed unless the card is kept as
// its own, and the spinner's and the popup's spares once it is mapped and past its entry. Fails
// while the label is taken.
Result<shell::Window*> take_spare(shell::AppHandle& app, const OverlayKind& kind);

}  // namespace ovra::overlay
