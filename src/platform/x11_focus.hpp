// Keyboard focus of our own top-level windows on X11. Main thread: uses GDK's connection.
#pragma once

namespace ovra::platform {

// Whether the X server's input focus is on the window (the X11 id of one of our top-levels)
// or inside it.
bool x11_has_input_focus(unsigned long window);

// Whether the window is mapped and visible on the screen (the window manager has shown it).
bool x11_is_viewable(unsigned long window);

// Asks the window manager to activate the window as a pager would (which no focus-stealing
// prevention refuses), raises it and sets the input focus on it. Errors are trapped: a window
// that is not viewable yet simply stays where it is.
void x11_force_foreground(unsigned long window);

}  // namespace ovra::platform
