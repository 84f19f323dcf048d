/*
 * Brings a window to the foreground in a chain of timed attempts, each handing the opening and the
 * continuation on to the next. An attempt looks at the focus before it forces anything, so a
 * window that has it already is left alone.
 */
#include "overlay/force_focus.hpp"

#include <chrono>
#include <cstdio>
#include <string>

#include "overlay/main_timer.hpp"
#include "platform/x11_focus.hpp"

namespace ovra::overlay {
namespace {

constexpr int focus_tries = 5;
constexpr std::chrono::milliseconds between_tries{50};

void try_focus(shell::AppHandle& app, Opening opening, int attempt, std::function<void()> done) {
  // Attempts 0 to 4 may force the window; the call with 5 only ends the chain, without another
  // look at the focus.
  if (attempt == focus_tries || !opening.window(app)) return done();
  const unsigned long xid = opening.xid();
  if (platform::x11_has_input_focus(xid)) {
    std::printf("Focus confirmed on attempt %d\n", attempt);
    std::fflush(stdout);
    return done();
  }
  platform::x11_force_foreground(xid);
  after(between_tries, [&app, opening = std::move(opening), attempt, done = std::move(done)]() mutable {
    try_focus(app, std::move(opening), attempt + 1, std::move(done));
  });
}

}  // namespace

void force_focus_window(shell::AppHandle& app, Opening opening, std::function<void()> done) {
  try_focus(app, std::move(opening), 0, std::move(done));
}

void bring_forward_and_focus(shell::AppHandle& app, Opening opening, std::function<void()> done) {
  force_focus_window(app, opening, [&app, opening, done = std::move(done)] {
    // Looked up anew, as the window may have closed during the tries.
    if (shell::Window* window = opening.window(app)) window->eval(std::string(focus_hook));
    done();
  });
}

}  // namespace ovra::overlay
