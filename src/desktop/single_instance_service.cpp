#include "desktop/single_instance_service.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "desktop/window_focus.hpp"
#include "shell/services/global_shortcut_service.hpp"

namespace ovra::desktop {

void SingleInstanceService::setup(shell::AppHandle& app) {
  auto acquired = SingleInstance::acquire(on_second_instance(app));
  if (!acquired) {
    // Without the lock this start cannot know whether it is the first; it runs alone.
    std::fprintf(stderr, "single instance check failed: %s\n", acquired.error().c_str());
    return;
  }
  if (!*acquired) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
  }
  instance_ = std::move(*acquired);
}

SingleInstance::Callback on_second_instance(shell::AppHandle& app) {
  return [&app](std::vector<std::string> args, std::string) {
    // What a desktop shortcut runs where the desktop binds no global shortcut for us: a press.
    if (std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), shell::ask_argument) != args.end()) {
      app.emit("ask-hotkey-triggered", nullptr);
      return;
    }
    std::puts("Second instance detected, focusing existing window");
    std::fflush(stdout);
    bring_forward(app, "main");
  };
}

}  // namespace ovra::desktop
