// Every command a page can call, by the name it calls: the host's own ("load_config") and those
// of the services ("plugin:window|close"). A command runs on the main thread, or on the worker
// pool when it is declared async.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/command.hpp"

namespace ovra::shell {

inline constexpr std::string_view plugin_prefix = "plugin:";

enum class CommandMode {
  sync,   // on the main thread, as the call arrives
  async,  // on the worker pool, where blocking waits are allowed
};

// Answers the call through its responder, now or later.
using CommandHandler = std::function<void(AppHandle& app, CommandCall& call)>;

class ModuleCommands;
class Service;

class CommandRegistry {
 public:
  struct Command {
    CommandMode mode;
    CommandHandler handler;
  };

  // A host command, called by its bare name.
  CommandRegistry& on(std::string name, CommandHandler handler, CommandMode mode = CommandMode::sync);
  // The service's commands, called as "plugin:<service name>|<command>". The service's name is
  // known from here on, also while it has no commands.
  CommandRegistry& declare(Service& service);

  // Runs the call's command in its mode, or answers that there is no such command. A handler
  // that throws answers with the exception's text.
  void run(AppHandle& app, CommandCall call) const;

  // Null when no command has the name.
  const Command* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::string not_found_message(std::string_view name) const;

  std::map<std::string, Command, std::less<>> commands_;
  std::set<std::string, std::less<>> modules_;
};

// Declares one service's commands into the registry, under the service's name.
class ModuleCommands {
 public:
  ModuleCommands& on(std::string_view command, CommandHandler handler, CommandMode mode = CommandMode::sync);
  // Granted commands this platform cannot carry out: each answers the not-supported error.
  ModuleCommands& unsupported(const std::vector<std::string_view>& commands);

 private:
  friend class CommandRegistry;
  ModuleCommands(CommandRegistry& registry, std::string module) : registry_(registry), module_(std::move(module)) {}

  CommandRegistry& registry_;
  std::string module_;
};

// "{command} of the {module} service is not supported on this platform"
std::string not_supported_message(std::string_view module, std::string_view command);

}  // namespace ovra::shell
