// The four overlay windows: their labels, pages, sizes and how each is brought forward.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/x11_pointer.hpp"
#include "platform/x11_screen.hpp"
#include "shell/app_handle.hpp"

namespace ovra::overlay {

struct OverlayKind {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  int width;
  int height;
  bool takes_focus;                // foreground and focus hook after the build, refocus while following
  int close_polls;                 // 25 ms polls for an old window before the build; 0: no look
  std::string_view build_failure;  // the line printed when the build fails
  bool opened_by_hotkey;           // always keeps a spare: itself once closed, or one built then
  bool holds_escape;               // Escape is registered while its show's card is being built or open
  bool forces_close;               // an old window that outlasts the polls is closed again, never stood beside
  std::string_view shown_event;    // announced before each build (also one that fails); empty: none
};

inline constexpr OverlayKind input_textarea{.label = "input-textarea",
                                            .page = "input.html",
                                            .title = "Ovra Input",
                                            .width = 340,
                                            .height = 280,
                                            .takes_focus = true,
                                            .close_polls = 20,
                                            .build_failure = "Input textarea build failed",
                                            .opened_by_hotkey = true,
                                            .holds_escape = false,
                                            .forces_close = false,
                                            .shown_event = ""};
inline constexpr OverlayKind response_popup{.label = "response-popup",
                                            .page = "popup.html",
                                            .title = "Ovra Response",
                                            .width = 640,
                                            .height = 640,
                                            .takes_focus = true,
                                            .close_polls = 80,
                                            .build_failure = "Window build failed",
                                            .opened_by_hotkey = false,
                                            .holds_escape = false,
                                            .forces_close = true,
                                            .shown_event = "response-popup-shown"};
inline constexpr OverlayKind listening_popup{.label = "listening-popup",
                                             .page = "listening.html",
                                             .title = "Ovra Listening",
                                             .width = 280,
                                             .height = 180,
                                             .takes_focus = true,
                                             .close_polls = 20,
                                             .build_failure = "Listening popup build failed",
                                             .opened_by_hotkey = true,
                                             .holds_escape = true,
                                             .forces_close = false,
                                             .shown_event = ""};
// Wide enough for its error box to be read whole; clicks pass through wherever it draws nothing.
inline constexpr OverlayKind loading_spinner{.label = "loading-spinner",
                                             .page = "loading.html",
                                             .title = "Ovra Loading",
                                             .width = 360,
                                             .height = 120,
                                             .takes_focus = false,
                                             .close_polls = 0,
                                             .build_failure = "Loading spinner build failed",
                                             .opened_by_hotkey = false,
                                             .holds_escape = false,
                                             .forces_close = false,
                                             .shown_event = ""};

// Every overlay, in the order their spares are built: the hotkey cards first.
inline constexpr const OverlayKind* overlay_kinds[] = {&input_textarea, &listening_popup, &loading_spinner,
                                                       &response_popup};

inline constexpr int pointer_offset = 20;  // the window's top-left corner is this far right of and below the pointer
inline constexpr std::string_view focus_hook = "window.__requestFocus && window.__requestFocus()";

// Where the window's top-left corner goes, for the show and for every step of the follow loop
// alike: beside the pointer, or, when the X server has not seen where the pointer is (over a
// Wayland window), centred on the monitor that holds the place it was last seen (the first monitor
// when none does): never at a stale place. `monitors` is only read for a pointer not seen.
platform::PointerPosition overlay_place(const OverlayKind& kind, platform::PointerPosition pointer,
                                        std::span<const platform::MonitorArea> monitors);

// The settings of an overlay window, built hidden; it is placed beside the pointer when shown.
shell::WindowOptions overlay_options(const OverlayKind& kind);

// One opening of an overlay's window, for the tasks that follow it (focus tries, the follow loop).
// A window kept for a later show keeps its X11 id, so the id alone does not tell this opening
// from the next. Main thread.
class Opening {
 public:
  Opening(shell::Window& window, std::string_view label);
  unsigned long xid() const { return xid_; }
  // The window while this opening lasts; null once it is closed.
  shell::Window* window(shell::AppHandle& app) const;

 private:
  std::string label_;
  unsigned long xid_;
  std::shared_ptr<const bool> open_;
};

}  // namespace ovra::overlay
