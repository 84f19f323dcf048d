/*
 * Answers calls by looking their name up in a fixed table and running the matching body.
 * invoke_handler finds the entry, then either runs it on the calling thread or hands a copy of the
 * call to the application's workers. Bodies here that take arguments share one pattern: read them,
 * reject with the first error, call into settings, ask or desktop, and resolve with the outcome.
 * They keep no state in this namespace.
 */
#include "app/command_table.hpp"

#include <array>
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

// Turns a Result into the one reply a call gets: an error rejects, a void success resolves null,
// other values become Json. The void test is made at compile time because Result<void> holds no
// value to dereference, so the last branch must not be compiled for it.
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
  // Two layers are unwrapped: the Result is known to be good by now, but the optional inside it
  // may be empty, which resolves to null instead of an error.
  call.responder.resolve(*config ? settings::config_to_json_value(**config) : Json(nullptr));
}

void save_config(AppHandle&, CommandCall& call) {
  auto config = record_argument(call, "config", settings::config_from_argument_text);
  if (!config) return call.responder.reject(config.error());
  answer(call, settings::save_config(*config));
}

void unreadable_config(AppHandle&, CommandCall& call) {
  auto unreadable = settings::unreadable_config();
  if (!unreadable) return call.responder.resolve(nullptr);
  call.responder.resolve(Json{{"reason", unreadable->reason}, {"keptAs", unreadable->kept_as.string()}});
}

void track_event(AppHandle&, CommandCall& call) {
  auto name = text_argument(call, "eventName");
  if (!name) return call.responder.reject(name.error());
  auto properties = json_argument(call, "properties");
  if (!properties) return call.responder.reject(properties.error());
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
  // The label comes from the call itself, so this command is not tied to the main window.
  shell::Window* window = app.window(call.window_label);
  if (!window) return call.responder.reject("window not found");
  window->hide();
  call.responder.resolve(nullptr);
}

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

using enum CommandMode;

// The array size is written out: an entry too many fails to compile, while one too few leaves an
// empty name with a null body, so change the count together with the list.
constexpr std::array<CommandEntry, 26> table{{
    {"greet", sync, greet},
    {"test_popup", sync, test_popup},
    {"load_config", sync, load_config},
    {"save_config", sync, save_config},
    {"track_event", sync, track_event},
    {"test_capture", sync, test_capture},
    {"debug_config", sync, debug_config},
    {"minimize_to_tray", sync, minimize_to_tray},
    {"unreadable_config", sync, unreadable_config},
    {"request_permissions", sync, request_permissions},
    {"stop_recording_mode", sync, overlay::stop_recording_mode},
    {"get_cursor_position", sync, overlay::get_cursor_position},
    {"show_response_popup", async, overlay::show_response_popup},
    {"hide_response_popup", async, overlay::hide_response_popup},
    {"show_input_textarea", async, overlay::show_input_textarea},
    {"hide_input_textarea", async, overlay::hide_input_textarea},
    {"read_file_as_base64", sync, read_file_as_base64},
    {"start_recording_mode", sync, overlay::start_recording_mode},
    {"show_loading_spinner", async, overlay::show_loading_spinner},
    {"hide_loading_spinner", async, overlay::hide_loading_spinner},
    {"show_listening_popup", async, overlay::show_listening_popup},
    {"hide_listening_popup", async, overlay::hide_listening_popup},
    {"get_autostart_enabled", sync, desktop::get_autostart_enabled},
    {"set_autostart_enabled", sync, desktop::set_autostart_enabled},
    {"update_question_input", sync, update_question_input},
    {"reregister_global_hotkeys", sync, ask::reregister_global_hotkeys},
}};

}  // namespace

std::span<const CommandEntry> command_table() { return table; }

bool invoke_handler(AppHandle& app, CommandCall& call) {
  const std::size_t length = call.name.size();
  // These bounds are the shortest and longest names in the table, greet with 5 characters and
  // reregister_global_hotkeys with 25. A new name outside them is turned away here until they are
  // widened.
  if (length < 5 || length > 25) return false;
  for (const auto& entry : table) {
    if (entry.name.size() != length || entry.name != call.name) continue;
    if (entry.mode == sync) {
      entry.body(app, call);
    } else {
      // The task may run after this function has returned, so it owns copies of the call and of
      // the body pointer. The AppHandle is held by reference and has to outlive the task. The
      // lambda is mutable because a body takes the call as non-const.
      app.spawn([&app, body = entry.body, call]() mutable { body(app, call); });
    }
    return true;
  }
  return false;
}

}  // namespace ovra::app
