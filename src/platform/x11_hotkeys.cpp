/*
 * Grabs keys on the X root window and turns their events into pressed and released calls. The
 * first registration borrows GDK's display and installs an event filter on the root window. Each
 * registration turns keysym and modifiers into a keycode and a mask, grabs the pair once per
 * lock-key state and stores it with its handler. The filter passes key events to on_key, which
 * finds the stored pair, drops repeats by its down flag and calls the handler.
 */
#include "platform/x11_hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <array>
#include <list>
#include <string>

#include "base/callback_guard.hpp"

namespace ovra::platform {
namespace {

// Caps Lock and Num Lock are left out so that they do not spoil the comparison in on_key: Ctrl
// with Caps Lock arrives as 4 + 2 = 6, and the mask brings it back to 4.
constexpr unsigned relevant_modifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned x11_mask(unsigned modifiers) {
  unsigned mask = 0;
  if (modifiers & hotkey_ctrl) mask |= ControlMask;
  if (modifiers & hotkey_alt) mask |= Mod1Mask;
  if (modifiers & hotkey_shift) mask |= ShiftMask;
  if (modifiers & hotkey_meta) mask |= Mod4Mask;
  return mask;
}

std::string diagnostic(const char* kind, const std::string& text) {
  std::string quoted;
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return std::string(kind) + "(\"" + quoted + "\")";
}

class X11Hotkeys final : public GlobalShortcuts {
 public:
  X11Hotkeys() = default;
  X11Hotkeys(const X11Hotkeys&) = delete;
  X11Hotkeys& operator=(const X11Hotkeys&) = delete;

  // GDK finds a filter by its function and data together, so both must be those given in connect;
  // left in place, it would be called with a dead object.
  ~X11Hotkeys() override {
    if (!display_) return;
    for (const Grab& grab : grabs_) ungrab(grab);
    gdk_window_remove_filter(gdk_get_default_root_window(), &X11Hotkeys::filter, this);
  }

  Result<void> register_shortcut(const ParsedHotkey& hotkey, Handler handler) override {
    if (auto connected = connect(); !connected) return connected;
    const auto keycode = static_cast<unsigned>(XKeysymToKeycode(display_, hotkey.keysym));
    if (keycode == 0) {
      return fail(diagnostic("FailedToRegister", "no key of this keyboard produces " + hotkey.text));
    }
    const unsigned mask = x11_mask(hotkey.modifiers);
    // Compares keycode and mask, not text, so two spellings of the same key combination count as
    // one.
    if (find(keycode, mask) != grabs_.end()) return fail(diagnostic("AlreadyRegistered", hotkey.text));

    Grab grab{hotkey, keycode, mask, std::move(handler)};
    GdkDisplay* gdk_display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk_display);
    for (unsigned locks : lock_variants()) {
      XGrabKey(display_, static_cast<int>(keycode), mask | locks, root_, False, GrabModeAsync, GrabModeAsync);
    }
    // The pop waits for the server to handle the grabs, so a refusal of any variant is known here
    // and not at some later request.
    const int error = gdk_x11_display_error_trap_pop(gdk_display);
    if (error != 0) {
      ungrab(grab);  // the variants that did succeed
      if (error == BadAccess) {
        return fail(diagnostic("FailedToRegister", hotkey.text + " is taken by another application"));
      }
      return fail(
          diagnostic("FailedToRegister", "X error " + std::to_string(error) + " while grabbing " + hotkey.text));
    }
    grabs_.push_back(std::move(grab));
    return {};
  }

  Result<void> unregister(const ParsedHotkey& hotkey) override {
    auto it = display_
                  ? find(static_cast<unsigned>(XKeysymToKeycode(display_, hotkey.keysym)), x11_mask(hotkey.modifiers))
                  : grabs_.end();
    if (it == grabs_.end()) return fail(diagnostic("NotRegistered", hotkey.text));
    ungrab(*it);
    grabs_.erase(it);
    return {};
  }

