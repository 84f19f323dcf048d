/*
 * Registers the Ask hotkey and reports how it gets through on this desktop. Registration trims the
 * text, parses it and hands the result, with a callback that announces presses, to the
 * DesktopShortcuts object found through the app. reregister_global_hotkeys takes the same path
 * after releasing the previous shortcut, while ask_hotkey_reach only queries that object. Each of
 * them handles the object being absent.
 */
#include "ask/ask_hotkey.hpp"

#include <glib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ask/hotkeys_payload.hpp"
#include "platform/glib_handles.hpp"
#include "shell/command_args.hpp"
#include "shell/services/global_shortcut_service.hpp"
#include "shell/services/shortcut_event.hpp"

namespace ovra::ask {
namespace {

// Returns a view into the caller's text, which has to outlive it. Text made only of blanks becomes
// empty, which is how a blank hotkey is recognised below.
std::string_view trim(std::string_view text) {
  // std::isspace is undefined for negative values other than EOF, and a plain char can hold them,
  // hence the cast.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// This executable with the argument that presses the running instance's Ask hotkey, quoted for a
// desktop's shortcut settings.
std::string ask_command() {
  std::error_code error;
  // If the link cannot be read, the bare name ovra is used instead. Quoting keeps a path with
  // blanks in one piece: /opt/My Apps/ovra becomes '/opt/My Apps/ovra' before the argument is
  // added.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  const platform::GCharPtr quoted(g_shell_quote(error ? "ovra" : exe.c_str()));
  return std::string(quoted.get()) + " " + std::string(shell::ask_argument);
}

}  // namespace

Result<void> register_ask_hotkey(shell::AppHandle& app, std::string_view hotkey) {
  const std::string_view trimmed = trim(hotkey);
  if (trimmed.empty()) return fail("Ask hotkey cannot be empty");
  auto parsed = platform::parse_hotkey(trimmed);
  if (!parsed) return fail("Invalid Ask hotkey '" + std::string(trimmed) + "': " + parsed.error());
  platform::DesktopShortcuts* shortcuts = shell::desktop_shortcuts(app);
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
  // The old shortcut goes first, so a request naming Alt+Space as both previous and new releases
  // it and registers it afresh. A previous hotkey that is blank, does not parse or cannot be
  // released does not stop the new one.
  if (request->previous_ask) {
    const std::string_view previous = trim(*request->previous_ask);
    platform::DesktopShortcuts* shortcuts = shell::desktop_shortcuts(app);
    if (!previous.empty() && shortcuts) {
      if (auto parsed = platform::parse_hotkey(previous)) (void)shortcuts->unregister(*parsed);
    }
  }
  if (auto registered = register_ask_hotkey(app, request->ask); !registered) {
    return call.responder.reject(registered.error());
  }
  call.responder.resolve(nullptr);
}

void ask_hotkey_reach(shell::AppHandle& app, shell::CommandCall& call) {
  auto text = shell::text_argument(call, "hotkey");
  if (!text) return call.responder.reject(text.error());
  platform::DesktopShortcuts* shortcuts = shell::desktop_shortcuts(app);
  if (!shortcuts) return call.responder.reject("no global-shortcut service");
  // All four keys start as null, so the page finds each of them whichever branches below run.
  Json reply = {{"reach", nullptr}, {"assignedTrigger", nullptr}, {"problem", nullptr}, {"askCommand", nullptr}};
  switch (shortcuts->reach()) {
    case platform::ShortcutReach::x11_grab:
      reply["reach"] = "everywhere";
      break;
    case platform::ShortcutReach::portal:
      reply["reach"] = "desktop";
      break;
    case platform::ShortcutReach::x11_windows:
      reply["reach"] = "x11-windows";
      reply["askCommand"] = ask_command();
      break;
  }
  // Text that does not parse is no error here; it only leaves assignedTrigger null.
  if (auto parsed = platform::parse_hotkey(trim(*text))) {
    if (auto assigned = shortcuts->assigned_trigger(*parsed)) reply["assignedTrigger"] = *assigned;
  }
  if (auto problem = shortcuts->portal_problem()) reply["problem"] = *problem;
  call.responder.resolve(std::move(reply));
}

}  // namespace ovra::ask
