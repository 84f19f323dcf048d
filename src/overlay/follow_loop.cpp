/*
 * Runs a GLib timeout that steps one overlay window after the pointer. Each tick first looks the
 * window up through its Opening, then reads the pointer, may start a focus step, and moves the
 * window last. The timeout source owns the loop object, which is freed once the source is removed.
 * The busy flag is shared with the focus step's callback, which can outlive the loop.
 */
#include "overlay/follow_loop.hpp"

#include <glib.h>

#include <optional>
#include <utility>

#include "base/callback_guard.hpp"
#include "overlay/escape_hold.hpp"
#include "overlay/force_focus.hpp"

namespace ovra::overlay {
namespace {

constexpr unsigned tick_ms = 16;
constexpr int focus_radius = 10;

class FollowLoop {
 public:
  FollowLoop(shell::AppHandle& app, const OverlayKind& kind, Opening opening, OverlayState::Generation generation,
             FocusBusy focus_busy, platform::PointerPosition placed)
      : app_(app),
        kind_(kind),
        opening_(std::move(opening)),
        generation_(generation),
        focus_busy_(std::move(focus_busy)),
        placed_(placed) {}

  // False once the window is gone.
  bool tick() {
    shell::Window* window = opening_.window(app_);
    if (!window) {
      if (kind_.holds_escape) drop_escape_if_current(app_, generation_);
      return false;
    }
    auto position = read_pointer();
    // A failed open or read costs this tick only: the timer goes on and the next tick tries again.
    if (!position) return true;
    // The first pass checks the focus wherever the pointer is, as last_checked_ holds no reading
    // yet. While a focus step is busy neither field changes, so the check is put off, not lost.
    if (kind_.takes_focus && !*focus_busy_ && (first_pass_ || beyond_focus_radius(last_checked_, *position))) {
      first_pass_ = false;
      last_checked_ = *position;
      if (!window->has_focus()) refocus();
    }
    // A place the X server has not seen the pointer at is stale: the window stays where it is.
    if (!position->seen) return true;
    // The empty monitor list is enough: only a seen pointer gets here, and overlay_place then
    // returns before it looks at monitors. A pointer at (100, 200) gives (120, 220).
    const auto place = overlay_place(kind_, *position, {});
    if (placed_.x != place.x || placed_.y != place.y) {
      window->move(place.x, place.y);
      placed_ = place;
    }
    return true;
  }

 private:
  std::optional<platform::PointerPosition> read_pointer() {
    if (!pointer_) {
      auto opened = platform::PointerReader::open();
      if (!opened) return std::nullopt;
      pointer_.emplace(std::move(*opened));
    }
    auto position = pointer_->read();
    return position ? std::optional(*position) : std::nullopt;
  }

  void refocus() {
    *focus_busy_ = true;
    // The callback holds its own reference to the flag, so clearing it is valid even after the
    // loop is freed.
    bring_forward_and_focus(app_, opening_, [busy = focus_busy_] { *busy = false; });
  }

  shell::AppHandle& app_;
  const OverlayKind& kind_;
  Opening opening_;
  OverlayState::Generation generation_;
  FocusBusy focus_busy_;
  std::optional<platform::PointerReader> pointer_;
  platform::PointerPosition last_checked_{};
  platform::PointerPosition placed_;
  bool first_pass_ = true;
};

gboolean on_tick(gpointer data) {
  auto* loop = static_cast<FollowLoop*>(data);
  return guard_callback("overlay follow loop failed", G_SOURCE_REMOVE,
                        [&]() -> gboolean { return loop->tick() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; });
}

void free_loop(gpointer data) { std::unique_ptr<FollowLoop>(static_cast<FollowLoop*>(data)); }

}  // namespace

void start_follow_loop(shell::AppHandle& app, const OverlayKind& kind, Opening opening,
                       OverlayState::Generation generation, FocusBusy focus_busy, platform::PointerPosition placed) {
  auto loop = std::make_unique<FollowLoop>(app, kind, std::move(opening), generation, std::move(focus_busy), placed);
  // From release() on the source owns the loop, and GLib calls free_loop when the source goes.
  g_timeout_add_full(G_PRIORITY_DEFAULT, tick_ms, &on_tick, loop.release(), &free_loop);
}

bool beyond_focus_radius(platform::PointerPosition checked, platform::PointerPosition now) {
  const int dx = now.x - checked.x;
  const int dy = now.y - checked.y;
  // Squares are compared, and the radius itself is still inside: a move of (6, 8) gives 100 and is
  // not beyond, (8, 7) gives 113 and is.
  return dx * dx + dy * dy > focus_radius * focus_radius;
}

}  // namespace ovra::overlay
