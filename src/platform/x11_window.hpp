// X11 facts about GDK windows, kept out of the rest of the host.
#pragma once

typedef struct _GdkWindow GdkWindow;

namespace ovra::platform {

// The X11 id of a realised GDK window; 0 when unrealised or not on X11.
unsigned long x11_window_id(GdkWindow* window);

}  // namespace ovra::platform
