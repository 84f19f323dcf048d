#include "overlay/window_task.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <variant>

#include "overlay/escape_hold.hpp"
#include "overlay/follow_loop.hpp"
#include "overlay/force_focus.hpp"
#include "overlay/main_thread.hpp"
#include "overlay/pointer_reader.hpp"
#include "platform/x11_focus.hpp"

namespace ovra::overlay {
namespace {

using namespace std::chrono_literals;

constexpr auto close_poll = 25ms;
constexpr auto after_forced_close = 100ms;
// The foreground is asked for as soon as the window manager has shown the window, and at the
// latest after this long: asking earlier, while it is not yet viewable, is refused.
constexpr auto before_foreground = 150ms;
constexpr auto viewable_poll = 5ms;

void print_error(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

bool label_taken(shell::AppHandle& app, std::string_view label) {
  // An unanswered look-up counts as taken: the build then decides.
  return ask_main(app, [&app, label] { return app.window(label) != nullptr; }).value_or(true);
}

void post_close(shell::AppHandle& app, std::string_view label) {
  app.run_on_main([&app, label] {
    if (shell::Window* window = app.window(label)) window->close();
  });
}

// Closes the label's window and polls until the label is free; false when it is still taken.
bool close_and_wait(shell::AppHandle& app, const OverlayKind& kind) {
  if (!label_taken(app, kind.label)) return true;
  post_close(app, kind.label);
  for (int poll = 0; poll < kind.close_polls; ++poll) {
    std::this_thread::sleep_for(close_poll);
    if (!label_taken(app, kind.label)) return true;
  }
  return false;
}

// The popup insists: a forced close, and no new popup while an old one stands.
bool clear_old_popup(shell::AppHandle& app) {
  if (!close_and_wait(app, response_popup)) {
    print_error("Warning: response-popup window did not close gracefully, attempting force close");
    if (label_taken(app, response_popup.label)) {
      post_close(app, response_popup.label);
      std::this_thread::sleep_for(after_forced_close);
    }
  }
  if (label_taken(app, response_popup.label)) {
    print_error("Error: response-popup window still exists after cleanup, aborting window creation");
    return false;
  }
  return true;
}

struct Built {
  unsigned long xid;
};
struct Overtaken {};
using BuildOutcome = std::variant<Built, Overtaken, Error>;

// Main thread: builds, shows and starts following, unless a later command of the label came in.
BuildOutcome build(shell::AppHandle& app, const OverlayKind& kind, OverlayState::Generation generation,
                   platform::PointerPosition pointer, const FocusBusy& focus_busy) {
  if (!overlay_state(app).is_current(kind.label, generation)) return Overtaken{};
  auto window = app.create_window(overlay_options(kind, pointer.x + pointer_offset, pointer.y + pointer_offset));
  if (!window) return fail(window.error());
  (*window)->show();
  const unsigned long xid = (*window)->native_id();
  start_follow_loop(app, kind, xid, generation, focus_busy);
  return Built{xid};
}

void wait_until_viewable(shell::AppHandle& app, unsigned long xid) {
  const auto deadline = std::chrono::steady_clock::now() + before_foreground;
  while (std::chrono::steady_clock::now() < deadline &&
         !ask_main(app, [xid] { return platform::x11_is_viewable(xid); }).value_or(true)) {
    std::this_thread::sleep_for(viewable_poll);
  }
}

void end_without_window(shell::AppHandle& app, const OverlayKind& kind, OverlayState::Generation generation) {
  if (kind.label != listening_popup.label) return;
  app.run_on_main([&app, generation] { drop_escape_if_current(app, generation); });
}

}  // namespace

void run_show_task(shell::AppHandle& app, const OverlayKind& kind, OverlayState::Generation generation) {
  OverlayState& state = overlay_state(app);
  if (kind.label == listening_popup.label) {
    (void)ask_main(app, [&app, generation] {
      take_escape(app, generation);
      return true;
    });
  }
  if (kind.label == response_popup.label) {
    if (!clear_old_popup(app)) return;
  } else if (kind.close_polls > 0) {
    // Still taken after the polls: the build below fails and says so.
    (void)close_and_wait(app, kind);
  }
  if (!state.is_current(kind.label, generation)) return;
  // Announced before the build, so also when the pointer or the build fails.
  if (kind.label == response_popup.label) app.emit("response-popup-shown", nullptr);

  auto pointer = read_pointer();
  if (!pointer) {
    print_error("Cursor error: " + pointer.error());
    return end_without_window(app, kind, generation);
  }
  // The window task holds the loop's focus checks until its own focus step is done.
  auto focus_busy = std::make_shared<std::atomic<bool>>(kind.takes_focus);
  auto outcome = ask_main(app, [&app, &kind, generation, position = *pointer, focus_busy] {
    return build(app, kind, generation, position, focus_busy);
  });
  if (!outcome || std::holds_alternative<Overtaken>(*outcome)) return;
  if (const auto* failed = std::get_if<Error>(&*outcome)) {
    print_error(std::string(kind.build_failure) + ": " + failed->message);
    return end_without_window(app, kind, generation);
  }
  if (!kind.takes_focus) return;
  const unsigned long xid = std::get<Built>(*outcome).xid;
  wait_until_viewable(app, xid);
  bring_forward_and_focus(app, kind.label, xid);
  focus_busy->store(false);
}

}  // namespace ovra::overlay
