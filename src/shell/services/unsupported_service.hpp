// A page module whose granted commands this platform does not carry out: every one of them
// answers the not-supported error, and a command outside the list is one it does not have.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/service.hpp"

namespace ovra::shell {

class UnsupportedService final : public Service {
 public:
  UnsupportedService(std::string name, std::vector<std::string_view> commands)
      : name_(std::move(name)), commands_(std::move(commands)) {}

  std::string_view name() const override { return name_; }
  void declare(ModuleCommands& commands) override { commands.unsupported(commands_); }

 private:
  std::string name_;
  std::vector<std::string_view> commands_;
};

}  // namespace ovra::shell
