#include "overlay/window_task.hpp"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlay/escape_hold.hpp"
#include "overlay/follow_loop.hpp"
#include "overlay/force_focus.hpp"
#include "overlay/main_timer.hpp"
#include "overlay/pointer_reader.hpp"
#include "overlay/spares.hpp"
#include "shell/services/global_shortcut_service.hpp"

namespace ovra::overlay {
namespace {

using namespace std::chrono_literals;

constexpr auto close_poll = 25ms;
constexpr auto after_forced_close = 100ms;
// The foreground is asked for as soon as the X server shows the window, and at the latest after
// this long: asking earlier, while it is not yet viewable, is refused.
constexpr auto before_foreground = 150ms;

void print_error(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

struct Show {
  shell::AppHandle& app;
  const OverlayKind& kind;
  OverlayState::Generation generation;

  bool current() const { return overlay_state(app).is_current(kind.label, generation); }
  bool label_taken() const { return app.window(kind.label) != nullptr; }
};
using ShowPtr = std::shared_ptr<const Show>;
using Then = std::function<void()>;

// Looks again every 25 ms, `polls` times at most, until the label is free; then(freed).
void poll_label(ShowPtr show, int polls, std::function<void(bool)> then) {
  if (!show->label_taken()) return then(true);
  if (polls == 0) return then(false);
  after(close_poll, [show, polls, then = std::move(then)] { poll_label(show, polls - 1, then); });
}

void close_and_wait(ShowPtr show, std::function<void(bool)> then) {
  if (shell::Window* old = show->app.window(show->kind.label)) old->close();
  poll_label(show, show->kind.close_polls, std::move(then));
}

void last_look(const ShowPtr& show, const Then& then) {
  if (show->label_taken()) {
    return print_error("Error: " + std::string(show->kind.label) +
                       " window still exists after cleanup, aborting window creation");
  }
  then();
}

// A kind that forces the close: a second close, and no new window while an old one stands.
void force_close_old(ShowPtr show, Then then) {
  close_and_wait(show, [show, then = std::move(then)](bool freed) {
    if (freed) return last_look(show, then);
    print_error("Warning: " + std::string(show->kind.label) +
                " window did not close gracefully, attempting force close");
    shell::Window* old = show->app.window(show->kind.label);
    if (!old) return last_look(show, then);
    old->close();
    after(after_forced_close, [show, then] { last_look(show, then); });
  });
}

void end_without_window(const Show& show) {
  if (show.kind.holds_escape) drop_escape_if_current(show.app, show.generation);
}

void focus_once_shown(const ShowPtr& show, shell::Window& window, const Opening& opening, const FocusBusy& focus_busy) {
  auto asked = std::make_shared<bool>(false);
  auto focus = [show, opening, focus_busy, asked] {
    if (std::exchange(*asked, true)) return;
    bring_forward_and_focus(show->app, opening, [focus_busy] { *focus_busy = false; });
  };
  window.when_mapped(focus);
  after(before_foreground, focus);
}

void build(const ShowPtr& show) {
  if (!show->current()) return;
  shell::AppHandle& app = show->app;
  const OverlayKind& kind = show->kind;
  // Announced before the build, so also when the pointer or the build fails.
  if (!kind.shown_event.empty()) app.emit(std::string(kind.shown_event), nullptr);

  auto pointer = read_pointer();
  if (!pointer) {
    print_error("Cursor error: " + pointer.error());
    return end_without_window(*show);
  }
  auto window = take_spare(app, kind);
  if (!window) {
    print_error(std::string(kind.build_failure) + ": " + window.error());
    return end_without_window(*show);
  }
  std::vector<platform::MonitorArea> monitors;
  if (!pointer->seen) {
    if (auto listed = platform::list_monitors()) monitors = std::move(*listed);
  }
  const auto place = overlay_place(kind, *pointer, monitors);
  (*window)->move(place.x, place.y);
  // A card opened by the desktop's shortcut carries the desktop's token of that key press.
  if (kind.takes_focus) {
    platform::DesktopShortcuts* shortcuts = shell::desktop_shortcuts(app);
    if (auto token = shortcuts ? shortcuts->take_activation_token() : std::nullopt) (*window)->set_startup_id(*token);
  }
  (*window)->show();
  // The window task holds the loop's focus checks until its own focus step is done.
  auto focus_busy = std::make_shared<bool>(kind.takes_focus);
  const Opening opening(**window, kind.label);
  start_follow_loop(app, kind, opening, show->generation, focus_busy, place);
  if (kind.takes_focus) focus_once_shown(show, **window, opening, focus_busy);
}

}  // namespace

void start_show_task(shell::AppHandle& app, const OverlayKind& kind, OverlayState::Generation generation) {
  auto show = std::make_shared<const Show>(Show{app, kind, generation});
  if (kind.holds_escape) take_escape(app, generation);
  if (kind.forces_close) return force_close_old(show, [show] { build(show); });
  // Still taken after the polls: the build fails and says so.
  if (kind.close_polls > 0) return close_and_wait(show, [show](bool) { build(show); });
  build(show);
}

}  // namespace ovra::overlay
