#include "overlay/force_focus.hpp"

#include <chrono>
#include <cstdio>
#include <string>

#include "overlay/main_timer.hpp"
#include "overlay/overlay_window.hpp"
#include "platform/x11_focus.hpp"

namespace ovra::overlay {
namespace {

constexpr int focus_tries = 5;
constexpr std::chrono::milliseconds between_tries{50};

void try_focus(shell::AppHandle& app, std::string label, unsigned long xid, int attempt, std::function<void()> done) {
  if (attempt == focus_tries || !same_window(app, label, xid)) return done();
  if (platform::x11_has_input_focus(xid)) {
    std::printf("Focus confirmed on attempt %d\n", attempt);
    std::fflush(stdout);
    return done();
  }
  platform::x11_force_foreground(xid);
  after(between_tries, [&app, label = std::move(label), xid, attempt, done = std::move(done)]() mutable {
    try_focus(app, std::move(label), xid, attempt + 1, std::move(done));
  });
}

}  // namespace

void force_focus_window(shell::AppHandle& app, std::string_view label, unsigned long xid, std::function<void()> done) {
  try_focus(app, std::string(label), xid, 0, std::move(done));
}

void bring_forward_and_focus(shell::AppHandle& app, std::string_view label, unsigned long xid,
                             std::function<void()> done) {
  force_focus_window(app, label, xid, [&app, label = std::string(label), xid, done = std::move(done)] {
    if (shell::Window* window = same_window(app, label, xid)) window->eval(std::string(focus_hook));
    done();
  });
}

}  // namespace ovra::overlay
