/*
 * Maps command names to handlers and runs them for incoming calls. Host commands are stored under
 * their bare name; a service's go through ModuleCommands, which adds the prefix and module name
 * before storing them in the same map. Running a call looks up its name, then invokes the handler
 * directly or on the worker pool according to its mode.
 */
#include "shell/command_registry.hpp"

#include <exception>

#include "shell/service.hpp"

namespace ovra::shell {
namespace {

// Turns an exception into a rejection, so it does not escape into the caller or the pool. If the
// handler had already answered, the responder ignores this one.
void run_handler(const CommandHandler& handler, AppHandle& app, CommandCall& call) {
  try {
    handler(app, call);
  } catch (const std::exception& error) {
    call.responder.reject(error.what());
  }
}

}  // namespace

CommandRegistry& CommandRegistry::on(std::string name, CommandHandler handler, CommandMode mode) {
  // Registering a name again replaces the earlier handler and mode.
  commands_.insert_or_assign(std::move(name), Command{mode, std::move(handler)});
  return *this;
}

CommandRegistry& CommandRegistry::declare(Service& service) {
  std::string module(service.name());
  // Recorded apart from the commands, so that an unknown command of a known service gets a
  // different message from an unknown service.
  modules_.insert(module);
  ModuleCommands commands(*this, std::move(module));
  service.declare(commands);
  return *this;
}

void CommandRegistry::run(AppHandle& app, CommandCall call) const {
  const Command* command = find(call.name);
  if (!command) return call.responder.reject(not_found_message(call.name));
  if (command->mode == CommandMode::sync) return run_handler(command->handler, app, call);
  // The job owns copies of what it needs, since run returns before it executes; only app is held
  // by reference and must outlive the job.
  app.spawn([&app, handler = command->handler, call = std::move(call)]() mutable { run_handler(handler, app, call); });
}

const CommandRegistry::Command* CommandRegistry::find(std::string_view name) const {
  const auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandRegistry::names() const {
  std::vector<std::string> names;
  names.reserve(commands_.size());
  for (const auto& [name, command] : commands_) names.push_back(name);
  return names;
}

std::string CommandRegistry::not_found_message(std::string_view name) const {
  if (!name.starts_with(plugin_prefix)) return "Command " + std::string(name) + " not found";
  const std::string_view rest = name.substr(plugin_prefix.size());
  const auto bar = rest.find('|');
  // For "plugin:window|close" the module is "window" and the command "close". Without a bar,
  // substr takes the whole rest as the module and the command is left empty.
  const std::string_view module = rest.substr(0, bar);
  if (!modules_.contains(module)) return "plugin " + std::string(module) + " not found";
  const std::string_view command = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  return "Command " + std::string(command) + " not found";
}

ModuleCommands& ModuleCommands::on(std::string_view command, CommandHandler handler, CommandMode mode) {
  registry_.on(std::string(plugin_prefix) + module_ + "|" + std::string(command), std::move(handler), mode);
  return *this;
}

ModuleCommands& ModuleCommands::unsupported(const std::vector<std::string_view>& commands) {
  for (std::string_view command : commands) {
    // The message is built at declaration and stored in the handler, because the views do not have
    // to outlive this call.
    on(command, [message = not_supported_message(module_, command)](AppHandle&, CommandCall& call) {
      call.responder.reject(message);
    });
  }
  return *this;
}

std::string not_supported_message(std::string_view module, std::string_view command) {
  return std::string(command) + " of the " + std::string(module) + " service is not supported on this platform";
}

}  // namespace ovra::shell
