/*
 * Marks the given commands as unsupported in one command table while the service is built, then
 * runs each call through that table.
 */
#include "shell/services/unsupported_service.hpp"

namespace ovra::shell {

UnsupportedService::UnsupportedService(std::string name, std::initializer_list<std::string_view> commands)
    : name_(std::move(name)), commands_(name_) {
  commands_.unsupported(commands);
}

bool UnsupportedService::handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) {
  return commands_.run(command, call, scopes);
}

}  // namespace ovra::shell
