// Desktop-wide shortcuts on a Wayland session: the desktop's GlobalShortcuts portal hands the
// presses made while any window has the focus; the X11 key grab still hears the presses made
// while an X11 window has it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/global_shortcuts.hpp"

namespace ovra::platform {

// How a registered shortcut reaches Ovra on this desktop.
enum class ShortcutReach {
  x11_grab,     // an X11 session: the key grab hears every press
  portal,       // the portal binds it desktop-wide
  x11_windows,  // the desktop binds no shortcut for us: only presses over X11 windows are heard
};

class DesktopShortcuts : public GlobalShortcuts {
 public:
  virtual ShortcutReach reach() const = 0;
  // The trigger the desktop says it assigned to `hotkey` (its own words), when it said one.
  virtual std::optional<std::string> assigned_trigger(const ParsedHotkey& hotkey) const = 0;
  // Why the desktop binds no shortcut for us, when it does not.
  virtual std::optional<std::string> portal_problem() const = 0;
  // The activation token of the last press the desktop handed over, once.
  virtual std::optional<std::string> take_activation_token() = 0;
};

// The hotkey in the shortcut syntax of the portals: modifiers CTRL, ALT, SHIFT, LOGO and the
// key's keysym name, joined by "+" ("ALT+space").
std::string portal_trigger(const ParsedHotkey& hotkey);

// The X11 grab alone on an X11 session; on a Wayland session the portal beside it, registered as
// `app_id` with the desktop.
std::shared_ptr<DesktopShortcuts> make_desktop_shortcuts(std::shared_ptr<GlobalShortcuts> x11, std::string app_id,
                                                         bool wayland_session);

}  // namespace ovra::platform
