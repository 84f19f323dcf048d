// A page module whose granted commands this platform does not carry out: every one of them
// answers the not-supported error, and a command outside the list is one it does not have.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "shell/service.hpp"
#include "shell/services/service_args.hpp"

namespace ovra::shell {

class UnsupportedService final : public Service {
 public:
  UnsupportedService(std::string name, std::initializer_list<std::string_view> commands);

  std::string_view name() const override { return name_; }
  bool handle(const std::string& command, CommandCall& call, const GrantedScopes& scopes) override;

 private:
  std::string name_;
  CommandMap commands_;
};

}  // namespace ovra::shell
