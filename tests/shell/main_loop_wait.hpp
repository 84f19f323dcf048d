// Waiting for a condition on the main loop of a test application, and running one with a hang guard.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>

namespace ovra::testing {

// Polls `ready` on the main loop, then runs `then` once.
inline void when(std::function<bool()> ready, std::function<void()> then) {
  struct Wait {
    std::function<bool()> ready;
    std::function<void()> then;
  };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 20,
      [](gpointer data) -> gboolean {
        auto* wait = static_cast<Wait*>(data);
        if (!wait->ready()) return G_SOURCE_CONTINUE;
        wait->then();
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Wait>(Wait{std::move(ready), std::move(then)}).release(),
      [](gpointer data) { std::unique_ptr<Wait> drop(static_cast<Wait*>(data)); });
}

// Runs `app` to its end. A step that never comes fails the run with exit code 124 instead of
// hanging it.
template <typename App>
int run_guarded(App* app) {
  g_timeout_add_seconds(
      40,
      [](gpointer running) {
        static_cast<App*>(running)->exit(124);
        return G_SOURCE_REMOVE;
      },
      app);
  return app->run();
}

}  // namespace ovra::testing
