// What kind of graphical session Ovra runs in.
#pragma once

namespace ovra::platform {

// A Wayland session (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland): Ovra is then an X11
// client under XWayland, which sees neither the other windows' keys nor their pixels.
bool wayland_session();

}  // namespace ovra::platform
