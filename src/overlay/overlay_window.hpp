// The four overlay windows: their labels, pages, sizes and how each is brought forward.
#pragma once

#include <string_view>
#include <vector>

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
};

inline constexpr OverlayKind input_textarea{
    "input-textarea", "input.html", "Ovra Input", 340, 280, true, 20, "Input textarea build failed"};
inline constexpr OverlayKind response_popup{"response-popup",     "popup.html", "Ovra Response", 640, 640, true, 80,
                                            "Window build failed"};
inline constexpr OverlayKind listening_popup{
    "listening-popup", "listening.html", "Ovra Listening", 280, 180, true, 20, "Listening popup build failed"};
// Wide enough for its error box to be read whole; clicks pass through wherever it draws nothing.
inline constexpr OverlayKind loading_spinner{
    "loading-spinner", "loading.html", "Ovra Loading", 360, 120, false, 0, "Loading spinner build failed"};

inline constexpr int pointer_offset = 20;  // the window's top-left corner is this far right of and below the pointer
inline constexpr std::string_view focus_hook = "window.__requestFocus && window.__requestFocus()";

// Where the window's top-left corner goes: beside the pointer, or, when the X server has not seen
// where the pointer is (over a Wayland window), centred on the monitor that holds the place it was
// last seen (the first monitor when none does): never at a stale place.
platform::PointerPosition overlay_place(const OverlayKind& kind, platform::PointerPosition pointer,
                                        const std::vector<platform::MonitorArea>& monitors);

// The settings of an overlay window whose top-left corner goes at (x, y).
shell::WindowOptions overlay_options(const OverlayKind& kind, int x, int y);

// Main thread. The window under the label when it is still the one with the X11 id `xid`:
// a later window of the same label is somebody else's.
shell::Window* same_window(shell::AppHandle& app, std::string_view label, unsigned long xid);

}  // namespace ovra::overlay
