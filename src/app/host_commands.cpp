/*
 * Binds the host's command names to the functions that answer them. declare_host_commands is the
 * way in: it adds each name with its body to the registry it is given. The small bodies here turn
 * call arguments into typed values, pass them to settings, ask or desktop, and reply through
 * call.responder, while the overlay and autostart commands are registered straight from their own
 * modules. Early returns after a rejection keep a body from replying twice.
 */
#include "app/host_commands.hpp"

#include <cstdio>

#include "ask/ask_hotkey.hpp"
#include "ask/hotkeys_payload.hpp"
#include "ask/screenshot_file.hpp"
#include "desktop/analytics.hpp"
#include "desktop/autostart_commands.hpp"
#include "overlay/cursor_commands.hpp"
#include "overlay/overlay_commands.hpp"
#include "settings/config.hpp"
#include "settings/config_store.hpp"
#include "shell/command_args.hpp"

namespace ovra::app {
namespace {

using shell::AppHandle;
using shell::CommandCall;

// Ends a body with exactly one reply. The error check has to come before the dereference in the
// last branch, and the void case is picked at compile time, as Result<void> has no value to turn
// into Json.
template <class T>
void answer(const CommandCall& call, const Result<T>& result) {
  if (!result) {
    call.responder.reject(result.error());
  } else if constexpr (std::is_same_v<T, void>) {
    call.responder.resolve(nullptr);
  } else {
    call.responder.resolve(Json(*result));
  }
}

void greet(AppHandle&, CommandCall& call) {
  auto name = text_argument(call, "name");
  // Rejecting and leaving the body fit in one statement; without the return, the line below would
  // read a name that is not there and reply a second time.
  if (!name) return call.responder.reject(name.error());
  call.responder.resolve("Hello, " + *name + "! You've been greeted from the Ovra host.");
}

void test_popup(AppHandle&, CommandCall& call) {
  std::puts("test_popup called!");
  std::fflush(stdout);
  call.responder.resolve("Popup test successful");
}

void load_config(AppHandle&, CommandCall& call) {
  auto config = settings::load_config();
  if (!config) return call.responder.reject(config.error());
  call.responder.resolve(*config ? settings::config_to_json_value(**config) : Json(nullptr));
}

void save_config(AppHandle&, CommandCall& call) {
  // A config that does not decode is rejected before save_config is reached, so the stored
  // settings stay as they were.
  auto config = record_argument(call, "config", settings::config_from_argument_text);
  if (!config) return call.responder.reject(config.error());
  answer(call, settings::save_config(*config));
}

void unreadable_config(AppHandle&, CommandCall& call) {
  auto unreadable = settings::unreadable_config();
  // Having nothing unreadable is not an error and resolves to null; otherwise the reply pairs the
  // reason with the kept path as text.
  if (!unreadable) return call.responder.resolve(nullptr);
  call.responder.resolve(Json{{"reason", unreadable->reason}, {"keptAs", unreadable->kept_as.string()}});
}

void track_event(AppHandle&, CommandCall& call) {
  auto name = text_argument(call, "eventName");
  if (!name) return call.responder.reject(name.error());
  auto properties = json_argument(call, "properties");
  if (!properties) return call.responder.reject(properties.error());
  // Both arguments have been checked by now, so a call with bad properties tracks nothing. The
  // name is moved out and must not be used after this line.
  desktop::track_event(std::move(*name), *properties);
  call.responder.resolve(nullptr);
}

void test_capture(AppHandle&, CommandCall& call) {
  std::puts("Test capture called - use frontend plugin API instead");
  std::fflush(stdout);
  call.responder.reject("Screenshots are taken through the screenshot service's page interface, not this command");
}

void debug_config(AppHandle&, CommandCall& call) { call.responder.resolve(settings::debug_config()); }

void minimize_to_tray(AppHandle& app, CommandCall& call) {
  shell::Window* window = app.window(call.window_label);
  // A label without a window gives null, which rejects the call instead of being dereferenced.
  if (!window) return call.responder.reject("window not found");
  window->hide();
  call.responder.resolve(nullptr);
}

// Replies null at once without asking for anything, so a page that awaits it simply goes on.
void request_permissions(AppHandle&, CommandCall& call) { call.responder.resolve(nullptr); }

void read_file_as_base64(AppHandle&, CommandCall& call) {
  auto path = text_argument(call, "path");
  if (!path) return call.responder.reject(path.error());
  answer(call, ask::read_file_as_base64(*path));
}

void update_question_input(AppHandle&, CommandCall& call) {
  auto value = text_argument(call, "questionInput");
  if (!value) return call.responder.reject(value.error());
  answer(call, settings::update_question_input(*value));
}

}  // namespace

void declare_host_commands(shell::CommandRegistry& commands) {
  using enum shell::CommandMode;
  // The show_ and hide_ commands pass async; the others leave the mode out and take the registry's
  // default, so a new command that should run like the overlay ones has to name its mode.
  commands.on("greet", greet)
      .on("test_popup", test_popup)
      .on("load_config", load_config)
      .on("save_config", save_config)
      .on("track_event", track_event)
      .on("test_capture", test_capture)
      .on("debug_config", debug_config)
      .on("minimize_to_tray", minimize_to_tray)
      .on("unreadable_config", unreadable_config)
      .on("request_permissions", request_permissions)
      .on("stop_recording_mode", overlay::stop_recording_mode)
      .on("get_cursor_position", overlay::get_cursor_position)
      .on("show_response_popup", overlay::show_response_popup, async)
      .on("hide_response_popup", overlay::hide_response_popup, async)
      .on("show_input_textarea", overlay::show_input_textarea, async)
      .on("hide_input_textarea", overlay::hide_input_textarea, async)
      .on("read_file_as_base64", read_file_as_base64)
      .on("start_recording_mode", overlay::start_recording_mode)
      .on("show_loading_spinner", overlay::show_loading_spinner, async)
      .on("hide_loading_spinner", overlay::hide_loading_spinner, async)
      .on("show_listening_popup", overlay::show_listening_popup, async)
      .on("hide_listening_popup", overlay::hide_listening_popup, async)
      .on("get_autostart_enabled", desktop::get_autostart_enabled)
      .on("set_autostart_enabled", desktop::set_autostart_enabled)
      .on("update_question_input", update_question_input)
      .on("reregister_global_hotkeys", ask::reregister_global_hotkeys)
      .on("ask_hotkey_reach", ask::ask_hotkey_reach);
}

}  // namespace ovra::app
