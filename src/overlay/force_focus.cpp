#include "overlay/force_focus.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "overlay/main_thread.hpp"
#include "overlay/overlay_window.hpp"
#include "platform/x11_focus.hpp"

namespace ovra::overlay {
namespace {

constexpr int focus_tries = 5;
constexpr std::chrono::milliseconds between_tries{50};

enum class Standing { gone, in_front, behind };

}  // namespace

void force_focus_window(shell::AppHandle& app, std::string_view label, unsigned long xid) {
  for (int attempt = 0; attempt < focus_tries; ++attempt) {
    auto standing = ask_main(app, [&app, label = std::string(label), xid] {
      if (!same_window(app, label, xid)) return Standing::gone;
      if (platform::x11_has_input_focus(xid)) return Standing::in_front;
      platform::x11_force_foreground(xid);
      return Standing::behind;
    });
    if (!standing || *standing == Standing::gone) return;
    if (*standing == Standing::in_front) {
      std::printf("Focus confirmed on attempt %d\n", attempt);
      std::fflush(stdout);
      return;
    }
    std::this_thread::sleep_for(between_tries);
  }
}

void bring_forward_and_focus(shell::AppHandle& app, std::string_view label, unsigned long xid) {
  force_focus_window(app, label, xid);
  app.run_on_main([&app, label = std::string(label), xid] {
    if (shell::Window* window = same_window(app, label, xid)) window->eval(std::string(focus_hook));
  });
}

}  // namespace ovra::overlay
