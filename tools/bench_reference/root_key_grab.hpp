// A global key grab for the bench's reference programs: the key with Ctrl+Alt, grabbed on the
// root window with the NumLock and CapsLock variants, as a resident program listens for its hotkey.
#pragma once

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace ovra::bench {

class RootKeyGrab {
 public:
  RootKeyGrab(const std::string& key, std::function<void()> on_press) : on_press_(std::move(on_press)) {
    display_ = gdk_x11_get_default_xdisplay();
    root_ = gdk_get_default_root_window();
    keycode_ = XKeysymToKeycode(display_, XStringToKeysym(key.c_str()));
    if (keycode_ == 0) throw std::runtime_error("no key named " + key);
    for (const unsigned locks : lock_variants) {
      XGrabKey(display_, keycode_, modifiers | locks, GDK_WINDOW_XID(root_), False, GrabModeAsync, GrabModeAsync);
    }
    XSync(display_, False);
    gdk_window_add_filter(root_, &RootKeyGrab::filter, this);
  }
  ~RootKeyGrab() {
    gdk_window_remove_filter(root_, &RootKeyGrab::filter, this);
    for (const unsigned locks : lock_variants) XUngrabKey(display_, keycode_, modifiers | locks, GDK_WINDOW_XID(root_));
  }
  RootKeyGrab(const RootKeyGrab&) = delete;
  RootKeyGrab& operator=(const RootKeyGrab&) = delete;

 private:
  static constexpr unsigned modifiers = ControlMask | Mod1Mask;
  static constexpr unsigned lock_variants[] = {0, Mod2Mask, LockMask, Mod2Mask | LockMask};

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* self = static_cast<RootKeyGrab*>(data);
    const auto* event = static_cast<XEvent*>(native);
    if (event->type != KeyPress || event->xkey.keycode != self->keycode_) return GDK_FILTER_CONTINUE;
    self->on_press_();
    return GDK_FILTER_REMOVE;
  }

  std::function<void()> on_press_;
  Display* display_ = nullptr;
  GdkWindow* root_ = nullptr;
  KeyCode keycode_ = 0;
};

// Where a card opens: beside the pointer, as the Ask card does.
inline void move_beside_pointer(GtkWindow* window) {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  int x = 0;
  int y = 0;
  gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
  gtk_window_move(window, x + 20, y + 20);
}

// Escape closes the card, as it closes the Ask card.
inline void close_on_escape(GtkWidget* window) {
  g_signal_connect(window, "key-press-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEventKey* event, gpointer) -> gboolean {
                     if (event->keyval != GDK_KEY_Escape) return FALSE;
                     gtk_widget_destroy(widget);
                     return TRUE;
                   }),
                   nullptr);
}

}  // namespace ovra::bench
