#include "overlay/overlay_commands.hpp"

#include "overlay/escape_shortcut.hpp"
#include "overlay/overlay_state.hpp"
#include "overlay/overlay_window.hpp"
#include "overlay/window_task.hpp"

namespace ovra::overlay {
namespace {

void show(shell::AppHandle& app, shell::CommandCall& call, const OverlayKind& kind) {
  // The generation is taken as the command arrives, so later commands of the label overtake it.
  const auto generation = overlay_state(app).begin(kind.label);
  app.run_on_main([&app, &kind, generation] { start_show_task(app, kind, generation); });
  call.responder.resolve(nullptr);
}

void close_now(shell::AppHandle& app, const OverlayKind& kind) {
  if (shell::Window* window = app.window(kind.label)) window->close();
}

void post_close(shell::AppHandle& app, const OverlayKind& kind) {
  app.run_on_main([&app, &kind] { close_now(app, kind); });
}

// Closes the label's window, whether it exists now or its show's task is still building it.
void close(shell::AppHandle& app, const OverlayKind& kind) {
  overlay_state(app).begin(kind.label);
  post_close(app, kind);
}

}  // namespace

void show_input_textarea(shell::AppHandle& app, shell::CommandCall& call) { show(app, call, input_textarea); }
void show_response_popup(shell::AppHandle& app, shell::CommandCall& call) { show(app, call, response_popup); }
void show_listening_popup(shell::AppHandle& app, shell::CommandCall& call) { show(app, call, listening_popup); }
void show_loading_spinner(shell::AppHandle& app, shell::CommandCall& call) { show(app, call, loading_spinner); }

void hide_input_textarea(shell::AppHandle& app, shell::CommandCall& call) {
  close(app, input_textarea);
  call.responder.resolve(nullptr);
}

void hide_response_popup(shell::AppHandle& app, shell::CommandCall& call) {
  close(app, response_popup);
  app.emit("response-popup-hidden", nullptr);
  call.responder.resolve(nullptr);
}

void hide_listening_popup(shell::AppHandle& app, shell::CommandCall& call) {
  // Released before the card goes, on the main thread that holds the shortcuts; the reply follows
  // both. The generation is taken first, so a card still being built neither registers Escape
  // again nor survives.
  overlay_state(app).begin(listening_popup.label);
  app.run_on_main([&app, responder = call.responder] {
    release_escape_shortcut(app);
    close_now(app, listening_popup);
    responder.resolve(nullptr);
  });
}

void hide_loading_spinner(shell::AppHandle& app, shell::CommandCall& call) {
  close(app, loading_spinner);
  call.responder.resolve(nullptr);
}

}  // namespace ovra::overlay