  bool is_registered(const ParsedHotkey& hotkey) const override {
    if (!display_) return false;
    const auto keycode = static_cast<unsigned>(XKeysymToKeycode(display_, hotkey.keysym));
    const unsigned mask = x11_mask(hotkey.modifiers);
    for (const Grab& grab : grabs_) {
      if (grab.keycode == keycode && grab.mask == mask) return true;
    }
    return false;
  }

 private:
  struct Grab {
    ParsedHotkey hotkey;
    unsigned keycode;
    unsigned mask;
    Handler handler;
    // Set by a press and cleared by its release, so that a held key calls the handler once.
    bool down = false;
  };

  Result<void> connect() {
    if (display_) return {};
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) {
      return fail(diagnostic("FailedToRegister", "global shortcuts need an X11 display"));
    }
    display_ = gdk_x11_display_get_xdisplay(gdk_display);
    root_ = DefaultRootWindow(display_);
    // The bit for Num Lock depends on the keymap. It is 0 when no modifier carries the key, and
    // two of the lock variants then merely repeat the others.
    num_lock_ = XkbKeysymToModifiers(display_, XK_Num_Lock);
    // A held key then repeats as presses without releases in between.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);
    gdk_window_add_filter(gdk_get_default_root_window(), &X11Hotkeys::filter, this);
    return {};
  }

  // A grab matches the modifiers exactly, so each lock state needs its own. With Num Lock on bit
  // 16, Ctrl (4) is grabbed as 4, 6, 20 and 22.
  std::array<unsigned, 4> lock_variants() const {
    return {0u, static_cast<unsigned>(LockMask), num_lock_, num_lock_ | LockMask};
  }

  void ungrab(const Grab& grab) {
    GdkDisplay* gdk_display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk_display);
    for (unsigned locks : lock_variants()) {
      XUngrabKey(display_, static_cast<int>(grab.keycode), grab.mask | locks, root_);
    }
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
  }

  std::list<Grab>::iterator find(unsigned keycode, unsigned mask) {
    for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
      if (it->keycode == keycode && it->mask == mask) return it;
    }
    return grabs_.end();
  }

  // Without detectable auto-repeat the server sends a release and a press with the same time.
  bool release_is_repeat(const XKeyEvent& release) const {
    // XPeekEvent blocks on an empty queue, hence this check first; it takes in what has already
    // arrived but does not wait.
    if (XEventsQueued(display_, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(display_, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
  }

  void on_key(const XKeyEvent& key, bool press) {
    for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
      if (it->keycode != key.keycode) continue;
      // Only a press must match the modifiers. If Ctrl is let go before the key, the release
      // arrives without it and must still end the press.
      if (press && (key.state & relevant_modifiers) != it->mask) continue;
      if (press == it->down) continue;  // a repeat, or the release of a press not ours
      if (!press && release_is_repeat(key)) continue;
      it->down = press;
      Handler handler = it->handler;  // it may unregister itself
      handler(press ? ShortcutState::pressed : ShortcutState::released);
      // Going on would step from an entry that the handler may have erased.
      return;
    }
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer self) {
    auto* event = static_cast<XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    guard_callback("global shortcut handler failed",
                   [&] { static_cast<X11Hotkeys*>(self)->on_key(event->xkey, event->type == KeyPress); });
    // Key events pass on to GDK even when a handler ran, as the rest of the program may want them.
    return GDK_FILTER_CONTINUE;
  }

  // Belongs to GDK and is not closed here; null until connect has succeeded.
  Display* display_ = nullptr;
  ::Window root_ = 0;
  unsigned num_lock_ = 0;
  std::list<Grab> grabs_;
};

}  // namespace

std::shared_ptr<GlobalShortcuts> make_x11_hotkeys() { return std::make_shared<X11Hotkeys>(); }

}  // namespace ovra::platform
