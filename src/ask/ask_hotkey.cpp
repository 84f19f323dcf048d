#include "ask/ask_hotkey.hpp"

#include <cctype>
#include <cstdio>
#include <string>

#include "ask/hotkeys_payload.hpp"
#include "shell/command_args.hpp"
#include "shell/services/global_shortcut_service.hpp"
#include "shell/services/shortcut_event.hpp"

namespace ovra::ask {
namespace {

std::string_view trim(std::string_view text) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

Result<void> register_ask_hotkey(shell::AppHandle& app, std::string_view hotkey) {
  const std::string_view trimmed = trim(hotkey);
  if (trimmed.empty()) return fail("Ask hotkey cannot be empty");
  auto parsed = platform::parse_hotkey(trimmed);
  if (!parsed) return fail("Invalid Ask hotkey '" + std::string(trimmed) + "': " + parsed.error());
  platform::GlobalShortcuts* shortcuts = shell::global_shortcuts(app);
  if (!shortcuts) return fail("Failed to register Ask hotkey: FailedToRegister(\"no global-shortcut service\")");
  if (auto registered = shortcuts->register_shortcut(*parsed, shell::announce_presses(app, "ask-hotkey-triggered"));
      !registered) {
    return fail("Failed to register Ask hotkey: " + registered.error());
  }
  return {};
}

void reregister_global_hotkeys(shell::AppHandle& app, shell::CommandCall& call) {
  auto request = shell::record_argument(call, "req", ask::hotkeys_payload_from_argument_text);
  if (!request) return call.responder.reject(request.error());

  std::printf("Re-registering global hotkey ask=%s\n", request->ask.c_str());
  std::fflush(stdout);
  if (request->previous_ask) {
    const std::string_view previous = trim(*request->previous_ask);
    platform::GlobalShortcuts* shortcuts = shell::global_shortcuts(app);
    if (!previous.empty() && shortcuts) {
      if (auto parsed = platform::parse_hotkey(previous)) (void)shortcuts->unregister(*parsed);
    }
  }
  if (auto registered = register_ask_hotkey(app, request->ask); !registered) {
    return call.responder.reject(registered.error());
  }
  call.responder.resolve(nullptr);
}

}  // namespace ovra::ask
